// Site processing: the entry, the dataset preparation, robust stacking and
// the phase-quadrant correction. Reading the records is MtStnReadTs.cpp.
#include "libprs/mt/records/MtStn.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <set>
#include <thread>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TsGrouping.h"
#include "libprs/mt/estimation/RobustStack.h"

namespace {

// Impedance reference type of a reference choice: local H, local E, single
// station, three remote choices; the short-circuit test and anything else
// as local E.
ImpRefType ImpRefTypeOfChoice(RefChoice choice) {
  switch (choice) {
    case RefChoice::LocalH: return ImpRefType::LocalH;
    case RefChoice::LocalE: return ImpRefType::LocalE;
    case RefChoice::SingleStation: return ImpRefType::SingleStation;
    case RefChoice::RemoteH:
    case RefChoice::RemoteE:
    case RefChoice::RemoteEH: return ImpRefType::Remote;
    default: return ImpRefType::LocalE;
  }
}

// Circular mean of angles in degrees; false when it is undefined (no angle,
// or angles that cancel).
bool CircularMean(const std::vector<double>& degrees, double& mean) {
  double s = 0.0, c = 0.0;
  for (double d : degrees) {
    const double r = d * std::numbers::pi / 180.0;
    s += std::sin(r);
    c += std::cos(r);
  }
  if (std::hypot(s, c) <= 1e-9 * static_cast<double>(degrees.size())) return false;
  mean = std::atan2(s, c) * 180.0 / std::numbers::pi;
  return true;
}

// --- The steps of PrepareDataset ---

// A line of notes about a file's head numbers that no setup gives and that
// nothing takes: "Not used: the impossible elevation (nan) in the head of
// PATH" (the numbers separated by ", "; CZr7FileHead::ImpossibleNumbers);
// "" when there is none.
std::string UnusedNumbersNote(const CZr7FileHead& file) {
  const std::vector<std::string> numbers = file.ImpossibleNumbers();
  if (numbers.empty()) return "";
  std::string list;
  for (const std::string& n : numbers) list += (list.empty() ? "" : ", ") + n;
  return "Not used: the impossible " + list + " in the head of " + file.m_path + "\n";
}

// The first value of a head number (of group, CZr7FileHead::HeadNumbers)
// among the files, in order, that a setup can give; 0 when none is.
double FirstPossible(const std::vector<const CZr7FileHead*>& files, double CZr7FileHead::*number,
                     unsigned group = CZr7FileHead::kPosition) {
  for (const CZr7FileHead* f : files)
    if (CZr7FileHead::IsPossibleNumber(group, f->*number)) return f->*number;
  return 0.0;
}

// The local files of the groups, in order.
std::vector<const CZr7FileHead*> LocalFiles(const std::vector<MtFileGroup>& groups) {
  std::vector<const CZr7FileHead*> files;
  for (const MtFileGroup& g : groups) files.push_back(&g.local);
  return files;
}

// The remote files of the groups that the choice can use, in order, each
// once.
std::vector<const CZr7FileHead*> UsableRemoteFiles(const std::vector<MtFileGroup>& groups, RefChoice choice) {
  std::vector<const CZr7FileHead*> files;
  std::set<std::string> seen;
  for (const MtFileGroup& g : groups)
    for (const CZr7FileHead& r : g.remotes)
      if (RemoteFileFault(r, choice).empty() && seen.insert(r.m_path).second) files.push_back(&r);
  return files;
}

// Leaves out the groups whose local file could not give the site anything
// sound: its electric channels are divided by its dipole lengths (unless
// the choice is the short-circuit test), and a length that is not one a
// crew lays out would make every impedance of its records one. Each is
// named in notes. "" when groups remain, else the lines that named them.
std::string LeaveOutSpoiltFiles(std::vector<MtFileGroup>& groups, RefChoice choice, std::string& notes) {
  if (choice == RefChoice::ShortTest) return "";
  std::string named;
  std::erase_if(groups, [&](const MtFileGroup& g) {
    const std::string fault = g.local.DipoleFault();
    if (fault.empty()) return false;
    named += "File " + g.local.m_path + " skipped: " + fault + "\n";
    return true;
  });
  notes += named;
  if (!groups.empty()) return "";
  named.pop_back();
  return named;
}

// A remote E reference divides the remote files' electric channels by their
// dipole lengths. Where not one remote file gives both as lengths above 0
// (a remote box set up without E lines writes 0) but every one records its
// magnetic channels, those channels are the reference instead: only the
// remote's E channels are left out, and each file is named. Else the choice
// stays, and the remote files it cannot use are left out one by one.
void TakeRemoteHWhereNoRemoteE(const std::vector<MtFileGroup>& groups, RefChoice& choice, std::string& notes) {
  if (choice != RefChoice::RemoteE) return;
  std::vector<const CZr7FileHead*> remotes;
  std::set<std::string> seen;
  for (const MtFileGroup& g : groups)
    for (const CZr7FileHead& r : g.remotes)
      if (seen.insert(r.m_path).second) remotes.push_back(&r);
  if (remotes.empty()) return;
  for (const CZr7FileHead* r : remotes)
    if (r->DipoleFault().empty() || r->m_nch < 4) return;
  choice = RefChoice::RemoteH;
  for (const CZr7FileHead* r : remotes)
    notes += "File " + r->m_path + ": " + r->DipoleFault() +
             ", so its E channels are left out and its H channels are the remote reference\n";
}

// The orientation of the site's measurement axes: declination plus Ex
// azimuth of the first local file that gives both as numbers. Files of one
// site share their axes (the first file's are the site's), so another
// file's may stand in; false when no file gives them.
bool SiteAzimuth(const std::vector<MtFileGroup>& groups, double& azimuth) {
  for (const MtFileGroup& g : groups) {
    if (g.local.ImpossibleNumber(CZr7FileHead::kAzimuth | CZr7FileHead::kDeclination).empty()) {
      azimuth = NormalizeAngle180(g.local.m_declination + g.local.m_exAzimuth);
      return true;
    }
  }
  return false;
}

// Notes each head number of the groups' files that no setup gives and that
// nothing takes: the site takes its position, azimuth and dipoles, and the
// remote box's fields, from files that give them as numbers. A remote file
// the choice cannot use is named as skipped instead. Each file once.
void NoteHeadNumbers(const std::vector<MtFileGroup>& groups, RefChoice choice, std::string& notes) {
  std::set<std::string> named;
  for (const MtFileGroup& g : groups)
    if (named.insert(g.local.m_path).second) notes += UnusedNumbersNote(g.local);
  for (const MtFileGroup& g : groups)
    for (const CZr7FileHead& r : g.remotes) {
      if (!named.insert(r.m_path).second) continue;
      const std::string fault = RemoteFileFault(r, choice);
      notes += fault.empty() ? UnusedNumbersNote(r) : "File " + r.m_path + " skipped: " + fault + "\n";
    }
}

// Names each local file of five channels whose head gives no Hz coil id:
// its Hz channel, without a coil response, is not processed.
void NoteMissingHzCoils(const std::vector<MtFileGroup>& groups, std::string& notes) {
  std::set<std::string> named;
  for (const MtFileGroup& g : groups) {
    if (g.local.m_nch == 5 && g.local.m_hzCoil.empty() && named.insert(g.local.m_path).second)
      notes += "No Hz coil id in the head of " + g.local.m_path + ": its Hz channel is not processed\n";
  }
}

// The box, gains, texts, dipoles and coils of the site from its first local
// file, its position from the first that gives each coordinate as a number
// (ReadTsSpectra makes it the mean of the groups'), and the azimuth of its
// measurement axes; the Hz coil only when Hz is processed.
void FillFromLocalFile(CMtStn& site, const std::vector<MtFileGroup>& groups, double azimuth, bool hasHz) {
  const CZr7FileHead& local = groups.front().local;
  const std::vector<const CZr7FileHead*> locals = LocalFiles(groups);
  site.m_boxSn = local.m_boxSn;
  site.m_chipId1 = static_cast<int32_t>(local.m_chipId1);
  site.m_chipId2 = static_cast<int32_t>(local.m_chipId2);
  site.m_chipId3 = static_cast<int32_t>(local.m_chipId3);
  site.m_eGain = local.m_eGain;
  site.m_hGain = local.m_hGain;
  site.m_lineFreq = local.m_lineFreq;
  site.m_lat = FirstPossible(locals, &CZr7FileHead::m_lat);
  site.m_lon = FirstPossible(locals, &CZr7FileHead::m_lon);
  site.m_elev = FirstPossible(locals, &CZr7FileHead::m_elev);
  site.m_comment = local.m_comment;
  site.m_siteName = local.m_siteName;
  site.m_operator = local.m_operator;
  // A short-circuit test divides by no dipole: one that no crew lays out is 0.
  const auto dipole = [](double length) {
    return CZr7FileHead::IsPossibleNumber(CZr7FileHead::kDipoles, length) ? length : 0.0;
  };
  site.m_exDipole = dipole(local.m_exDipole);
  site.m_eyDipole = dipole(local.m_eyDipole);
  site.m_hxCoil = local.m_hxCoil;
  site.m_hyCoil = local.m_hyCoil;
  site.m_azimuth = azimuth;
  site.m_hzCoil = hasHz ? local.m_hzCoil : std::string();
}

// The paths of every local and remote file of the groups, each once in
// ascending text order (a file left out for its head stays listed, so that
// a re-processing offers it again), and the time span of the local files
// of kept.
void FillFileNamesAndSpan(CMtStn& site, const std::vector<MtFileGroup>& all) {
  std::set<std::string> names;
  for (const MtFileGroup& g : all) {
    names.insert(g.local.m_path);
    for (const CZr7FileHead& r : g.remotes) names.insert(r.m_path);
  }
  site.m_startTime = INT64_MAX;
  site.m_endTime = INT64_MIN;
  for (const MtFileGroup& g : site.m_fileGroups) {
    site.m_startTime = std::min(site.m_startTime, g.local.m_startTime);
    site.m_endTime = std::max(site.m_endTime, g.local.EndTime());
  }
  site.m_fileNames.assign(names.begin(), names.end());
}

// The remote box's fields from the first remote file the choice can use
// (none: all cleared; a number that file does not give as a number from
// the next that does), and by the choice its coils or dipoles; with RemoteEH
// the remote box's magnetic channels take the place of the local ones.
void FillRemoteFields(CMtStn& site, const std::vector<MtFileGroup>& groups, RefChoice choice) {
  const std::vector<const CZr7FileHead*> remotes = UsableRemoteFiles(groups, choice);
  if (remotes.empty()) {
    site.m_rmtBoxSn = 0;
    site.m_rmtLat = site.m_rmtLon = site.m_rmtElev = site.m_rmtExAzimuth = 0.0;
    site.m_rmtExDipole = site.m_rmtEyDipole = 0.0;
    site.m_rmtHxCoil.clear();
    site.m_rmtHyCoil.clear();
    return;
  }
  const CZr7FileHead* remote = remotes.front();
  site.m_rmtBoxSn = remote->m_boxSn;
  site.m_rmtLat = FirstPossible(remotes, &CZr7FileHead::m_lat);
  site.m_rmtLon = FirstPossible(remotes, &CZr7FileHead::m_lon);
  site.m_rmtElev = FirstPossible(remotes, &CZr7FileHead::m_elev);
  site.m_rmtExAzimuth = FirstPossible(remotes, &CZr7FileHead::m_exAzimuth, CZr7FileHead::kAzimuth);
  switch (choice) {
    case RefChoice::RemoteH:
      site.m_rmtHxCoil = remote->m_hxCoil;
      site.m_rmtHyCoil = remote->m_hyCoil;
      site.m_rmtExDipole = site.m_rmtEyDipole = 0.0;
      break;
    case RefChoice::RemoteE:
      site.m_rmtExDipole = remote->m_exDipole;
      site.m_rmtEyDipole = remote->m_eyDipole;
      site.m_rmtHxCoil.clear();
      site.m_rmtHyCoil.clear();
      break;
    case RefChoice::RemoteEH:
      site.m_rmtExDipole = remote->m_exDipole;
      site.m_rmtEyDipole = remote->m_eyDipole;
      site.m_hxCoil = site.m_rmtHxCoil = remote->m_hxCoil;
      site.m_hyCoil = site.m_rmtHyCoil = remote->m_hyCoil;
      site.m_hGain = remote->m_hGain;
      site.m_hzCoil.clear();
      break;
    default: break;
  }
}

// One empty frequency record per target of the plans, in plan order, at the
// measurement azimuth.
void MakeFrequencyRecords(CMtStn& site) {
  site.m_freqs.clear();
  for (const CSpecPlan& plan : site.m_plans)
    for (const CSpecLevel& level : plan.m_levels)
      for (const CSpecFreq& e : level.m_freqs) {
        CMtFreq r(e.m_freq);
        r.m_bandwidth = e.m_bandwidth;
        r.m_angle = site.m_azimuth;
        site.m_freqs.push_back(std::move(r));
      }
}

// One empty segment set per target frequency of each group's sample rate.
void MakeSegmentSets(CMtStn& site) {
  for (MtFileGroup& g : site.m_fileGroups) {
    std::vector<double> freqs;
    site.GetPlanFreqs(g.local.m_sampleRate, freqs);
    g.segments.assign(freqs.size(), CFreqSegments());
    for (size_t k = 0; k < freqs.size(); ++k) g.segments[k].m_freq = freqs[k];
  }
}

// Removes the records that hold no stack: no record of the files reached
// their target. A band whose every target is so (its records all damaged,
// or none with a remote record it could use) is named, "no result in the
// 6000 Hz band: its 22 frequencies are left out"; a band where only some
// targets are so (records too short for the lowest) names them, "no result
// at 3 of the 23 frequencies of the 6000 Hz band (2.4719e+01 Hz, ...): they
// are left out"; one part per band, joined by "; ". "" when every target
// has a result.
std::string LeaveOutEmptyFrequencies(CMtStn& site) {
  std::string named;
  for (const CSpecPlan& plan : site.m_plans) {
    std::vector<double> freqs;
    site.GetPlanFreqs(static_cast<int32_t>(plan.m_rate), freqs);
    if (freqs.empty()) continue;
    std::vector<double> without;
    for (double f : freqs) {
      const bool result = std::any_of(site.m_freqs.begin(), site.m_freqs.end(),
                                      [&](const CMtFreq& r) { return r.m_freq == f && r.m_crossPow.Weight > 0.0; });
      if (!result) without.push_back(f);
    }
    if (without.empty()) continue;
    const std::string band = DoubleToString(plan.m_rate, 0, false) + " Hz band";
    named += named.empty() ? "" : "; ";
    if (without.size() == freqs.size()) {
      named += "no result in the " + band + ": its " + std::to_string(freqs.size()) +
               (freqs.size() == 1 ? " frequency is left out" : " frequencies are left out");
      continue;
    }
    std::string list;
    for (double f : without) list += (list.empty() ? "" : ", ") + DoubleToSciString(f, 4, 0) + " Hz";
    named += "no result at " + std::to_string(without.size()) + " of the " + std::to_string(freqs.size()) +
             " frequencies of the " + band + " (" + list + "): " +
             (without.size() == 1 ? "it is left out" : "they are left out");
  }
  std::erase_if(site.m_freqs, [](const CMtFreq& r) { return !(r.m_crossPow.Weight > 0.0); });
  return named;
}

// The site as the notes of a run name it: its name and its first local
// file ("A03 (10000020231012....TS3)"), so that two sites of one name (a
// name the crew did not change between sites) are told apart; the file
// alone for a site without a name.
std::string SiteLabel(const CMtStn& site) {
  const std::string file = site.m_fileGroups.empty() ? "" : GetFileName(site.m_fileGroups.front().local.m_path);
  if (site.m_siteName.empty()) return file;
  return file.empty() ? site.m_siteName : site.m_siteName + " (" + file + ")";
}

// Why a site whose targets hold no stack has no result: "A03: no result:
// not one record of its files gave a stack", then the notes that say why
// (the records skipped, the files left out), each on its line. The site is
// named by its name, else by its first local file.
std::string NoResultText(const CMtStn& site, std::string notes) {
  const std::string name =
      site.m_siteName.empty() ? GetFileName(site.m_fileGroups.front().local.m_path) : site.m_siteName;
  while (!notes.empty() && notes.back() == '\n') notes.pop_back();
  return name + ": no result: not one record of its files gave a stack" + (notes.empty() ? "" : ":\n" + notes);
}

}  // namespace

