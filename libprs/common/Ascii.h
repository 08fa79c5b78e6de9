// Locale-free character tests and comparisons: the one definition of each for
// the whole program. The program's keywords, file extensions and number texts
// are ASCII; comparing them through the process locale would make the result
// depend on what the user's desktop set. Also the system's text for an error
// number, as every error message of the program gives it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline std::string AsciiUpperCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// text without leading and trailing white space.
inline std::string_view TrimSpace(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsAsciiSpace(text[b])) ++b;
  while (e > b && IsAsciiSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The system's reason for errno value err ("No such file or directory").
std::string SystemErrorText(int err);
