// Operations on a whole site: reference labels, titles, rotation, band
// limits, merging, rebuilding a frequency from its kept segments, and the
// reversal of an electric channel's phase.
#include "libprs/mt/records/MtStn.h"

#include <algorithm>
#include <cmath>
#include <locale>

#include <boost/algorithm/string/predicate.hpp>

#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TimeHelpers.h"

namespace {

// The first record at exactly freq, or null.
template <typename Freqs>
auto FindFreq(Freqs& freqs, double freq) -> decltype(&freqs.front()) {
  for (auto& r : freqs)
    if (r.m_freq == freq) return &r;
  return nullptr;
}

// Turns a record's stack and segments from its angle to target; returns the
// new angle (the old one when the stack is empty).
double TurnStack(CMtFreq& r, double target) {
  for (CCrossPow& seg : r.m_segments) seg.Rotate(r.m_angle, target);
  return r.m_crossPow.Rotate(r.m_angle, target);
}

}  // namespace

bool IsRmtRefCode(RefChoice code) {
  return code == RefChoice::RemoteH || code == RefChoice::RemoteE || code == RefChoice::RemoteEH;
}

RefChoice CMtStn::GetRmtRefCode() const {
  // A remote box without a GPS fix records position 0, 0; its serial still
  // tells that a remote reference was used.
  if (m_rmtLat == 0.0 && m_rmtLon == 0.0 && m_rmtBoxSn == 0) return RefChoice::None;
  if (m_rmtHxCoil.empty()) return RefChoice::RemoteE;
  return m_rmtExDipole != 0.0 && m_rmtEyDipole != 0.0 ? RefChoice::RemoteEH : RefChoice::RemoteH;
}

std::string CMtStn::GetRefTypeName(ImpRefType refType) const {
  switch (refType) {
    case ImpRefType::Remote:
      switch (GetRmtRefCode()) {
        case RefChoice::RemoteH: return "RmtH";
        case RefChoice::RemoteE: return "RmtE";
        case RefChoice::RemoteEH: return "RmtEH";
        default: return "LocE";
      }
    case ImpRefType::LocalH: return "LocH";
    case ImpRefType::LocalE: return "LocE";
    default: return "";
  }
}

std::string CMtStn::GetPageName(int32_t position) const {
  return m_siteName.empty() ? "Site " + std::to_string(position + 1) : m_siteName;
}

std::string CMtStn::GetTitle(int32_t position, bool tipper) const {
  std::string title = GetPageName(position);
  title += ' ';
  title += GetRefTypeName(tipper ? m_tipRefType : m_impRefType);
  title += " (" + DoubleToString(m_lat, 5, false) + ", " + DoubleToString(m_lon, 5, false) + ")";
  if (m_startTime > 0) {
    if (m_boxSn > 0) title += "--SN:" + std::to_string(m_boxSn);
    title += "; " + TimeToZoneString(m_startTime, true, true);
  }
  // Results of a dummy coil response are not to be read as the earth's.
  if (const std::string coils = DummyCoilChannels(m_dummyCoils); !coils.empty())
    title += "; dummy coil calibration (" + coils + ")";
  return title;
}

std::string CMtStn::GetStnName(int32_t position) const {
  return m_siteName.empty() ? "Site" + std::to_string(position + 1) : m_siteName;
}

double CMtStn::GetPlaneDistance(const CMtStn& other) const {
  return std::hypot(m_planeX - other.m_planeX, m_planeY - other.m_planeY);
}

void CMtStn::RotateImp(RotateType rotateType, double fixedStrike) {
  if (ToInt(rotateType) < 0 || ToInt(rotateType) > 4) return;
  m_rotateType = rotateType;
  for (CMtFreq& r : m_freqs) {
    const double before = r.m_angle;
    if (r.HasStack()) {
      r.m_angle = r.m_crossPow.RotateByType(rotateType, m_impRefType, m_azimuth, fixedStrike,
                                            r.m_angle);
    } else {
      double target = r.m_angle;
      switch (rotateType) {
        case RotateType::OrigAxis: target = m_azimuth; break;
        case RotateType::MaxZxy:
        case RotateType::MaxZyx: target = r.m_tensor.SwiftStrike(rotateType, r.m_angle); break;
        case RotateType::FixStrike: target = fixedStrike; break;
        default: target = r.m_angle + 90.0; break;
      }
      r.m_angle = r.m_tensor.Rotate(r.m_angle, target);
    }
    for (CCrossPow& seg : r.m_segments) seg.Rotate(before, r.m_angle);
  }
}

