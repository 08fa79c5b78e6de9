// The CSAMT USF reader.
#include "libprs/exchange/UsfFile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string_view>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/detail/TextFile.h"
#include "libprs/mt/records/MtStn.h"

namespace {

constexpr const char* kSeparators = ":, ";
// A value the file does not give.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kOpenFailed = "Fail to Open USF file";

// The value of key on the first line from start that begins with it, up to a
// line equal to "/END"; "" when there is none.
std::string HeaderValue(const std::vector<std::string>& lines, const char* key, int start) {
  std::string value;
  GetKeyValueAt(value, lines, key, kSeparators, start, "/END");
  return value;
}

// Seconds of a /DATE of eight characters (YYYYMMDD), with /DAYTIME hours
// added (a number); 0 for any other date or parts that are not numbers.
int64_t UsfTime(const std::string& date, double dayTime) {
  if (date.size() != 8) return 0;
  const auto part = [&](std::size_t at, std::size_t length) -> std::optional<int32_t> {
    const std::string text = date.substr(at, length);
    if (!IsAllDigits(text)) return std::nullopt;
    return exchange_detail::ParseLeadingInt(text);
  };
  const std::optional<int32_t> year = part(0, 4);
  const std::optional<int32_t> month = part(4, 2);
  const std::optional<int32_t> day = part(6, 2);
  if (!year || !month || !day) return 0;
  int64_t time = MakeTime(static_cast<uint16_t>(*year), static_cast<uint8_t>(*month),
                          static_cast<uint8_t>(*day), 0, 0);
  const double shifted = static_cast<double>(time) + 3600.0 * dayTime;
  // Hours beyond any calendar leave the date alone.
  if (std::fabs(shifted) < 1e15) time = static_cast<int64_t>(shifted);
  return time;
}

// A number of the header: fallback when the key has no value, nothing (with
// error set) when its value is not wholly a number.
std::optional<double> HeaderNumber(const std::string& text, const char* key, double fallback, std::string& error) {
  if (text.empty()) return fallback;
  const std::optional<double> value = ParseNumber(text);
  if (!value && error.empty()) error = "The value \"" + text + "\" of " + key + " is not a number";
  return value;
}

// The comma-separated fields of a table line, trimmed, empty ones kept;
// separators at the end of the line (empty fields after the last value)
// beyond the eighth field are dropped.
std::vector<std::string> CommaFields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(',', from);
    fields.emplace_back(TrimSpace(line.substr(from, comma == std::string_view::npos ? line.npos : comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  while (fields.size() > 8 && fields.back().empty()) fields.pop_back();
  return fields;
}

constexpr const char* kFieldNames[] = {"index", "frequency", "apparent resistivity", "resistivity error",
                                       "resistivity mask", "phase", "phase error", "phase mask"};

// The XY record of a row at the site's azimuth (FromUsfSounding), its
// flags from the masks.
CMtFreq UsfRecord(const CUsfRow& row, double azimuth) {
  CMtFreq f;
  f.m_freq = row.m_freq;
  f.m_angle = azimuth;
  f.m_bRhoX = row.m_rhoMask;
  f.m_bPhsX = row.m_phaseMask;
  const double phase = row.m_phase * std::numbers::pi / 180.0;
  f.m_tensor.Zxy = std::polar(std::sqrt(5.0 * row.m_freq * row.m_rho), phase);
  // The apparent resistivity's error bar from a variance is
  // (0.2 / f) sqrt(2 |Z|^2 var) (0.2 |Z|^2 / f ohm-metres, first order), so
  // the variance 12.5 e^2 f^2 / |Z|^2 gives back e, the file's error in
  // ohm-metres. An error below 0 keeps its sign in the variance: no error
  // bar comes of it, and the point rule turns the point off. An error the
  // file does not give is unknown, never 0: the point has no error bar.
  const double power = std::norm(f.m_tensor.Zxy);
  const double e = row.m_rhoError;
  f.m_tensor.VarZxy = std::isnan(e)   ? UnknownVariance()
                      : power == 0.0 ? 0.0
                                     : 12.5 * e * std::fabs(e) * row.m_freq * row.m_freq / power;
  return f;
}

// A row whose XY point, worked out, gives no finite number (a value near
// the double range: 1e308). The sign of the error plays no part here.
bool GivesNoFiniteNumber(CUsfRow row) {
  row.m_rhoError = std::fabs(row.m_rhoError);
  CMtFreq f = UsfRecord(row, 0.0);
  f.m_bRhoX = f.m_bPhsX = true;
  f.m_bRhoY = f.m_bPhsY = f.m_bTipper = false;
  return (!std::isfinite(f.m_tensor.VarZxy) && !IsUnknownVariance(f.m_tensor.VarZxy)) ||
         NonFinitePoints(f, ImpRefType::XyOnly).Any();
}

// Why a number of a row that must be above 0 is not ("its frequency -10 is
// not above 0"); a text that names a value too small for a number (1e-400)
// is said to read as 0. "" for a value above 0.
std::string NotAboveZero(const char* what, const std::string& text, double value) {
  if (value > 0.0) return "";
  std::string why = std::string("its ") + what + " " + text + " is not above 0";
  if (value == 0.0) {
    const std::string mantissa = text.substr(0, text.find_first_of("eEdD"));
    if (mantissa.find_first_of("123456789") != std::string::npos) why += " (it is too small for a number and reads as 0)";
  }
  return why;
}

// True when a sounding's header (a line that starts with "/ARRAY") lies at
// or after line start.
bool HasSoundingFrom(const std::vector<std::string>& lines, int start) {
  for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < lines.size(); ++i) {
    if (StartsWithNoCase(lines[i], "/ARRAY")) return true;
  }
  return false;
}

// The line after the table of the sounding that starts at line start, for
// the next sounding when this one is left out: after the header's end (the
// first line equal to "/END" from the "/ARRAY" line on, else from start) the
// next line that starts with "/END" ends the table, and a table that runs
// into the next sounding's "/ARRAY" line ends before it. -1 when there is
// none.
int SoundingEnd(const std::vector<std::string>& lines, int start) {
  if (start < 0) return -1;
  int from = start;
  for (std::size_t i = static_cast<std::size_t>(start); i < lines.size(); ++i) {
    if (StartsWithNoCase(lines[i], "/END")) break;
    if (StartsWithNoCase(lines[i], "/ARRAY")) {
      from = static_cast<int>(i);
      break;
    }
  }
  const int table = FindTrimmedLineFrom(lines, "/END", from);  // the line after the header's end
  if (table < 0) return -1;
  for (std::size_t i = static_cast<std::size_t>(table); i < lines.size(); ++i) {
    if (StartsWithNoCase(lines[i], "/END")) return static_cast<int>(i + 1);
    if (StartsWithNoCase(lines[i], "/ARRAY")) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string CUsfRow::Parse(const std::vector<std::string>& fields, CUsfRow& row) {
  const auto& kNames = kFieldNames;
  std::string problem;
  const auto text = [&](std::size_t i) { return i < fields.size() ? std::string(TrimSpace(fields[i])) : std::string(); };
  const auto fail = [&](std::size_t i, const char* what) {
    if (problem.empty()) problem = "holds \"" + text(i) + "\" as its " + kNames[i] + ", which is not " + what;
  };
  const auto number = [&](std::size_t i) {
    if (text(i).empty()) return kMissing;
    const std::optional<double> value = ParseNumber(text(i));
    if (!value) fail(i, "a number");
    return value.value_or(0.0);
  };
  const auto mask = [&](std::size_t i) {
    const std::optional<int32_t> value = exchange_detail::ParseInt(text(i));
    if (!value) fail(i, "an integer");
    return value == 1;
  };
  row = CUsfRow();
  row.m_freq = number(1);
  row.m_rho = number(2);
  row.m_rhoError = number(3);
  row.m_rhoMask = mask(4);
  row.m_phase = number(5);
  row.m_phaseError = number(6);
  row.m_phaseMask = mask(7);
  return problem;
}

std::string CUsfSounding::ReadHeader(const std::vector<std::string>& lines, int start, int32_t& rows,
                                     int& tableStart) {
  rows = 0;
  tableStart = -1;
  int array = start;
  const std::string arrayType = GetKeyValue(lines, "/ARRAY", kSeparators, "/END", &array);
  if (array < 0 || !EqualsNoCase(arrayType, "CSAMT")) return "This file is not CSAMT USF file";

  std::string error;
  const std::optional<double> dayTime = HeaderNumber(HeaderValue(lines, "/DAYTIME", array), "/DAYTIME", 0.0, error);
  m_time = UsfTime(HeaderValue(lines, "/DATE", array), dayTime.value_or(0.0));
  m_name = HeaderValue(lines, "/SOUNDING_NAME", array);
  m_profile = HeaderValue(lines, "/PROFILE", array);
  m_number = exchange_detail::ParseLeadingInt(HeaderValue(lines, "/SOUNDING_NUMBER", array)).value_or(0);
  const std::string points = HeaderValue(lines, "/POINTS", array);
  if (points.empty()) return "Number of frequency is not found in USF file!";
  const std::optional<int32_t> pointCount = exchange_detail::ParseInt(points);
  if (!pointCount && error.empty()) error = "The value \"" + points + "\" of /POINTS is not a number";
  rows = pointCount.value_or(0);
  GetKeyValuesAt(m_txElectrodes, lines, "/TX_ELECTRODES", kSeparators, array, "/END");
  std::vector<std::string> location;
  GetKeyValues(location, lines, "/LOCATION", kSeparators, array, "/END", "");
  m_x = m_y = m_z = 0.0;
  if (location.size() == 3) {
    double* const xyz[] = {&m_x, &m_y, &m_z};
    for (std::size_t i = 0; i < 3; ++i) *xyz[i] = HeaderNumber(location[i], "/LOCATION", 0.0, error).value_or(0.0);
  }
  const std::string staticText = HeaderValue(lines, "/STATIC", array);
  m_static = HeaderNumber(staticText, "/STATIC", 1.0, error).value_or(1.0);
  // A factor that moves the curve more than six decades either way is no
  // static shift (and would take the shifted curve beyond any number).
  if (!(m_static >= 1e-6 && m_static <= 1e6)) {
    if (error.empty()) {
      error = "The value \"" + staticText + "\" of /STATIC is no static shift factor (0.000001 to 1000000)";
    }
    m_static = 1.0;
  }
  m_azimuth = HeaderNumber(HeaderValue(lines, "/AZIMUTH", array), "/AZIMUTH", 0.0, error).value_or(0.0);
  tableStart = FindTrimmedLineFrom(lines, "/END", array);
  return error;
}

int CUsfSounding::ReadTable(const std::vector<std::string>& lines, int start, int32_t rows, std::string* problem) {
  m_rows.clear();
  m_leftOut.clear();
  m_notes.clear();
  if (problem) problem->clear();
  if (start < 0) return -1;
  // The rows reserve room for at most the lines that remain.
  const std::size_t remaining = lines.size() > static_cast<std::size_t>(start) ? lines.size() - start : 0;
  if (rows > 0) m_rows.reserve(std::min(static_cast<std::size_t>(rows), remaining));
  std::size_t i = static_cast<std::size_t>(start);
  for (; i < lines.size(); ++i) {
    if (EqualsNoCase(lines[i], "/END")) return -1;
    if (StartsWithNoCase(lines[i], "INDEX")) break;
  }
  if (i >= lines.size()) return -1;
  int number = 0;  // of the table's rows, from 1
  // The row (by number) that gave each frequency kept.
  std::map<double, int> kept;
  // The rows kept whose resistivity error the file leaves empty, and those
  // whose error is exactly 0: each kind named once.
  std::vector<std::string> noError;
  std::vector<std::string> zeroError;
  for (++i; i < lines.size(); ++i) {
    std::string line = lines[i];
    line = TrimChars(line, " \t");
    if (line.empty()) continue;
    if (StartsWithNoCase(line, "/END")) {
      // The announced count only reserves room; a table that disagrees
      // with it may have lost rows (or gained them), which is said.
      if (number != rows) {
        m_leftOut.push_back("the table holds " + std::to_string(number) + (number == 1 ? " row" : " rows") +
                            " where /POINTS announces " + std::to_string(rows) + ".");
      }
      const auto rowsText = [](const std::vector<std::string>& which) {
        return (which.size() == 1 ? "row " : "rows ") + exchange_detail::JoinPlaces(which) + " of the table";
      };
      if (!noError.empty()) {
        m_notes.push_back(rowsText(noError) +
                          (noError.size() == 1
                               ? " gives no resistivity error: its error is unknown, and its points have no error bar."
                               : " give no resistivity error: their errors are unknown, and their points have no "
                                 "error bar."));
      }
      if (!zeroError.empty()) {
        m_notes.push_back(rowsText(zeroError) +
                          (zeroError.size() == 1
                               ? " gives a resistivity error of 0: an error of exactly 0, as the file states it, is kept."
                               : " give a resistivity error of 0: errors of exactly 0, as the file states them, are "
                                 "kept."));
      }
      return static_cast<int>(i + 1);
    }
    const std::string name = "row " + std::to_string(++number) + " of the table";
    const std::vector<std::string> fields = CommaFields(line);
    const auto leaveOut = [&](const std::string& why) { m_leftOut.push_back(name + " is left out: " + why + "."); };
    if (fields.size() != 8) {
      leaveOut("it has " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
               " where a row has 8");
      continue;
    }
    // An empty error is a value the file does not give (unknown, never 0);
    // any other empty field leaves the row without its point.
    std::size_t empty = 0;
    while (empty < fields.size() && (!fields[empty].empty() || empty == 3 || empty == 6)) ++empty;
    if (empty < fields.size()) {
      leaveOut(std::string("its ") + kFieldNames[empty] + " field is empty");
      continue;
    }
    CUsfRow row;
    if (const std::string wrong = CUsfRow::Parse(fields, row); !wrong.empty()) {
      if (problem) *problem = name + " " + wrong;
      return -1;
    }
    if (const std::string why = NotAboveZero("frequency", fields[1], row.m_freq); !why.empty()) {
      leaveOut(why);
      continue;
    }
    if (const std::string why = NotAboveZero("apparent resistivity", fields[2], row.m_rho); !why.empty()) {
      leaveOut(why);
      continue;
    }
    // A resistivity error below 0 keeps the row: the point rule turns its
    // point off and names it (FromUsfSounding). The phase error is not used.
    if (std::fabs(row.m_phase) > 360.0) {
      leaveOut("its phase " + fields[5] + " is beyond a turn (-360 to 360 degrees)");
      continue;
    }
    if (const auto twice = kept.find(row.m_freq); twice != kept.end()) {
      leaveOut("its frequency " + fields[1] + " is given already by row " + std::to_string(twice->second));
      continue;
    }
    if (GivesNoFiniteNumber(row)) {
      if (problem) {
        *problem = name + " (frequency " + fields[1] + ", apparent resistivity " + fields[2] +
                   ", resistivity error " + fields[3] + ") gives an impedance or error bar beyond any number";
      }
      return -1;
    }
    kept.emplace(row.m_freq, number);
    m_rows.push_back(row);
    if (std::isnan(row.m_rhoError)) noError.push_back(std::to_string(number));
    if (row.m_rhoError == 0.0) zeroError.push_back(std::to_string(number));
  }
  return -1;
}

std::string ReadUsfFile(const std::string& path, std::vector<CUsfSounding>& soundings) {
  soundings.clear();
  if (const std::string why = ReadRefusal(path); !why.empty()) return "Fail to Open USF file " + path + ": " + why + ".";
  RegularFileStream in(path);
  if (!in) return "Fail to Open USF file " + path + ": " + ReadRefusalText(in.OpenError()) + ".";
  std::string error = ReadUsfFile(in, soundings);
  if (error == kOpenFailed) error += " " + path + ": it cannot be read to its end.";
  return error;
}

std::string ReadUsfFile(std::istream& in, std::vector<CUsfSounding>& soundings) {
  soundings.clear();
  if (!in) return kOpenFailed;
  const std::vector<std::string> lines = exchange_detail::ReadTrimmedLines(in);
  if (in.bad()) return kOpenFailed;

  int start = 0;
  const std::optional<int32_t> count =
      exchange_detail::ParseInt(GetKeyValue(lines, "//SOUNDINGS", kSeparators, "//END", &start));
  if (start < 0 || !count) {
    // A text the reader cannot take says so.
    std::string problem = exchange_detail::TextProblem(lines);
    if (!problem.empty()) problem = " " + std::string(1, static_cast<char>(problem[0] - 'a' + 'A')) + problem.substr(1) + ".";
    return "SOUNDINGS is not found in USF File!" + problem;
  }
  // Every sounding that is left out is named with its reason; a fault in
  // one sounding costs only that sounding, and the reading goes on after
  // its table. The count only bounds the loop: soundings are added as they
  // are read.
  std::string notes;
  const auto note = [&](const std::string& text) { notes += (notes.empty() ? "" : "\n") + text; };
  int32_t place = 0;  // of the soundings, from 1
  for (; place < *count && start >= 0; ++place) {
    if (!HasSoundingFrom(lines, start)) {
      note("The file holds " + std::to_string(place) + (place == 1 ? " sounding" : " soundings") +
           " where //SOUNDINGS announces " + std::to_string(*count) + ".");
      return notes;
    }
    CUsfSounding sounding;
    sounding.m_place = place + 1;
    int32_t rows = 0;
    int tableStart = -1;
    std::string error = sounding.ReadHeader(lines, start, rows, tableStart);
    std::string problem;
    int next = -1;
    if (error.empty()) {
      next = sounding.ReadTable(lines, tableStart, rows, &problem);
      if (next < 0) error = "Error in reading USF Data!";
    }
    if (error.empty()) {
      start = next;
      soundings.push_back(std::move(sounding));
      continue;
    }
    note(error + " in sounding " + std::to_string(place + 1) +
         (sounding.m_name.empty() ? "" : " (" + sounding.m_name + ")") + (problem.empty() ? "" : ": " + problem) +
         "; the sounding is left out.");
    start = SoundingEnd(lines, start);
  }
  if (start < 0 && place < *count) {
    note("No sounding after sounding " + std::to_string(place) + " can be read: its table has no end (/END).");
  } else if (start >= 0 && HasSoundingFrom(lines, start)) {
    note("The file holds more soundings than the " + std::to_string(*count) +
         " that //SOUNDINGS announces; they are left out.");
  }
  return notes;
}

void FromUsfSounding(CMtStn& site, const CUsfSounding& sounding, std::string* turnedOff) {
  site.m_siteName = sounding.m_name;
  site.m_startTime = sounding.m_time;
  site.m_operator.clear();
  site.m_boxSn = 0;
  site.m_hxCoil.clear();
  site.m_hyCoil.clear();
  site.m_hzCoil.clear();
  site.m_lat = sounding.m_lat;
  site.m_lon = sounding.m_lon;
  site.m_elev = sounding.m_z;
  site.m_planeY = sounding.m_x;
  site.m_planeX = sounding.m_y;
  site.m_exDipole = 50.0;
  site.m_eyDipole = 50.0;
  site.m_rmtLat = site.m_rmtLon = site.m_rmtElev = 0.0;
  site.m_rmtExDipole = site.m_rmtEyDipole = 0.0;
  site.m_rmtHxCoil.clear();
  site.m_rmtHyCoil.clear();
  site.m_azimuth = sounding.m_azimuth;
  site.m_teTmMode = TeTmMode::XyIsTm;
  site.m_staticShift[CMtStn::kSsXyFactor] = sounding.m_static;
  site.m_impRefType = ImpRefType::XyOnly;

  site.m_freqs.clear();
  for (const CUsfRow& row : sounding.m_rows) {
    // sqrt(5 f rho) needs both; other rows hold no impedance, and neither
    // do rows with a number that is not finite (the reader leaves both out,
    // naming them; rows made otherwise are checked here too).
    if (!(row.m_freq > 0.0) || !(row.m_rho >= 0.0)) continue;
    // An error that is no number is one the file does not give (unknown).
    if (!std::isfinite(row.m_freq) || !std::isfinite(row.m_rho) || !std::isfinite(row.m_phase) ||
        std::isinf(row.m_rhoError) || GivesNoFiniteNumber(row))
      continue;
    site.m_freqs.push_back(UsfRecord(row, site.m_azimuth));
  }
  std::string off = DisableImpossiblePoints(site.m_freqs, site.m_impRefType);
  if (turnedOff) *turnedOff = std::move(off);
}
