// Plain record contents: a pattern that shows where every sample landed,
// sinusoids, and seeded white or coloured noise.
#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "tools/tsgen/TsWriter.h"

namespace tsgen {

class RealSynth;

// Sample s of channel c of record r is r * 1000 + s * 10 + c (exact in f32
// while below 2^24), so a reader's demultiplexing can be checked value by value.
class PatternContent : public RecordContent {
 public:
  std::string Prepare(const Head& head) override;
  void Fill(int64_t index, int64_t time, const RecordBlock& block, float* samples) override;
  static float Value(int64_t record, int64_t sample, int channel) {
    return static_cast<float>(record * 1000 + sample * 10 + channel);
  }

 private:
  int m_channels = 0;
  int m_samples = 0;
};

struct Sine {
  double frequency = 1.0;  // Hz
  double amplitude = 1.0;
  double phaseDeg = 0.0;  // phase of the cosine at the file's start
};

// Every channel holds the sum of amplitude * cos(2 pi f t + phase), t in
// seconds from the head's start (record offset + sample / rate), so that the
// record at offset o starts with the phase 2 pi f o + phase.
class SineContent : public RecordContent {
 public:
  explicit SineContent(std::vector<Sine> sines) : m_sines(std::move(sines)) {}
  std::string Prepare(const Head& head) override;
  void Fill(int64_t index, int64_t time, const RecordBlock& block, float* samples) override;

 private:
  std::vector<Sine> m_sines;
  int m_channels = 0, m_samples = 0;
  double m_rate = 0;
};

// Where noise enters the recording. In the recorded numbers: the file holds
// the noise as asked. At the box's inputs: the density is that of a voltage
// at the input of every channel, and the file holds it as the box records
// it, through each channel's path (ChannelPath of the file's rate: channels
// 0 and 1, Ex and Ey, with the E gain and the front end chosen here; the
// others with the H gain and the magnetic-type front end). A short-circuit
// test of the box is its own input noise with the inputs shorted: at the
// box's inputs, with source resistance 0.
// The input noise of a box's channel, volts per root hertz: what a
// short-circuit test of a sound box shows, well below its limits (10 to 80
// nV per root hertz by gain). The noise content's density at the box's
// inputs unless one is given.
inline constexpr double kBoxInputNoise = 5e-9;
// The noise content's density in the recorded numbers unless one is given,
// volts per root hertz: well within what a box records at every rate it
// records at (0.55 V rms at 6000 Hz, 3.1 V at 192000 Hz).
inline constexpr double kRecordedNoise = 0.01;

struct NoiseInput {
  bool atBoxInputs = false;
  bool electricFrontEnd = true;  // Ex and Ey through the electric front end and input network
  double sourceResistance = 0;   // ohms at the E inputs
};

// Independent stationary noise on every channel: amplitude spectral density
// asd1Hz * f^(-alpha/2) per root hertz (alpha 0: white) where it enters
// (NoiseInput). Each record is drawn from its own stream keyed by the seed,
// its start time and the channel, so a record's samples do not depend on
// which other records the file holds. Either way the samples are what a
// box records: beyond its converter's range they saturate (BoxSample).
class NoiseContent : public RecordContent {
 public:
  NoiseContent(uint64_t seed, double asd1Hz, double alpha, NoiseInput input = {});
  ~NoiseContent() override;
  std::unique_ptr<RecordContent> Fresh() const override;
  std::string Prepare(const Head& head) override;
  void Fill(int64_t index, int64_t time, const RecordBlock& block, float* samples) override;

 private:
  uint64_t m_seed;
  double m_asd, m_alpha;
  NoiseInput m_input;
  int m_channels = 0;
  std::unique_ptr<RealSynth> m_synth;
  std::vector<double> m_amp;
  // At the box's inputs: per bin, the path of the E channels and of the others.
  std::vector<std::complex<double>> m_ePath, m_hPath;
};

}  // namespace tsgen
