// The record of the box-file replacements the program began.
#include "libprs/box/BoxReplacementRecord.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>
#include <system_error>

#include "libprs/common/Ascii.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"

namespace {

constexpr std::size_t kDigestHex = 64;

bool IsHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string IdText(const BoxBytesId& id) { return std::to_string(id.size) + " " + id.digest; }

bool ParseId(std::string_view text, BoxBytesId& id) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view size = text.substr(0, blank);
  const std::string_view digest = text.substr(blank + 1);
  int64_t n = -1;
  const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), n);
  if (ec != std::errc() || end != size.data() + size.size() || n < 0) return false;
  if (digest.size() != kDigestHex || !IsHex(digest)) return false;
  id = {n, std::string(digest)};
  return true;
}

// A box's serial: 1 to 8 digits.
bool IsSerial(std::string_view s) {
  return !s.empty() && s.size() <= 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A line as the user may read it: printable ASCII, not too long.
bool Readable(std::string_view line) {
  return line.size() <= 80 && std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A box path: absolute, no control characters.
bool IsBoxPath(std::string_view p) {
  return !p.empty() && p.front() == '/' &&
         std::none_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

BoxBytesId IdOfBytes(std::span<const char> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  BoxBytesId id;
  id.size = static_cast<int64_t>(bytes.size());
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return id;
  static constexpr char kHex[] = "0123456789abcdef";
  id.digest.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    id.digest.push_back(kHex[md[i] >> 4]);
    id.digest.push_back(kHex[md[i] & 15]);
  }
  return id;
}

std::string NewReplacementToken() {
  std::random_device source;
  const uint32_t value = source();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token(8, '0');
  for (int i = 0; i < 8; ++i) token[static_cast<std::size_t>(i)] = kHex[(value >> (28 - 4 * i)) & 15];
  return token;
}

BoxReplacementRecord::BoxReplacementRecord(std::filesystem::path file) : m_file(std::move(file)) {}

std::string BoxReplacementRecord::Load() {
  if (m_file.empty()) return {};
  m_entries.clear();
  std::string text;
  if (const int error = LoadFileBytes(m_file, text); error == ENOENT) {
    return {};
  } else if (error != 0) {
    return "Cannot read " + m_file.string() + ": " + OpenErrorText(error);
  }
  std::map<std::string, BoxReplacement> entries;
  if (std::string why = Parse(text, entries); !why.empty()) return m_file.string() + ": " + why;
  m_entries = std::move(entries);
  return {};
}

const BoxReplacement* BoxReplacementRecord::Find(const std::string& token) const {
  const auto it = m_entries.find(token);
  return it == m_entries.end() ? nullptr : &it->second;
}

std::string BoxReplacementRecord::Put(const BoxReplacement& entry) {
  m_entries[entry.token] = entry;
  return Save();
}

std::string BoxReplacementRecord::Erase(const std::string& token) {
  if (m_entries.erase(token) == 0) return {};
  return Save();
}

std::filesystem::path BoxReplacementRecord::SetAside(std::string& why) {
  why.clear();
  m_entries.clear();
  if (m_file.empty()) return {};
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = m_file;
    aside += ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(m_file, aside, ec);
    if (ec) {
      why = "cannot rename " + m_file.string() + " to " + aside.string() + ": " + ec.message();
      return {};
    }
    return aside;
  }
  why = "no free name beside " + m_file.string();
  return {};
}

std::string BoxReplacementRecord::Save() const {
  if (m_file.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(m_file.parent_path(), ec);
  if (ec) return "Cannot create " + m_file.parent_path().string() + ": " + ec.message();
  return WriteFileAtomically(m_file, Format(m_entries));
}

std::string BoxReplacementRecord::Format(const std::map<std::string, BoxReplacement>& entries) {
  std::string text;
  for (const auto& [token, e] : entries) {
    if (!text.empty()) text += "\n";
    text += "path=" + e.path + "\n";
    text += "token=" + e.token + "\n";
    if (!e.box.empty()) text += "box=" + e.box + "\n";
    text += std::string("stage=") +
            (e.stage == BoxReplacement::Stage::Swap ? "swap" : e.stage == BoxReplacement::Stage::Done ? "done" : "upload") +
            "\n";
    text += "old=" + (e.old ? IdText(*e.old) : std::string("none")) + "\n";
    text += "new=" + IdText(e.fresh) + "\n";
  }
  return text;
}

std::string BoxReplacementRecord::Parse(std::string_view text, std::map<std::string, BoxReplacement>& entries) {
  entries.clear();
  BoxReplacement e;
  int fields = 0;  // of the entry being read: one bit a field
  int lineNo = 0;
  const auto finish = [&]() -> std::string {
    if (fields == 0) return {};
    if ((fields & 31) != 31) return "line " + std::to_string(lineNo) + ": a replacement lacks a field";
    if (entries.count(e.token)) return "line " + std::to_string(lineNo) + ": the token " + e.token + " is named twice";
    entries[e.token] = e;
    e = {};
    fields = 0;
    return {};
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      if (std::string why = finish(); !why.empty()) return why;
      continue;
    }
    const std::size_t eq = line.find('=');
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    int bit = 0;
    bool ok = eq != std::string_view::npos;
    if (key == "path") {
      bit = 1;
      ok = ok && IsBoxPath(value);
      e.path = value;
    } else if (key == "token") {
      bit = 2;
      ok = ok && value.size() == 8 && IsHex(value);
      e.token = value;
    } else if (key == "box") {
      bit = 32;
      ok = ok && IsSerial(value);
      e.box = value;
    } else if (key == "stage") {
      bit = 4;
      ok = ok && (value == "upload" || value == "swap" || value == "done");
      e.stage = value == "swap"   ? BoxReplacement::Stage::Swap
                : value == "done" ? BoxReplacement::Stage::Done
                                  : BoxReplacement::Stage::Upload;
    } else if (key == "old") {
      bit = 8;
      if (value == "none") {
        e.old.reset();
      } else {
        BoxBytesId id;
        ok = ok && ParseId(value, id);
        e.old = id;
      }
    } else if (key == "new") {
      bit = 16;
      ok = ok && ParseId(value, e.fresh);
    } else if (Readable(key)) {
      return where + "unknown field \"" + std::string(key) + "\"";
    } else {
      return where + "no text";
    }
    if (!ok && Readable(line)) return where + "\"" + std::string(line) + "\" is not a valid field";
    if (!ok) return where + "no valid field";
    if (fields & bit) return where + "a field is named twice";
    fields |= bit;
  }
  ++lineNo;
  return finish();
}
