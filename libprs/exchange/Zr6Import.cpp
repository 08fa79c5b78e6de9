// The older box's "@" index files and their data files.
#include "libprs/exchange/Zr6Import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/exchange/detail/TextFile.h"
#include "libprs/mt/records/MtStn.h"

namespace {

constexpr double kRadToDeg = 180.0 / 3.141592653589793;
// A value the file does not give.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Last write time of a file in UTC seconds since 1970; 0 when it cannot be read.
int64_t WriteTime(const std::string& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto utc = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(utc.time_since_epoch()).count();
}

double PhaseDeg(std::complex<double> z) { return std::atan2(z.imag(), z.real()) * kRadToDeg; }

// The number that text wholly is; nothing (with problem set to what holds
// the text as what) for anything else.
std::optional<double> Number(const std::string& text, const std::string& holder, const char* what,
                             std::string& problem) {
  const std::optional<double> value = ParseNumber(text);
  if (!value) problem = holder + " holds \"" + text + "\" as its " + what + ", which is not a number";
  return value;
}

// True for a piece that is written as a number but stands for none that is
// finite: "nan", "inf" or "infinity" in any case and with either sign, or a
// number beyond the double range ("1e999").
bool StandsForNoFiniteNumber(std::string text) {
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (text.empty() || result.ptr != text.data() + text.size()) return false;
  return result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && !std::isfinite(value));
}

// The text added to a problem that leaves a site out.
constexpr const char* kSiteLeftOut = ": its site is left out";

// The names of the eight values of a data pair's second line.
constexpr const char* kTensorParts[] = {"real part of Zxx", "imaginary part of Zxx", "real part of Zxy",
                                        "imaginary part of Zxy", "real part of Zyx", "imaginary part of Zyx",
                                        "real part of Zyy", "imaginary part of Zyy"};

}  // namespace

bool ImportZr6Files(const std::string& indexPath, std::vector<CMtStn>& sites, std::string& error) {
  error.clear();
  sites.clear();
  RegularFileStream in(indexPath);
  if (!in) {
    error = "Fail to Open " + indexPath + ": " + ReadRefusalText(in.OpenError()) + ".";
    return false;
  }
  std::vector<std::string> lines = exchange_detail::ReadTrimmedLines(in);
  if (in.bad()) {
    error = "Fail to Open " + indexPath + ": it cannot be read to its end.";
    return false;
  }
  if (const std::string problem = exchange_detail::TextProblem(lines); !problem.empty()) {
    error = indexPath + " gives no site: " + problem + ".";
    return false;
  }
  // Every line that fails or is left out is told, each message once: a
  // later line that reads well does not hide an earlier failure.
  std::vector<std::string> messages;
  // Every line is a site's: a short line is named as what it lacks, never
  // passed over without a word.
  for (const std::string& line : lines) {
    CMtStn site;
    std::string message;
    if (ParseZr6IndexLine(site, indexPath, line, message)) sites.push_back(std::move(site));
    std::vector<std::string> found;
    SplitString(message, found, "\n");
    for (std::string& m : found) {
      if (std::find(messages.begin(), messages.end(), m) == messages.end()) messages.push_back(std::move(m));
    }
  }
  for (const std::string& message : messages) error += (error.empty() ? "" : "\n") + message;
  for (CMtStn& site : sites) FixImportedPhase(site);
  return !sites.empty();
}

