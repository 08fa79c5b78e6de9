// The EDI reader.
#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiRead.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <tuple>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/detail/TextFile.h"

namespace {

constexpr const char* kOpenFailed = "Fail to Open EDI file";
constexpr const char* kWrongFormat = "Wrong EDI Format!";

double Number(const std::string& text) { return StringToDouble(text, true); }

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The definition pieces (after the key) into a record.
CEdiMeas MeasFromPieces(const std::vector<std::string>& pieces, const std::string& chType) {
  CEdiMeas meas;
  meas.m_chType = chType;
  meas.m_azimuth = Number(GetLineAfterKey(pieces, "AZM"));
  meas.m_id = Number(GetLineAfterKey(pieces, "ID"));
  const bool electric = chType[0] == 'E';
  // The writer's HZ line has no AZM: ID, its value, CHTYPE, its value, the sensor.
  const bool writtenHz = !electric && pieces.size() == 5 && EqualsNoCase(pieces[0], "ID") &&
                         EqualsNoCase(pieces[2], "CHTYPE");
  if (pieces.size() == 7 || writtenHz) {
    meas.m_dipole = electric ? Number(pieces.back()) : 0.0;
    if (!electric) meas.m_sensorId = pieces.back();
  } else {
    meas.m_dipole = 50.0;
  }
  return meas;
}

// The values of a Z block when it holds exactly n of them, else an empty list.
std::vector<double> BlockOfCount(const std::vector<std::string>& lines, const std::string& key, std::size_t n) {
  std::vector<double> values;
  if (!ReadEdiBlockValues(lines, key, values) || values.size() != n) values.clear();
  return values;
}

}  // namespace

bool ReadEdiBlockValues(const std::vector<std::string>& lines, const std::string& key,
                        std::vector<double>& values) {
  values.clear();
  const auto header = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return StartsWithNoCase(line, ">" + key) || StartsWithNoCase(line, "> " + key);
  });
  if (header == lines.end()) return false;
  std::vector<std::string> pieces;
  if (SplitString(*header, pieces, false, false, "/") < 2) return false;
  const std::optional<int32_t> count = exchange_detail::ParseLeadingInt(pieces.back());
  if (!count || *count <= 0) return false;
  for (auto line = header + 1; line != lines.end(); ++line) {
    SplitString(*line, pieces, false, false, " ,");
    for (const std::string& piece : pieces) {
      bool ok = false;
      const double value = StringToDouble(piece, false, &ok);
      if (!ok) {
        values.clear();
        return false;
      }
      values.push_back(value);
      if (values.size() == static_cast<std::size_t>(*count)) return true;
    }
  }
  values.clear();
  return false;
}

int ReadEdiSpectraBlock(const std::vector<std::string>& lines, int start, CCrossPow& stack, double& freq,
                        double& angle, double& bandwidth, bool& rhoX, bool& rhoY, bool& phsX, bool& phsY) {
  stack.Init(CCrossPow::kChannels);
  std::size_t header = static_cast<std::size_t>(std::max(start, 0));
  while (header < lines.size() && !StartsWithNoCase(lines[header], ">SPECTRA")) ++header;
  if (header >= lines.size()) return -1;

  std::vector<std::string> pieces;
  if (SplitString(lines[header], pieces, false, false, "= /") < 3) return -1;
  const std::string freqText = GetLineAfterKey(pieces, "FREQ");
  if (freqText.empty()) return -1;
  const auto valueOr = [&](const char* name, double missing) {
    const std::string text = GetLineAfterKey(pieces, name);
    return text.empty() ? missing : Number(text);
  };
  const auto flag = [&](const char* name) {
    const std::string text = GetLineAfterKey(pieces, name);
    return text.empty() || exchange_detail::IntField(text) != 0;
  };
  const int32_t count = exchange_detail::IntField(pieces.back());
  if (count < 1) return -1;
  const std::size_t n = static_cast<std::size_t>(std::sqrt(static_cast<double>(count)));
  if (lines.size() - header - 1 < n) return -1;

  std::vector<std::string> row;
  for (std::size_t r = 0; r < n; ++r) {
    if (SplitString(lines[header + 1 + r], row, false, false, " ") != static_cast<int>(n)) {
      stack.Init(CCrossPow::kChannels);
      return -1;
    }
    if (r >= static_cast<std::size_t>(CCrossPow::kChannels)) continue;
    for (std::size_t c = 0; c < n && c < static_cast<std::size_t>(CCrossPow::kChannels); ++c) {
      stack.Matrix[r][c] = Number(row[c]);
    }
  }
  freq = Number(freqText);
  angle = valueOr("ROTSPEC", 0.0);
  bandwidth = valueOr("BW", 0.0);
  stack.Weight = valueOr("AVGT", 1.0);
  rhoX = flag("RhoXFlag");
  rhoY = flag("RhoYFlag");
  phsX = flag("PhsXFlag");
  phsY = flag("PhsYFlag");
  return static_cast<int>(header + 1 + n);
}

