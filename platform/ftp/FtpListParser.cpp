// Unix and MS-DOS LIST line parser.
#include "platform/ftp/FtpListParser.h"

#include <array>
#include <cctype>
#include <charconv>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits off the next blank-separated token; rest keeps what follows it,
// starting at the first character after the token (blanks included).
std::string_view NextToken(std::string_view& rest) {
  std::size_t b = 0;
  while (b < rest.size() && IsSpace(rest[b])) ++b;
  std::size_t e = b;
  while (e < rest.size() && !IsSpace(rest[e])) ++e;
  std::string_view tok = rest.substr(b, e - b);
  rest.remove_prefix(e);
  return tok;
}

// The name after the last fixed field: one blank run is the separator, so a
// name that itself contains blanks keeps them.
std::string_view NameAfter(std::string_view rest) {
  std::size_t b = 0;
  while (b < rest.size() && IsSpace(rest[b])) ++b;
  return rest.substr(b);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

std::optional<int64_t> ParseSize(std::string_view s) {
  if (!AllDigits(s)) return std::nullopt;
  int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

bool IsMonth(std::string_view s) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() != 3) return false;
  for (std::string_view m : kMonths) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i)
      same = same && std::tolower(static_cast<unsigned char>(s[i])) == m[i];
    if (same) return true;
  }
  return false;
}

// "-rw-r--r-- 1 owner group 1234 Jan 02 12:05 name" and the variants
// without group or link count: the size is the number just before the month.
std::optional<FtpListEntry> ParseUnix(std::string_view line) {
  const char type = line.front();
  if (type != '-' && type != 'd' && type != 'l') return std::nullopt;
  std::string_view rest = line;
  std::string_view prev;
  for (int field = 0; field < 8 && !rest.empty(); ++field) {
    std::string_view tok = NextToken(rest);
    if (IsMonth(tok)) {
      const std::string_view day = NextToken(rest);
      const std::string_view timeOrYear = NextToken(rest);
      if (!AllDigits(day) || timeOrYear.empty()) return std::nullopt;
      FtpListEntry e;
      e.isFolder = type == 'd';
      e.size = ParseSize(prev).value_or(-1);
      std::string_view name = NameAfter(rest);
      if (type == 'l') name = name.substr(0, name.find(" -> "));
      if (name.empty()) return std::nullopt;
      e.name = std::string(name);
      return e;
    }
    prev = tok;
  }
  return std::nullopt;
}

// "01-02-24  12:05PM  <DIR>|1234  name" (two- or four-digit year).
std::optional<FtpListEntry> ParseDos(std::string_view line) {
  std::string_view rest = line;
  const std::string_view date = NextToken(rest);
  const bool dateOk = (date.size() == 8 || date.size() == 10) && date[2] == '-' && date[5] == '-';
  if (!dateOk) return std::nullopt;
  const std::string_view time = NextToken(rest);
  if (time.size() < 5 || time[2] != ':') return std::nullopt;
  const std::string_view sizeOrDir = NextToken(rest);
  FtpListEntry e;
  if (sizeOrDir == "<DIR>") {
    e.isFolder = true;
  } else {
    const auto size = ParseSize(sizeOrDir);
    if (!size) return std::nullopt;
    e.size = *size;
  }
  const std::string_view name = NameAfter(rest);
  if (name.empty()) return std::nullopt;
  e.name = std::string(name);
  return e;
}

}  // namespace

std::optional<FtpListEntry> ParseFtpListLine(std::string_view line) {
  // Only the line end goes: a CR before it that belongs to the name stays, so
  // "X.TS3\r" never turns into a phantom "X.TS3" (the name is refused later).
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (IsDigit(line.front())) return ParseDos(line);
  return ParseUnix(line);
}

std::vector<FtpListEntry> ParseFtpListing(std::string_view text) {
  std::vector<FtpListEntry> out;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    if (auto e = ParseFtpListLine(line)) out.push_back(std::move(*e));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}
