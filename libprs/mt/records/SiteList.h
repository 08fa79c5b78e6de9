// Operations on a list of sites: ordering along the profile line, finding
// and combining duplicate sites (sites closer together than the GPS error),
// the TS files of the sites' folders that no site uses, and the small
// ordering helpers of the profile and section builders.
//
// Positions along the profile come from CalcLineDistances on GRS80 with the
// sites' latitudes and longitudes; plane x is north and plane y east of the
// line's start (moved by 1000 m so that they stay positive), in metres.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libprs/mt/records/MtStn.h"

// Sets each site's plane x, plane y and profile offset and orders the list by
// offset (equal offsets keep their order). One site gets 0, 0, 0. False, and
// the list unchanged, when the positions cannot be put on a line (a latitude
// or longitude that is not a number or beyond +-90 / +-180 degrees).
[[nodiscard]] bool SortStnsAlongProfile(std::vector<CMtStn>& sites, int32_t reverse);

// The duplicate sites of a list (FindDupSites).
struct DupSites {
  // "" when no site has a duplicate, else "Duplicate MT Sites: " followed by
  // " <No. a, No. b>" for each group of two or more (positions + 1), groups
  // separated by ";".
  std::string message;
  // Every group, one-site groups too, as positions in profile order.
  std::vector<std::vector<int32_t>> groups;
};

// Groups the sites, taken in profile order: each site not yet grouped opens
// a group, and every later ungrouped site whose plane distance to that first
// site is below the threshold (metres) joins it. The list is not changed.
// Nothing when the positions cannot be put on a line.
std::optional<DupSites> FindDupSites(const std::vector<CMtStn>& sites, int32_t reverse, double threshold);

// Replaces each group of duplicates (FindDupSites) by one site: the first
// member in profile order with every further member merged into it
// (CMtStn::MergeFreqs) and the members' mean latitude, longitude and
// elevation. The new list is in profile order. Without duplicates nothing
// changes. Returns "" on success, else an error text (the list unchanged).
// newIndex, when given, receives for each former position the position of
// the site it became (or stayed) in the new list; it is left empty on error.
// A merged record turns on the points either member had on: each combined
// site is held to the rule of what a point can be (RefuseImpossiblePoints),
// and refused, when given, receives one line per combined site whose
// points stay off ("NAME: 2 points beyond ... stay off (...)"), "" when none.
[[nodiscard]] std::string CombineDupSites(std::vector<CMtStn>& sites, int32_t reverse, double threshold,
                            std::vector<int32_t>* newIndex = nullptr, std::string* refused = nullptr);

// Positions 0 .. n-1 ordered by their values, equal values in ascending
// position order.
std::vector<int32_t> ArgSortAscending(const std::vector<double>& values);

// Sorts values ascending (equal values keep their order) and moves the
// integers at the same positions alike (when both lists have one length).
void SortWithIndex(std::vector<double>& values, std::vector<int32_t>& indices);

// For a list sorted ascending: each run of values within tolerance of the
// run's first value is replaced by its last value and that value's integer.
void MergeNearValues(std::vector<double>& values, std::vector<int32_t>& indices,
                     double tolerance);

// The remote-reference files that no site uses: TS files of the folders of
// the sites' files, recorded by a box that served the sites as remote
// reference and as no site's local box, that neither a site nor otherUsed
// names. Heads that cannot be read are left out. Folders in ascending text
// order, files by name. unused is replaced.
void FindUnusedRemoteFiles(const std::vector<CMtStn>& sites, std::vector<std::string>& unused,
                           const std::vector<std::string>& otherUsed = {});
