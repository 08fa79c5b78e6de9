// Site lists: profile order, duplicates, unused remote files, ordering helpers.
#include "libprs/mt/records/SiteList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <set>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/Geodesy.h"
#include "libprs/common/Zr7FileHead.h"

namespace {

// Plane positions and offsets of the sites on the profile line.
struct LinePositions {
  // One entry per site, in the list's order, as CalcLineDistances fills them.
  std::vector<double> north, east, offset;
};

// Latitudes and longitudes go in list order, so the positions it returns index like sites; reverse
// and the 1000 m shift are passed through unchanged.
bool PlaceOnLine(const std::vector<CMtStn>& sites, int32_t reverse, LinePositions& pos) {
  std::vector<double> lats, lons;
  for (const CMtStn& s : sites) {
    lats.push_back(s.m_lat);
    lons.push_back(s.m_lon);
  }
  return CalcLineDistances(lats, lons, pos.north, pos.east, pos.offset, reverse, 0.0, 1000.0);
}

// Groups of positions in profile order; order maps them to list indices.
bool FindGroups(const std::vector<CMtStn>& sites, int32_t reverse, double threshold,
                std::vector<int32_t>& order, std::vector<std::vector<int32_t>>& groups) {
  order.clear();
  groups.clear();
  const size_t n = sites.size();
  LinePositions pos;
  // One site is placed at 0, 0, 0 without calling CalcLineDistances. An empty list leaves pos
  // empty, so it returns true with no order and no groups.
  if (n == 1) {
    pos.north = pos.east = pos.offset = {0.0};
  } else if (n > 1 && !PlaceOnLine(sites, reverse, pos)) {
    return false;
  }
  // order[i] is the list index of the i-th site along the profile. Groups hold those profile
  // positions i, not list indices, so callers map them back through order.
  order = ArgSortAscending(pos.offset);
  std::vector<bool> grouped(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (grouped[i]) continue;
    grouped[i] = true;
    std::vector<int32_t> group = {static_cast<int32_t>(i)};
    // Distances are measured from the group's first site a, not from its nearest member. With
    // threshold 10 and sites at 0, 8 and 16 m, 0 and 8 group together, while 16 is 16 m from 0 and
    // opens a group of its own.
    const size_t a = static_cast<size_t>(order[i]);
    for (size_t j = i + 1; j < n; ++j) {
      const size_t b = static_cast<size_t>(order[j]);
      // The comparison is strict, so a threshold of 0 groups no sites.
      if (!grouped[j] &&
          threshold > std::hypot(pos.north[a] - pos.north[b], pos.east[a] - pos.east[b])) {
        grouped[j] = true;
        group.push_back(static_cast<int32_t>(j));
      }
    }
    groups.push_back(std::move(group));
  }
  return true;
}

// Normalises lexically only, without touching the disk: "d/./x" and "d/x" compare equal, but
// symlinks are not resolved.
std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

bool SortStnsAlongProfile(std::vector<CMtStn>& sites, int32_t reverse) {
  if (sites.empty()) return true;
  if (sites.size() == 1) {
    sites[0].m_planeX = sites[0].m_planeY = sites[0].m_offset = 0.0;
    return true;
  }
  LinePositions pos;
  // It returns before any field is written, so a failure leaves every site as it was.
  if (!PlaceOnLine(sites, reverse, pos)) return false;
  for (size_t i = 0; i < sites.size(); ++i) {
    sites[i].m_planeX = pos.north[i];
    sites[i].m_planeY = pos.east[i];
    sites[i].m_offset = pos.offset[i];
  }
  std::vector<CMtStn> ordered;
  ordered.reserve(sites.size());
  // The stable sort keeps equal offsets in list order. Each site is moved out exactly once before
  // the list is replaced.
  for (int32_t i : ArgSortAscending(pos.offset)) ordered.push_back(std::move(sites[i]));
  sites = std::move(ordered);
  return true;
}

std::optional<DupSites> FindDupSites(const std::vector<CMtStn>& sites, int32_t reverse, double threshold) {
  DupSites found;
  std::vector<int32_t> order;
  if (!FindGroups(sites, reverse, threshold, order, found.groups)) return std::nullopt;
  // As many groups as sites means every group has one member, so message stays "".
  if (found.groups.size() == sites.size()) return found;
  std::string& message = found.message;
  message = "Duplicate MT Sites: ";
  for (const auto& group : found.groups) {
    // Single-site groups are not named. Groups {0,1} and {2} give "Duplicate MT Sites:  <No. 1,
    // No. 2>" once the trailing ';' is dropped.
    if (group.size() < 2) continue;
    message += " <";
    for (size_t k = 0; k < group.size(); ++k)
      message += (k ? ", No. " : "No. ") + std::to_string(group[k] + 1);
    message += ">;";
  }
  if (!message.empty() && message.back() == ';') message.pop_back();
  return found;
}

std::string CombineDupSites(std::vector<CMtStn>& sites, int32_t reverse, double threshold,
                            std::vector<int32_t>* newIndex, std::string* refused) {
  std::vector<int32_t> order;
  std::vector<std::vector<int32_t>> groups;
  if (newIndex) newIndex->clear();
  if (refused) refused->clear();
  if (!FindGroups(sites, reverse, threshold, order, groups))
    return "Duplicate MT sites cannot be combined: a site's latitude or longitude is out of range";
  // Without duplicates the list is untouched and each position maps to itself.
  if (groups.size() == sites.size()) {
    if (newIndex) {
      newIndex->resize(sites.size());
      std::iota(newIndex->begin(), newIndex->end(), 0);
    }
    return "";
  }
  if (newIndex) {
    newIndex->assign(sites.size(), -1);
    for (size_t g = 0; g < groups.size(); ++g) {
      // member is a profile position and order turns it into the former list index. g is also the
      // new position, because combined is built in group order.
      for (int32_t member : groups[g]) (*newIndex)[static_cast<size_t>(order[static_cast<size_t>(member)])] = static_cast<int32_t>(g);
    }
  }
  std::vector<CMtStn> combined;
  combined.reserve(groups.size());
  for (const auto& group : groups) {
    CMtStn site;
    // The first member in profile order is copied, and each later member is merged into it with
    // MergeFreqs. That call also sets m_id to 0.
    site = sites[order[group[0]]];
    double lat = 0.0, lon = 0.0, elev = 0.0;
    // Latitude and longitude are averaged as plain degrees. Every member counts, the first too.
    for (size_t k = 0; k < group.size(); ++k) {
      const CMtStn& member = sites[order[group[k]]];
      if (k > 0) site.MergeFreqs(member);
      lat += member.m_lat;
      lon += member.m_lon;
      elev += member.m_elev;
    }
    const double n = static_cast<double>(group.size());
    site.m_lat = lat / n;
    site.m_lon = lon / n;
    site.m_elev = elev / n;
    // Only merged sites are checked, since a single site's records are unchanged. The name passed
    // uses the site's new position, combined.size().
    if (group.size() > 1) {
      const std::string off = RefuseImpossiblePoints(site.m_freqs, site.m_impRefType);
      if (!off.empty() && refused) {
        *refused += (refused->empty() ? "" : "\n") + site.GetStnName(static_cast<int32_t>(combined.size())) + ": " + off;
      }
    }
    combined.push_back(std::move(site));
  }
  sites = std::move(combined);
  return "";
}

std::vector<int32_t> ArgSortAscending(const std::vector<double>& values) {
  std::vector<int32_t> index(values.size());
  std::iota(index.begin(), index.end(), 0);
  std::stable_sort(index.begin(), index.end(),
                   [&](int32_t a, int32_t b) { return values[a] < values[b]; });
  return index;
}

void SortWithIndex(std::vector<double>& values, std::vector<int32_t>& indices) {
  const std::vector<int32_t> order = ArgSortAscending(values);
  const bool both = indices.size() == values.size();
  std::vector<double> v;
  std::vector<int32_t> ix;
  for (int32_t i : order) {
    v.push_back(values[i]);
    if (both) ix.push_back(indices[i]);
  }
  values = std::move(v);
  if (both) indices = std::move(ix);
}

void MergeNearValues(std::vector<double>& values, std::vector<int32_t>& indices,
                     double tolerance) {
  std::vector<double> v;
  std::vector<int32_t> ix;
  size_t start = 0;
  while (start < values.size()) {
    size_t last = start;
    // Each value is compared with the run's first value, not the previous one. With tolerance 0.5,
    // the list 1.0, 1.3, 1.6 gives 1.3 and then 1.6, because 1.6 - 1.0 exceeds 0.5.
    while (last + 1 < values.size() && std::abs(values[last + 1] - values[start]) <= tolerance)
      ++last;
    v.push_back(values[last]);
    // An integer is taken only when indices reaches that position.
    if (last < indices.size()) ix.push_back(indices[last]);
    start = last + 1;
  }
  values = std::move(v);
  indices = std::move(ix);
}

void FindUnusedRemoteFiles(const std::vector<CMtStn>& sites, std::vector<std::string>& unused,
                           const std::vector<std::string>& otherUsed) {
  unused.clear();
  std::set<std::string> used, folders;
  std::set<int32_t> remoteBoxes, localBoxes;
  // Used names are normalised before the lookup at the files, so spelling differences in a path do
  // not count a used file as unused.
  for (const std::string& name : otherUsed) used.insert(Normal(name));
  for (const CMtStn& site : sites) {
    for (const std::string& name : site.m_fileNames) {
      used.insert(Normal(name));
      folders.insert(GetParentPath(name));
    }
    // Box serials of the site heads and of every group's files are gathered, so a box counts as
    // local if any file says so. A remote serial of 0 is skipped.
    localBoxes.insert(site.m_boxSn);
    if (site.m_rmtBoxSn != 0) remoteBoxes.insert(site.m_rmtBoxSn);
    for (const MtFileGroup& group : site.m_fileGroups) {
      localBoxes.insert(group.local.m_boxSn);
      for (const CZr7FileHead& r : group.remotes) remoteBoxes.insert(r.m_boxSn);
    }
  }
  for (const std::string& folder : folders) {
    std::vector<std::string> files;
    GetTsFileList(folder, files);
    for (const std::string& file : files) {
      if (used.count(Normal(file))) continue;
      CZr7FileHead head;
      if (!head.ReadFromTsFile(file, 10.0)) continue;
      // A file is listed only when its box served as remote reference and never as a local box.
      if (remoteBoxes.count(head.m_boxSn) && !localBoxes.count(head.m_boxSn))
        unused.push_back(file);
    }
  }
}
