// The numbers and value blocks of the EDI reader: a number of the text, runs
// of values over as many lines as they take, the value blocks and the
// SPECTRA blocks.
#include "libprs/exchange/EdiRead.h"
#include "libprs/exchange/detail/EdiBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/exchange/detail/TextFile.h"

namespace {

using edi_detail::FindBlockHeader;
using edi_detail::FindLineFrom;
using edi_detail::IsDigit;
using edi_detail::IsValueSeparator;
using edi_detail::ReadValueRun;
using edi_detail::ValueRun;

// Calls take(piece) for each piece of line between value separators; stops
// when take returns false.
template <typename Take>
void ForEachPiece(std::string_view line, Take take) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsValueSeparator(line[i])) ++i;
    const std::size_t begin = i;
    while (i < line.size() && !IsValueSeparator(line[i])) ++i;
    if (i > begin && !take(line.substr(begin, i - begin))) return;
  }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool BeginsWithNumber(std::string_view line) {
  bool number = false;
  ForEachPiece(line, [&](std::string_view piece) {
    number = ParseEdiNumber(piece).has_value();
    return false;
  });
  return number;
}

// NAN, INF or INFINITY, whatever the case (C and Fortran writers).
bool IsSpelledOut(std::string_view magnitude) {
  return StartsWithNoCase(magnitude, "nan") || StartsWithNoCase(magnitude, "inf");
}

// The value of a spelled-out magnitude (IsSpelledOut): NAN, INF and
// INFINITY only as a whole piece.
std::optional<double> SpelledOutValue(std::string_view magnitude, bool minus) {
  const bool nan = StartsWithNoCase(magnitude, "nan");
  std::string_view rest = magnitude.substr(3);
  if (!nan && StartsWithNoCase(rest, "inity")) rest.remove_prefix(5);
  if (!rest.empty()) return std::nullopt;
  if (nan) return std::nan("");
  return minus ? -kInfinity : kInfinity;
}

// The C library of Windows writes 1.#INF, 1.#IND, 1.#QNAN and 1.#SNAN, and
// with more decimals 1.#INF00: not the number 1. The value the text after
// the '#' (mark) stands for; nullopt when it is none of these, or more than
// digits follow it.
std::optional<double> WindowsSpecialValue(std::string_view mark, bool minus) {
  for (const char* word : {"INF", "IND", "QNAN", "SNAN"}) {
    if (!StartsWithNoCase(mark, word)) continue;
    const std::string_view rest = mark.substr(std::string_view(word).size());
    if (!std::all_of(rest.begin(), rest.end(), IsDigit)) return std::nullopt;
    if (word[0] == 'I' && word[2] == 'F') return minus ? -kInfinity : kInfinity;
    return std::nan("");
  }
  return std::nullopt;
}

}  // namespace