int32_t RotateTypeFromText(const std::string& label) {
  static constexpr const char* kLabels[] = {"Orig Axis", "Max Zxy", "Max Zyx", "Fix Strike"};
  for (int32_t t = 0; t < 4; ++t)
    if (boost::algorithm::iequals(label, kLabels[t], std::locale::classic())) return t;
  return -1;
}

bool CMtStn::DeleteFreqs(double lowest, double highest) {
  if (lowest > 0.0 && highest > 0.0 && lowest > highest) std::swap(lowest, highest);
  const size_t before = m_freqs.size();
  std::erase_if(m_freqs, [&](const CMtFreq& r) {
    return (highest > 0.0 && r.m_freq > highest) || (lowest > 0.0 && r.m_freq < lowest);
  });
  return m_freqs.size() != before;
}

void CMtStn::MergeFreqs(const CMtStn& other) {
  if (&other == this) {
    const CMtStn copy(other);
    MergeFreqs(copy);
    return;
  }
  m_id = 0;
  // Results of either site's dummy coils are in the merged site.
  m_dummyCoils |= other.m_dummyCoils;
  m_startTime = std::min(m_startTime, other.m_startTime);
  m_endTime = std::max(m_endTime, other.m_endTime);
  m_fileNames.insert(m_fileNames.end(), other.m_fileNames.begin(), other.m_fileNames.end());
  m_fileGroups.insert(m_fileGroups.end(), other.m_fileGroups.begin(), other.m_fileGroups.end());
  for (const CMtFreq& o : other.m_freqs) {
    CMtFreq* r = FindFreq(m_freqs, o.m_freq);
    if (!r) {
      m_freqs.push_back(o);
      continue;
    }
    r->m_bRhoX = r->m_bRhoX || o.m_bRhoX;
    r->m_bRhoY = r->m_bRhoY || o.m_bRhoY;
    if (r->HasStack() && o.HasStack()) {
      if (r->m_angle != o.m_angle) r->m_angle = TurnStack(*r, o.m_angle);
      r->m_crossPow.Add(o.m_crossPow);
    } else if (!r->HasStack() && !o.HasStack()) {
      if (r->m_angle != o.m_angle) r->m_angle = r->m_tensor.Rotate(r->m_angle, o.m_angle);
      CImpTensor& t = r->m_tensor;
      const CImpTensor& u = o.m_tensor;
      t.Zxx = (t.Zxx + u.Zxx) / 2.0;
      t.Zxy = (t.Zxy + u.Zxy) / 2.0;
      t.Zyx = (t.Zyx + u.Zyx) / 2.0;
      t.Zyy = (t.Zyy + u.Zyy) / 2.0;
      t.VarZxx = (t.VarZxx + u.VarZxx) / 2.0;
      t.VarZxy = (t.VarZxy + u.VarZxy) / 2.0;
      t.VarZyx = (t.VarZyx + u.VarZyx) / 2.0;
      t.VarZyy = (t.VarZyy + u.VarZyy) / 2.0;
    } else if (o.HasStack()) {
      // Only the other record holds cross powers: they stand for both.
      for (CCrossPow& seg : r->m_segments) seg.Rotate(r->m_angle, o.m_angle);
      r->m_crossPow = o.m_crossPow;
      r->m_angle = o.m_angle;
    }
    r->m_segments.insert(r->m_segments.end(), o.m_segments.begin(), o.m_segments.end());
  }
  SortFreqsDescending(m_freqs);
}

