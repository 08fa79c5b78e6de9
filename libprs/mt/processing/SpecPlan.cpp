// Spectral plan: band set-up per sample rate, levels, kernels, window counts.
#include "libprs/mt/processing/SpecPlan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "libprs/mt/records/MtCodes.h"

namespace {

// The slots of the local box's channels, whose calibration a fresh plan
// holds until the calibration sizes it for the channels processed.
constexpr size_t kCalibSlots = ChannelSlot::kLocal;

// Band of a sample rate: top frequency, minimum frequency, group count and
// first-group size (-1: keep the plan's).
struct Band {
  double top;
  double minFreq;
  int32_t groups;
  int32_t firstGroup;
};

// Lengths n_k of the series at each level for a level-0 length n: each
// decimation keeps (n_k - (taps - 1)) / 2 samples; a length that would be
// negative becomes 0 and stays 0.
std::vector<int64_t> LevelLengths(int64_t n, size_t levels, size_t taps) {
  std::vector<int64_t> lengths(levels, 0);
  for (size_t k = 0; k < levels; ++k) {
    lengths[k] = n;
    if (n <= 0) break;
    n = (n - static_cast<int64_t>(taps - 1)) / 2;
    if (n < 0) n = 0;
  }
  return lengths;
}

int32_t WindowCount(int32_t step, int32_t nominal, int64_t length) {
  if (step <= 0) return 0;
  const int64_t count = (step - nominal + length) / step;
  return static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
}

}  // namespace

CSpecPlan::CSpecPlan() {
  // Ten convolutions of [0.5, 0.5] from the single tap 1: the binomial
  // low-pass C(10, i) / 1024.
  m_decimFilter = {1.0};
  for (int k = 0; k < 10; ++k) {
    std::vector<double> next(m_decimFilter.size() + 1, 0.0);
    for (size_t i = 0; i < m_decimFilter.size(); ++i) {
      next[i] += 0.5 * m_decimFilter[i];
      next[i + 1] += 0.5 * m_decimFilter[i];
    }
    m_decimFilter = std::move(next);
  }
}

bool CSpecPlan::SetupForRate(int32_t rate, bool has75, double minFreq) {
  m_stepsPerWindow = 2;
  m_freqsPerGroup = 3;
  m_densityFlag = 1;
  m_decimFlag = 1;
  m_seriesLen = 0;
  m_rate = rate;
  m_nyquistFrac = 0.51;

  Band band{};
  if (rate == 75 && has75)
    band = {18.0, (minFreq > 0.0 && minFreq < 20.0) ? minFreq : 3.0, 9, -1};
  else if (rate == 6000 && has75)
    band = {2815.0, 17.0, 9, 2};
  else if (rate == 192000 && has75)
    band = {71000.0, 3000.0, 6, 3};
  else if (rate == 6000)
    band = {2940.0, 8.0, 11, 2};
  else if (rate == 192000)
    band = {76500.0, 3000.0, 6, 2};
  else
    return false;

  m_topFreq = band.top;
  m_minFreq = band.minFreq;
  m_groupCount = band.groups;
  if (band.firstGroup >= 0) m_firstGroupSize = band.firstGroup;
  BuildLevels();
  return true;
}

