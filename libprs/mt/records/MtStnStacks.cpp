// The stack editing data of a site: the segments of one frequency gathered
// for the page, the exchange that undoes an edit, and the check of segment
// sets read from a file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/processing/SpecPlan.h"
#include "libprs/mt/records/MtStn.h"

namespace {

// The first segment set of a group at exactly freq, or null.
template <typename Group>
auto SetAt(Group& group, double freq) -> decltype(&group.segments.front()) {
  for (auto& set : group.segments)
    if (set.m_freq == freq) return &set;
  return nullptr;
}

// End of a local file: where its records end (CZr7FileHead::EndTime, so
// that a file with a gap is not shown shorter than it is). A descriptor that
// knows neither that end nor its record interval (one read from a project
// file) ends after its records at the length of its rate: 60 s at 75 Hz, 1 s
// at 6000 Hz and 2 s at 192000 Hz; a file of another rate is given no length.
int64_t FileEnd(const CZr7FileHead& head) {
  if (head.m_endTime != 0 || head.m_recInterval > 0) return head.EndTime();
  const int64_t records = head.m_nrec;
  switch (head.m_sampleRate) {
    case 75:
      return head.m_startTime + records * 60;
    case 6000:
      return head.m_startTime + records;
    case 192000:
      return head.m_startTime + records * 2;
    default:
      return head.m_startTime;
  }
}

// Amplitude of an auto power in nV/m (electric) or pT (magnetic) per root
// hertz: the calibrated spectra hold the field, uV/m and nT per root hertz,
// the dipole length already divided out.
double Amp(const CCrossPow& seg, int channel) { return seg.GetChanAmp(channel) * 1000.0; }

}  // namespace

int32_t CMtStn::RecalcFromStacks(double freq, FreqStackData& out) const {
  const MtFileGroup* first = nullptr;
  for (const MtFileGroup& group : m_fileGroups) {
    if (!group.segments.empty()) {
      first = &group;
      break;
    }
  }
  if (!first) return 0;
  out = FreqStackData();

  const RefChoice code = GetRmtRefCode();
  const size_t eLists = (code == RefChoice::RemoteE || code == RefChoice::RemoteEH) ? 4 : 2;
  const size_t hLists = code == RefChoice::RemoteH ? 4 : 2;

  for (const MtFileGroup& group : m_fileGroups) {
    const CFreqSegments* set = SetAt(group, freq);
    if (!set) continue;
    out.fileNames.push_back(GetFileName(group.local.m_path));
    out.startTimes.push_back(group.local.m_startTime);
    out.endTimes.push_back(FileEnd(group.local));
    std::vector<bool>& mask = out.masks.emplace_back();
    std::array<std::vector<double>, 2>& rho = out.rho.emplace_back();
    std::array<std::vector<double>, 2>& phase = out.phase.emplace_back();
    std::vector<std::vector<double>>& e = out.ePsd.emplace_back(eLists);
    std::vector<std::vector<double>>& h = out.hPsd.emplace_back(hLists);
    for (const CCrossPow& seg : set->m_segments) {
      using enum ChannelSlot::Index;
      mask.push_back(seg.Weight > 0.0);
      // The segment's single-station estimate.
      rho[0].push_back(seg.CalcRhoXy(nullptr, ImpRefType::SingleStation, 1.0, freq));
      rho[1].push_back(seg.CalcRhoYx(nullptr, ImpRefType::SingleStation, 1.0, freq));
      phase[0].push_back(seg.GetPhaseXy(nullptr, ImpRefType::SingleStation));
      phase[1].push_back(seg.GetPhaseYx(nullptr, ImpRefType::SingleStation, true));
      e[0].push_back(Amp(seg, Ex));
      e[1].push_back(Amp(seg, Ey));
      if (eLists == 4) {
        e[2].push_back(Amp(seg, Rx));
        e[3].push_back(Amp(seg, Ry));
      }
      h[0].push_back(Amp(seg, Hx));
      h[1].push_back(Amp(seg, Hy));
      if (hLists == 4) {
        h[2].push_back(Amp(seg, Rx));
        h[3].push_back(Amp(seg, Ry));
      }
    }
    out.saved.push_back(*set);
  }
  return static_cast<int32_t>(out.saved.size());
}

