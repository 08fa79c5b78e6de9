// The EDI record and its writer: the exact text of every EDI file the program
// writes. Pieces carry LF line ends; the file gets CR LF.
#include "libprs/exchange/EdiFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/detail/TextFile.h"

namespace {

constexpr const char* kIndent = "    ";

// The file's mark of a missing value (its EMPTY key): a number that is not
// finite (NaN, an infinity) is written as this, never as itself, which no
// reader takes for a number.
constexpr double kEmpty = 1.0e32;
constexpr const char* kEmptyText = "1.0E+32";

double OrEmpty(double value) { return std::isfinite(value) ? value : kEmpty; }

// Fixed notation, not trimmed (F0 has no point and keeps the sign of -0.3);
// the EMPTY value's text for a value that is not finite.
std::string Fixed(double value, int decimals) {
  return std::isfinite(value) ? DoubleToString(value, decimals, false) : kEmptyText;
}
// Exponent notation with 4 decimals, no fill (100.0 gives 1.0000e+02).
std::string E4(double value) { return DoubleToSciString(OrEmpty(value), 4, 0); }
// Exponent notation with 6 decimals filled to 16 characters, appended to
// text: values written back to back stay apart. The text of
// DoubleToSciString(value, 6, 16), without a string per value (a file may
// hold millions of them).
void AppendE616(std::string& text, double value) {
  constexpr std::size_t kWidth = 16;
  char digits[64];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, OrEmpty(value), std::chars_format::scientific, 6);
  const std::size_t size = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - digits) : 0;
  if (size < kWidth) text.append(kWidth - size, ' ');
  text.append(digits, size);
}

std::string ZeroFilled(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + exchange_detail::OneLine(text) + "\""; }

// Three calendar or clock fields joined by sep, the first filled with zeros
// to firstDigits, the others to 2.
std::string Fields(int a, int b, int c, int firstDigits, const char* sep) {
  return ZeroFilled(a, firstDigits) + sep + ZeroFilled(b, 2) + sep + ZeroFilled(c, 2);
}

// Year-month-day and hour:minute:second of a local count; every field 0 for
// a count at or before 0.
std::string DateText(int64_t t) {
  int year = 0, month = 0, day = 0;
  TimeToYmd(t, year, month, day);
  return Fields(year, month, day, 4, "-");
}

std::string TimeText(int64_t t) {
  int hour = 0, minute = 0, second = 0;
  TimeToHms(t, hour, minute, second);
  return Fields(hour, minute, second, 2, ":");
}

std::string RefTypeText(int32_t code) {
  switch (code) {
    case 0: return "RMT";
    case 1: return "LOCH";
    case 2: return "LOCE";
    default: return "";
  }
}

// Sign, degrees, minutes and seconds with two decimals, rounded as a whole:
// seconds that round to 60 carry into the minutes and the minutes into the
// degrees (45.6 gives 45:36:0.00, 12.999999 gives 13:00:0.00). The seconds
// have no leading zero; a value that rounds to 0 has no sign.
std::string DmsText(double value) {
  // Hundredths of a second; a value that is not a position gives 0.
  constexpr double kHundredthsPerDegree = 360000.0;
  const double scaled = std::fabs(value) * kHundredthsPerDegree;
  const int64_t total = std::isfinite(scaled) && scaled < 1e15 ? static_cast<int64_t>(std::llround(scaled)) : 0;
  const int64_t degrees = total / 360000;
  const int minutes = static_cast<int>(total / 6000 % 60);
  const int hundredths = static_cast<int>(total % 6000);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%d.%02d", hundredths / 100, hundredths % 100);
  return std::string(value < 0.0 && total > 0 ? "-" : "") + std::to_string(degrees) + ":" +
         ZeroFilled(minutes, 2) + ":" + seconds;
}

std::string DmsLine(const std::string& key, double value) { return kIndent + key + DmsText(value) + "\n"; }

// Values back to back in E6/16, with a LF after every sixth one.
std::string ValueRun(const std::vector<double>& values) {
  std::string run;
  run.reserve(values.size() * 16 + values.size() / 6 + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    AppendE616(run, values[i]);
    if ((i + 1) % 6 == 0) run += "\n";
  }
  return run;
}

