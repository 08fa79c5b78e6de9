// TS file descriptors: filling from a head, time overlap and the site rules.
#include "libprs/common/Zr7FileHead.h"

#include "libprs/common/Ascii.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/Geodesy.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/Zr7TsFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return CharsToString(field, N);
}

// The head's start as it stands, "YYYY-MM-DD HH:MM", when it is no time of
// the calendar from 1970 on (a year 0 or 65535, a month 13, a minute 60);
// "" for a start that is one.
std::string ImpossibleStart(const TsHead& head) {
  const std::chrono::year_month_day date{std::chrono::year{head.year}, std::chrono::month{head.month},
                                         std::chrono::day{head.day}};
  if (head.year >= 1970 && head.year <= 9999 && date.ok() && head.hour < 24 && head.minute < 60) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", unsigned{head.year}, unsigned{head.month},
                unsigned{head.day}, unsigned{head.hour}, unsigned{head.minute});
  return text;
}

}  // namespace

int64_t CZr7FileHead::EndTime() const {
  return m_endTime != 0 ? m_endTime : m_startTime + int64_t{m_recInterval} * m_nrec;
}

void CZr7FileHead::SetFromTsHead(const TsHead& head) {
  m_remote = 0;
  m_chipId1 = head.chipId1;
  m_chipId2 = head.chipId2;
  m_chipId3 = head.chipId3;
  m_boxSn = head.serial;
  m_nch = head.nch;
  m_sampleRate = head.sampleRate;
  m_nsamp = head.nsamp;
  m_nrec = head.nrec;
  m_endTime = 0;
  m_eGain = head.eGain;
  m_hGain = head.hGain;
  m_recInterval = head.recInterval;
  m_lineFreq = head.lineFreq;
  m_exDipole = head.exDipole;
  m_eyDipole = head.eyDipole;
  m_exAzimuth = head.exAzimuth;
  m_declination = head.declination;
  m_lat = head.lat;
  m_lon = head.lon;
  m_elev = head.elev;
  m_hxCoil = Text(head.hxCoil);
  m_hyCoil = Text(head.hyCoil);
  m_hzCoil = Text(head.hzCoil);
  m_textA = Text(head.textA);
  m_textB = Text(head.textB);
  m_comment = Text(head.comment);
  m_siteName = Text(head.siteName);
  m_operator = Text(head.operatorName);
  m_startTime = TsStartTime(head);
}

bool CZr7FileHead::ReadFromTsFile(const std::string& path, double threshold) {
  m_distThreshold = threshold;
  CZr7TsFile file;
  if (!file.Open(path, false)) return false;
  SetFromTsHead(file.m_head);
  m_endTime = file.RecordsEndTime();
  m_path = path;
  // One whole record at least, whatever the count correction says.
  return GetFileSize(path) >= static_cast<int64_t>(kTsHeadSize) + TsRecordBytes(file.m_head);
}

std::vector<std::string> CZr7FileHead::ImpossibleNumbers(unsigned numbers) const {
  struct Field {
    unsigned group;
    const char* name;
    double value;
  };
  const Field fields[] = {{kPosition, "latitude", m_lat},
                          {kPosition, "longitude", m_lon},
                          {kPosition, "elevation", m_elev},
                          {kDipoles, "Ex dipole length", m_exDipole},
                          {kDipoles, "Ey dipole length", m_eyDipole},
                          {kAzimuth, "Ex azimuth", m_exAzimuth},
                          {kDeclination, "declination", m_declination}};
  std::vector<std::string> found;
  for (const Field& f : fields) {
    if ((numbers & f.group) == 0 || IsPossibleNumber(f.group, f.value)) continue;
    std::string value = std::isnan(f.value) ? "nan" : f.value > 0.0 ? "inf" : "-inf";
    if (std::isfinite(f.value)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.6g", f.value);
      value = text;
    }
    found.push_back(std::string(f.name) + " (" + value + ")");
  }
  return found;
}

bool CZr7FileHead::IsPossibleNumber(unsigned group, double value) {
  if (!std::isfinite(value)) return false;
  const double magnitude = std::fabs(value);
  switch (group) {
    case kDipoles: return magnitude == 0.0 || (magnitude >= kShortestDipole && magnitude <= kLongestDipole);
    case kAzimuth:
    case kDeclination: return magnitude <= kLargestHeadAngle;
    default: return true;
  }
}

std::string CZr7FileHead::ImpossibleNumber(unsigned numbers) const {
  const std::vector<std::string> found = ImpossibleNumbers(numbers);
  return found.empty() ? "" : found.front();
}

