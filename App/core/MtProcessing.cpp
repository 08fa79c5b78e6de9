// The document-free parts of the MT processing commands.
#include "App/core/MtProcessing.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "libprs/common/FileHelpers.h"
#include "libprs/mt/records/MtStn.h"

std::string MtProcessStnThread(CMtStn& site, const std::vector<TsDatasetItem>& group, const std::string& calFolder,
                               RefChoice refChoice, bool hasHz, double minFreq, bool keepSegments, unsigned threads,
                               std::string* notes) {
  return site.ProcessTs(
      group, calFolder, refChoice,
      {.hasHz = hasHz, .keepSegments = keepSegments, .minFreq = minFreq, .threads = threads, .notes = notes});
}

// True only when every item has five channels and an Hz coil id; an empty group gives true, as
// std::all_of does on an empty range.
bool GroupHasHz(const std::vector<TsDatasetItem>& group) {
  return std::all_of(group.begin(), group.end(), [](const TsDatasetItem& item) {
    return item.local.m_nch == 5 && !item.local.m_hzCoil.empty();
  });
}

RefChoice ReprocessRefChoice(const CMtStn& site) {
  switch (site.m_impRefType) {
    case ImpRefType::Remote:
      // A remote reference without a remote Hx coil id is taken as E only; with one, both remote
      // dipole lengths non-zero give EH, else H.
      if (site.m_rmtHxCoil.empty()) return RefChoice::RemoteE;
      return site.m_rmtExDipole != 0.0 && site.m_rmtEyDipole != 0.0 ? RefChoice::RemoteEH : RefChoice::RemoteH;
    case ImpRefType::LocalH: return RefChoice::LocalH;
    case ImpRefType::SingleStation: return RefChoice::SingleStation;
    // Any other stored type is processed with the local E reference.
    default: return RefChoice::LocalE;
  }
}

std::vector<std::string> CollectLastSiteFiles(const std::set<std::string>& lastSite, const RemoteList& list,
                                              const std::string& localFolder) {
  // A non-empty lastSite wins, in the set's sorted order; otherwise the listed files marked
  // LastSiteDownloaded, joined to localFolder.
  if (!lastSite.empty()) return {lastSite.begin(), lastSite.end()};
  std::vector<std::string> files;
  for (const auto& entry : list) {
    if (entry && entry->m_state == DownloadState::LastSiteDownloaded) {
      files.push_back((std::filesystem::path(localFolder) / entry->m_name).string());
    }
  }
  return files;
}

void KeepFinishedDownloads(std::vector<std::string>& files, const RemoteList& list,
                           const std::string& localFolder) {
  // Keyed by file name; for a name listed twice emplace keeps the first entry, and null entries
  // are skipped.
  std::map<std::string, const CFTPFileStatus*> listed;
  for (const auto& entry : list) {
    if (entry) listed.emplace(entry->m_name, entry.get());
  }
  // A path whose name is not listed is kept; a listed one goes while it is still acquiring or its
  // local copy is incomplete.
  std::erase_if(files, [&](const std::string& path) {
    const auto it = listed.find(GetFileName(path));
    if (it == listed.end()) return false;
    return it->second->m_state == DownloadState::Acquiring || !it->second->IsLocalCopyComplete(localFolder);
  });
}