bool ParseZr6IndexLine(CMtStn& site, const std::string& indexPath, const std::string& line, std::string& error) {
  error.clear();
  const std::string indexName = GetFileName(indexPath);
  const char* prefix = indexName == "@" ? "z" : indexName == "@l" ? "w" : nullptr;
  if (!prefix) {
    error = indexPath + " is not valide Zr6 @ file!";
    return false;
  }
  std::vector<std::string> pieces;
  const int count = SplitString(line, pieces, " =");
  const std::string leftOut = indexPath + ": the line of " + (pieces.empty() ? "" : pieces[0]) + " is left out: ";
  if (count < 17) {
    error = leftOut + "it has " + std::to_string(count) + (count == 1 ? " piece" : " pieces") +
            " where a site's line has at least 17.";
    return false;
  }
  // The name comes from the file: it must name a file beside the index.
  if (!exchange_detail::IsPlainFileName(pieces[0])) {
    error = leftOut + "its site name is no plain file name (it holds a path separator or a control character, or "
                      "is . or ..), so it names no data file beside the index file.";
    return false;
  }
  const std::string dataPath = (std::filesystem::path(GetParentPath(indexPath)) / (prefix + pieces[0])).string();
  if (!FileExists(dataPath)) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(dataPath, ec);
    error = leftOut + "its data file " + dataPath +
            (std::filesystem::is_directory(status) ? " is a folder."
             : std::filesystem::exists(status)      ? " is not a regular file."
                                                    : " does not exist.");
    return false;
  }

  site.m_siteName = pieces[0];
  site.m_startTime = WriteTime(dataPath);
  site.m_operator.clear();
  site.m_boxSn = 0;
  site.m_lat = site.m_lon = site.m_elev = 0.0;
  site.m_hxCoil.clear();
  site.m_hyCoil.clear();
  site.m_hzCoil.clear();
  // The numbers of the line, each wholly a number.
  const std::string holder = indexPath + ": the line of " + pieces[0];
  std::string problem;
  const std::optional<double> east = Number(pieces[8], holder, "east coordinate", problem);
  const std::optional<double> north = east ? Number(pieces[10], holder, "north coordinate", problem) : std::nullopt;
  const std::optional<double> ex = north ? Number(pieces[14], holder, "Ex dipole length", problem) : std::nullopt;
  const std::optional<double> ey = ex ? Number(pieces[16], holder, "Ey dipole length", problem) : std::nullopt;
  if (!ey) {
    error = problem + kSiteLeftOut + ".";
    return false;
  }
  site.m_planeY = *east;
  site.m_planeX = *north;
  site.m_exDipole = *ex * 0.01;
  site.m_eyDipole = *ey * 0.01;
  site.m_azimuth = 90.0;
  site.m_rmtLat = site.m_rmtLon = site.m_rmtElev = 0.0;
  site.m_rmtExDipole = site.m_rmtEyDipole = 0.0;
  site.m_rmtHxCoil.clear();
  site.m_rmtHyCoil.clear();
  site.m_impRefType = ImpRefType::SingleStation;
  site.m_teTmMode = TeTmMode::XyIsTm;
  site.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
  return ReadZr6DataFile(site, dataPath, error);
}

bool ReadZr6DataFile(CMtStn& site, const std::string& path, std::string& error) {
  error.clear();
  site.m_freqs.clear();
  RegularFileStream in(path);
  if (!in) {
    error = "Fail to Open " + path + ": " + ReadRefusalText(in.OpenError()) + kSiteLeftOut + ".";
    return false;
  }
  std::string problem;
  std::vector<std::string> leftOut;
  const bool read = ReadZr6Data(site, in, &problem, &leftOut);
  // The lines left out, the first few by name, then why the file gives no site.
  constexpr std::size_t kNamed = 10;
  for (std::size_t i = 0; i < leftOut.size() && i < kNamed; ++i) {
    error += (error.empty() ? "" : "\n") + path + ": " + leftOut[i] + ".";
  }
  if (leftOut.size() > kNamed) {
    error += "\n" + path + ": " + std::to_string(leftOut.size() - kNamed) + " more lines are left out.";
  }
  if (!problem.empty()) error += (error.empty() ? "" : "\n") + path + ": " + problem + ".";
  if (std::string off = DisableImpossiblePoints(site.m_freqs, site.m_impRefType); !off.empty()) {
    error += (error.empty() ? "" : "\n") + path + ": " + off + ".";
  }
  return read;
}

