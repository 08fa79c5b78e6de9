// Coil calibration files and the coil response.
#include "libprs/mt/processing/CoilCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <numbers>
#include <optional>

#include <boost/algorithm/string/predicate.hpp>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"

using cplx = std::complex<double>;

namespace {

constexpr double kPi = std::numbers::pi;
// The reader's line buffer held 512 characters with the terminator.
constexpr size_t kMaxLine = 511;

// A header is any line that splits into exactly three words matching Freq, Amp and Phz without
// regard to case; the classic locale keeps the user's locale from changing that match.
bool IsHeader(const std::string& line) {
  std::vector<std::string> words;
  const std::locale& c = std::locale::classic();
  return SplitString(line, words, ", ") == 3 &&
         boost::algorithm::iequals(words[0], "Freq", c) &&
         boost::algorithm::iequals(words[1], "Amp", c) &&
         boost::algorithm::iequals(words[2], "Phz", c);
}

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// A data line: three 6-character fields, frequency and amplitude above 0,
// phase within +-360 degrees.
bool ParseDataLine(const std::string& line, CRspPoint& point) {
  std::vector<std::string> fields;
  // Fields are cut by position, so "0.0100 1.000 90.00" splits as "0.0100", " 1.000" and " 90.00";
  // a line giving fewer than three fields is not data.
  if (SplitFixedWidth(line, fields, {6, 6, 6}) < 3) return false;
  double f = 0.0, amp = 0.0, phase = 0.0;
  // Passing 0 for both min and max turns off StrToDouble's range check; the ranges are tested
  // below instead.
  if (!StrToDouble(fields[0], f, 0.0, 0.0) || !StrToDouble(fields[1], amp, 0.0, 0.0) ||
      !StrToDouble(fields[2], phase, 0.0, 0.0))
    return false;
  // The negated tests reject 0 and negative values, and the phase bounds are inclusive.
  if (!(f > 0.0) || !(amp > 0.0) || phase < -360.0 || phase > 360.0) return false;
  point.m_freq = f;
  // Degrees become radians, so amplitude 2 with phase 90 gives the complex value (0, 2).
  point.m_resp = std::polar(amp, phase * kPi / 180.0);
  return true;
}

// The non-blank lines of a text file, a trailing CR removed; a line longer
// than the reader's buffer is cut and ends the list. False when the file
// cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  RegularFileStream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Removing a final CR lets CR LF files match the header and fixed-width fields exactly as LF
    // files do.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool cut = line.size() > kMaxLine;
    if (cut) line.resize(kMaxLine);
    if (!IsBlank(line)) lines.push_back(line);
    // The cut line is kept, but reading stops, so nothing after it reaches the table.
    if (cut) break;
  }
  // Reaching end of file sets the fail flag, which is normal here; only a stream error counts as
  // an unreadable file.
  return !in.bad();
}

// Clearing the table drops any points already parsed, so a failed read always leaves it empty.
std::string BadFile(const std::string& path, std::vector<CRspPoint>& table) {
  table.clear();
  return path + " is bad coil calibration file!";
}

std::string ReadTable(const std::string& path, std::vector<CRspPoint>& table) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) {
    const std::string why = ReadRefusal(path);
    return "Fail to open File " + path + (why.empty() ? "" : ": " + why + ".");
  }
  // Lines before the first header line are ignored.
  const auto header = std::find_if(lines.begin(), lines.end(), IsHeader);
  if (header == lines.end()) return BadFile(path, table);
  for (auto it = header + 1; it != lines.end(); ++it) {
    CRspPoint point;
    if (ParseDataLine(*it, point)) {
      table.push_back(point);
    } else if (it != header + 1) {
      // The line right after the header may be a units line; any other line
      // must be data.
      return BadFile(path, table);
    }
  }
  // A header with no data after it is also a bad file.
  if (table.empty()) return BadFile(path, table);
  // InterpRsp needs descending frequency; the stable sort keeps equal frequencies in file order.
  std::stable_sort(table.begin(), table.end(),
                   [](const CRspPoint& a, const CRspPoint& b) { return a.m_freq > b.m_freq; });
  return "";
}

// The coil file of coilId in folder: its path in found ("" when the folder
// holds none, or the folder or the id is empty). A coil file that is there
// but cannot be read (a pipe, a device, a folder) is refused as such: it is
// neither missing nor replaced by the dummy; the refusal is returned.
std::string FindCoilFile(const std::string& folder, const std::string& coilId, std::string& found) {
  found.clear();
  if (folder.empty() || coilId.empty()) return "";
  // A readable match is taken first; only when none exists is an entry that cannot be read looked
  // for.
  found = FindFileNoCase(folder, coilId + ".rsp");
  if (!found.empty()) return "";
  const std::string there = FindUnreadableNoCase(folder, coilId + ".rsp");
  // Nothing by that name means the coil file is missing, and the caller falls back to the dummy.
  if (there.empty()) return "";
  const std::string why = ReadRefusal(there);
  return "Fail to open File " + there + ": " + (why.empty() ? "it is not a regular file" : why) + ".";
}

// fmod keeps the sign of p and gives a value within (-2 pi, 2 pi), so one correction reaches (-pi,
// pi]; for example, 3 pi / 2 becomes -pi / 2.
double WrapPi(double p) {
  p = std::fmod(p, 2.0 * kPi);
  if (p > kPi) p -= 2.0 * kPi;
  if (p <= -kPi) p += 2.0 * kPi;
  return p;
}

}  // namespace