unsigned InnerThreadsPerSite(size_t sites, unsigned cores) {
  if (cores == 0) cores = std::max(1u, std::thread::hardware_concurrency());
  if (sites == 0) return cores;
  return std::max(1u, cores / static_cast<unsigned>(std::min<size_t>(sites, cores)));
}

std::string CMtStn::ProcessTs(const std::vector<TsDatasetItem>& groups,
                              const std::string& calibrationFolder, RefChoice refChoice,
                              const ProcessTsOptions& options) {
  if (options.notes) options.notes->clear();
  try {
    m_calFolder = calibrationFolder;
    std::vector<TsDatasetItem> sorted = groups;
    SortTsDatasetItems(sorted);
    m_fileGroups.clear();
    for (TsDatasetItem& item : sorted) m_fileGroups.emplace_back(std::move(item));
    std::string notes;
    if (std::string e = PrepareDataset(options.hasHz, refChoice, options.keepSegments, options.minFreq, notes);
        !e.empty())
      return e;
    if (std::string e = ReadTsSpectra(refChoice, options, notes); !e.empty()) return e;
    if (std::none_of(m_freqs.begin(), m_freqs.end(), [](const CMtFreq& r) { return r.m_crossPow.Weight > 0.0; }))
      return NoResultText(*this, notes);
    if (options.stackOn) RobustStack(0.2, 0.9, 0.8, 20.0, options.rng, options.threads);
    // A target that no record reached (a band whose every record was
    // damaged or left without a remote record) has no result: it is not
    // kept as an empty record, which would read as a result of zeros.
    if (std::string none = LeaveOutEmptyFrequencies(*this); !none.empty())
      notes += SiteLabel(*this) + ": " + none + "\n";
    if (std::string off = DisableImpossiblePoints(m_freqs, m_impRefType); !off.empty())
      notes += SiteLabel(*this) + ": " + off + "\n";
    if (std::string dummy = DummyCoilNote(m_dummyCoils); !dummy.empty())
      notes += SiteLabel(*this) + ": " + dummy + "\n";
    if (options.notes) *options.notes = std::move(notes);
    return "";
  } catch (const std::exception& e) {
    return std::string("Processing failed: ") + e.what();
  } catch (...) {
    return "Processing failed";
  }
}

