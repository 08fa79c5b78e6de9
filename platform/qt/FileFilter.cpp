// Conversion of the framework's file-dialog filters.
#include "platform/ui/UiServices.h"

#include <algorithm>
#include <cctype>

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Cased(std::string s, int (*f)(int)) {
  std::transform(s.begin(), s.end(), s.begin(), [f](unsigned char c) { return static_cast<char>(f(c)); });
  return s;
}

}  // namespace

std::vector<std::string> ConvertFileFilter(const std::string& filter) {
  std::vector<std::string> result;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = Trim(parts[i]);
    std::vector<std::string> patterns;
    for (const std::string& raw : Split(parts[i + 1], ';')) {
      const std::string p = Trim(raw);
      if (p.empty()) continue;
      for (std::string form : {p, Cased(p, ::tolower), Cased(p, ::toupper)}) {
        if (form == "*.*") form = "*";
        if (std::find(patterns.begin(), patterns.end(), form) == patterns.end()) patterns.push_back(form);
      }
    }
    if (patterns.empty()) continue;
    if (!description.empty() && description.back() == ')') {
      const size_t open = description.rfind('(');
      if (open != std::string::npos) description = Trim(description.substr(0, open));
    }
    std::string joined;
    for (const std::string& p : patterns) joined += (joined.empty() ? "" : " ") + p;
    result.push_back((description.empty() ? "" : description + " ") + "(" + joined + ")");
  }
  return result;
}
