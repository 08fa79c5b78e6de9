// Text helpers and keyword-line readers.
#include "libprs/common/TextHelpers.h"

#include "libprs/common/Ascii.h"
#include "libprs/common/NumberHelpers.h"

#include <boost/tokenizer.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {


// A line as the readers see it: one trailing CR (of a CR LF line end) removed.
std::string_view LineOf(const std::string& line) {
  std::string_view v(line);
  // Only one CR is removed, and the view points into the caller's string, so it must not outlive
  // that string.
  if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
  return v;
}

template <typename Tokenizer>
int AppendTokens(const Tokenizer& tokens, std::vector<std::string>& out, bool keepRaw) {
  for (const std::string& token : tokens) {
    if (keepRaw) {
      out.push_back(token);
    } else {
      std::string_view trimmed = TrimSpace(token);
      if (!trimmed.empty()) out.emplace_back(trimmed);
    }
  }
  // The count is of the whole out list, so with append it includes the entries that were already
  // there.
  return static_cast<int>(out.size());
}

// Fields of a keyword line, split and trimmed.
std::vector<std::string> FieldsOf(std::string_view line, const std::string& separators) {
  std::vector<std::string> fields;
  // SplitString takes a std::string, so the view is copied; the fields come back trimmed and
  // non-empty, which makes field 1 normally the keyword.
  SplitString(std::string(line), fields, separators);
  return fields;
}

bool IsStopLine(std::string_view line, const std::string& stop) {
  // A stop line must equal stop as a whole line, so the readers built on FindKeywordLine stop only
  // at an exact stop line, while GetKeyValue stops at any line that starts with stop.
  return !stop.empty() && EqualsNoCase(line, stop);
}

// The keyword search shared by GetKeyValueAt, GetKeyValues and GetKeyValuesAt:
// index of the matching line or -1, with its fields.
int FindKeywordLine(const std::vector<std::string>& lines, const std::string& key,
                    const std::string& separators, int start, const std::string& stop,
                    const std::string& required, std::vector<std::string>& fields) {
  fields.clear();
  if (start < 0) return -1;
  for (std::size_t i = static_cast<std::size_t>(start); i < lines.size(); ++i) {
    std::string_view line = LineOf(lines[i]);
    // The stop test comes before the key test, so a line that matches both ends the scan with -1.
    if (IsStopLine(line, stop)) return -1;
    if (!StartsWithNoCase(line, key)) continue;
    std::vector<std::string> found = FieldsOf(line, separators);
    // A keyword line without the required field is skipped and the scan goes on; required may
    // match any field, the keyword itself included.
    if (!required.empty() && FindLineNoCase(found, required) < 0) continue;
    fields = std::move(found);
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int SplitString(const std::string& text, std::vector<std::string>& out, const std::string& separators,
                SplitOptions options) {
  if (!options.append) out.clear();
  // Separators up to the first NUL, as a C string would hold them.
  const std::string dropped(separators.c_str());
  // Separators are only dropped, never kept, and empty pieces are dropped, so "a,,b" cut at ","
  // gives a and b even with keepRaw; a blank piece such as " " survives only under keepRaw.
  const boost::char_separator<char> separator(dropped.c_str(), "", boost::drop_empty_tokens);
  const boost::tokenizer<boost::char_separator<char>> tokens(text, separator);
  return AppendTokens(tokens, out, options.keepRaw);
}

int SplitFixedWidth(const std::string& text, std::vector<std::string>& out,
                    const std::vector<int>& widths, SplitOptions options) {
  if (!options.append) out.clear();
  std::vector<int> used;
  // Widths below 1 are filtered out first: widths {2, 0, 3} on "abcdefgh" act as {2, 3} and give
  // ab, cde, fg, h.
  std::copy_if(widths.begin(), widths.end(), std::back_inserter(used), [](int w) { return w > 0; });
  // An empty or all-zero width list would make the wrapping separator spin.
  if (used.empty()) return static_cast<int>(out.size());
  // The two true flags make the widths wrap around and keep the short last piece.
  const boost::offset_separator separator(used.begin(), used.end(), true, true);
  const boost::tokenizer<boost::offset_separator> tokens(text, separator);
  return AppendTokens(tokens, out, options.keepRaw);
}

std::string GetKeyValue(const std::vector<std::string>& lines, const std::string& key,
                        const std::string& separators, const std::string& stop, int* position) {
  const int start = position ? *position : 0;
  // A negative start returns before position is touched.
  if (start < 0) return "";
  for (std::size_t i = static_cast<std::size_t>(start); i < lines.size(); ++i) {
    std::string_view line = LineOf(lines[i]);
    // Unlike the other readers, stop here is matched as a prefix, and reaching it still sets
    // position to -1 below.
    if (!stop.empty() && StartsWithNoCase(line, stop)) break;
    if (StartsWithNoCase(line, key)) {
      std::vector<std::string> fields = FieldsOf(line, separators);
      // position gets the keyword line itself, not the one after it, so a caller that passes it
      // back unchanged finds the same line again.
      if (position) *position = static_cast<int>(i);
      return fields.size() >= 2 ? fields[1] : std::string();
    }
  }
  if (position) *position = -1;
  return "";
}

int GetKeyValueAt(std::string& value, const std::vector<std::string>& lines,
                  const std::string& key, const std::string& separators, int start,
                  const std::string& stop) {
  value.clear();
  std::vector<std::string> fields;
  const int found = FindKeywordLine(lines, key, separators, start, stop, "", fields);
  if (found < 0) return -1;
  if (fields.size() >= 2) value = fields[1];
  // Returning the index after the line lets a caller pass it back as start to read the next line
  // with the same key.
  return found + 1;
}

int GetKeyValues(std::vector<std::string>& values, const std::vector<std::string>& lines,
                 const std::string& key, const std::string& separators, int start,
                 const std::string& stop, const std::string& required) {
  values.clear();
  std::vector<std::string> fields;
  const int found = FindKeywordLine(lines, key, separators, start, stop, required, fields);
  if (found < 0) return -1;
  // Field 1 is left out; since key is matched as a prefix, that field may be longer than key, for
  // example LATITUDE for LAT.
  if (fields.size() >= 2) values.assign(fields.begin() + 1, fields.end());
  return found + 1;
}

int GetKeyValuesAt(std::vector<double>& numbers, const std::vector<std::string>& lines,
                   const std::string& key, const std::string& separators, int start,
                   const std::string& stop) {
  numbers.clear();
  std::vector<std::string> values;
  const int result = GetKeyValues(values, lines, key, separators, start, stop, "");
  // The fields are never empty after trimming, so each one goes through StringToDouble's number
  // rules; ok is not asked for, so "12abc" gives 12 and "abc" gives 0 without notice.
  for (const std::string& v : values) numbers.push_back(StringToDouble(v, true));
  return result;
}

int FindLineNoCase(const std::vector<std::string>& lines, const std::string& key) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the trailing CR is ignored; blanks around the line make it differ from key, unlike
    // FindTrimmedLineFrom.
    if (EqualsNoCase(LineOf(lines[i]), key)) return static_cast<int>(i);
  }
  return -1;
}

