// What the readers and writers of the exchange formats share (not for other
// targets): loading a text as trimmed lines, the integer fields of the text
// formats, CR LF line ends, file-name parts from
// outside names. Files are written with WriteFileAtomically of libprs/common.
#pragma once

#include "libprs/common/Ascii.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange_detail {

// The lines of a text (LF or CR LF line ends), each trimmed of ASCII white
// space at both ends; lines left empty are dropped.
std::vector<std::string> ReadTrimmedLines(std::istream& in);
// The same lines handed to take one at a time, none of them kept.
void ForEachTrimmedLine(std::istream& in, const std::function<void(std::string_view)>& take);
// The same lines, each with its number in the text (from 1, blank lines
// counted), for a message that names a line.
struct NumberedLine {
  std::size_t number = 0;
  std::string text;
};
std::vector<NumberedLine> ReadNumberedLines(std::istream& in);

// Why the lines of a file (ReadTrimmedLines) are no text the readers can
// take, for the message of a file that gave nothing: "it is UTF-16 text,
// and the reader takes 8-bit text (ASCII or UTF-8)" (a byte-order mark, or
// NUL bytes between the letters), "it is no text file (it holds NUL bytes)",
// or "its lines end with CR alone, and the reader takes lines that end with
// LF or CR LF" (the whole file one line); "" for none of these.
std::string TextProblem(const std::vector<std::string>& lines);

// A decimal integer at the start of text: an optional sign, then digits;
// whatever follows is ignored ("12abc" gives 12). Nothing when text does not
// begin that way or the value does not fit in 32 bits.
std::optional<int32_t> ParseLeadingInt(std::string_view text);
// The integer field of the text formats: ParseLeadingInt, or 2147483647 when
// text holds no integer.
int32_t IntField(std::string_view text);

// A decimal integer that is the whole of text, blanks around it aside: an
// optional sign, then digits, within 32 bits. Nothing for anything else
// ("12abc", "1.0", "0x10").
std::optional<int32_t> ParseInt(std::string_view text);

// Places in words for a message: "a", "a and b", "a, b and c"; beyond five,
// the first five and "and 7 more".
std::string JoinPlaces(const std::vector<std::string>& places);

// text with every LF written as CR LF: the line ends of the exported texts.
std::string ToCrLf(std::string_view text);

// A text that goes into one line of an exported file: control characters
// (CR, LF, tab, ...) become blanks.
std::string OneLine(std::string_view text);

// One exported file written through the program's atomic writer
// (libprs/common AtomicFile): a temporary file beside target, renamed into
// place. With keepExisting an existing file is never replaced: the file
// takes target or the first free "stem(n).ext" beside it.
struct ExportWrite {
  int errorCode = 0;      // 0 on success, else the system's error number
  std::string error;      // the writer's text of the failure ("" on success)
  std::string reason;     // the system's reason alone ("No space left on device")
};
ExportWrite WriteExportFile(const std::string& target, std::string_view text, bool keepExisting);

// True for a failure that every further file of the same folder would meet
// as well: the folder is missing or not writable, or its disk is full, over
// quota or read-only.
bool FailsWholeFolder(int errorCode);
// What follows the failure that stops an export of several files, with the
// number of files not written after it: "" for none, else ". The export
// stopped there: 1 more file was not written." (or "N more files were").
std::string ExportStopped(std::size_t notWritten);

// A name from outside (a site name from a TS head or an imported file) as
// part of a file name: path separators and control characters become '_'.
std::string SafeFileNamePart(std::string_view name);
// True when name can stand for one file of a folder as it is: not empty, not
// "." or "..", without path separators or control characters.
bool IsPlainFileName(std::string_view name);

}  // namespace exchange_detail