std::vector<std::string> GetSupportFolders() {
  std::vector<std::string> folders;
  // $XDG_CONFIG_HOME wins when it is an absolute path; HOME is used only otherwise, and a relative
  // value of either is ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && xdg[0] == '/')
    folders.push_back(std::string(xdg) + "/Zr7Pro");
  else if (home && home[0] == '/')
    folders.push_back(std::string(home) + "/.config/Zr7Pro");
  std::string program = GetModuleFolder();
  if (!program.empty()) folders.push_back(std::move(program));
  return folders;
}

bool StrToDouble(const std::string& text, double& value, double min, double max) {
  // The program's one reader of numbers, as every file and dialog reads them.
  const std::optional<double> v = ParseNumber(text);
  if (!v) return false;
  if (!(min == 0.0 && max == 0.0) && (*v < min || *v > max)) return false;
  value = *v;
  return true;
}

std::string ReadRspFile(const std::string& folder, const std::string& coilId,
                        std::vector<CRspPoint>& table) {
  return ReadRspFile(folder, coilId, table, GetSupportFolders());
}

std::string ReadRspFile(const std::string& folder, const std::string& coilId,
                        std::vector<CRspPoint>& table,
                        const std::vector<std::string>& dummyFolders, bool* usedDummy) {
  table.clear();
  if (usedDummy) *usedDummy = false;
  // This path serves only the "does not exist" text; the real lookup is case-insensitive.
  const std::string path =
      folder + (folder.empty() || folder.back() == '/' ? "" : "/") + coilId + ".rsp";
  std::string found;
  // A coil file that is present but refused ends the call here, so the dummy never replaces it.
  if (std::string refused = FindCoilFile(folder, coilId, found); !refused.empty()) return refused;
  if (!found.empty()) return ReadTable(found, table);
  // The first folder holding the dummy wins.
  for (size_t i = 0; found.empty() && i < dummyFolders.size(); ++i)
    found = FindFileNoCase(dummyFolders[i], kDummyRspName);
  if (found.empty()) return path + " does not exist!";
  if (usedDummy) *usedDummy = true;
  return ReadTable(found, table);
}

RspFileState CheckRspFile(const std::string& folder, const std::string& coilId, std::string& why) {
  why.clear();
  std::string found;
  why = FindCoilFile(folder, coilId, found);
  if (!why.empty()) return RspFileState::kRefused;
  if (found.empty()) return RspFileState::kMissing;
  std::vector<CRspPoint> table;
  // The table is read only to learn whether processing would accept the file, then dropped.
  why = ReadTable(found, table);
  return why.empty() ? RspFileState::kRead : RspFileState::kRefused;
}

std::string CheckDummyRspFile(const std::vector<std::string>& dummyFolders) {
  std::string found;
  for (size_t i = 0; found.empty() && i < dummyFolders.size(); ++i)
    found = FindFileNoCase(dummyFolders[i], kDummyRspName);
  if (found.empty()) return std::string("No dummy coil file ") + kDummyRspName + " is beside the program";
  std::vector<CRspPoint> table;
  return ReadTable(found, table);
}

cplx InterpRsp(const std::vector<CRspPoint>& table, double f) {
  if (table.empty()) return 0.0;
  if (table.size() == 1) return table.front().m_resp;
  const CRspPoint& first = table.front();
  const CRspPoint& last = table.back();
  // In a descending table, front is the highest frequency and back the lowest, so this test means
  // f lies within the table.
  if (first.m_freq >= f && f >= last.m_freq) {
    for (size_t i = 0; i + 1 < table.size(); ++i) {
      const CRspPoint& a = table[i];
      const CRspPoint& b = table[i + 1];
      if (a.m_freq >= f && f >= b.m_freq)
        return ExtrapRsp(f, a.m_freq, b.m_freq, a.m_resp, b.m_resp);
    }
    return 0.0;
  }
  // Below the lowest point, the line runs through the two lowest points; above the highest,
  // through the two highest. With points 100, 10 and 1 Hz, f = 0.5 uses 1 and 10 Hz.
  const CRspPoint& beforeLast = table[table.size() - 2];
  if (f < last.m_freq)
    return ExtrapRsp(f, last.m_freq, beforeLast.m_freq, last.m_resp, beforeLast.m_resp);
  return ExtrapRsp(f, first.m_freq, table[1].m_freq, first.m_resp, table[1].m_resp);
}

cplx ExtrapRsp(double f, double f1, double f2, cplx r1, cplx r2) {
  if (!(f > 0.0) || !(f1 > 0.0) || !(f2 > 0.0)) return 0.0;
  const double lf = std::log10(f), l1 = std::log10(f1), l2 = std::log10(f2);
  const bool same = l1 == l2;
  // t is the position of f in log frequency: f1 = 10, f2 = 100 and f = 1000 give t = 2.
  const double t = same ? 0.5 : (lf - l1) / (l2 - l1);
  const double p1 = std::arg(r1);
  // Wrapping the phase difference first makes the line take the shorter way round.
  const double phase = WrapPi(p1 + t * WrapPi(std::arg(r2) - p1));
  double amp = 0.0;
  const double a1 = std::abs(r1), a2 = std::abs(r2);
  if (a1 > 0.0 && a2 > 0.0) {
    const double g1 = std::log10(a1), g2 = std::log10(a2);
    // Amplitude is interpolated in log, so a1 = 1, a2 = 100 and t = 0.5 give 10.
    amp = std::pow(10.0, g1 + t * (g2 - g1));
  }
  return std::polar(amp, phase);
}
