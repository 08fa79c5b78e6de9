// Spectral plan of one sample rate (CSpecPlan): the target frequencies at
// which spectra and transfer functions are estimated, in groups of three,
// each group half as high as the one before and measured on the decimation
// level where it lies below 0.51 of that level's Nyquist frequency. Levels
// are linked by an 11-tap binomial low-pass and halving of the sample rate.
// Each target has its bandwidth, Hann-tapered single-frequency kernel,
// window step, window count and one calibration factor per channel slot.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// One target frequency.
struct CSpecFreq {
  double m_freq = 0.0;       // Hz
  double m_bandwidth = 0.0;  // Hz: width of the band the target represents
  int32_t m_group = 0;       // frequency group g that produced the target
  // The group whose window length and step the target is measured with: its
  // own, but for the top target of the 6000 Hz band (see BuildLevels).
  int32_t m_windowGroup = 0;
  int32_t m_step = 0;        // samples (at this level) between window starts
  int32_t m_windowCount = 0; // windows for the plan's series length
  // Window kernel (Hann taper times exp(-i 2 pi f t), normalised by 2/sum of
  // the taper); its length is the window length in samples.
  std::vector<std::complex<double>> m_kernel;
  // One factor per channel slot (ChannelSlot: 0 Ex, 1 Ey, 2 Hx, 3 Hy, 4 Hz, 5/6 remote):
  // the spectra of a channel are multiplied by the entry of its slot.
  std::vector<std::complex<double>> m_calib;
};

// One decimation level: 0 is the recorded series, k the series decimated k
// times. Targets in descending frequency.
struct CSpecLevel {
  int32_t m_level = 0;
  std::vector<CSpecFreq> m_freqs;
};

// Window spectra of one record: [channel][level][entry][window].
using SpecStore = std::vector<std::vector<std::vector<std::vector<std::complex<double>>>>>;
// Window counts: [level][entry].
using WindowCounts = std::vector<std::vector<int32_t>>;

class CSpecPlan {
 public:
  // All numbers 0, both flags 1, no levels, decimation filter built.
  CSpecPlan();

  // Sets the band for a sample rate and builds the levels. has75: the
  // smallest sample rate of the dataset is 75 Hz. minFreq: the minimum
  // frequency of a 75 Hz plan (used when 0 < minFreq < 20, else 3 Hz). False
  // for a rate without a band (75 without has75, anything but 75, 6000,
  // 192000); the plan then keeps its levels.
  [[nodiscard]] bool SetupForRate(int32_t rate, bool has75, double minFreq);
  // Builds the levels from the band settings (called by SetupForRate). The
  // top target of a 6000 Hz plan is measured with the window of group 2 (a
  // quarter of its band): its group's window would reach past the box's
  // anti-alias cut-off near 2.6 kHz, where the recorded field falls away,
  // and read the impedance of a lower frequency.
  void BuildLevels();
  // Keeps levels 0 .. level-1 and the first `entry` entries of `level` (the
  // level goes when entry is 0). Nothing happens for an out-of-range level or
  // entry.
  void TrimAt(int32_t level, int32_t entry);
  // Stores every entry's window count for the plan's series length (0 when
  // that length is 0).
  void UpdateWindowCounts();
  // The window counts for a level-0 series of `length` samples; the plan is
  // not changed.
  void CountWindowsFor(int32_t length, WindowCounts& counts) const;
  // Length of the series at a level for the plan's series length; -1 when
  // that length is 0.
  int32_t GetLevelLength(int32_t level) const;
  // Lengths of the series at every level for a level-0 series of `length`
  // samples: each decimation keeps (n - (taps - 1)) / 2 of them.
  std::vector<int64_t> LevelLengthsFor(int64_t length) const;
  // Sizes the window-spectra store for `channels` channels (0: the length of
  // the first entry's calibration vector) and removes, for good, every target
  // from the first one without a window on. counts are used when the plan's
  // series length is 0. False when the plan has no level, its level 0 no
  // entry, or the channel count is 0.
  [[nodiscard]] bool AllocSpectra(SpecStore& store, const WindowCounts& counts, int32_t channels);

  // Calibrated window spectra of one record: for every channel, level, target
  // and window, the Hann-tapered single-frequency transform of the window
  // (trend removed: the least-squares line when the samples correlate with
  // time by more than 0.3, else the mean) times the target's calibration
  // factor of the channel's slot (slots[c], or c without a slot list).
  // Windows start at sample 0 of each level and advance by the target's step.
  //
  // The window counts are those of the plan's series length, or of the
  // shortest channel when that is 0. A target without a window for this
  // record gets an empty window list; the plan itself is never shortened, so
  // one short record does not drop targets of the records after it. With a
  // series length set, a channel of another length gets flag false and empty
  // window lists. A plan without levels, or whose level 0 has no target,
  // leaves the store empty and the channels untouched. Otherwise the channel
  // vectors end in their most decimated state.
  //
  // The store keeps its capacity from call to call, so records of one length
  // do not size it again.
  void CalcSpectra(std::vector<std::vector<float>>& channels, SpecStore& store,
                   std::vector<bool>& flags, const std::vector<int32_t>& slots = {}) const;

  double m_rate = 0.0;           // sample rate, Hz
  int32_t m_seriesLen = 0;       // level-0 length the stored counts are for; 0: from the data
  double m_nyquistFrac = 0.0;    // 0.51 after set-up
  double m_topFreq = 0.0;        // upper band edge, Hz
  int32_t m_stepsPerWindow = 0;  // 2 after set-up: step = nominal window length / 2
  int32_t m_freqsPerGroup = 0;   // 3 after set-up
  int32_t m_firstGroupSize = 0;  // frequencies of group 0 (2 or 3; 0 in a fresh 75 Hz plan)
  int32_t m_groupCount = 0;      // groups, group 0 included
  double m_minFreq = 0.0;        // targets below it are removed after the build
  uint8_t m_densityFlag = 1;     // the system response includes the spectral-density factor
  uint8_t m_decimFlag = 1;       // the system response includes the decimation filters
  std::vector<CSpecLevel> m_levels;
  std::vector<double> m_decimFilter;  // the 11 binomial taps C(10, i)/1024

 private:
  // Nominal window length of a group at a level (never shorter than its kernel).
  int32_t NominalLength(int32_t group, int32_t level) const;
};

// Low-passes a series with filter h (m taps) and keeps every second fully
// covered sample: output i = sum over t of h(t) x(2i + m - 1 - t), computed in
// double, (n - m + 1) / 2 samples (none when n < m). In place.
void DecimateBy2(const std::vector<double>& filter, std::vector<float>& series);
