// Listing filter, order and state rules of the box's files.
#include "libprs/box/BoxListing.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "libprs/common/TimeHelpers.h"
#include "platform/ftp/FtpListParser.h"

std::string BoxFileNameFault(std::string_view name) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (name.size() < 16 || !std::all_of(name.begin(), name.begin() + 16, isDigit))
    return "its name does not begin with the 16 digits of a box file";
  // Control bytes are tested over the whole name before the character set, so a name of 16 digits
  // followed by "\r" is reported as holding a control character rather than an odd character.
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return "its name holds a control character";
  if (name.find_first_of("/\\") != std::string_view::npos) return "its name holds a path separator";
  // 16 digits plus at most 64 more characters, so an 81-character name fails here.
  if (name.size() > 16 + 64) return "its name is longer than 80 characters";
  for (char c : name.substr(16)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '.' || c == '_' || c == '-';
    if (!ok) return "its name holds a character other than letters, digits, \".\", \"_\" and \"-\"";
  }
  // Runs after the character check, which lets "." through, so a name with "a..b" after its 16
  // digits is caught only here.
  if (name.find("..") != std::string_view::npos) return "its name holds \"..\"";
  return {};
}

// Bytes of 0x80 and above are kept as they are; only the C0 controls and DEL are escaped.
std::string PrintableBoxName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u == 0x7F) {
      // Each escaped byte becomes two uppercase hex digits, high nibble first: 0x1B gives "\x1B".
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<CFTPFileStatus> BuildRemoteList(std::string_view listing, const std::string& remoteFolder,
                                            std::vector<SkippedBoxFile>* skipped) {
  std::vector<CFTPFileStatus> out;
  std::vector<FtpListEntry> entries;
  // Every line is an entry, or is told: a line in a form not read here
  // (another language's month, a listing of names alone) may be a file.
  for (std::string_view rest = listing; !rest.empty();) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // npos means no newline is left, so the whole rest is consumed and the loop ends.
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (std::optional<FtpListEntry> e = ParseFtpListLine(line)) {
      entries.push_back(std::move(*e));
      continue;
    }
    // The carriage return is dropped only on this path, for the blank and "total " tests and for
    // the text put in skipped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
    // Blank lines and the "total " header of a long listing are neither entries nor reported.
    if (blank || line.rfind("total ", 0) == 0) continue;
    if (skipped) skipped->push_back({std::string(line), "its line of the box's listing is in a form this program does not read"});
  }
  for (FtpListEntry& e : entries) {
    // Folders are dropped without a report.
    if (e.isFolder) continue;
    std::string why = BoxFileNameFault(e.name);
    CFTPFileStatus f;
    if (why.empty()) {
      // Only a name that passed BoxFileNameFault is read for its time; a start of 0 or below
      // counts as no time.
      f.m_startTime = TsNameToTime(e.name);
      if (f.m_startTime <= 0) why = "its name holds no valid start time";
    }
    if (!why.empty()) {
      if (skipped) skipped->push_back({std::move(e.name), std::move(why)});
      continue;
    }
    f.m_name = std::move(e.name);
    f.m_path = remoteFolder;
    f.m_size = e.size;
    out.push_back(std::move(f));
  }
  auto key = [](const CFTPFileStatus& f) {
    // The name has at least 16 characters here, so back() always has a character to read.
    return std::make_tuple(f.m_startTime, f.m_name.back(), std::string_view(f.m_name));
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const CFTPFileStatus& a, const CFTPFileStatus& b) { return key(a) < key(b); });
  // Equal keys are adjacent after the sort, and because the whole name is part of the key only
  // identical names collapse; the first of them is kept.
  out.erase(std::unique(out.begin(), out.end(),
                        [&](const CFTPFileStatus& a, const CFTPFileStatus& b) {
                          return key(a) == key(b);
                        }),
            out.end());
  return out;
}

void AssignDownloadStates(std::vector<CFTPFileStatus>& list, int64_t now, int32_t fileMinutes,
                          int32_t siteGapMinutes, const std::filesystem::path& localFolder) {
  // Minutes become seconds: fileMinutes 10 and siteGapMinutes 5 give fileLen 600 and siteSpan 900.
  const int64_t fileLen = 60 * static_cast<int64_t>(fileMinutes);
  const int64_t siteSpan = 60 * (static_cast<int64_t>(fileMinutes) + siteGapMinutes);
  const int64_t n = static_cast<int64_t>(list.size());
  std::optional<int64_t> ref;
  // Walks from newest to oldest, since the list is in ascending start time.
  for (int64_t i = n - 1; i >= 0; --i) {
    CFTPFileStatus& f = list[static_cast<std::size_t>(i)];
    // Only the last three positions can be acquiring; an acquiring file leaves ref unset, so the
    // site window starts at the newest file that is not acquiring.
    if (i >= n - 3 && now < f.m_startTime + fileLen) {
      f.m_state = DownloadState::Acquiring;
      continue;
    }
    if (!ref) ref = f.m_startTime;
    // ref moves to each file taken into the site, so each gap is measured to the next younger site
    // file: with starts 0, 2000, 2600, now 5000 and siteSpan 900, 2600 sets ref, 2000 is 600 older
    // and joins, and 0 is 2000 older and falls to the older states.
    if (*ref - f.m_startTime <= siteSpan) {
      f.m_state = f.IsLocalCopyComplete(localFolder) ? DownloadState::LastSiteDownloaded : DownloadState::LastSite;
      ref = f.m_startTime;
    } else {
      // Once a file falls outside the site, ref stays where it is, so every older file is further
      // from it and also gets an older state.
      f.m_state = !localFolder.empty() && f.IsLocalCopyComplete(localFolder) ? DownloadState::Downloaded : DownloadState::AcqDone;
    }
  }
}
