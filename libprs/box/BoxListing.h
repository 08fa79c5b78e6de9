// The box's file list: which listed names are taken, their order, and the
// download state of each file from two time windows and its local copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libprs/box/FTPFileStatus.h"

// The remote list as it is shared: records are never changed once listed, a
// relisting makes new ones, so readers may keep them without the list lock.
using RemoteList = std::vector<std::shared_ptr<const CFTPFileStatus>>;

// A listed file that is not taken, and why ("its name holds a control
// character"). The name is as listed: show it with PrintableBoxName.
struct SkippedBoxFile {
  std::string name;
  std::string why;
  friend bool operator==(const SkippedBoxFile&, const SkippedBoxFile&) = default;
};

// Why a name is no plain box file name, "" when it is one: 16 digits (the box
// serial and the UTC start yyyymmddhhmm), then at most 64 of [A-Za-z0-9._-],
// no "..". Anything else (separators, blanks, control characters) never
// reaches a local path or a DELE.
[[nodiscard]] std::string BoxFileNameFault(std::string_view name);
inline bool IsSafeBoxFileName(std::string_view name) { return BoxFileNameFault(name).empty(); }

// A listed name for a message: control characters as \r, \n, \t or \xNN.
std::string PrintableBoxName(std::string_view name);

// Builds the list from a LIST reply of remoteFolder: keeps files with a safe
// name that starts with a valid time, ordered by start time, then by the last
// character of the name (the box's channel-set digit), then by name; a name
// listed twice is kept once. States are left unset. Every other file of the
// listing (folders are none) goes to skipped, when given, with why; so does
// every line that is in a form not read here (named by the whole line).
std::vector<CFTPFileStatus> BuildRemoteList(std::string_view listing, const std::string& remoteFolder,
                                            std::vector<SkippedBoxFile>* skipped = nullptr);

// Gives every entry (ordered as above) its DownloadState at UTC time now:
//  - acquiring (2): one of the three newest files while now < start + file length;
//  - last site (4, or 5 with a complete local copy): the newest file that is
//    not acquiring and every older file that starts at most file length plus
//    site gap before the next younger file of the site;
//  - older files: 1 with a complete local copy in a non-empty local folder, else 3.
void AssignDownloadStates(std::vector<CFTPFileStatus>& list, int64_t now, int32_t fileMinutes,
                          int32_t siteGapMinutes, const std::filesystem::path& localFolder);