// One quantity of each entry (a tensor, a tipper).
template <typename Entry, typename Get>
std::vector<double> Quantity(const std::vector<Entry>& entries, Get get) {
  std::vector<double> values;
  values.reserve(entries.size());
  for (const Entry& e : entries) values.push_back(get(e));
  return values;
}

bool FlagAt(const std::vector<bool>& flags, std::size_t i) { return i >= flags.size() || flags[i]; }

// Entry (r, c) of the packed matrix; 0 outside it.
double MatrixAt(const CCrossPow& stack, int r, int c) {
  if (r < 0 || static_cast<std::size_t>(r) >= stack.Matrix.size()) return 0.0;
  const auto& row = stack.Matrix[static_cast<std::size_t>(r)];
  return (c >= 0 && static_cast<std::size_t>(c) < row.size()) ? row[static_cast<std::size_t>(c)] : 0.0;
}


}  // namespace

CEdiFile::CEdiFile() = default;

CEdiFile::~CEdiFile() = default;

void CEdiFile::MakeHeadLines(std::vector<std::string>& pieces) const {
  pieces.clear();
  // The acquisition time in local time, with the offset of the zone at that
  // time (a winter recording keeps its winter time when written in summer).
  const int64_t acqLocal = m_acqTime > 0 ? UtcToLocal(m_acqTime) : m_acqTime;
  pieces.push_back(">HEAD\n\n");
  pieces.push_back(std::string(kIndent) + "DATAID=" + Quoted(m_dataId) + "\n");
  pieces.push_back(std::string(kIndent) + "BOXSN=\"" + std::to_string(m_boxSn) + "\"\n");
  pieces.push_back(std::string(kIndent) + "ACQBY= " + Quoted(m_acqBy) + "\n");
  pieces.push_back(std::string(kIndent) + "ACQDATE=" + DateText(acqLocal) + "\n");
  pieces.push_back(std::string(kIndent) + "ACQTIME=" + TimeText(acqLocal) + "\n");
  pieces.push_back(std::string(kIndent) + "FILEDATE=" + DateText(GetLocalTimeT()) + "\n");
  pieces.push_back(std::string(kIndent) + "REFTYPE=" + RefTypeText(m_refCode) + "\n");
  pieces.push_back(std::string(kIndent) + "UNITS=M\n");
  pieces.push_back(std::string(kIndent) + "STDVERS=\"SEG 1.0\"\n");
  pieces.push_back(std::string(kIndent) + "PROGVERS=" + Quoted(m_progVers) + "\n");
  pieces.push_back(std::string(kIndent) + "EMPTY=" + kEmptyText + "\n\n");
  std::vector<std::string> location;
  MakeEdiLocationLines(location, false, m_lat, m_lon, m_elev);
  pieces.insert(pieces.end(), location.begin(), location.end());
  if (m_refLat != 0.0 && m_refLon != 0.0) {
    MakeEdiLocationLines(location, true, m_refLat, m_refLon, m_refElev);
    pieces.insert(pieces.end(), location.begin(), location.end());
  }
}

void CEdiFile::MakeInfoLines(std::vector<std::string>& pieces) const {
  pieces.clear();
  if (m_info.empty()) return;
  pieces.push_back(">INFO MAXINFO=" + std::to_string(m_info.size()) + "\n");
  for (const std::string& line : m_info) pieces.push_back(std::string(kIndent) + exchange_detail::OneLine(line) + "\n");
  pieces.push_back("\n");
}

void MakeEdiLocationLines(std::vector<std::string>& pieces, bool reference, double lat, double lon,
                          double elev) {
  pieces.clear();
  const std::string prefix = reference ? "REF" : "";
  pieces.push_back(DmsLine(prefix + "LAT=", lat));
  pieces.push_back(DmsLine(prefix + "LONG=", lon));
  pieces.push_back(std::string(kIndent) + prefix + "ELEV=" + Fixed(elev, 0) + "\n");
}

