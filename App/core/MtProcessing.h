// The parts of the MT processing commands that need no document: the worker
// body of one site, the reference choice proposed when a site is
// re-processed, and the TS files that the download-folder commands hand to
// the processing dialog.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "libprs/box/BoxListing.h"
#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/records/MtCodes.h"

class CMtStn;

// The job of one site: CMtStn::ProcessTs on site with the file group, the
// calibration folder, the dialog's reference choice and hasHz, the electrode
// input network and robust stacking on, keepSegments and minFreq, on
// `threads` threads (InnerThreadsPerSite of the pool's sites). Returns the
// error text ("" on success); notes, when given, receives what was skipped
// on the way (ProcessTsOptions::notes). Touches nothing but site and notes;
// run it as a CJobPool job, which turns an exception into its error text.
[[nodiscard]] std::string MtProcessStnThread(CMtStn& site, const std::vector<TsDatasetItem>& group, const std::string& calFolder,
                               RefChoice refChoice, bool hasHz, double minFreq, bool keepSegments,
                               unsigned threads = 1, std::string* notes = nullptr);

// True when every item of the group has a local file of five channels with
// an Hz coil: the tipper is processed.
bool GroupHasHz(const std::vector<TsDatasetItem>& group);

// The processing dialog's reference choice for re-processing a site, from
// its impedance reference type: LocH 0, single station 2, remote by the
// remote channels the site used (5 remote E and H, 4 remote E, 3 remote H),
// LocE and anything else 1.
RefChoice ReprocessRefChoice(const CMtStn& site);

// The files of "Process Last MT Site...": the last site's paths when there
// are any, else localFolder joined with the name of every listed file of the
// last site that was downloaded (state 5), in list order.
std::vector<std::string> CollectLastSiteFiles(const std::set<std::string>& lastSite, const RemoteList& list,
                                              const std::string& localFolder);

// While a download run goes on, keeps only the files of the download folder
// whose download has finished: a file the box lists is dropped while the box
// still records it or while the local copy is not yet complete. Files the box
// does not list stay.
void KeepFinishedDownloads(std::vector<std::string>& files, const RemoteList& list,
                           const std::string& localFolder);