bool CMtStn::UndoStackProcess(std::vector<CFreqSegments>& saved) {
  if (saved.empty()) return false;
  const double freq = saved.front().m_freq;
  size_t k = 0;
  for (MtFileGroup& group : m_fileGroups) {
    CFreqSegments* set = SetAt(group, freq);
    if (!set) continue;
    if (k >= saved.size()) return false;
    std::swap(set->m_freq, saved[k].m_freq);
    std::swap(set->m_segments, saved[k].m_segments);
    ++k;
  }
  return true;
}

bool IsSoundSegment(const CCrossPow& segment) {
  constexpr double kSlack = 1e-6;
  if (!std::isfinite(segment.Weight)) return false;
  const CrossPowMatrix& m = segment.Matrix;
  const std::size_t n = m.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (!std::isfinite(m[i][j])) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (m[i][i] > 0.0) continue;
    if (m[i][i] < 0.0) return false;
    // A channel of auto power 0 is one the segment does not hold: nothing
    // of it may cross with another.
    for (std::size_t j = 0; j < n; ++j)
      if (j != i && (m[i][j] != 0.0 || m[j][i] != 0.0)) return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // In square roots, so that no product of large powers overflows.
      const double magnitude = std::hypot(m[j][i], m[i][j]);
      if (magnitude > std::sqrt(m[i][i]) * std::sqrt(m[j][j]) * (1.0 + kSlack)) return false;
    }
  }
  return true;
}

int64_t KeptSegmentWindows(int32_t rate, int64_t windows) {
  if ((rate == 6000 || rate == 192000) && windows >= 3) return windows / 2;
  if (rate == 75 && windows >= 31) return windows / 30;
  return 1;
}

namespace {

// The spectral plans processing sets up, each with all its targets (the
// 75 Hz one down to its lowest): every rate with and without 75 Hz data.
const std::vector<CSpecPlan>& ProcessingPlans() {
  static const std::vector<CSpecPlan> plans = [] {
    std::vector<CSpecPlan> all;
    constexpr std::pair<int32_t, bool> kPlans[] = {{75, true}, {6000, true}, {6000, false}, {192000, true}, {192000, false}};
    for (const auto& [rate, has75] : kPlans) {
      CSpecPlan plan;
      if (plan.SetupForRate(rate, has75, 0.001)) all.push_back(std::move(plan));
    }
    return all;
  }();
  return plans;
}

// The weight processing gives one window: 1 over the plans' steps per
// window.
double WindowWeight() {
  const std::vector<CSpecPlan>& plans = ProcessingPlans();
  return !plans.empty() && plans.front().m_stepsPerWindow >= 2 ? 1.0 / plans.front().m_stepsPerWindow : 1.0;
}

// The windows one record of `samples` samples at `rate` gives at freq, the
// most over the rate's plans that hold freq as a target; with freq 0 the
// most at any target of those plans. -1 when no plan of the rate holds it.
int64_t RecordWindows(int32_t rate, int32_t samples, double freq) {
  int64_t most = -1;
  WindowCounts counts;
  for (const CSpecPlan& plan : ProcessingPlans()) {
    if (plan.m_rate != static_cast<double>(rate)) continue;
    plan.CountWindowsFor(samples, counts);
    for (std::size_t level = 0; level < plan.m_levels.size() && level < counts.size(); ++level) {
      const std::vector<CSpecFreq>& entries = plan.m_levels[level].m_freqs;
      for (std::size_t k = 0; k < entries.size() && k < counts[level].size(); ++k) {
        if (freq != 0.0 && entries[k].m_freq != freq) continue;
        most = std::max<int64_t>(most, std::max(counts[level][k], 0));
      }
    }
  }
  return most;
}

// The most windows one kept segment takes at a target of any rate, each
// record of the longest (RecordSamplesBound without a known length): the
// bound of a group whose rate no plan has.
int64_t LargestKeptSegment() {
  static const int64_t largest = [] {
    int64_t most = 1;
    for (const int32_t rate : {75, 6000, 192000}) {
      CZr7FileHead file;
      file.m_sampleRate = rate;
      const int64_t windows = RecordWindows(rate, RecordSamplesBound(file), 0.0);
      most = std::max(most, KeptSegmentWindows(rate, std::max<int64_t>(windows, 1)));
    }
    return most;
  }();
  return largest;
}

// The most windows one kept segment of file takes at freq.
int64_t MostKeptSegmentWindows(const CZr7FileHead& file, double freq) {
  const int32_t rate = file.m_sampleRate;
  const int32_t samples = RecordSamplesBound(file);
  int64_t windows = RecordWindows(rate, samples, freq);
  if (windows < 0) windows = RecordWindows(rate, samples, 0.0);  // a frequency no plan of the rate has
  if (windows < 0) return LargestKeptSegment();                  // a rate without a plan
  return KeptSegmentWindows(rate, std::max<int64_t>(windows, 1));
}

// Whether weight is a whole number of windows' weights from one window up
// to most windows.
bool IsWholeWindows(double weight, int64_t most) {
  const double windows = std::abs(weight) / WindowWeight();
  return windows >= 1.0 && windows <= static_cast<double>(most) && std::floor(windows) == windows;
}

}  // namespace