void CEdiFile::MakeDefineMeasLines(std::vector<std::string>& pieces) const {
  pieces.clear();
  const std::string az = Fixed(m_azimuth, 1);
  const std::string az90 = Fixed(NormalizeAngle360(m_azimuth + 90.0), 1);
  const std::string indent(kIndent);
  pieces.push_back(">=DEFINEMEAS\n\n" + indent + "MAXMEAS=" + std::to_string(m_maxMeas) + "\n");
  pieces.push_back(indent + ">EMEAS ID=1 CHTYPE=EX  AZM=  " + az + "  " + Fixed(m_exDipole, 1) + "\n");
  pieces.push_back(indent + ">EMEAS ID=2 CHTYPE=EY  AZM=  " + az90 + "  " + Fixed(m_eyDipole, 1) + "\n");
  pieces.push_back(indent + ">HMEAS ID=3 CHTYPE=HX  AZM=  " + az + " " + exchange_detail::OneLine(m_hxId) + "\n");
  pieces.push_back(indent + ">HMEAS ID=4 CHTYPE=HY  AZM=  " + az90 + " " + exchange_detail::OneLine(m_hyId) + "\n");
  const bool hasHz = m_maxMeas % 2 != 0;
  if (hasHz) {
    pieces.push_back(indent + ">HMEAS ID=5 CHTYPE=HZ             " + exchange_detail::OneLine(m_hzId) + "\n");
  }
  if (m_maxMeas > 5) {
    const std::string k = std::to_string(hasHz ? 6 : 5);
    const std::string k1 = std::to_string(hasHz ? 7 : 6);
    if (!m_rmtHxId.empty() && m_rmtExDipole == 0.0) {
      pieces.push_back(indent + ">HMEAS ID=" + k + " CHTYPE=HX  AZM=  " + az + " " + exchange_detail::OneLine(m_rmtHxId) + "\n");
      pieces.push_back(indent + ">HMEAS ID=" + k1 + " CHTYPE=HY  AZM=  " + az90 + " " + exchange_detail::OneLine(m_rmtHyId) +
                       "\n");
    } else {
      pieces.push_back(indent + ">EMEAS ID=" + k + " CHTYPE=EX  AZM=  " + az + " " + Fixed(m_rmtExDipole, 1) + "\n");
      pieces.push_back(indent + ">EMEAS ID=" + k1 + " CHTYPE=EY  AZM=  " + az90 + " " + Fixed(m_rmtEyDipole, 1) +
                       "\n");
    }
  }
  pieces.push_back("\n");
}

