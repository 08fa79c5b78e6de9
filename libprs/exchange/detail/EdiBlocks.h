// What the files of the EDI reader share (not for other targets): the
// numbers of the text, runs of values over several lines and the searches for
// a block's header line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libprs/exchange/EdiRead.h"

namespace edi_detail {

// A number of the head, the definitions and the SPECTRA headers:
// ParseEdiNumber, and a finite value; nothing for a text that is not wholly
// a finite number.
std::optional<double> FiniteNumber(std::string_view text);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A text of the file as a message quotes it: a NUL byte as \0, other
// control characters as '?', cut after 60 characters ("...").
std::string Printable(std::string_view text);

// A comment line (">!****FREQUENCIES****!"): it says nothing to the
// reader, and it ends no block or section.
inline bool IsComment(std::string_view line) { return line.size() >= 2 && line[0] == '>' && line[1] == '!'; }

// Separators of the values of a block.
inline bool IsValueSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\v' || c == '\f';
}

// count numbers from line first on as one stream, comment lines skipped.
// next is the index of the line after the last one read; error is set (values emptied) when a piece
// that is not a number or the end of the lines comes first, or when more
// numbers follow the count on its line or on the next one.
struct ValueRun {
  std::vector<double> values;
  std::size_t next = 0;
  std::string error;
};

ValueRun ReadValueRun(const std::vector<std::string>& lines, std::size_t first, std::size_t count);

// Index of the first line that begins with prefix, from start on; npos when none.
std::size_t FindLineFrom(const std::vector<std::string>& lines, std::string_view prefix, std::size_t start);

// The SPECTRA block whose header is lines[header] (ReadEdiSpectraBlock);
// number is its place among the file's SPECTRA blocks, for the error text.
EdiSpectraBlock ReadSpectraBlockAt(const std::vector<std::string>& lines, std::size_t header,
                                   std::size_t number);

// The file's mark of a missing value: the number of the head's EMPTY key,
// or 1.0E32, the standard's default, when the file gives none that is a
// finite number.
double EmptyMark(const std::vector<std::string>& lines);
// True for a value that is the mark, to a millionth of it (a writer may
// print the mark with fewer digits than its values, or from a float).
bool IsEmptyMark(double value, double mark);

// The header line of the block ">KEY" (or "> KEY").
std::vector<std::string>::const_iterator FindBlockHeader(const std::vector<std::string>& lines,
                                                         const std::string& key);

}  // namespace edi_detail
