// The stack editing data of a site: the segments of one frequency gathered
// for the page, the exchange that undoes an edit, and the check of segment
// sets read from a file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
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

std::string SetAsideDamagedSegments(CMtStn& site) {
  constexpr std::size_t kNamed = 5;  // frequencies named; the rest are only counted
  int64_t count = 0;
  std::vector<double> freqs;
  for (MtFileGroup& group : site.m_fileGroups) {
    for (CFreqSegments& set : group.segments) {
      const auto before = set.m_segments.size();
      std::erase_if(set.m_segments, [](const CCrossPow& seg) { return !IsSoundSegment(seg); });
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
