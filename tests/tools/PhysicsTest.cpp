// The physics of the generated records, checked from the samples with plain
// DFTs and least squares written here: the layered earth, the spectral ratio
// of E and H against the model's impedance, noise bias and remote reference,
// shared sources of simultaneous sites, noise levels and colours, sinusoids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>

#include "TsBytes.h"
#include "support/TestSupport.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/EarthModel.h"
#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/MtSite.h"
#include "tools/tsgen/TsWriter.h"

namespace {

using cplx = std::complex<double>;
using tsgentest::TsBytes;
constexpr double kPi = std::numbers::pi;

// Forward DFT of one channel of one record at bin k.
cplx Dft(const TsBytes& ts, int64_t record, int channel, int k) {
  const int n = ts.samples();
  cplx sum = 0;
  for (int s = 0; s < n; ++s)
    sum += static_cast<double>(ts.Sample(record, s, channel)) *
           std::polar(1.0, -2 * kPi * k * s / n);
  return sum;
}

// Transfer function [a, b] of y = a x1 + b x2, estimated as
// [<y r1*>, <y r2*>] [[<x1 r1*>, <x1 r2*>], [<x2 r1*>, <x2 r2*>]]^-1
// (least squares when r = x, remote reference otherwise).
struct Obs {
  cplx y, x1, x2, r1, r2;
};
std::pair<cplx, cplx> Estimate(const std::vector<Obs>& obs) {
  cplx v1 = 0, v2 = 0, m11 = 0, m12 = 0, m21 = 0, m22 = 0;
  for (const Obs& o : obs) {
    v1 += o.y * std::conj(o.r1);
    v2 += o.y * std::conj(o.r2);
    m11 += o.x1 * std::conj(o.r1);
    m12 += o.x1 * std::conj(o.r2);
    m21 += o.x2 * std::conj(o.r1);
    m22 += o.x2 * std::conj(o.r2);
  }
  const cplx det = m11 * m22 - m12 * m21;
  return {(v1 * m22 - v2 * m21) / det, (v2 * m11 - v1 * m12) / det};
}

double RelativeError(cplx got, cplx want) { return std::abs(got - want) / std::abs(want); }

tsgen::Head MtHead(int rate, int samples) {
  tsgen::Head h;
  h.channels = 5;
  h.sampleRate = rate;
  h.samplesPerRecord = samples;
  return h;
}

TEST(LayeredEarth, HalfSpacesAndLayeredModelsGiveTheTextbookImpedance) {
  // A half-space: |Z| = sqrt(5 rho f) mV/km/nT, phase 45 degrees, rho_a = rho.
  for (const auto& [rho, f] : {std::pair{100.0, 1.0}, {1.0, 100.0}, {1000.0, 0.01}}) {
    const cplx z = tsgen::LayeredImpedance({rho}, {}, f);
    EXPECT_NEAR(std::abs(z), std::sqrt(5 * rho * f), 1e-9 * std::abs(z));
    EXPECT_NEAR(tsgen::PhaseDegrees(z), 45.0, 1e-9);
    EXPECT_NEAR(tsgen::ApparentResistivity(z, f), rho, 1e-9 * rho);
  }
  EXPECT_NEAR(std::abs(tsgen::LayeredImpedance({100}, {}, 1.0)), 22.3607, 1e-4);

  const double freqs[] = {1e-3, 0.1, 1, 10, 1e3};
  for (double f : freqs) {
    // Equal layers are one half-space.
    const cplx half = tsgen::LayeredImpedance({10}, {}, f);
    EXPECT_LT(RelativeError(tsgen::LayeredImpedance({10, 10, 10}, {100, 1000}, f), half), 1e-12);
    // Two layers: Z = zeta1 (1 - R e^{-2 k1 h}) / (1 + R e^{-2 k1 h}),
    // R = (zeta1 - zeta2) / (zeta1 + zeta2), zeta = sqrt(i w mu0 rho), in
    // field units / (mu0 1e3).
    const double mu0 = 4e-7 * kPi, w = 2 * kPi * f, h = 500;
    const cplx iwmu(0, w * mu0);
    const cplx zeta1 = std::sqrt(iwmu * 100.0), zeta2 = std::sqrt(iwmu * 5.0);
    const cplx e = std::exp(-2.0 * std::sqrt(iwmu / 100.0) * h);
    const cplx r = (zeta1 - zeta2) / (zeta1 + zeta2);
    const cplx want = zeta1 * (1.0 - r * e) / (1.0 + r * e) / (mu0 * 1e3);
    EXPECT_LT(RelativeError(tsgen::LayeredImpedance({100, 5}, {h}, f), want), 1e-12) << f;
  }
  // 100 ohm.m over 1 ohm.m at 1 km: the top at high frequencies, the basement
  // at low ones, and phases above 45 degrees where the resistivity falls.
  const std::vector<double> rho = {100, 1}, thick = {1000};
  EXPECT_NEAR(tsgen::ApparentResistivity(tsgen::LayeredImpedance(rho, thick, 1e4), 1e4), 100, 1);
  EXPECT_NEAR(tsgen::ApparentResistivity(tsgen::LayeredImpedance(rho, thick, 1e-5), 1e-5), 1,
              0.05);
  EXPECT_GT(tsgen::PhaseDegrees(tsgen::LayeredImpedance(rho, thick, 1.0)), 60);
}

TEST(MtModelTensor, RotationKeepsTheInvariantsAndOneDimensionHasOppositeOffDiagonals) {
  tsgen::MtModel m;
  m.rho = {30, 300};
  m.thickness = {800};
  m.rhoYx = {10};
  m.tx = {0.2, 0.1};
  m.ty = {-0.1, 0.05};
  const tsgen::MtResponse a = m.Response(3.0);
  EXPECT_EQ(a.zxx, cplx(0));
  EXPECT_EQ(a.zyx, -tsgen::LayeredImpedance({10}, {}, 3.0));
  // What the processing reports: XY, and YX as the phase of -Zyx.
  const tsgen::RhoPhase rp = tsgen::ModelRhoPhase(m, 3.0);
  EXPECT_NEAR(rp.rhoXy, tsgen::ApparentResistivity(a.zxy, 3.0), 1e-12);
  EXPECT_NEAR(rp.phaseXy, tsgen::PhaseDegrees(a.zxy), 1e-12);
  EXPECT_NEAR(rp.rhoYx, 10, 1e-9);
  EXPECT_NEAR(rp.phaseYx, 45, 1e-9);
  m.rotation = 30;
  const tsgen::MtResponse b = m.Response(3.0);
  EXPECT_LT(RelativeError(b.zxy - b.zyx, a.zxy - a.zyx), 1e-12);
  EXPECT_LT(std::abs(b.zxx + b.zyy), 1e-12 * std::abs(a.zxy));
  EXPECT_LT(RelativeError(b.zxx * b.zyy - b.zxy * b.zyx, a.zxx * a.zyy - a.zxy * a.zyx), 1e-12);
  EXPECT_NEAR(std::norm(b.tx) + std::norm(b.ty), std::norm(a.tx) + std::norm(a.ty), 1e-12);
  m.rotation = 90;  // x' = y, y' = -x
  const tsgen::MtResponse c = m.Response(3.0);
  EXPECT_LT(RelativeError(c.zxy, -a.zyx), 1e-12);
  EXPECT_LT(RelativeError(c.tx, a.ty), 1e-12);
}

// The coil's response at a frequency listed in a written coil file, read
// straight from its six-character fields.
cplx CoilFromFile(const std::filesystem::path& file, double f) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 18) continue;
    try {
      if (std::stod(line.substr(0, 6)) == f)
        return std::polar(std::stod(line.substr(6, 6)), std::stod(line.substr(12, 6)) * kPi / 180);
    } catch (const std::invalid_argument&) {
    }
  }
  ADD_FAILURE() << "no line for " << f << " Hz in " << file;
  return 1;
}

