// Text loading and integer fields of the exchange formats.
#include "libprs/exchange/detail/TextFile.h"

#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <filesystem>
#include <istream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace exchange_detail {

namespace {

// ASCII white space only; bytes of UTF-8 text (above 0x7F) are never trimmed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The cast to unsigned keeps bytes above 0x7F, such as those of UTF-8 letters, out of the control
// characters; DEL (0x7F) counts as one.
bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Hands each line of in that is not blank, trimmed, to takeLine with its
// number in the text (from 1).
template <typename Take>
void ForEachLine(std::istream& in, const Take& takeLine) {
  // Counts every piece ended by LF, blank ones too, so the numbers handed on match the lines of
  // the text.
  std::size_t number = 0;
  const auto take = [&](std::string_view line) {
    ++number;
    // The CR of a CR LF line end is trimmed here as white space, which is how CR LF files give the
    // same lines as LF files.
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && IsSpace(line[b])) ++b;
    while (e > b && IsSpace(line[e - 1])) --e;
    if (e > b) takeLine(number, line.substr(b, e - b));
  };
  // Read in blocks: a file of a million frequencies has millions of lines,
  // and a line read at a time costs more than the lines themselves. The
  // block is left unfilled: a small file must not pay for clearing it.
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  std::string partial;  // the start of a line that continues in the next block
  for (;;) {
    in.read(block.get(), static_cast<std::streamsize>(kBlock));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    // Nothing more was read: the stream is at its end or has failed.
    if (got == 0) break;
    std::string_view text(block.get(), got);
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
      // A line that lies wholly inside the block is taken as a view of it, without a copy; partial
      // is used only when a line started in the previous block.
      if (partial.empty()) {
        take(text.substr(0, end));
      } else {
        partial.append(text.substr(0, end));
        take(partial);
        partial.clear();
      }
      // Drops the line and its LF, so the next find starts on the following line.
      text.remove_prefix(end + 1);
    }
    // Whatever follows the last LF starts a line that may go on in the next block; it may be
    // empty.
    partial.append(text);
    // A short read means the end or a failure, so no further read is tried. A 100 KiB file reads
    // 65536 bytes, then 36864, and stops.
    if (got < kBlock) break;
  }
  // The last line when the text does not end with LF; after a final LF, partial is empty and trims
  // to nothing, so no line is taken.
  take(partial);
  // A read that ended at the end of the file is not a failure of the stream.
  if (in.eof() && !in.bad()) in.clear(std::ios::eofbit);
}

}  // namespace

std::vector<std::string> ReadTrimmedLines(std::istream& in) {
  std::vector<std::string> lines;
  ForEachLine(in, [&](std::size_t, std::string_view line) { lines.emplace_back(line); });
  return lines;
}

void ForEachTrimmedLine(std::istream& in, const std::function<void(std::string_view)>& takeLine) {
  ForEachLine(in, [&](std::size_t, std::string_view line) { takeLine(line); });
}

std::vector<NumberedLine> ReadNumberedLines(std::istream& in) {
  std::vector<NumberedLine> lines;
  ForEachLine(in, [&](std::size_t number, std::string_view line) { lines.push_back({number, std::string(line)}); });
  return lines;
}

std::string TextProblem(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  const std::string& first = lines.front();
  // rfind at 0 tests for a prefix: a byte-order mark starts the text, and trimming keeps these
  // bytes because they are not white space.
  if (first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0) {
    return "it is UTF-16 text, and the reader takes 8-bit text (ASCII or UTF-8)";
  }
  std::size_t chars = 0;
  std::size_t nuls = 0;
  bool cr = false;
  for (const std::string& line : lines) {
    chars += line.size();
    for (char c : line) {
      if (c == '\0') ++nuls;
      if (c == '\r') cr = true;
    }
  }
  // UTF-16 of ASCII letters: every other byte is NUL.
  if (nuls > 0 && nuls * 5 >= chars * 2) return "it is UTF-16 text, and the reader takes 8-bit text (ASCII or UTF-8)";
  // Fewer NULs than two in five bytes: binary data rather than UTF-16. For "A\0B\0" there are 4
  // bytes and 2 NULs, 2*5 >= 4*2, so it is UTF-16.
  if (nuls > 0) return "it is no text file (it holds NUL bytes)";
  // Line ends are trimmed, so a CR left here lies inside a line, as in a file whose lines end with
  // CR alone.
  if (cr) return "its lines end with CR alone, and the reader takes lines that end with LF or CR LF";
  return "";
}

std::optional<int32_t> ParseLeadingInt(std::string_view text) {
  // from_chars takes no '+', so it is removed first; leading blanks are not skipped, and " 12"
  // gives nothing.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars fails on no digits and on values beyond 32 bits: "2147483648" gives nothing.
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

int32_t IntField(std::string_view text) { return ParseLeadingInt(text).value_or(2147483647); }

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int32_t> ParseInt(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // Refuses a sign with no digit after it, such as "-", "+ 5" or "--5", before from_chars is
  // tried.
  if (text.empty() || !(IsDigit(text[0]) || (text[0] == '-' && text.size() > 1 && IsDigit(text[1])))) {
    return std::nullopt;
  }
  int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of text: "12abc" stops at 'a' and gives nothing.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}


std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string JoinPlaces(const std::vector<std::string>& places) {
  constexpr std::size_t kNamed = 5;
  const std::size_t named = std::min(places.size(), kNamed);
  std::string text;
  for (std::size_t i = 0; i < named; ++i) {
    // The last name joins with " and " only when no count follows. Seven places give "a, b, c, d,
    // e and 2 more"; three give "a, b and c".
    const bool last = i + 1 == named && places.size() <= kNamed;
    text += (i == 0 ? "" : last ? " and " : ", ") + places[i];
  }
  if (places.size() > kNamed) text += " and " + std::to_string(places.size() - kNamed) + " more";
  return text;
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsControl(c)) c = ' ';
  }
  return out;
}

ExportWrite WriteExportFile(const std::string& target, std::string_view text, bool keepExisting) {
  AtomicFile file;
  std::string used;
  // Each step runs only when the one before it succeeded, so a failed Create neither writes nor
  // commits.
  const bool ok = file.Create(target) && file.Write(text.data(), text.size()) &&
                  (keepExisting ? file.CommitUnique(used) : file.Commit());
  ExportWrite result;
  if (ok) return result;
  result.errorCode = file.ErrorCode();
  result.error = file.Error();
  result.reason = SystemErrorText(result.errorCode);
  return result;
}

bool FailsWholeFolder(int errorCode) {
  switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
      return true;
    default:
      return false;
  }
}

std::string ExportStopped(std::size_t notWritten) {
  // "" for none, so a caller can always append the result.
  if (notWritten == 0) return "";
  return ". The export stopped there: " +
         (notWritten == 1 ? std::string("1 more file was") : std::to_string(notWritten) + " more files were") +
         " not written.";
}

std::string SafeFileNamePart(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '/' || c == '\\' || IsControl(c)) c = '_';
  }
  return out;
}

bool IsPlainFileName(std::string_view name) {
  // The name equals its safe form only when it holds no separator or control character, so "a/b"
  // (which becomes "a_b") is refused; "." and ".." are refused because they name the folder itself
  // or its parent.
  return !name.empty() && name != "." && name != ".." && SafeFileNamePart(name) == name;
}

}  // namespace exchange_detail