bool ReadZr6Data(CMtStn& site, std::istream& in, std::string* problem, std::vector<std::string>* leftOut) {
  site.m_freqs.clear();
  if (problem) problem->clear();
  if (leftOut) leftOut->clear();
  const std::vector<exchange_detail::NumberedLine> lines = exchange_detail::ReadNumberedLines(in);
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  if (const std::string text = exchange_detail::TextProblem(texts); !text.empty()) {
    if (problem) *problem = text + ": its site is left out";
    return false;
  }
  std::vector<std::string> left;
  const auto leave = [&](std::size_t i, const std::string& why) {
    left.push_back("lines " + std::to_string(lines[i].number) + " and " + std::to_string(lines[i + 1].number) +
                   " are left out: " + why);
  };
  std::vector<std::string> head;
  std::vector<std::string> values;
  std::string wrong;
  const auto refuse = [&] {
    site.m_freqs.clear();
    if (problem) *problem = std::move(wrong) + kSiteLeftOut;
    return false;
  };
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int heads = SplitString(lines[i].text, head, " ");
    if (heads != 7) {
      leave(i, "line " + std::to_string(lines[i].number) + " has " + std::to_string(heads) +
                   " pieces where a frequency line has 7");
      continue;
    }
    if (head[1] == "0") continue;  // the box's mark of a pair to skip
    if (StandsForNoFiniteNumber(head[0])) {
      leave(i, "the frequency " + head[0] + " is no finite number");
      continue;
    }
    const std::optional<double> freq =
        Number(head[0], "line " + std::to_string(lines[i].number), "frequency", wrong);
    if (!freq) return refuse();
    if (!(*freq > 0.0)) {
      leave(i, "the frequency " + head[0] + " is not above 0");
      continue;
    }
    if (const int n = SplitString(lines[i + 1].text, values, " "); n != 8) {
      leave(i, "line " + std::to_string(lines[i + 1].number) + " has " + std::to_string(n) +
                   " pieces where a line of impedances has 8");
      continue;
    }
    const std::string holder = "line " + std::to_string(lines[i + 1].number);
    const double s = std::sqrt(5.0 * *freq);
    double z[8];
    // A value that gives no finite impedance: its element is missing (no
    // number, never a stand-in), and the points that need it are turned
    // off; the pair's other points and the rest of the site are read.
    std::array<std::string, 4> noNumber;  // per element (xx, xy, yx, yy), the first such value
    for (std::size_t k = 0; k < 8; ++k) {
      std::string& named = noNumber[k / 2];
      if (StandsForNoFiniteNumber(values[k])) {
        z[k] = kMissing;
        if (named.empty()) {
          named = holder + " holds \"" + values[k] + "\" as its " + kTensorParts[k] + ", which is no finite number";
        }
        continue;
      }
      const std::optional<double> value = Number(values[k], holder, kTensorParts[k], wrong);
      if (!value) return refuse();
      z[k] = *value * s;
      if (!std::isfinite(z[k])) {
        z[k] = kMissing;
        if (named.empty()) {
          named = holder + " holds \"" + values[k] + "\" as its " + kTensorParts[k] +
                  ", which gives an impedance beyond any number at " + head[0] + " Hz";
        }
      }
    }
    // An element with a missing part is missing whole.
    for (std::size_t e = 0; e < 4; ++e) {
      if (!noNumber[e].empty()) z[2 * e] = z[2 * e + 1] = kMissing;
    }
    CMtFreq& record = site.m_freqs.emplace_back(CImpTensor(z[0], z[1], z[2], z[3], z[4], z[5], z[6], z[7]), *freq, 0.0);
    // The file gives no errors: each is unknown (no error bar), never 0.
    for (double* v : {&record.m_tensor.VarZxx, &record.m_tensor.VarZxy, &record.m_tensor.VarZyx, &record.m_tensor.VarZyy})
      *v = UnknownVariance();
    constexpr const char* kElements[] = {"Zxx", "Zxy", "Zyx", "Zyy"};
    for (std::size_t e = 0; e < 4; ++e) {
      if (noNumber[e].empty()) continue;
      if (e == 1) record.m_bRhoX = record.m_bPhsX = false;
      if (e == 2) record.m_bRhoY = record.m_bPhsY = false;
      left.push_back(noNumber[e] + (e == 1   ? ": the XY points at " + head[0] + " Hz are turned off"
                                    : e == 2 ? ": the YX points at " + head[0] + " Hz are turned off"
                                             : std::string(": ") + kElements[e] + " at " + head[0] + " Hz is missing"));
    }
  }
  if (lines.size() % 2 == 1) {
    left.push_back("line " + std::to_string(lines.back().number) +
                   " is left out: it is the last line and has no line of impedances after it");
  }
  if (site.m_freqs.empty() && problem) {
    *problem = lines.empty()  ? "the file is empty: its site is left out"
               : left.empty() ? "every pair of its lines is marked to be skipped: its site is left out"
                              : "no pair of its lines is left: its site is left out";
  }
  if (leftOut) *leftOut = std::move(left);
  SortFreqsDescending(site.m_freqs);
  return !site.m_freqs.empty();
}

void FixImportedPhase(CMtStn& site) {
  double sumXy = 0.0;
  double sumYx = 0.0;
  int countXy = 0;
  int countYx = 0;
  // Only phases the records give count: a record that holds no data (an
  // all-zero tensor, whose -Zyx has the phase -180 of -0) and a phase that
  // is no number (a missing element) decide nothing about the others.
  const auto add = [](double phase, double& sum, int& count) {
    if (!std::isfinite(phase)) return;
    sum += phase;
    ++count;
  };
  for (const CMtFreq& f : site.m_freqs) {
    const bool tensor = f.m_crossPow.Weight == 0.0;
    if (tensor && f.m_tensor.IsEmpty()) continue;
    if (f.m_bPhsX) add(tensor ? PhaseDeg(f.m_tensor.Zxy) : f.m_crossPow.GetPhaseXy(nullptr, site.m_impRefType), sumXy, countXy);
    if (f.m_bPhsY) {
      add(tensor ? PhaseDeg(-f.m_tensor.Zyx) : f.m_crossPow.GetPhaseYx(nullptr, site.m_impRefType, true), sumYx, countYx);
    }
  }
  const bool flipXy = countXy > 0 && sumXy < 0.0;
  const bool flipYx = countYx > 0 && sumYx < 0.0;
  for (CMtFreq& f : site.m_freqs) {
    const bool tensor = f.m_crossPow.Weight == 0.0;
    if (flipXy) {
      if (tensor) {
        f.m_tensor.Zxy = -f.m_tensor.Zxy;
      } else {
        f.m_crossPow.ReverseChannel(ChannelSlot::Ex);
      }
    }
    if (flipYx) {
      if (tensor) {
        f.m_tensor.Zyx = -f.m_tensor.Zyx;
      } else {
        f.m_crossPow.ReverseChannel(ChannelSlot::Ey);
      }
    }
  }
}
