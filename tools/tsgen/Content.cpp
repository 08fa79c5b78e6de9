// Pattern, sinusoid and noise contents.
#include "tools/tsgen/Content.h"

#include <cmath>
#include <numbers>

#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/Random.h"
#include "tools/tsgen/Spectrum.h"

namespace tsgen {

std::string PatternContent::Prepare(const Head& head) {
  m_channels = head.channels;
  m_samples = head.samplesPerRecord;
  return "";
}

void PatternContent::Fill(int64_t index, int64_t, const RecordBlock&, float* samples) {
  for (int s = 0; s < m_samples; ++s)
    for (int c = 0; c < m_channels; ++c) *samples++ = Value(index, s, c);
}

std::string SineContent::Prepare(const Head& head) {
  if (head.sampleRate <= 0) return "sinusoids need a positive sample rate";
  m_channels = head.channels;
  m_samples = head.samplesPerRecord;
  m_rate = head.sampleRate;
  return "";
}

void SineContent::Fill(int64_t, int64_t, const RecordBlock& block, float* samples) {
  for (int s = 0; s < m_samples; ++s) {
    double v = 0;
    for (const Sine& sine : m_sines) {
      // The phase of the record's start is reduced first so that late offsets
      // keep full precision.
      const double cycles = std::fmod(sine.frequency * block.offset, 1.0) +
                            sine.frequency * s / m_rate;
      v += sine.amplitude *
           std::cos(2 * std::numbers::pi * cycles + sine.phaseDeg * std::numbers::pi / 180);
    }
    for (int c = 0; c < m_channels; ++c) *samples++ = static_cast<float>(v);
  }
}

NoiseContent::NoiseContent(uint64_t seed, double asd1Hz, double alpha, NoiseInput input)
    : m_seed(seed), m_asd(asd1Hz), m_alpha(alpha), m_input(input) {}

NoiseContent::~NoiseContent() = default;

std::unique_ptr<RecordContent> NoiseContent::Fresh() const {
  return std::make_unique<NoiseContent>(m_seed, m_asd, m_alpha, m_input);
}

std::string NoiseContent::Prepare(const Head& head) {
  if (head.sampleRate <= 0) return "noise needs a positive sample rate";
  m_channels = head.channels;
  m_synth = std::make_unique<RealSynth>(head.samplesPerRecord);
  m_amp = NoiseBinAmplitudes(head.samplesPerRecord, head.sampleRate, m_asd, m_alpha);
  m_ePath.clear();
  m_hPath.clear();
  if (m_input.atBoxInputs) {
    const ChannelPath e{head.eGain, m_input.electricFrontEnd, m_input.sourceResistance, head.sampleRate};
    const ChannelPath h{head.hGain, false, 0.0, head.sampleRate};
    for (std::size_t k = 0; k < m_amp.size(); ++k) {
      const double f = BinFrequency(static_cast<int>(k), head.samplesPerRecord, head.sampleRate);
      m_ePath.push_back(e.Response(f));
      m_hPath.push_back(h.Response(f));
    }
  }
  return "";
}

void NoiseContent::Fill(int64_t, int64_t time, const RecordBlock&, float* samples) {
  const int n = m_synth->Size();
  for (int c = 0; c < m_channels; ++c) {
    Rng rng(MixSeed(m_seed, static_cast<uint64_t>(time), static_cast<uint64_t>(c)));
    std::complex<double>* bins = m_synth->Spectrum();
    RandomBins(rng, m_amp, bins);
    if (m_input.atBoxInputs) {
      const std::vector<std::complex<double>>& path = c < 2 ? m_ePath : m_hPath;
      for (std::size_t k = 0; k < path.size(); ++k) bins[k] *= path[k];
    }
    const double* x = m_synth->Inverse();
    for (int s = 0; s < n; ++s)
      samples[s * m_channels + c] = BoxSample(x[s]);
  }
}

}  // namespace tsgen
