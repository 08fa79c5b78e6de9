// The stack editing data of a site: the segments of one frequency gathered
// for the page, the exchange that undoes an edit, and the check of segment
// sets read from a file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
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

// What processing gives a kept segment: the weight of one window, and the
// most windows one segment takes, by sample rate and target frequency, and
// over every target.
struct KeptSegmentLimits {
  double windowWeight = 0.5;
  std::map<std::pair<int32_t, double>, int64_t> windows;
  int64_t largest = 1;
};

const KeptSegmentLimits& Limits() {
  static const KeptSegmentLimits limits = [] {
    KeptSegmentLimits l;
    // Every plan processing sets up, each with all its targets (the 75 Hz
    // one down to its lowest).
    constexpr std::pair<int32_t, bool> kPlans[] = {{75, true}, {6000, true}, {6000, false}, {192000, true}, {192000, false}};
    constexpr int32_t kLongestInterval = 255;   // seconds: the head's record interval is one byte
    constexpr int32_t kInterval75 = 60;         // seconds: every 75 Hz record's interval
    for (const auto& [rate, has75] : kPlans) {
      CSpecPlan plan;
      if (!plan.SetupForRate(rate, has75, 0.001)) continue;
      l.windowWeight = plan.m_stepsPerWindow >= 2 ? 1.0 / plan.m_stepsPerWindow : 1.0;
      WindowCounts counts;
      plan.CountWindowsFor(rate * (rate == 75 ? kInterval75 : kLongestInterval), counts);
      for (std::size_t level = 0; level < plan.m_levels.size() && level < counts.size(); ++level) {
        const std::vector<CSpecFreq>& entries = plan.m_levels[level].m_freqs;
        for (std::size_t k = 0; k < entries.size() && k < counts[level].size(); ++k) {
          const int64_t most = KeptSegmentWindows(rate, std::max<int64_t>(counts[level][k], 1));
          int64_t& at = l.windows[{rate, entries[k].m_freq}];
          at = std::max(at, most);
          l.largest = std::max(l.largest, most);
        }
      }
    }
    return l;
  }();
  return limits;
}

}  // namespace

bool IsKeptSegmentWeight(double weight, int32_t rate, double freq) {
  const KeptSegmentLimits& l = Limits();
  const auto it = l.windows.find({rate, freq});
  const int64_t most = it != l.windows.end() ? it->second : l.largest;
  const double windows = std::abs(weight) / l.windowWeight;
  return windows >= 1.0 && windows <= static_cast<double>(most) && std::floor(windows) == windows;
}

std::string SetAsideDamagedSegments(CMtStn& site) {
  constexpr std::size_t kNamed = 5;  // frequencies named; the rest are only counted
  int64_t count = 0;
  std::vector<double> freqs;
  for (MtFileGroup& group : site.m_fileGroups) {
    for (CFreqSegments& set : group.segments) {
      const auto before = set.m_segments.size();
      const int32_t rate = group.local.m_sampleRate;
      const double freq = set.m_freq;
      std::erase_if(set.m_segments, [rate, freq](const CCrossPow& seg) {
        return !IsSoundSegment(seg) || !IsKeptSegmentWeight(seg.Weight, rate, freq);
      });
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