bool ParseEdiMeas(const std::vector<std::string>& lines, const std::string& chType, CEdiMeas& first,
                  CEdiMeas* second) {
  const std::string type = Upper(chType);
  if (type.empty() || (type[0] != 'E' && type[0] != 'H')) return false;
  const std::string key = type[0] == 'E' ? ">EMEAS" : ">HMEAS";
  std::vector<std::string> pieces;
  const int next = GetKeyValues(pieces, lines, key, "= ", 0, "", type);
  if (next < 0) return false;
  first = MeasFromPieces(pieces, type);
  if (second) {
    if (GetKeyValues(pieces, lines, key, "= ", next, "", type) >= 0) {
      *second = MeasFromPieces(pieces, type);
    } else {
      second->m_chType.clear();
    }
  }
  return true;
}

void CollectEdiMeas(const std::vector<std::string>& lines, std::vector<CEdiMeas>& list) {
  list.clear();
  for (const char* type : {"EX", "EY", "HX", "HY", "HZ"}) {
    CEdiMeas first;
    CEdiMeas second;
    if (!ParseEdiMeas(lines, type, first, &second)) continue;
    list.push_back(first);
    if (!second.m_chType.empty()) list.push_back(second);
  }
  SortEdiMeasById(list);
}

void FindEdiMeasPair(const std::vector<CEdiMeas>& list, const std::string& chType, int32_t& first,
                     int32_t& second) {
  first = -1;
  second = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!EqualsNoCase(list[i].m_chType, chType)) continue;
    if (first < 0) {
      first = static_cast<int32_t>(i);
    } else {
      second = static_cast<int32_t>(i);
      return;
    }
  }
}

double ParseDms(const std::string& text) {
  std::string compact = text;
  RemoveSpaces(compact);
  std::vector<std::string> parts;
  if (SplitString(compact, parts, false, false, ": ") < 3) return 0.0;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t at = (isDigit(parts[0][0]) || parts[0][0] == '-') ? 0 : 1;
  const std::optional<int32_t> degrees = exchange_detail::ParseLeadingInt(parts[at]);
  if (!degrees) return 0.0;
  double minutes = 0.0;
  double seconds = 0.0;
  bool ok = false;
  if (parts.size() - at >= 3) {
    const std::optional<int32_t> wholeMinutes = exchange_detail::ParseLeadingInt(parts[at + 1]);
    seconds = StringToDouble(parts[at + 2], false, &ok);
    if (!wholeMinutes || !ok) return 0.0;
    minutes = *wholeMinutes;
  } else {
    minutes = StringToDouble(parts[at + 1], false, &ok);
    if (!ok) return 0.0;
  }
  const double value = std::fabs(static_cast<double>(*degrees)) + minutes / 60.0 + seconds / 3600.0;
  return parts[at][0] == '-' ? -value : value;
}