std::string CMtStn::PrepareDataset(bool hasHz, RefChoice& refChoice, bool keepSegments, double minFreq,
                                   std::string& notes) {
  if (m_fileGroups.empty()) return "Dataset is empty!";
  m_rotateType = RotateType::OrigAxis;
  m_tipRefType = ImpRefType::LocalE;
  const std::vector<MtFileGroup> all = m_fileGroups;
  if (std::string e = LeaveOutSpoiltFiles(m_fileGroups, refChoice, notes); !e.empty()) return e;
  // A first group without remote files makes it a local E reference;
  // else a remote E reference may fall back on the remotes' H channels.
  if (m_fileGroups.front().remotes.empty() && IsRmtRefCode(refChoice)) refChoice = RefChoice::LocalE;
  TakeRemoteHWhereNoRemoteE(m_fileGroups, refChoice, notes);
  double azimuth = 0.0;
  // Without the axes' orientation no result can be turned; a short-circuit
  // test is turned by nothing.
  if (!SiteAzimuth(m_fileGroups, azimuth) && refChoice != RefChoice::ShortTest) {
    const CZr7FileHead& first = m_fileGroups.front().local;
    return "Impossible " + first.ImpossibleNumber(CZr7FileHead::kAzimuth | CZr7FileHead::kDeclination) +
           " in " + first.m_path;
  }
  NoteHeadNumbers(m_fileGroups, refChoice, notes);
  if (refChoice != RefChoice::ShortTest) NoteMissingHzCoils(m_fileGroups, notes);
  m_dummyCoils = 0;
  m_impRefType = ImpRefTypeOfChoice(refChoice);
  FillFromLocalFile(*this, m_fileGroups, azimuth, hasHz);
  FillFileNamesAndSpan(*this, all);
  FillRemoteFields(*this, m_fileGroups, refChoice);
  m_enabled = true;

  // A new run starts from fresh plans, whatever an earlier run left.
  std::set<int32_t> rates;
  for (const MtFileGroup& g : m_fileGroups) rates.insert(g.local.m_sampleRate);
  SetupPlans(rates, minFreq);
  MakeFrequencyRecords(*this);
  if (keepSegments) MakeSegmentSets(*this);
  return "";
}

