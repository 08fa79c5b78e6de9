// Synthesis of an MT site's records.
#include "tools/tsgen/MtSite.h"

#include <cmath>
#include <system_error>

#include "tools/tsgen/Random.h"
#include "tools/tsgen/Spectrum.h"

namespace tsgen {
namespace {

// Stream salts, so that a noise seed equal to the source seed still gives
// noise independent of the sources.
constexpr uint64_t kSourceStream = 0x534f55524345ULL;
constexpr uint64_t kNoiseStream = 0x4e4f495345ULL;

void UnitBins(Rng& rng, std::vector<std::complex<double>>& out) {
  for (auto& v : out) {
    double a, b;
    rng.NormalPair(a, b);
    v = {a, b};
  }
}

}  // namespace

MtContent::MtContent(MtSiteSpec spec) : m_spec(std::move(spec)) {}

MtContent::~MtContent() = default;

std::unique_ptr<RecordContent> MtContent::Fresh() const {
  return std::make_unique<MtContent>(m_spec);
}

std::string MtContent::Prepare(const Head& head) {
  if (head.channels != 2 && head.channels != 4 && head.channels != 5)
    return "MT records need 2, 4 or 5 channels";
  if (head.sampleRate <= 0) return "MT records need a positive sample rate";
  m_channels = head.channels;
  const int n = head.samplesPerRecord;
  const double fs = head.sampleRate;
  m_synth = std::make_unique<RealSynth>(n);
  const std::size_t bins = static_cast<std::size_t>(m_synth->Bins());
  const std::vector<double> source =
      NoiseBinAmplitudes(n, fs, m_spec.sources.asd1Hz, m_spec.sources.alpha);
  const std::vector<CoilPoint> coil = TabulateCoil(m_spec.instrument.coil);
  const InstrumentSpec& ins = m_spec.instrument;

  m_fromX.assign(5, std::vector<std::complex<double>>(bins));
  m_fromY = m_fromX;
  m_noise = m_fromX;
  m_unitX.resize(bins);
  m_unitY.resize(bins);
  for (std::size_t k = 1; k < bins; ++k) {
    const double f = BinFrequency(static_cast<int>(k), n, fs);
    const MtResponse z = m_spec.model.Response(f);
    cplx eBox = 1.0, hBox = 1.0;
    if (ins.boxResponse) {
      eBox = ChannelPath{head.eGain, ins.electricInput, ins.sourceResistance, head.sampleRate}.Response(f);
      hBox = ChannelPath{head.hGain, false, 0.0, head.sampleRate}.Response(f);
    }
    const cplx hVolts = InterpolateCoil(coil, f) * hBox;
    // Field to volts, signal coefficients and noise scale of Ex, Ey, Hx, Hy, Hz.
    const std::array<cplx, 5> gain = {
        (ins.reverseEx ? -1e-6 : 1e-6) * static_cast<double>(head.exDipole) * eBox,
        (ins.reverseEy ? -1e-6 : 1e-6) * static_cast<double>(head.eyDipole) * eBox,
        hVolts, hVolts, hVolts};
    const std::array<cplx, 5> fromX = {z.zxx, z.zyx, 1.0, 0.0, z.tx};
    const std::array<cplx, 5> fromY = {z.zxy, z.zyy, 0.0, 1.0, z.ty};
    const std::array<double, 5> scale = {std::hypot(std::abs(z.zxx), std::abs(z.zxy)),
                                         std::hypot(std::abs(z.zyx), std::abs(z.zyy)), 1.0,
                                         1.0, 1.0};
    for (std::size_t c = 0; c < 5; ++c) {
      m_fromX[c][k] = gain[c] * fromX[c] * source[k];
      m_fromY[c][k] = gain[c] * fromY[c] * source[k];
      m_noise[c][k] = gain[c] * (m_spec.noise.ratio[c] * scale[c] * source[k]);
    }
  }
  return "";
}

void MtContent::Fill(int64_t, int64_t time, const RecordBlock&, float* samples) {
  Rng sources(MixSeed(m_spec.sources.seed, static_cast<uint64_t>(time), kSourceStream));
  UnitBins(sources, m_unitX);
  UnitBins(sources, m_unitY);
  const int n = m_synth->Size();
  const std::size_t bins = m_unitX.size();
  std::vector<std::complex<double>> noise;
  for (int c = 0; c < m_channels; ++c) {
    const auto ch = static_cast<std::size_t>(c);
    std::complex<double>* spec = m_synth->Spectrum();
    for (std::size_t k = 0; k < bins; ++k)
      spec[k] = m_fromX[ch][k] * m_unitX[k] + m_fromY[ch][k] * m_unitY[k];
    if (m_spec.noise.ratio[ch] != 0) {
      noise.resize(bins);
      Rng rng(MixSeed(m_spec.noise.seed, static_cast<uint64_t>(time), kNoiseStream + ch));
      UnitBins(rng, noise);
      for (std::size_t k = 0; k < bins; ++k) spec[k] += m_noise[ch][k] * noise[k];
    }
    const double* x = m_synth->Inverse();
    for (int s = 0; s < n; ++s) samples[s * m_channels + c] = BoxSample(x[s]);
  }
}

std::string WriteCalibrationFolder(const std::filesystem::path& folder, const Head& head,
                                   const CoilModel& coil) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + folder.string() + ": " + ec.message();
  const std::vector<CoilPoint> table = TabulateCoil(coil);
  for (const std::string* id : {&head.hxCoil, &head.hyCoil, &head.hzCoil}) {
    // The head keeps 16 characters of an id; the file is named after those.
    const std::string stored = id->substr(0, 16);
    if (stored.empty()) continue;
    if (std::string e = WriteCoilFile(folder, stored, table); !e.empty()) return e;
  }
  return "";
}

std::filesystem::path WriteMtSite(const std::filesystem::path& folder, const FileSpec& file,
                                  const MtSiteSpec& site, const std::filesystem::path& calFolder,
                                  std::string& error) {
  const std::filesystem::path path =
      folder / BoxFileName(file.head.serial, file.head, DefaultExtensionDigit(file.head.sampleRate));
  MtContent content(site);
  error = WriteTsFile(path, file, content);
  if (error.empty() && !calFolder.empty())
    error = WriteCalibrationFolder(calFolder, file.head, site.instrument.coil);
  return error.empty() ? path : std::filesystem::path();
}

}  // namespace tsgen