struct RatioCase {
  const char* name;
  tsgen::MtSiteSpec site;
  uint8_t eGain, hGain;
  int rate, samples;
  std::vector<double> freqs;  // bins that the coil file lists
};

TEST(MtRecords, SpectralRatiosOfTheSamplesAreTheModelsTransferFunctions) {
  tsgen::MtSiteSpec layered;
  layered.model.rho = {50, 5, 500};
  layered.model.thickness = {200, 1500};
  layered.model.rhoYx = {300};
  layered.model.rotation = 30;
  layered.model.tx = {0.2, 0.1};
  layered.model.ty = {-0.15, 0.05};
  layered.sources.alpha = 1;  // a red spectrum, like the natural field
  tsgen::MtSiteSpec boxed = layered;
  boxed.instrument.boxResponse = true;
  boxed.instrument.coil = {0.3, 1.0, 5000.0};
  tsgen::MtSiteSpec reversed;
  reversed.model.rho = {100, 10};
  reversed.model.thickness = {400};
  reversed.instrument.boxResponse = true;
  reversed.instrument.electricInput = false;
  reversed.instrument.reverseEx = true;
  const RatioCase cases[] = {
      {"layered earth, rotated, with tipper", layered, 1, 1, 6000, 6000, {10, 100, 1000}},
      {"box response and a coil with corners", boxed, 10, 2, 6000, 6000, {10, 100, 1000}},
      {"Ex reversed, magnetic-type E input", reversed, 20, 5, 6000, 6000, {10, 100, 1000}},
      {"192 kHz band with its filter", boxed, 1, 1, 192000, 19200, {1000, 10000}},
      {"75 Hz minute records", boxed, 2, 2, 75, 4500, {0.1, 1, 10}},
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    tsgen::Head head = MtHead(c.rate, c.samples);
    head.exDipole = 50;
    head.eyDipole = 40;
    head.eGain = c.eGain;
    head.hGain = c.hGain;
    head.hxCoil = "CX";
    head.hyCoil = "CY";
    head.hzCoil = "CZ";
    std::string error;
    const auto path =
        tsgen::WriteMtSite(dir.path(), tsgen::MakeFileSpec(head, 3), c.site, dir / "cal", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(path.parent_path(), dir.path());
    const TsBytes ts(path);
    const tsgen::InstrumentSpec& ins = c.site.instrument;
    for (double f : c.freqs) {
      SCOPED_TRACE(f);
      const int bin = static_cast<int>(std::lround(f * c.samples / c.rate));
      // Volts back to fields: E by the dipole (and the box), H by the coil
      // file's value at f (and the box).
      cplx eBox = 1, hBox = 1;
      if (ins.boxResponse) {
        const double digital = tsgen::DigitalFilterGain(c.rate, f);
        eBox = tsgen::BoxChannelResponse(c.eGain, ins.electricInput, f) * digital;
        if (ins.electricInput) eBox *= tsgen::InputNetwork(f, 3000);
        hBox = tsgen::BoxChannelResponse(c.hGain, false, f) * digital;
      }
      const cplx toEx = (ins.reverseEx ? -50e-6 : 50e-6) * eBox, toEy = 40e-6 * eBox;
      const cplx toH = CoilFromFile(dir.path() / "cal" / "CX.rsp", f) * hBox;
      const cplx toHz = CoilFromFile(dir.path() / "cal" / "CZ.rsp", f) * hBox;
      std::vector<Obs> ex, ey, hz;
      for (int64_t r = 0; r < 3; ++r) {
        const cplx hx = Dft(ts, r, 2, bin) / toH, hy = Dft(ts, r, 3, bin) / toH;
        ex.push_back({Dft(ts, r, 0, bin) / toEx, hx, hy, hx, hy});
        ey.push_back({Dft(ts, r, 1, bin) / toEy, hx, hy, hx, hy});
        hz.push_back({Dft(ts, r, 4, bin) / toHz, hx, hy, hx, hy});
      }
      const tsgen::MtResponse want = c.site.model.Response(f);
      const auto [zxx, zxy] = Estimate(ex);
      const auto [zyx, zyy] = Estimate(ey);
      const auto [tx, ty] = Estimate(hz);
      const double scale = std::abs(want.zxy);
      EXPECT_LT(std::abs(zxy - want.zxy) / scale, 1e-4);
      EXPECT_LT(std::abs(zyx - want.zyx) / scale, 1e-4);
      EXPECT_LT(std::abs(zxx - want.zxx) / scale, 1e-4);
      EXPECT_LT(std::abs(zyy - want.zyy) / scale, 1e-4);
      EXPECT_LT(std::abs(tx - want.tx), 1e-4);
      EXPECT_LT(std::abs(ty - want.ty), 1e-4);
    }
  }
}

// A box writes no voltage beyond its converter's range: a source far
// stronger than the natural field (1 nT per root hertz up to 96 kHz over
// 1000 ohm-m at the highest gain) saturates at the range, and the default
// source keeps the same recording well inside it.
TEST(MtRecords, SamplesStayWithinTheConvertersRange) {
  for (const double asd : {1.0, tsgen::SourceSpec().asd1Hz}) {
    SCOPED_TRACE(asd);
    zr7test::TempDir dir;
    tsgen::MtSiteSpec site;
    site.model.rho = {1000};
    site.sources.asd1Hz = asd;
    site.instrument.boxResponse = true;
    site.instrument.coil = {0.3, 0.5, 30000.0};
    tsgen::Head head = MtHead(192000, 32768);
    head.exDipole = head.eyDipole = 80;
    head.eGain = head.hGain = 20;
    std::string error;
    const auto path = tsgen::WriteMtSite(dir.path(), tsgen::MakeFileSpec(head, 2), site, {}, error);
    ASSERT_EQ(error, "");
    const TsBytes ts(path);
    double peak = 0.0;
    for (int64_t r = 0; r < 2; ++r)
      for (int s = 0; s < ts.samples(); ++s)
        for (int c = 0; c < ts.channels(); ++c) peak = std::max(peak, std::fabs(double{ts.Sample(r, s, c)}));
    if (asd == 1.0) {
      EXPECT_EQ(peak, tsgen::kConverterRange);
    } else {
      EXPECT_LT(peak, 0.5 * tsgen::kConverterRange);
      EXPECT_GT(peak, 1e-3);
    }
  }
}

// Noise on the local H biases the least-squares impedance low by 1/(1 + r^2)
// (r the noise-to-signal ratio); a remote site with its own noise but the
// same sources gives the impedance without bias.
TEST(MtRecords, LocalMagneticNoiseBiasesLeastSquaresAndRemoteReferenceRemovesIt) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec local;
  local.model.fixed = true;
  local.model.zxy = {10, 10};
  local.model.zyx = {-10, -10};
  local.sources.seed = 11;
  local.noise.ratio = {0, 0, 1, 1, 0};
  local.noise.seed = 3;
  tsgen::MtSiteSpec remote = local;
  remote.noise.seed = 4;
  const tsgen::Head head = MtHead(256, 256);
  tsgen::MtContent localContent(local), remoteContent(remote);
  const int records = 40;
  ASSERT_EQ(tsgen::WriteTsFile(dir / "l.TS2", tsgen::MakeFileSpec(head, records), localContent), "");
  ASSERT_EQ(tsgen::WriteTsFile(dir / "r.TS2", tsgen::MakeFileSpec(head, records), remoteContent),
            "");
  const TsBytes l(dir / "l.TS2"), r(dir / "r.TS2");
  std::vector<Obs> ls, rr;
  for (int64_t rec = 0; rec < records; ++rec) {
    for (int k = 1; k < 128; ++k) {
      const cplx ex = Dft(l, rec, 0, k) / 50e-6, hx = Dft(l, rec, 2, k), hy = Dft(l, rec, 3, k);
      ls.push_back({ex, hx, hy, hx, hy});
      rr.push_back({ex, hx, hy, Dft(r, rec, 2, k), Dft(r, rec, 3, k)});
    }
  }
  const cplx z(10, 10);
  EXPECT_LT(RelativeError(Estimate(ls).second, z / 2.0), 0.06);
  EXPECT_LT(RelativeError(Estimate(rr).second, z), 0.04);
}