namespace edi_detail {

std::optional<double> FiniteNumber(std::string_view text) {
  const std::optional<double> value = ParseEdiNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::string Printable(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 && c != '\t') {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) out += "...";
  return out;
}

ValueRun ReadValueRun(const std::vector<std::string>& lines, std::size_t first, std::size_t count) {
  ValueRun run;
  // A count is taken from the file: room for no more values than the lines
  // can hold.
  run.values.reserve(std::min(count, (lines.size() - std::min(first, lines.size())) * 16));
  std::size_t line = first;
  bool stopped = false;
  bool extra = false;
  std::string_view stopper;  // the piece that is not a number
  for (; line < lines.size() && !stopped && run.values.size() < count; ++line) {
    if (edi_detail::IsComment(lines[line])) continue;
    ForEachPiece(lines[line], [&](std::string_view piece) {
      if (run.values.size() == count) {
        extra = true;
        return false;
      }
      const std::optional<double> value = ParseEdiNumber(piece);
      if (!value) {
        stopped = true;
        stopper = piece;
        return false;
      }
      run.values.push_back(*value);
      return true;
    });
    if (stopped) break;
  }
  run.next = line;
  // The line after the run that is no comment: one more number there is
  // one more value than the count.
  std::size_t after = line;
  while (after < lines.size() && edi_detail::IsComment(lines[after])) ++after;
  if (stopped && stopper.front() != '>') {
    // Not the header of the next block: a value that cannot be read.
    constexpr std::size_t kShown = 24;
    const std::string shown = Printable(stopper.substr(0, kShown));
    run.error = "holds \"" + shown + (stopper.size() > kShown ? "...\"" : "\"") + ", which is not a number, as its value " +
                std::to_string(run.values.size() + 1) + " of " + std::to_string(count);
  } else if (run.values.size() < count) {
    run.error = "holds " + std::to_string(run.values.size()) + " of its " + std::to_string(count) + " values";
  } else if (extra || (after < lines.size() && BeginsWithNumber(lines[after]))) {
    run.error = "holds more values than its count " + std::to_string(count);
  }
  if (!run.error.empty()) run.values.clear();
  return run;
}

// Index of the first line that begins with prefix, from start on; npos when none.
std::size_t FindLineFrom(const std::vector<std::string>& lines, std::string_view prefix, std::size_t start) {
  for (std::size_t i = start; i < lines.size(); ++i) {
    if (StartsWithNoCase(lines[i], prefix)) return i;
  }
  return std::string::npos;
}

double EmptyMark(const std::vector<std::string>& lines) {
  const std::optional<double> mark = ParseEdiNumber(GetKeyValue(lines, "EMPTY", "=\"", ""));
  return mark && std::isfinite(*mark) ? *mark : 1.0e32;
}

bool IsEmptyMark(double value, double mark) {
  return value == mark || (std::isfinite(value) && std::fabs(value - mark) <= 1e-6 * std::fabs(mark));
}

// The header line of the block ">KEY" (or "> KEY").
std::vector<std::string>::const_iterator FindBlockHeader(const std::vector<std::string>& lines,
                                                         const std::string& key) {
  const std::string plain = ">" + key;
  const std::string spaced = "> " + key;
  return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return StartsWithNoCase(line, plain) || StartsWithNoCase(line, spaced);
  });
}

}  // namespace edi_detail

std::optional<double> ParseEdiNumber(std::string_view text) {
  while (!text.empty() && IsValueSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsValueSeparator(text.back())) text.remove_suffix(1);
  const bool hasSign = !text.empty() && (text[0] == '-' || text[0] == '+');
  const bool minus = hasSign && text[0] == '-';
  const std::string_view magnitude = text.substr(hasSign ? 1 : 0);
  if (IsSpelledOut(magnitude)) return SpelledOutValue(magnitude, minus);
  // 1.#INF and its kin: a number, then '#' and the word.
  if (const std::size_t mark = text.find('#'); mark != std::string_view::npos) {
    if (!ParseNumber(text.substr(0, mark))) return std::nullopt;
    return WindowsSpecialValue(text.substr(mark + 1), minus);
  }
  return ParseNumber(text);
}

EdiValueBlock ReadEdiBlock(const std::vector<std::string>& lines, const std::string& key) {
  EdiValueBlock block;
  const auto header = FindBlockHeader(lines, key);
  if (header == lines.end()) return block;
  block.found = true;
  std::vector<std::string> pieces;
  const bool counted = SplitString(*header, pieces, "/") >= 2;
  const int32_t count = counted ? exchange_detail::ParseInt(pieces.back()).value_or(0) : 0;
  if (count <= 0) {
    block.error = counted && !exchange_detail::ParseInt(pieces.back())
                      ? "The " + key + " block's count " + pieces.back() + " is not a number."
                      : "The " + key + " block has no count of values.";
    return block;
  }
  ValueRun run = ReadValueRun(lines, static_cast<std::size_t>(header - lines.begin()) + 1,
                              static_cast<std::size_t>(count));
  if (!run.error.empty()) {
    block.error = "The " + key + " block " + run.error + ".";
    return block;
  }
  block.values = std::move(run.values);
  return block;
}