std::string CZr7FileHead::DipoleFault() const {
  for (const auto& [name, length] : {std::pair{"Ex", m_exDipole}, std::pair{"Ey", m_eyDipole}}) {
    const std::string what = std::string(name) + " dipole length";
    if (!IsPossibleNumber(kDipoles, length)) return "its head gives an impossible " + ImpossibleNumber(kDipoles);
    if (!(length > 0.0)) return "its " + what + " is not above 0 (" + DoubleToString(length, 6, true) + ")";
  }
  return "";
}

std::string CZr7FileHead::ReadForProcessing(const std::string& path, double threshold, unsigned numbers) {
  if (ReadFromTsFile(path, threshold)) {
    if (!IsBoxSampleRate(m_sampleRate)) {
      return "its head gives an impossible sample rate (" + std::to_string(m_sampleRate) + " Hz)";
    }
    // Without the factor of its gain a channel's samples cannot be scaled.
    if (!IsBoxGainCode(m_eGain)) return "its head gives an unknown E gain code (" + std::to_string(m_eGain) + ")";
    if (m_nch > 2 && !IsBoxGainCode(m_hGain)) {
      return "its head gives an unknown H gain code (" + std::to_string(m_hGain) + ")";
    }
    // A number that is not finite would reach the site's results.
    if (const std::string number = ImpossibleNumber(numbers); !number.empty()) {
      return "its head gives an impossible " + number;
    }
    CZr7TsFile file;
    if (!file.Open(path, false)) return "not a TS file";
    // Its records' times could be paired with no other file's.
    if (const std::string start = ImpossibleStart(file.m_head); !start.empty()) {
      return "its head gives an impossible start time (" + start + ")";
    }
    bool disabled = false;
    bool damaged = false;
    for (int32_t r = 0; r < file.m_head.nrec; ++r) {
      TsRecInfo block;
      const int status = file.ReadRecordBlock(r, block);
      if (status == 0 && block.enabled != 0) return "";
      if (status == 0) {
        disabled = true;
      } else if (status == kTsRecordDamaged) {
        damaged = true;
      } else {
        break;  // the file ends early: what was read decides
      }
    }
    if (disabled && damaged) return "all its records are disabled or damaged";
    if (damaged) return "all its records are damaged";
    if (disabled) return "all its records are disabled";
    return "too short to hold a record";
  }
  if (!m_path.empty()) return "too short to hold a record";
  // A head with the box's tag and an impossible rate is named as such.
  TsHeadBytes bytes{};
  RegularFileStream in(path);
  if (in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    const TsHead head = DecodeTsHead(bytes);
    if (head.tag == kTsHeadTag && head.sampleRate <= 0) {
      return "its head gives an impossible sample rate (" + std::to_string(head.sampleRate) + " Hz)";
    }
  }
  return "not a TS file";
}

bool IsBoxSampleRate(int32_t rate) { return rate == 75 || rate == 6000 || rate == 192000; }

bool IsBoxGainCode(int32_t code) { return code == 1 || code == 2 || code == 5 || code == 10 || code == 20; }

bool CZr7FileHead::HoldsSameTime(const CZr7FileHead& other) const {
  return m_boxSn == other.m_boxSn && m_sampleRate == other.m_sampleRate && SpansOverlap(other);
}

bool CZr7FileHead::SpansOverlap(const CZr7FileHead& other) const {
  const bool thisFirst = m_startTime <= other.m_startTime;
  const CZr7FileHead& first = thisFirst ? *this : other;
  const CZr7FileHead& second = thisFirst ? other : *this;
  return first.EndTime() > second.m_startTime;
}

bool CZr7FileHead::OverlapsInTime(const CZr7FileHead& other) const {
  return m_boxSn == other.m_boxSn && m_eGain == other.m_eGain && m_hGain == other.m_hGain &&
         SpansOverlap(other);
}

bool CZr7FileHead::IsSameSite(const CZr7FileHead& other) const {
  switch (m_siteRule) {
    case kSameBoxSerial:
      return m_boxSn == other.m_boxSn;
    case kSameLocation: {
      double az12 = 0.0, az21 = 0.0, distance = 0.0;
      return GeoInverse(m_lat, m_lon, other.m_lat, other.m_lon, kGrs80A, kGrs80F, az12, az21, distance) &&
             distance < m_distThreshold;
    }
    case kSameSiteName:
      return EqualsNoCase(m_siteName, other.m_siteName);
    case kSameFileName:
      return EqualsNoCase(GetFileNameNoExt(m_path), GetFileNameNoExt(other.m_path));
    default:
      return false;
  }
}