int32_t RecordSamplesBound(const CZr7FileHead& file) {
  if (file.m_nsamp > 0) return file.m_nsamp;
  constexpr int32_t kLongestInterval = 255;  // seconds: the head's record interval is one byte
  return file.m_sampleRate > 0 && file.m_sampleRate <= std::numeric_limits<int32_t>::max() / kLongestInterval
             ? file.m_sampleRate * kLongestInterval
             : 0;
}

bool IsKeptSegmentWeight(double weight, const CZr7FileHead& file, double freq) {
  return IsWholeWindows(weight, MostKeptSegmentWindows(file, freq));
}

double FilesStackWeightBound(const CMtStn& site, double freq) {
  double windows = 0.0;
  for (const MtFileGroup& group : site.m_fileGroups) {
    const CZr7FileHead& file = group.local;
    if (file.m_nrec <= 0) continue;
    const int64_t perRecord = RecordWindows(file.m_sampleRate, RecordSamplesBound(file), freq);
    if (perRecord > 0) windows += static_cast<double>(perRecord) * file.m_nrec;
  }
  return windows * 1.001;
}

std::string SetAsideDamagedSegments(CMtStn& site) {
  constexpr std::size_t kNamed = 5;  // frequencies named; the rest are only counted
  int64_t count = 0;
  std::vector<double> freqs;
  for (MtFileGroup& group : site.m_fileGroups) {
    for (CFreqSegments& set : group.segments) {
      const auto before = set.m_segments.size();
      const int64_t most = MostKeptSegmentWindows(group.local, set.m_freq);
      std::erase_if(set.m_segments,
                    [most](const CCrossPow& seg) { return !IsSoundSegment(seg) || !IsWholeWindows(seg.Weight, most); });
      const auto removed = static_cast<int64_t>(before - set.m_segments.size());
      if (removed == 0) continue;
      count += removed;
      if (std::find(freqs.begin(), freqs.end(), set.m_freq) == freqs.end()) freqs.push_back(set.m_freq);
    }
  }
  if (count == 0) return "";
  std::string text = std::to_string(count) + (count == 1 ? " damaged segment" : " damaged segments") + " set aside (at ";
  for (std::size_t i = 0; i < freqs.size() && i < kNamed; ++i) {
    text += (i == 0 ? "" : ", ") + DoubleToSciString(freqs[i], 4, 0) + " Hz";
  }
  if (freqs.size() > kNamed) text += " and " + std::to_string(freqs.size() - kNamed) + " more frequencies";
  return text + ")";
}

bool DropMismatchedSegmentSets(CMtStn& site) {
  const auto matches = [&site](const MtFileGroup& group) {
    std::set<double> seen;
    for (const CFreqSegments& set : group.segments) {
      if (set.m_segments.empty()) continue;
      const CMtFreq* record = nullptr;
      for (const CMtFreq& r : site.m_freqs) {
        if (r.m_freq == set.m_freq) {
          record = &r;
          break;
        }
      }
      if (!record || !seen.insert(set.m_freq).second) return false;
      for (const CCrossPow& seg : set.m_segments) {
        if (seg.Size() != record->m_crossPow.Size()) return false;
      }
    }
    return true;
  };
  bool ok = true;
  for (const MtFileGroup& group : site.m_fileGroups) ok = ok && matches(group);
  if (ok) return true;
  for (MtFileGroup& group : site.m_fileGroups) group.segments.clear();
  return false;
}