void CEdiFile::MakeImpedanceLines(std::vector<std::string>& pieces) const {
  pieces.clear();
  const std::size_t n = m_freqs.size();
  if (m_rotAngles.size() != n || m_impedances.size() != n) return;
  const std::string count = std::to_string(n);
  pieces.push_back(">!****FREQUENCIES****!\n");
  pieces.push_back(">FREQ //" + count + "\n");
  pieces.push_back(ValueRun(m_freqs));
  pieces.push_back("\n\n>!****IMPEDANCE ROTATION ANGLES****!\n");
  pieces.push_back(">ZROT //" + count + "\n");
  pieces.push_back(ValueRun(m_rotAngles));
  pieces.push_back("\n\n>!****IMPEDANCES****!\n");

  const auto block = [&](const char* header, auto get) {
    pieces.push_back("\n" + std::string(header) + count + "\n" + ValueRun(Quantity(m_impedances, get)));
  };
  block(">ZXYR ROT=ZROT //", [](const CImpTensor& z) { return z.Zxy.real(); });
  block(">ZXYI ROT=ZROT //", [](const CImpTensor& z) { return z.Zxy.imag(); });
  block(">ZXY.VAR ROT=ZROT //", [](const CImpTensor& z) { return z.VarZxy; });
  const bool anyZyx = std::any_of(m_impedances.begin(), m_impedances.end(), [](const CImpTensor& z) {
    return z.Zyx.real() != 0.0 || z.Zyx.imag() != 0.0;
  });
  if (anyZyx) {
    block(">ZXXR ROT=ZROT //", [](const CImpTensor& z) { return z.Zxx.real(); });
    block(">ZXXI ROT=ZROT //", [](const CImpTensor& z) { return z.Zxx.imag(); });
    block(">ZXX.VAR ROT=ZROT //", [](const CImpTensor& z) { return z.VarZxx; });
    block(">ZYXR ROT=ZROT //", [](const CImpTensor& z) { return z.Zyx.real(); });
    block(">ZYXI ROT=ZROT //", [](const CImpTensor& z) { return z.Zyx.imag(); });
    block(">ZYX.VAR ROT=ZROT //", [](const CImpTensor& z) { return z.VarZyx; });
    block(">ZYYR ROT=ZROT //", [](const CImpTensor& z) { return z.Zyy.real(); });
    block(">ZYYI ROT=ZROT //", [](const CImpTensor& z) { return z.Zyy.imag(); });
    block(">ZYY.VAR ROT=ZROT //", [](const CImpTensor& z) { return z.VarZyy; });
  }
  // The tipper where a record has one, in the axes of its rotation angle:
  // the file's usual blocks, with a rotation block of their own.
  const bool anyTipper = m_tippers.size() == n && std::any_of(m_tippers.begin(), m_tippers.end(), [](const TipperResult& t) {
                           return std::isfinite(t.Tx.real());
                         });
  if (anyTipper) {
    pieces.push_back("\n\n>!****TIPPER PARAMETERS****!\n");
    pieces.push_back(">TROT //" + count + "\n" + ValueRun(m_rotAngles));
    const auto tipper = [&](const char* header, auto get) {
      pieces.push_back("\n" + std::string(header) + count + "\n" + ValueRun(Quantity(m_tippers, get)));
    };
    tipper(">TXR.EXP ROT=TROT //", [](const TipperResult& t) { return t.Tx.real(); });
    tipper(">TXI.EXP ROT=TROT //", [](const TipperResult& t) { return t.Tx.imag(); });
    tipper(">TXVAR.EXP ROT=TROT //", [](const TipperResult& t) { return t.VarTx; });
    tipper(">TYR.EXP ROT=TROT //", [](const TipperResult& t) { return t.Ty.real(); });
    tipper(">TYI.EXP ROT=TROT //", [](const TipperResult& t) { return t.Ty.imag(); });
    tipper(">TYVAR.EXP ROT=TROT //", [](const TipperResult& t) { return t.VarTy; });
  }
  // The points turned off, which the impedance blocks cannot say: the
  // program's own flag blocks, one value per frequency, where one is off.
  const FlagLists* lists[] = {&m_rhoFlags, &m_rhoFlags, &m_phsFlags, &m_phsFlags};
  const char* names[] = {">RHOXFLAG //", ">RHOYFLAG //", ">PHSXFLAG //", ">PHSYFLAG //"};
  bool anyOff = false;
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t i = 0; i < n; ++i) anyOff = anyOff || !FlagAt((*lists[k])[k % 2], i);
  }
  if (anyOff) {
    for (std::size_t k = 0; k < 4; ++k) {
      std::string run;
      for (std::size_t i = 0; i < n; ++i) {
        run.append(15, ' ');
        run += FlagAt((*lists[k])[k % 2], i) ? '1' : '0';
        if ((i + 1) % 6 == 0) run += "\n";
      }
      pieces.push_back("\n" + std::string(names[k]) + count + "\n" + run);
    }
  }
  pieces.push_back("\n");
}

void CEdiFile::MakeSpectraLines(std::vector<std::string>& pieces) const {
  pieces.clear();
  const std::size_t n = m_freqs.size();
  if (m_rotAngles.size() != n || m_bandwidths.size() != n || m_spectra.size() != n) return;
  std::vector<std::string> block;
  for (std::size_t i = 0; i < n; ++i) {
    if (m_spectra[i].Weight == 0.0) continue;
    MakeEdiSpectraBlock(block, m_maxMeas, m_freqs[i], m_rotAngles[i], m_spectra[i], FlagAt(m_rhoFlags[0], i),
                        FlagAt(m_rhoFlags[1], i), FlagAt(m_phsFlags[0], i), FlagAt(m_phsFlags[1], i),
                        FlagAt(m_tipperFlags, i));
    pieces.insert(pieces.end(), block.begin(), block.end());
  }
}