// Sites with the same source seed see the same magnetic field at the same
// time, whatever their start, records and coils.
TEST(MtRecords, SimultaneousSitesShareTheirMagneticField) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec local;
  local.sources.seed = 21;
  local.model.rho = {100};
  tsgen::MtSiteSpec remote = local;
  remote.model.rho = {10};
  remote.instrument.coil.sensitivity = 2;
  tsgen::Head lh = MtHead(32, 32);
  tsgen::Head rh = lh;
  rh.minute = 1;  // starts 60 s later
  tsgen::FileSpec ls = tsgen::MakeFileSpec(lh, 63);
  tsgen::FileSpec rs = tsgen::MakeFileSpec(rh, 2);
  rs.records[1].offset = 2;  // a missing record at offset 1
  tsgen::MtContent lc(local), rc(remote);
  ASSERT_EQ(tsgen::WriteTsFile(dir / "l.TS2", ls, lc), "");
  ASSERT_EQ(tsgen::WriteTsFile(dir / "r.TS2", rs, rc), "");
  const TsBytes l(dir / "l.TS2"), r(dir / "r.TS2");
  for (const auto& [remoteRecord, localRecord] : {std::pair{0, 60}, {1, 62}}) {
    for (int s = 0; s < 32; ++s) {
      for (int c : {2, 3}) {
        ASSERT_EQ(r.Sample(remoteRecord, s, c), 2 * l.Sample(localRecord, s, c));
        ASSERT_NE(l.Sample(localRecord, s, c), l.Sample(localRecord - 1, s, c));
      }
    }
  }
  EXPECT_NE(r.Sample(0, 5, 0), l.Sample(60, 5, 0));  // E differs with the earth
}

