// Generated projects (impedance and spectra records, combined sites, points
// off by hand and by the point rule, damaged values) saved, opened, exported
// in the form their records take and imported again: the same points on,
// the same values within the written precision, and what was missing is
// missing again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EdiRecords.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/mt/records/SiteList.h"
#include "support/TestSupport.h"
#include "tools/tsgen/EarthModel.h"

namespace fs = std::filesystem;

namespace {

using edirecords::kNaN;
using edirecords::StoreAndOpen;

using cd = std::complex<double>;

// A stack of twelve windows of the model's fields at f with 5 % noise in
// every channel: Ex, Ey, Hx, Hy, Hz and a remote pair near the local H.
CCrossPow NoisyStack(const tsgen::MtModel& model, double f, std::mt19937& rng) {
  const tsgen::MtResponse r = model.Response(f);
  std::normal_distribution<double> g;
  const auto noise = [&](double scale) { return 0.05 * scale * cd(g(rng), g(rng)); };
  constexpr int kWindows = 12;
  CCrossPow stack(7, kWindows);
  std::array<std::array<cd, 7>, kWindows> w{};
  for (auto& x : w) {
    const cd hx(g(rng), g(rng)), hy(g(rng), g(rng));
    const double e = std::abs(r.zxy) + std::abs(r.zyx);
    x = {r.zxx * hx + r.zxy * hy + noise(e), r.zyx * hx + r.zyy * hy + noise(e), hx + noise(1), hy + noise(1),
         r.tx * hx + r.ty * hy + noise(0.3), hx + noise(1), hy + noise(1)};
  }
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd s = 0.0;
      for (const auto& x : w) s += x[i] * std::conj(x[j]);
      stack.SetElement(i, j, s / static_cast<double>(kWindows));
    }
  }
  return stack;
}

// A site of count records of stacks or of tensors at frequencies from
// top down by octaves, at latitude lat.
CMtStn MakeSite(const std::string& name, bool stacks, double top, int count, double lat, std::mt19937& rng) {
  tsgen::MtModel model;
  model.rho = {50.0, 400.0, 5.0};
  model.thickness = {300.0, 1500.0};
  model.rhoYx = {120.0, 20.0};
  model.thicknessYx = {900.0};
  model.tx = {0.2, 0.05};
  model.ty = {-0.1, 0.02};
  CMtStn site;
  site.m_siteName = name;
  site.m_lat = lat;
  site.m_lon = 7.0;
  site.m_hzCoil = "Z1";
  site.m_impRefType = ImpRefType::LocalH;
  site.m_tipRefType = ImpRefType::LocalH;
  std::uniform_real_distribution<double> u(1e-3, 1e-1);
  for (int k = 0; k < count; ++k) {
    const double f = top / static_cast<double>(1 << k);
    if (stacks) {
      site.m_freqs.emplace_back(true, true, true, true, NoisyStack(model, f, rng), f, 0.0, 0.1 * f);
      continue;
    }
    const tsgen::MtResponse r = model.Response(f);
    CMtFreq& rec = site.m_freqs.emplace_back(CImpTensor(r.zxx.real(), r.zxx.imag(), r.zxy.real(), r.zxy.imag(),
                                                        r.zyx.real(), r.zyx.imag(), r.zyy.real(), r.zyy.imag()),
                                             f, 0.0);
    rec.m_tensor.VarZxy = u(rng) * std::norm(r.zxy);
    rec.m_tensor.VarZyx = u(rng) * std::norm(r.zyx);
    rec.m_tensor.VarZxx = rec.m_tensor.VarZyy = u(rng) * std::norm(r.zxy);
  }
  return site;
}

// One damage the project's values may hold, as a file or a flipped byte
// gives it: a missing element or variance, a variance no estimate gives, an
// auto power or a weight that is no number.
void Damage(CMtFreq& r, int kind) {
  if (!r.HasStack()) {
    switch (kind % 6) {
      case 0: r.m_tensor.Zxy = {kNaN, kNaN}; break;
      case 1: r.m_tensor.Zyx = {kNaN, kNaN}; break;
      case 2: r.m_tensor.VarZxy = kNaN; break;
      case 3: r.m_tensor.VarZyx = -1.0; break;
      case 4: r.m_tensor.VarZxy = UnknownVariance(); break;
      default: r.m_tensor.VarZyx = 0.0; break;
    }
    return;
  }
  switch (kind % 3) {
    case 0: r.m_crossPow.Matrix[ChannelSlot::Ex][ChannelSlot::Ex] = kNaN; break;
    case 1: r.m_crossPow.Matrix[ChannelSlot::Hz][ChannelSlot::Hz] = kNaN; break;
    default: r.m_crossPow.Weight = kNaN; break;
  }
}

bool Near(double a, double b, double relative, double absolute) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::fabs(a - b) <= relative * std::fabs(b) + absolute;
}

// The points of a record as the pages and exports take them.
struct Points {
  std::array<bool, 5> on{};
  std::array<double, 4> value{};  // rho XY, rho YX, phase XY, phase YX
  std::array<double, 4> error{};
  double tipper = 0.0, tipperError = 0.0;
};