void CMtStn::RobustStack(double fraction, double quality, double ratio, double minWeight,
                         std::mt19937* rng, unsigned threads) {
  std::vector<RobustStackJob> jobs;
  for (CMtFreq& r : m_freqs) jobs.push_back({&r.m_segments, &r.m_crossPow, &r.m_crossPow, false});
  RobustStackCrossPowLists(jobs, m_impRefType, fraction, quality, ratio, minWeight, rng, threads);
}

void CMtStn::FixPhaseQuadrant() {
  std::vector<double> xy, yx;
  for (const CMtFreq& r : m_freqs) {
    if (r.m_crossPow.Weight == 0.0) continue;
    xy.push_back(r.m_crossPow.GetPhaseXy(nullptr, m_impRefType));
    yx.push_back(r.m_crossPow.GetPhaseYx(nullptr, m_impRefType, true));
  }
  auto reverse = [this](int channel) {
    for (CMtFreq& r : m_freqs) {
      r.m_crossPow.ReverseChannel(channel);
      for (CCrossPow& seg : r.m_segments) seg.ReverseChannel(channel);
    }
    ReverseSegmentSets(channel);
  };
  // A reversed channel is back in the measurement axes as it stands: the
  // azimuth and the records' angles stay, so that a later rotation turns the
  // site as if the dipole had been wired the right way round.
  double mean = 0.0;
  if (CircularMean(xy, mean) && (mean > 90.0 || mean < 0.0)) reverse(ChannelSlot::Ex);
  if (CircularMean(yx, mean) && (mean > 90.0 || mean < 0.0)) reverse(ChannelSlot::Ey);
}

bool CalcGroupSegCrossPow(CFreqSegments& set,
                          const std::vector<std::vector<std::complex<double>>>& spectra,
                          int32_t rate, int32_t steps) {
  if (spectra.size() < 2) return false;
  const int64_t size = KeptSegmentWindows(rate, static_cast<int64_t>(spectra[0].size()));
  CCrossPow total;
  std::vector<CCrossPow> runs;
  // Two channels at least, checked above: the only refusal cannot happen.
  (void)CalcSegCrossPow(total, runs, spectra, static_cast<int>(size), steps);
  for (CCrossPow& run : runs) set.m_segments.push_back(std::move(run));
  return true;
}

bool IsRmtERefCode(RefChoice code) { return code == RefChoice::RemoteE || code == RefChoice::RemoteEH; }

std::string RemoteFileFault(const CZr7FileHead& remote, RefChoice choice) {
  return IsRmtERefCode(choice) ? remote.DipoleFault() : "";
}
