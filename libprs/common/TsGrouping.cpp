// Grouping TS file descriptors into noise tests and MT sites.
#include "libprs/common/TsGrouping.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

void GroupTsFilesByOverlap(const std::vector<CZr7FileHead>& descriptors,
                           std::vector<TsDataset>& datasets) {
  datasets.clear();
  std::vector<bool> taken(descriptors.size(), false);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (taken[i]) continue;
    taken[i] = true;
    TsDataset test{{descriptors[i], {}}};
    for (std::size_t j = i + 1; j < descriptors.size(); ++j) {
      if (!taken[j] && descriptors[i].OverlapsInTime(descriptors[j])) {
        taken[j] = true;
        test.push_back({descriptors[j], {}});
      }
    }
    datasets.push_back(std::move(test));
  }
}

namespace {

constexpr const char* kNoRemote = "no remote-reference file covers its time";
constexpr const char* kTwoChannels = "a two-channel file of its site has no remote-reference file of its time";
constexpr const char* kNoSite = "the site rule puts it in no site";
constexpr const char* kNoLocal = "no local file of another box at its sample rate covers its time";

// Every descriptor that no dataset uses, in list order, with the first
// reason noted for its path (else the reason of its role).
std::vector<LeftOutFile> FilesLeftOut(const std::vector<CZr7FileHead>& descriptors,
                                      const std::vector<TsDataset>& datasets,
                                      const std::map<std::string, std::string>& reasons) {
  std::set<std::string> used;
  for (const TsDataset& items : datasets)
    for (const TsDatasetItem& item : items) {
      used.insert(item.local.m_path);
      for (const CZr7FileHead& r : item.remotes) used.insert(r.m_path);
    }
  std::vector<LeftOutFile> left;
  for (const CZr7FileHead& d : descriptors) {
    if (used.count(d.m_path) != 0) continue;
    const auto noted = reasons.find(d.m_path);
    left.push_back({d.m_path, noted != reasons.end() ? noted->second : d.m_remote == 1 ? kNoLocal : kNoSite});
    used.insert(d.m_path);  // named once
  }
  return left;
}

}  // namespace

bool GroupTsFilesIntoSites(const std::vector<CZr7FileHead>& descriptors,
                           std::vector<TsDataset>& datasets, std::vector<LeftOutFile>* leftOut) {
  datasets.clear();
  std::vector<CZr7FileHead> remotes;
  std::map<int32_t, std::vector<CZr7FileHead>> boxes;
  for (CZr7FileHead file : descriptors) {
    file.m_siteRule = descriptors.front().m_siteRule;
    file.m_distThreshold = descriptors.front().m_distThreshold;
    if (file.m_remote == 1) {
      remotes.push_back(std::move(file));
    } else {
      boxes[file.m_boxSn].push_back(std::move(file));
    }
  }

  // Why a file left a candidate site; the first reason of a path stands.
  std::map<std::string, std::string> reasons;
  for (const auto& [serial, files] : boxes) {
    std::vector<CZr7FileHead> reps;
    CollectSiteReps(files, reps);
    for (const CZr7FileHead& rep : reps) {
      std::vector<CZr7FileHead> site;
      std::copy_if(files.begin(), files.end(), std::back_inserter(site),
                   [&](const CZr7FileHead& f) { return f.IsSameSite(rep); });
      TsDataset items;
      PairWithRemotes(site, remotes, items);
      if (items.empty()) continue;

      const auto hasRemotes = [](const TsDatasetItem& item) { return !item.remotes.empty(); };
      if (items.size() > 1 && std::any_of(items.begin(), items.end(), hasRemotes)) {
        for (const TsDatasetItem& item : items)
          if (!hasRemotes(item)) reasons.emplace(item.local.m_path, kNoRemote);
        std::erase_if(items, [&](const TsDatasetItem& item) { return !hasRemotes(item); });
      }
      if (std::any_of(items.begin(), items.end(), [](const TsDatasetItem& item) { return item.local.m_nch != 5; })) {
        for (TsDatasetItem& item : items) item.local.m_hzCoil.clear();
      }
      const bool twoChannelsAlone = std::any_of(items.begin(), items.end(), [&](const TsDatasetItem& item) {
        return item.local.m_nch == 2 && !hasRemotes(item);
      });
      if (!twoChannelsAlone) {
        datasets.push_back(std::move(items));
      } else {
        for (const TsDatasetItem& item : items) reasons.emplace(item.local.m_path, kTwoChannels);
      }
    }
  }
  if (leftOut) *leftOut = FilesLeftOut(descriptors, datasets, reasons);
  return !datasets.empty();
}

void PairWithRemotes(const std::vector<CZr7FileHead>& siteFiles,
                     const std::vector<CZr7FileHead>& remoteFiles, std::vector<TsDatasetItem>& items) {
  items.clear();
  std::set<int32_t> rates;
  for (const CZr7FileHead& file : siteFiles) rates.insert(file.m_sampleRate);
  for (int32_t rate : rates) {
    for (const CZr7FileHead& local : siteFiles) {
      if (local.m_sampleRate != rate) continue;
      TsDatasetItem item{local, {}};
      for (const CZr7FileHead& remote : remoteFiles) {
        if (remote.m_sampleRate == rate && remote.m_boxSn != local.m_boxSn && local.SpansOverlap(remote)) {
          item.remotes.push_back(remote);
        }
      }
      items.push_back(std::move(item));
    }
  }
}

std::vector<std::pair<std::size_t, std::size_t>> FindSameTimeFiles(const std::vector<CZr7FileHead>& files) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (files[i].HoldsSameTime(files[j])) pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

void CollectSiteReps(const std::vector<CZr7FileHead>& files, std::vector<CZr7FileHead>& reps) {
  reps.clear();
  if (files.empty()) return;
  reps.push_back(files.front());
  for (const CZr7FileHead& file : files) {
    const bool known = std::any_of(reps.begin(), reps.end(),
                                   [&](const CZr7FileHead& rep) { return rep.IsSameSite(file); });
    if (!known) reps.push_back(file);
  }
}

void SortTsDatasetItems(std::vector<TsDatasetItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const TsDatasetItem& a, const TsDatasetItem& b) {
    return std::forward_as_tuple(b.local.m_sampleRate, a.local.m_startTime, a.local.m_path) <
           std::forward_as_tuple(a.local.m_sampleRate, b.local.m_startTime, b.local.m_path);
  });
}

void SortTsFileHeads(std::vector<CZr7FileHead>& descriptors) {
  std::stable_sort(descriptors.begin(), descriptors.end(), [](const CZr7FileHead& a, const CZr7FileHead& b) {
    return std::forward_as_tuple(a.m_startTime, a.m_boxSn, b.m_sampleRate, a.m_path) <
           std::forward_as_tuple(b.m_startTime, b.m_boxSn, a.m_sampleRate, b.m_path);
  });
}
