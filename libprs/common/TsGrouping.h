// Grouping of TS file descriptors into datasets: noise tests (simultaneous
// files of one box) and MT sites (each local file with the remote-reference
// files that another box recorded at the same time), and the two orders the
// program gives descriptors and dataset items.
//
// A dataset (vector of TsDatasetItem) is one MT site or one noise test. Every
// function takes and fills standard vectors, replacing the output's contents;
// none fails. Results depend only on the order of the input lists, which
// callers take from name-sorted listings and the orders below.
#pragma once

#include "libprs/common/Zr7FileHead.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

using TsDataset = std::vector<TsDatasetItem>;

// Noise tests: for each descriptor not yet taken, in list order, a dataset of
// it and every later untaken descriptor that it OverlapsInTime (same box and
// gains, overlapping spans). Items have no remotes.
void GroupTsFilesByOverlap(const std::vector<CZr7FileHead>& descriptors,
                           std::vector<TsDataset>& datasets);

// A file that the grouping into sites leaves out, and why.
struct LeftOutFile {
  std::string path;
  std::string reason;
};

// MT sites. Remote-reference descriptors (remote flag 1) are kept apart; the
// others are grouped by box serial (ascending) and, within a box, into sites
// by the site rule and distance threshold of the first descriptor, which hold
// for the whole run. Each site's files are paired with the remotes
// (PairWithRemotes). Then, per site: when some item has remotes and there are
// several items, the items without remotes go; when a local file has other
// than 5 channels, every item's Hz coil id is emptied (no tipper); a site with
// a two-channel local file without remotes is dropped. True when a site is
// left. leftOut, when given, receives every descriptor that no site uses, in
// list order, with the reason: "no remote-reference file covers its time", "a
// two-channel file of its site has no remote-reference file of its time",
// "the site rule puts it in no site", or, for a remote-reference file, "no
// local file of another box at its sample rate covers its time".
[[nodiscard]] bool GroupTsFilesIntoSites(const std::vector<CZr7FileHead>& descriptors,
                           std::vector<TsDataset>& datasets, std::vector<LeftOutFile>* leftOut = nullptr);

// The items of one site, by ascending sample rate, each site file in list
// order with the remote files of its rate, of another box, whose spans
// overlap its span (gains not compared).
void PairWithRemotes(const std::vector<CZr7FileHead>& siteFiles,
                     const std::vector<CZr7FileHead>& remoteFiles, std::vector<TsDatasetItem>& items);

// Pairs of files (indices into files, the earlier in the list first) that
// hold the same time of one box (CZr7FileHead::HoldsSameTime), in list order
// of the first and then of the second. Processing reads such a time once.
std::vector<std::pair<std::size_t, std::size_t>> FindSameTimeFiles(const std::vector<CZr7FileHead>& files);

// The first file of each distinct site, in list order: files[0], then every
// file (from files[0] on) that no representative so far IsSameSite.
void CollectSiteReps(const std::vector<CZr7FileHead>& files, std::vector<CZr7FileHead>& reps);

// The order in which a site is processed: higher local sample rate first,
// then earlier start, then path.
void SortTsDatasetItems(std::vector<TsDatasetItem>& items);

// The order of the processing dialog's table: earlier start first, then
// smaller box serial, then higher sample rate, then path.
void SortTsFileHeads(std::vector<CZr7FileHead>& descriptors);