bool ReadEdiBlockValues(const std::vector<std::string>& lines, const std::string& key,
                        std::vector<double>& values) {
  EdiValueBlock block = ReadEdiBlock(lines, key);
  values = std::move(block.values);
  return block.found && block.error.empty();
}

EdiSpectraBlock ReadEdiSpectraBlock(const std::vector<std::string>& lines, int start, std::size_t number) {
  const std::size_t header = FindLineFrom(lines, ">SPECTRA", static_cast<std::size_t>(std::max(start, 0)));
  if (header == std::string::npos) return {};
  return edi_detail::ReadSpectraBlockAt(lines, header, number);
}

EdiSpectraBlock edi_detail::ReadSpectraBlockAt(const std::vector<std::string>& lines, std::size_t header,
                                               std::size_t number) {
  EdiSpectraBlock block;
  block.number = number;
  std::vector<std::string> pieces;
  SplitString(lines[header], pieces, "= /");
  const std::string freqText = GetLineAfterKey(pieces, "FREQ");
  const std::string where =
      "SPECTRA block " + std::to_string(number) + " (FREQ=" + edi_detail::Printable(freqText) + ")";
  if (pieces.size() < 3 || freqText.empty()) {
    block.error = "A SPECTRA block has no FREQ: " + edi_detail::Printable(lines[header]);
    return block;
  }
  // A header value: missing when the header lacks it; a text that is not
  // wholly a finite number refuses the block.
  const auto value = [&](const char* name, double missing, double& out) {
    const std::string text = GetLineAfterKey(pieces, name);
    const std::optional<double> v = text.empty() ? std::optional<double>(missing) : edi_detail::FiniteNumber(text);
    if (!v && block.error.empty()) {
      block.error = where + " has " + name + "=" + edi_detail::Printable(text) + ", which is not a number.";
    }
    out = v.value_or(0.0);
  };
  // A flag: set when the header lacks it, else set unless its integer is 0.
  const auto flag = [&](const char* name, bool& out) {
    const std::string text = GetLineAfterKey(pieces, name);
    const std::optional<int32_t> v = text.empty() ? std::optional<int32_t>(1) : exchange_detail::ParseInt(text);
    if (!v && block.error.empty()) {
      block.error = where + " has " + name + "=" + edi_detail::Printable(text) + ", which is not an integer.";
    }
    out = v.value_or(0) != 0;
  };
  value("FREQ", 0.0, block.freq);
  value("ROTSPEC", 0.0, block.angle);
  value("BW", 0.0, block.bandwidth);
  value("AVGT", 1.0, block.weight);
  flag("RhoXFlag", block.rhoX);
  flag("RhoYFlag", block.rhoY);
  flag("PhsXFlag", block.phsX);
  flag("PhsYFlag", block.phsY);
  flag("TipperFlag", block.tipper);
  if (!block.error.empty()) return block;
  const int32_t count = exchange_detail::ParseInt(pieces.back()).value_or(0);
  const int n = count < 1 ? 0 : static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
  if (n < 1 || static_cast<int64_t>(n) * n != count) {
    block.error = where + " has a count that is not a number of channels squared: " +
                  edi_detail::Printable(pieces.back()) + ".";
    return block;
  }
  ValueRun run = ReadValueRun(lines, header + 1, static_cast<std::size_t>(count));
  if (!run.error.empty()) {
    block.error = where + " " + run.error + ".";
    return block;
  }
  for (double v : run.values) {
    if (!std::isfinite(v)) {
      block.error = where + " holds a value that is not a number.";
      return block;
    }
  }
  block.values = std::move(run.values);
  block.channels = n;
  block.next = static_cast<int>(run.next);
  return block;
}