void MakeEdiSpectraBlock(std::vector<std::string>& pieces, int n, double freq, double angle,
                         CCrossPow stack, bool rhoX, bool rhoY, bool phsX, bool phsY, bool tipper) {
  pieces.clear();
  n = std::clamp(n, 0, CCrossPow::kChannels);
  // The stack channels of the n channels the definitions name: with six, the
  // remote pair follows the four horizontal ones.
  std::vector<int> channels;
  for (int c = 0; c < n; ++c) channels.push_back(n == 6 && c >= 4 ? c + 1 : c);
  const auto flag = [](const char* name, bool on) { return std::string(" ") + name + (on ? "=1" : "=0"); };
  pieces.push_back(">SPECTRA  FREQ=" + E4(freq) + " ROTSPEC=" + Fixed(angle, 0) + " AVGT=" + E4(stack.Weight) +
                   flag("RhoXFlag", rhoX) + flag("RhoYFlag", rhoY) + flag("PhsXFlag", phsX) +
                   flag("PhsYFlag", phsY) + (tipper ? "" : " TipperFlag=0") + " // " + std::to_string(n * n) + "\n");
  // Spectra-form files hold, with S(i, j) = <X_i conj(X_j)>, Re S(i, j) below
  // the diagonal (i > j) and Im S(i, j) of that element at the mirrored place
  // above it: Im S(r, c) of the stack's packing, negated.
  for (int r = 0; r < n; ++r) {
    std::string row;
    for (int c = 0; c < n; ++c) {
      const int a = channels[static_cast<std::size_t>(r)];
      const int b = channels[static_cast<std::size_t>(c)];
      const double v = MatrixAt(stack, a, b);
      // On and below the diagonal as the stack holds it (auto power, Re S);
      // above it Im S(a, b) of the stack where the file wants Im S(b, a).
      AppendE616(row, a < b && v != 0.0 ? -v : v);
    }
    pieces.push_back(row + "\n");
  }
  pieces.push_back("\n");
}

namespace {

// The pieces appended with every LF written as CR LF.
void AppendCrLf(std::string& text, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    for (char c : piece) {
      if (c == '\n') text += '\r';
      text += c;
    }
  }
}

// The whole text of the file, built once: a file of many frequencies is not
// copied section by section.
std::string FileText(const CEdiFile& edi) {
  std::string text;
  std::vector<std::string> pieces;
  edi.MakeHeadLines(pieces);
  AppendCrLf(text, pieces);
  AppendCrLf(text, {"\n"});
  edi.MakeInfoLines(pieces);
  AppendCrLf(text, pieces);
  edi.MakeDefineMeasLines(pieces);
  AppendCrLf(text, pieces);
  if (!edi.m_spectra.empty()) {
    edi.MakeSpectraLines(pieces);
  } else {
    edi.MakeImpedanceLines(pieces);
  }
  std::size_t size = text.size() + 16;
  for (const std::string& piece : pieces) size += piece.size() + piece.size() / 16;
  text.reserve(size);
  AppendCrLf(text, pieces);
  AppendCrLf(text, {"\n>END\n"});
  return text;
}

}  // namespace

void CEdiFile::Write(std::ostream& out) const { out << FileText(*this); }

std::string CEdiFile::Write(const std::string& path, int* errorCode) const {
  if (errorCode) *errorCode = 0;
  const std::string failure = "Cannot open file:" + path + ": ";
  const std::string target = MakeUniqueFileName(path, "");
  if (target.empty()) {
    if (errorCode) *errorCode = EEXIST;
    return failure + "every numbered name is taken";
  }
  const exchange_detail::ExportWrite written = exchange_detail::WriteExportFile(target, FileText(*this), true);
  if (errorCode) *errorCode = written.errorCode;
  return written.errorCode == 0 ? "" : failure + written.reason;
}