void CSpecPlan::BuildLevels() {
  m_levels.clear();
  const int32_t a = m_firstGroupSize;
  const int32_t p = m_freqsPerGroup;
  if (a < 0 || p < 1 || m_topFreq <= 0.0 || m_rate <= 0.0 || m_groupCount < 1)
    return;
  const double df = m_topFreq / (p + a);

  struct Candidate {
    double freq, bandwidth;
    int32_t level, group;
  };
  std::vector<Candidate> cands;
  for (int32_t j = 0; j < a; ++j) cands.push_back({m_topFreq - df / 2.0 - j * df, df, 0, 0});
  // The box's 6000 Hz band passes the field up to about 2.6 kHz (its FIR
  // stage falls to 0.08 at 2.8 kHz). The window of the top target spans its
  // frequency +- 2 fs / M, some 630 Hz, so half of it would lie beyond that
  // edge and the estimate would weigh the band below the target: some 6 %
  // low in apparent resistivity on a half-space. A window four times as long
  // keeps within 1 to 1.5 %.
  const int32_t topWindowGroup = static_cast<int32_t>(m_rate + 0.5) == 6000 ? 2 : 0;
  // Level for a group whose first frequency is f, the deepest level so far
  // being `deepest`: one level down when f is at or below the fraction of the
  // next level's Nyquist frequency.
  auto levelFor = [&](double f, int32_t deepest) {
    const double nextNyquist = m_rate / std::ldexp(1.0, deepest + 1) / 2.0;
    return f <= nextNyquist * m_nyquistFrac ? deepest + 1 : deepest;
  };
  int32_t deepest = 0;
  if (m_groupCount >= 2) {
    const double first = m_topFreq - (a + 0.25) * df;
    deepest = levelFor(first, 0);
    for (int32_t j = 0; j < p; ++j) cands.push_back({first - j * df / 2.0, df / 2.0, deepest, 1});
  }
  for (int32_t g = 2; g < m_groupCount; ++g) {
    const size_t prev = cands.size() - p;
    deepest = levelFor(cands[prev].freq / 2.0, deepest);
    for (int32_t j = 0; j < p; ++j)
      cands.push_back({cands[prev + j].freq / 2.0, df / std::ldexp(1.0, g), deepest, g});
  }

  const int32_t s = std::max(m_stepsPerWindow, 1);
  const int64_t baseStep = static_cast<int64_t>(2.0 * m_rate / (df * s) + 0.5);
  for (size_t i = 0; i < cands.size(); ++i) {
    const Candidate& c = cands[i];
    const int32_t windowGroup = i == 0 && c.group == 0 ? topWindowGroup : c.group;
    const double fs = m_rate / std::ldexp(1.0, c.level);
    // The band the window resolves: the target's own but for the top one.
    const double windowBand = windowGroup == c.group ? c.bandwidth : df / std::ldexp(1.0, windowGroup);
    const int32_t m = static_cast<int32_t>(2.0 * fs / windowBand - 0.5);
    if (m < 1) return;
    std::vector<std::complex<double>> kernel(m);
    double sum = 0.0;
    for (int32_t n = 0; n < m; ++n) {
      const double w =
          m > 1 ? 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (m - 1)) : 0.0;
      const double arg = 2.0 * std::numbers::pi * n * c.freq / fs;
      kernel[n] = w * std::complex<double>(std::cos(arg), -std::sin(arg));
      sum += w;
    }
    if (!(sum > 0.0)) return;
    for (auto& k : kernel) k *= 2.0 / sum;
    // The Hann taper is 0 at both ends: those samples add nothing.
    if (!kernel.empty() && kernel.front() == std::complex<double>()) kernel.erase(kernel.begin());
    if (!kernel.empty() && kernel.back() == std::complex<double>()) kernel.pop_back();

    if (m_levels.empty() || m_levels.back().m_level != c.level)
      m_levels.push_back({c.level, {}});
    CSpecFreq entry;
    entry.m_freq = c.freq;
    entry.m_bandwidth = c.bandwidth;
    entry.m_group = c.group;
    entry.m_windowGroup = windowGroup;
    entry.m_step = static_cast<int32_t>((baseStep << windowGroup) >> c.level);
    entry.m_kernel = std::move(kernel);
    m_levels.back().m_freqs.push_back(std::move(entry));
  }

  if (m_minFreq > 0.0) {
    for (size_t k = 0; k < m_levels.size(); ++k) {
      auto& freqs = m_levels[k].m_freqs;
      for (size_t j = 0; j < freqs.size(); ++j) {
        freqs[j].m_calib.assign(kCalibSlots, {1.0, 0.0});
        if (freqs[j].m_freq < m_minFreq) {
          TrimAt(static_cast<int32_t>(k), static_cast<int32_t>(j));
          UpdateWindowCounts();
          return;
        }
      }
    }
  }
  UpdateWindowCounts();
}