Points PointsOf(const CMtFreq& f, ImpRefType refType) {
  Points p;
  p.on = {f.m_bRhoX, f.m_bRhoY, f.m_bPhsX, f.m_bPhsY, f.m_bTipper};
  p.value[0] = f.CalcRhoXy(&p.error[0], refType, 1.0);
  p.value[1] = f.CalcRhoYx(&p.error[1], refType, 1.0);
  p.value[2] = f.CalcPhaseXy(&p.error[2], refType);
  p.value[3] = f.CalcPhaseYx(&p.error[3], refType, true);
  if (f.HasStack()) f.m_crossPow.GetTipperMag(p.tipper, p.tipperError, refType, f.m_angle);
  return p;
}

TEST(ExportRoundTrip, GeneratedProjectsReadBackWithTheSamePointsAndValues) {
  zr7test::TempDir dir;
  constexpr int kCases = 12;
  for (int seed = 0; seed < kCases; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(static_cast<unsigned>(1000 + seed));
    const int kind = seed % 3;  // 0 impedances, 1 stacks, 2 a combined site of both
    const std::string name = "G" + std::to_string(seed);
    CMtStn site = MakeSite(name, kind != 0, 1024.0, 8, 45.0, rng);
    if (kind == 2) {
      // Another program's impedances 4 m away, combined as the site list
      // combines duplicates.
      std::vector<CMtStn> sites = {site, MakeSite(name, false, 1536.0, 6, 45.000036, rng)};
      ASSERT_EQ(CombineDupSites(sites, 0, 10.0), "");
      ASSERT_EQ(sites.size(), 1u);
      site = sites[0];
      ASSERT_EQ(site.m_freqs.size(), 14u);
    }
    // Points off by hand, and damaged values for the rule.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(site.m_freqs.size()) - 1);
    std::bernoulli_distribution off(0.15);
    for (CMtFreq& f : site.m_freqs) {
      for (bool* flag : {&f.m_bRhoX, &f.m_bRhoY, &f.m_bPhsX, &f.m_bPhsY, &f.m_bTipper}) {
        if (off(rng)) *flag = false;
      }
    }
    for (int d = 0; d < 3; ++d) Damage(site.m_freqs[static_cast<std::size_t>(pick(rng))], seed + d);

    const CMtStn project = StoreAndOpen(site);
    // The project's own form, saved and opened again.
    const CMtStn reopened = StoreAndOpen(project);
    // The EDI form the records take, exported and imported.
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    ASSERT_EQ(ExportEdiFiles({project}, folder.string()), std::vector<std::string>());
    CMtStn imported;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile((folder / (name + ".EDI")).string(), 50.0, imported, warnings), "");

    const bool spectra = kind == 1;
    for (const CMtStn* back : std::array<const CMtStn*, 2>{&reopened, &imported}) {
      SCOPED_TRACE(back == &reopened ? "project" : spectra ? "EDI spectra form" : "EDI impedance form");
      ASSERT_EQ(back->m_freqs.size(), project.m_freqs.size());
      for (std::size_t i = 0; i < project.m_freqs.size(); ++i) {
        const CMtFreq& a = project.m_freqs[i];
        const CMtFreq& b = back->m_freqs[i];
        SCOPED_TRACE(a.m_freq);
        // Frequencies: E4 in a SPECTRA header, E6 in a FREQ block.
        EXPECT_TRUE(Near(b.m_freq, a.m_freq, 1e-4, 0.0)) << b.m_freq;
        const Points pa = PointsOf(a, project.m_impRefType);
        const Points pb = PointsOf(b, back->m_impRefType);
        const bool tipper = a.HasStack() && b.HasStack();
        for (std::size_t k = 0; k < (tipper ? 5u : 4u); ++k) EXPECT_EQ(pb.on[k], pa.on[k]) << "point " << k;
        for (std::size_t k = 0; k < 4; ++k) {
          if (!pa.on[k]) continue;
          // Six or seven digits written: resistivities and errors to 1e-4 of
          // themselves, phases to 1e-3 degrees.
          const bool phase = k >= 2;
          EXPECT_TRUE(Near(pb.value[k], pa.value[k], phase ? 0.0 : 1e-4, phase ? 1e-3 : 0.0))
              << "point " << k << ": " << pb.value[k] << " for " << pa.value[k];
          EXPECT_TRUE(Near(pb.error[k], pa.error[k], 1e-3, 1e-9)) << "point " << k << ": " << pb.error[k] << " for "
                                                                   << pa.error[k];
        }
        if (tipper && pa.on[4]) {
          EXPECT_TRUE(Near(pb.tipper, pa.tipper, 1e-4, 1e-9)) << pb.tipper << " for " << pa.tipper;
        }
        // What was missing is missing again, never a number.
        const auto missing = [](cd z) { return std::isnan(z.real()); };
        if (!a.HasStack()) {
          EXPECT_EQ(missing(b.m_tensor.Zxy), missing(a.m_tensor.Zxy));
          EXPECT_EQ(missing(b.m_tensor.Zyx), missing(a.m_tensor.Zyx));
        }
        if (tipper) {
          EXPECT_TRUE(Near(b.m_crossPow.Weight, a.m_crossPow.Weight, 1e-4, 0.0)) << b.m_crossPow.Weight;
        }
      }
    }
  }
}

}  // namespace