CMtFreq CMtStn::MakeFreqFromStacks(double freq, const std::vector<std::vector<bool>>& masks,
                                   std::string* turnedOff) {
  if (turnedOff) turnedOff->clear();
  CCrossPow merged;
  size_t g = 0;
  for (MtFileGroup& group : m_fileGroups) {
    CFreqSegments* set = FindFreq(group.segments, freq);
    if (!set) continue;
    const std::vector<bool>* mask = g < masks.size() ? &masks[g] : nullptr;
    ++g;
    for (size_t k = 0; k < set->m_segments.size(); ++k) {
      CCrossPow& seg = set->m_segments[k];
      if (mask && k < mask->size())
        seg.Weight = (*mask)[k] ? std::abs(seg.Weight) : -std::abs(seg.Weight);
      if (seg.Weight > 0.0) merged.Add(seg);
    }
  }
  CMtFreq* r = FindFreq(m_freqs, freq);
  if (!r) return CMtFreq();
  const bool kept = merged.Weight > 0.0;
  if (kept) {
    r->m_angle = merged.Rotate(m_azimuth, r->m_angle);
    r->m_crossPow = merged;
    r->m_segments.clear();
  }
  r->m_bRhoX = r->m_bRhoY = r->m_bPhsX = r->m_bPhsY = kept;
  // Segments whose sum overflows or leaves what a measurement can give
  // give no point.
  if (kept) {
    const RecordPoints off = DisableImpossiblePoints(*r, m_impRefType);
    if (off.Any() && turnedOff) {
      *turnedOff = "the " + RecordPointNames(off) + " at " + DoubleToSciString(r->m_freq, 4, 0) +
                   " Hz, beyond what a measurement can give, turned off";
    }
  }
  return *r;
}

void CMtStn::ReversePhase(int element) {
  for (CMtFreq& r : m_freqs) ReverseRecordPhase(r, element, m_azimuth);
  ReverseSegmentSets(element == 0 ? ChannelSlot::Ex : ChannelSlot::Ey);
}

void CMtStn::ReverseSegmentSets(int channel) {
  for (MtFileGroup& group : m_fileGroups)
    for (CFreqSegments& set : group.segments) ReverseSegmentSet(set, channel);
}

namespace {

// Reverses a channel of a stack held in the axes at angle as a reversal in
// the measurement axes (azimuth) does: turned there, reversed, turned back.
void ReverseInMeasurementAxes(CCrossPow& stack, int channel, double azimuth, double angle) {
  if (angle == azimuth) {
    stack.ReverseChannel(channel);
    return;
  }
  stack.Rotate(angle, azimuth);
  stack.ReverseChannel(channel);
  stack.Rotate(azimuth, angle);
}

}  // namespace

void ReverseRecordPhase(CMtFreq& record, int element, double azimuth) {
  if (record.m_crossPow.Weight == 0.0) {
    CImpTensor& t = record.m_tensor;
    const bool turned = record.m_angle != azimuth;
    if (turned) t.Rotate(record.m_angle, azimuth);
    std::complex<double>& z = element == 0 ? t.Zxy : t.Zyx;
    z = -z;
    if (turned) t.Rotate(azimuth, record.m_angle);
    return;
  }
  const int channel = element == 0 ? ChannelSlot::Ex : ChannelSlot::Ey;  // Ex for Zxy, Ey for Zyx
  ReverseInMeasurementAxes(record.m_crossPow, channel, azimuth, record.m_angle);
  // The segments stand in the record's axes: they turn with its stack.
  for (CCrossPow& seg : record.m_segments) ReverseInMeasurementAxes(seg, channel, azimuth, record.m_angle);
}

void ReverseSegmentSet(CFreqSegments& set, int channel) {
  for (CCrossPow& seg : set.m_segments) seg.ReverseChannel(channel);
}

void SortFreqsDescending(std::vector<CMtFreq>& freqs) {
  std::stable_sort(freqs.begin(), freqs.end(),
                   [](const CMtFreq& a, const CMtFreq& b) { return a.m_freq > b.m_freq; });
}