int FindTrimmedLineFrom(const std::vector<std::string>& lines, const std::string& key, int start) {
  if (start < 0) return -1;
  for (std::size_t i = static_cast<std::size_t>(start); i < lines.size(); ++i) {
    // The line is copied because TrimChars takes a non-const reference and may empty it.
    std::string line(LineOf(lines[i]));
    if (EqualsNoCase(TrimChars(line, " \t"), key)) return static_cast<int>(i + 1);
  }
  return -1;
}

std::string GetLineAfterKey(const std::vector<std::string>& lines, const std::string& key) {
  // The test i + 1 < size keeps the next line inside the list, so a key on the last line is not
  // found and an empty list is not entered.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (EqualsNoCase(LineOf(lines[i]), key)) return std::string(LineOf(lines[i + 1]));
  }
  return "";
}

bool IsAllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string TrimChars(std::string& text, const std::string& set) {
  const std::size_t first = text.find_first_not_of(set);
  if (first == std::string::npos) {
    // text is emptied only when every character is in set; an empty set returns non-empty text
    // whole.
    text.clear();
    return "";
  }
  const std::size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

void RemoveSpaces(std::string& text) {
  std::erase_if(text, [](char c) { return IsAsciiSpace(c); });
}

std::string TakeLeft(std::string& text, int count) {
  // count is clamped to [0, length]: a count of 10 on "abc" takes all three characters.
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), text.size());
  std::string left = text.substr(0, k);
  text.erase(0, k);
  return left;
}

std::string TakeRight(std::string& text, int count) {
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), text.size());
  // k is at most the size, so text.size() - k cannot wrap below zero.
  std::string right = text.substr(text.size() - k);
  text.erase(text.size() - k);
  return right;
}

void EraseCharAt(std::string& text, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < text.size()) {
    text.erase(static_cast<std::size_t>(index), 1);
  }
}

std::string CharsToString(const char* field, std::size_t size) {
  if (field == nullptr) return "";
  // memchr looks no further than size bytes, so a field filled to its end without a NUL is read
  // whole and not beyond.
  const void* nul = std::memchr(field, '\0', size);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size;
  return std::string(field, length);
}

void StringToChars(const std::string& text, char* field, std::size_t size) {
  if (field == nullptr) return;
  const std::size_t n = std::min(text.size(), size);
  std::memcpy(field, text.data(), n);
  // size - n is 0 when text fills or exceeds the field: no terminator is written and extra
  // characters are cut off.
  std::memset(field + n, 0, size - n);
}