TEST(NoiseRecords, LevelAndColourFollowTheDensityAndSlope) {
  const int rate = 1000, n = 1000, records = 20;
  // Well within the converter's range, beyond which a box saturates.
  constexpr double kAsd = 0.02, kPsd = kAsd * kAsd;
  for (double alpha : {0.0, 2.0}) {
    SCOPED_TRACE(alpha);
    zr7test::TempDir dir;
    tsgen::Head head;
    head.channels = 2;
    head.sampleRate = rate;
    head.samplesPerRecord = n;
    tsgen::NoiseContent noise(7, kAsd, alpha);
    ASSERT_EQ(tsgen::WriteTsFile(dir / "n.TS2", tsgen::MakeFileSpec(head, records), noise), "");
    const TsBytes ts(dir / "n.TS2");
    // One-sided PSD kPsd f^-alpha: |DFT|^2 ~ n fs PSD / 2 at bin f (1 Hz bins).
    auto band = [&](int from, int to) {
      double measured = 0, expected = 0;
      for (int64_t r = 0; r < records; ++r)
        for (int k = from; k <= to; ++k) {
          measured += std::norm(Dft(ts, r, 0, k));
          expected += n * rate * kPsd * std::pow(k, -alpha) / 2;
        }
      return measured / expected;
    };
    EXPECT_NEAR(band(3, 12), 1.0, 0.2);
    EXPECT_NEAR(band(30, 120), 1.0, 0.1);
    // The channels are independent.
    EXPECT_NE(ts.Sample(0, 10, 0), ts.Sample(0, 10, 1));
  }
  // White noise: variance = PSD x fs / 2.
  zr7test::TempDir dir;
  tsgen::Head head;
  head.channels = 1;
  head.sampleRate = rate;
  head.samplesPerRecord = n;
  tsgen::NoiseContent white(8, kAsd, 0.0), other(9, kAsd, 0.0);
  ASSERT_EQ(tsgen::WriteTsFile(dir / "w.TS2", tsgen::MakeFileSpec(head, records), white), "");
  ASSERT_EQ(tsgen::WriteTsFile(dir / "o.TS2", tsgen::MakeFileSpec(head, records), other), "");
  const TsBytes w(dir / "w.TS2"), o(dir / "o.TS2");
  double sum2 = 0;
  for (int64_t r = 0; r < records; ++r)
    for (int s = 0; s < n; ++s) sum2 += std::pow(w.Sample(r, s, 0), 2);
  EXPECT_NEAR(sum2 / (records * n), kPsd * rate / 2, 0.05 * kPsd * rate / 2);
  EXPECT_NE(w.Sample(3, 3, 0), o.Sample(3, 3, 0));  // another seed, other samples
}

TEST(SineRecords, CosinesRunOnAcrossRecordOffsets) {
  zr7test::TempDir dir;
  tsgen::Head head;
  head.channels = 2;
  head.sampleRate = 1000;
  head.samplesPerRecord = 100;
  tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 2);
  spec.records[1].offset = 7;
  tsgen::SineContent sines({{5.5, 2.0, 30.0}, {50.0, 0.5, 0.0}});
  ASSERT_EQ(tsgen::WriteTsFile(dir / "s.TS2", spec, sines), "");
  const TsBytes ts(dir / "s.TS2");
  for (const auto& [record, offset] : {std::pair{0, 0}, {1, 7}})
    for (int s : {0, 1, 37, 99}) {
      const double t = offset + s / 1000.0;
      const double want = 2.0 * std::cos(2 * kPi * 5.5 * t + kPi / 6) +
                          0.5 * std::cos(2 * kPi * 50 * t);
      EXPECT_NEAR(ts.Sample(record, s, 0), want, 1e-5);
      EXPECT_EQ(ts.Sample(record, s, 1), ts.Sample(record, s, 0));
    }
}

}  // namespace