void SortEdiMeasById(std::vector<CEdiMeas>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const CEdiMeas& a, const CEdiMeas& b) { return a.m_id < b.m_id; });
}

std::string CEdiFile::Read(const std::string& path, double defaultDipole) {
  if (!FileExists(path)) return kOpenFailed;
  std::ifstream in(path, std::ios::binary);
  return Read(in, defaultDipole);
}

std::string CEdiFile::Read(std::istream& in, double defaultDipole) {
  if (!in) return kOpenFailed;
  const std::vector<std::string> lines = exchange_detail::ReadTrimmedLines(in);
  if (in.bad()) return kOpenFailed;

  // Head keys: the text after '=' on the first line that begins with the
  // key, between double quotes when quoted.
  const auto value = [&](const char* key) { return GetKeyValue(lines, key, "=\"", ""); };
  m_dataId = value("DATAID");
  const std::string boxSn = value("BOXSN");
  m_boxSn = boxSn.empty() ? 0 : exchange_detail::IntField(boxSn);
  m_acqBy = value("ACQBY");
  m_acqTime = StringToTime(value("ACQDATE") + " " + value("ACQTIME"));
  const std::string refType = value("REFTYPE");
  m_refCode = (EqualsNoCase(refType, "RMT") || EqualsNoCase(refType, "CART")) ? 0
              : EqualsNoCase(refType, "LOCH")                                          ? 1
                                                                                               : 2;
  m_lat = ParseDms(value("LAT"));
  m_lon = ParseDms(value("LONG"));
  m_elev = Number(value("ELEV"));
  m_refLat = ParseDms(value("REFLAT"));
  m_refLon = ParseDms(value("REFLONG"));
  m_refElev = Number(value("REFELEV"));
  const std::string maxMeas = value("MAXMEAS");
  m_maxMeas = maxMeas.empty() ? 4 : exchange_detail::IntField(maxMeas);
  // Remote reference needs the two remote channels.
  if (m_maxMeas != 7 && m_refCode == 0) m_refCode = 2;

  // Measurement definitions: the lower ID of a channel type is the local
  // channel, the other the remote-reference one.
  m_azimuth = 0.0;
  m_exDipole = defaultDipole;
  std::vector<CEdiMeas> meas;
  CollectEdiMeas(lines, meas);
  const bool hFirst = meas.size() >= 3 && meas[0].m_chType == "HX" && meas[1].m_chType == "HY" &&
                      meas[2].m_chType == "HZ";
  const auto take = [&](const char* type, auto local, auto remote) {
    int32_t first = -1;
    int32_t second = -1;
    FindEdiMeasPair(meas, type, first, second);
    if (first >= 0) local(meas[static_cast<std::size_t>(first)]);
    if (second >= 0) remote(meas[static_cast<std::size_t>(second)]);
  };
  take(
      "EX",
      [&](const CEdiMeas& m) {
        if (!hFirst) m_azimuth = m.m_azimuth;
        m_exDipole = m.m_dipole;
      },
      [&](const CEdiMeas& m) { m_rmtExDipole = m.m_dipole; });
  take(
      "EY", [&](const CEdiMeas& m) { m_eyDipole = m.m_dipole; },
      [&](const CEdiMeas& m) { m_rmtEyDipole = m.m_dipole; });
  take(
      "HX",
      [&](const CEdiMeas& m) {
        if (hFirst) m_azimuth = m.m_azimuth;
        m_hxId = m.m_sensorId;
      },
      [&](const CEdiMeas& m) { m_rmtHxId = m.m_sensorId; });
  take(
      "HY", [&](const CEdiMeas& m) { m_hyId = m.m_sensorId; }, [&](const CEdiMeas& m) { m_rmtHyId = m.m_sensorId; });
  take(
      "HZ", [&](const CEdiMeas& m) { m_hzId = m.m_sensorId; }, [](const CEdiMeas&) {});

  m_freqs.clear();
  m_rotAngles.clear();
  m_bandwidths.clear();
  m_spectra.clear();
  m_impedances.clear();
  m_rhoFlags = {};
  m_phsFlags = {};

  if (ReadEdiBlockValues(lines, "FREQ", m_freqs)) {
    // Impedance form: every block holds one value per frequency.
    const std::size_t n = m_freqs.size();
    m_rotAngles = BlockOfCount(lines, "ZROT", n);
    if (m_rotAngles.empty()) m_rotAngles.assign(n, 0.0);
    m_impedances.assign(n, CImpTensor());
    const auto setElement = [&](const std::vector<double>& re, const std::vector<double>& im,
                                std::complex<double> CImpTensor::*element) {
      for (std::size_t i = 0; i < n; ++i) m_impedances[i].*element = {re[i], im[i]};
    };
    const auto setVariance = [&](const char* key, double CImpTensor::*variance) {
      const std::vector<double> v = BlockOfCount(lines, key, n);
      if (v.empty()) return;
      for (std::size_t i = 0; i < n; ++i) m_impedances[i].*variance = v[i];
    };
    const std::vector<double> xyRe = BlockOfCount(lines, "ZXYR", n);
    const std::vector<double> xyIm = BlockOfCount(lines, "ZXYI", n);
    if (xyRe.empty() || xyIm.empty()) return kWrongFormat;
    setElement(xyRe, xyIm, &CImpTensor::Zxy);
    setVariance("ZXY.VAR", &CImpTensor::VarZxy);

    std::vector<double> yxRe;
    std::vector<double> yxIm;
    const bool hasYxRe = ReadEdiBlockValues(lines, "ZYXR", yxRe);
    const bool hasYxIm = ReadEdiBlockValues(lines, "ZYXI", yxIm);
    if (hasYxRe || hasYxIm) {
      if (yxRe.size() != n || yxIm.size() != n) return kWrongFormat;
      setElement(yxRe, yxIm, &CImpTensor::Zyx);
      for (const auto& [re, im, element] : {std::tuple{"ZXXR", "ZXXI", &CImpTensor::Zxx},
                                            std::tuple{"ZYYR", "ZYYI", &CImpTensor::Zyy}}) {
        const std::vector<double> r = BlockOfCount(lines, re, n);
        const std::vector<double> i = BlockOfCount(lines, im, n);
        if (!r.empty() && !i.empty()) setElement(r, i, element);
      }
      setVariance("ZXX.VAR", &CImpTensor::VarZxx);
      setVariance("ZYX.VAR", &CImpTensor::VarZyx);
      setVariance("ZYY.VAR", &CImpTensor::VarZyy);
    }
    for (auto* flags : {&m_rhoFlags, &m_phsFlags}) {
      (*flags)[0].assign(n, true);
      (*flags)[1].assign(n, true);
    }
    return "";
  }

  // Spectra form: SPECTRA blocks one after the other up to >END. A block
  // that ends on the last line (a file without >END) is not taken.
  int start = 1;
  for (;;) {
    CCrossPow stack;
    double freq = 0.0;
    double angle = 0.0;
    double bandwidth = 0.0;
    bool rhoX = true;
    bool rhoY = true;
    bool phsX = true;
    bool phsY = true;
    const int next = ReadEdiSpectraBlock(lines, start, stack, freq, angle, bandwidth, rhoX, rhoY, phsX, phsY);
    if (next < 0 || static_cast<std::size_t>(next) >= lines.size()) break;
    if (hFirst) ReorderEdiCrossPow(stack);
    m_freqs.push_back(freq);
    m_rotAngles.push_back(angle);
    m_bandwidths.push_back(bandwidth);
    m_spectra.push_back(stack);
    m_rhoFlags[0].push_back(rhoX);
    m_rhoFlags[1].push_back(rhoY);
    m_phsFlags[0].push_back(phsX);
    m_phsFlags[1].push_back(phsY);
    if (EqualsNoCase(lines[static_cast<std::size_t>(next)], ">END")) break;
    start = next;
  }
  return "";
}