void CSpecPlan::TrimAt(int32_t level, int32_t entry) {
  if (level < 0 || level >= static_cast<int32_t>(m_levels.size())) return;
  auto& freqs = m_levels[level].m_freqs;
  if (entry < 0 || entry >= static_cast<int32_t>(freqs.size())) return;
  if (entry == 0) {
    m_levels.resize(level);
  } else {
    freqs.resize(entry);
    m_levels.resize(level + 1);
  }
}

int32_t CSpecPlan::NominalLength(int32_t group, int32_t level) const {
  const int32_t sum = m_freqsPerGroup + m_firstGroupSize;
  if (sum <= 0 || m_topFreq <= 0.0) return 0;
  const double df = m_topFreq / sum;
  const int64_t m0 = static_cast<int64_t>(2.0 * m_rate / df + 0.5);
  return static_cast<int32_t>((m0 << group) >> level);
}

void CSpecPlan::UpdateWindowCounts() {
  const auto lengths = LevelLengths(m_seriesLen, m_levels.size(), m_decimFilter.size());
  for (size_t k = 0; k < m_levels.size(); ++k) {
    for (CSpecFreq& e : m_levels[k].m_freqs) {
      e.m_windowCount = (m_seriesLen == 0 || lengths[k] <= 0)
                            ? 0
                            : WindowCount(e.m_step, NominalLength(e.m_windowGroup, m_levels[k].m_level),
                                          lengths[k]);
    }
  }
}

void CSpecPlan::CountWindowsFor(int32_t length, WindowCounts& counts) const {
  const auto lengths = LevelLengths(length, m_levels.size(), m_decimFilter.size());
  counts.assign(m_levels.size(), {});
  for (size_t k = 0; k < m_levels.size(); ++k)
    for (const CSpecFreq& e : m_levels[k].m_freqs)
      counts[k].push_back(
          WindowCount(e.m_step, NominalLength(e.m_windowGroup, m_levels[k].m_level), lengths[k]));
}

int32_t CSpecPlan::GetLevelLength(int32_t level) const {
  if (m_seriesLen == 0 || level < 0) return -1;
  return static_cast<int32_t>(
      LevelLengths(m_seriesLen, static_cast<size_t>(level) + 1, m_decimFilter.size())[level]);
}

std::vector<int64_t> CSpecPlan::LevelLengthsFor(int64_t length) const {
  return LevelLengths(length, m_levels.size(), m_decimFilter.size());
}

bool CSpecPlan::AllocSpectra(SpecStore& store, const WindowCounts& counts, int32_t channels) {
  if (m_levels.empty() || m_levels[0].m_freqs.empty()) return false;
  const int32_t nch =
      channels == 0 ? static_cast<int32_t>(m_levels[0].m_freqs[0].m_calib.size()) : channels;
  if (nch <= 0) return false;

  auto countOf = [&](size_t k, size_t j) -> int32_t {
    if (m_seriesLen != 0) return m_levels[k].m_freqs[j].m_windowCount;
    return (k < counts.size() && j < counts[k].size()) ? counts[k][j] : 0;
  };
  for (;;) {
    store.assign(nch, {});
    int32_t failLevel = -1, failEntry = -1;
    for (int32_t c = 0; c < nch; ++c) {
      store[c].resize(m_levels.size());
      for (size_t k = 0; k < m_levels.size(); ++k) {
        store[c][k].resize(m_levels[k].m_freqs.size());
        for (size_t j = 0; j < m_levels[k].m_freqs.size(); ++j) {
          const int32_t count = countOf(k, j);
          if (count < 1) {
            failLevel = static_cast<int32_t>(k);
            failEntry = static_cast<int32_t>(j);
            break;
          }
          store[c][k][j].assign(count, {});
        }
      }
    }
    if (failLevel < 0) return true;
    TrimAt(failLevel, failEntry);
  }
}
