// Site processing: reading every enabled record of a site's files, pairing
// it with the remote-reference record of the same time, and accumulating the
// calibrated window spectra into cross-power stacks and segments.
//
// Channel slots of the cross powers: 0 Ex, 1 Ey, 2 Hx, 3 Hy, 4 Hz, 5 and 6
// the remote-reference pair (remote Hx, Hy for RmtH; remote Ex, Ey for RmtE
// and RmtEH, where the remote Hx, Hy also take slots 2 and 3). A channel the
// files do not hold is zero.
#include "libprs/mt/MtStn.h"

#include <algorithm>
#include <memory>

#include "libprs/common/Zr7TsFile.h"

using cplx = std::complex<double>;

namespace {

// Windows merged into one segment of a frequency record, by sample rate: a
// 75 Hz record (one minute) gives about 80-window segments, a 6000 Hz one
// 100-window segments, a 192 kHz record one segment.
int SegmentWindows(int32_t rate) {
  switch (rate) {
    case 75: return 80;
    case 6000: return 100;
    default: return 0;
  }
}

// One remote-reference file of a group, opened when a record first needs it.
struct RemoteFile {
  const CZr7FileHead* desc = nullptr;
  std::unique_ptr<CZr7TsFile> file;
  bool failed = false;
  // The plan's calibration vectors for this file (level by level, entry by
  // entry); empty until first made.
  std::vector<std::vector<cplx>> calib;

  CZr7TsFile* Open() {
    if (failed) return nullptr;
    if (!file) {
      file = std::make_unique<CZr7TsFile>();
      file->SetChannelMask({});
      if (!file->Open(desc->m_path, false)) failed = true;
    }
    return failed ? nullptr : file.get();
  }
};

// Reads the record of f whose time should be t: the record at the index that
// the time gives, then one record on when that one is early or one back when
// it is late (a record missing before t shifts the rest by one). Returns 1
// when a record of exactly time t is current, 0 when there is none, -1 when a
// read failed.
int ReadRecordAt(CZr7TsFile& f, int64_t t) {
  const int64_t interval = f.m_head.recInterval;
  const int64_t count = f.m_head.nrec;
  if (interval <= 0 || count <= 0) return 0;
  const int64_t index = std::clamp<int64_t>((t - f.m_startTime) / interval, 0, count - 1);
  if (f.ReadRecord(static_cast<int32_t>(index)) != 0) return -1;
  const int64_t time = TsRecordTime(f.m_startTime, f.m_recInfo);
  if (time != t) {
    const int64_t next = time < t ? index + 1 : index - 1;
    if (next < 0 || next >= count) return 0;
    if (f.ReadRecord(static_cast<int32_t>(next)) != 0) return -1;
  }
  return TsRecordTime(f.m_startTime, f.m_recInfo) == t ? 1 : 0;
}

// Index of the remote file whose enabled record has time t, or -1 when the
// local record is to be skipped: no file spans t, a file cannot be opened or
// read, or the record of that time is disabled.
int FindRemoteRecord(std::vector<RemoteFile>& remotes, int64_t t) {
  for (size_t r = 0; r < remotes.size(); ++r) {
    const CZr7FileHead& d = *remotes[r].desc;
    const int64_t end = d.m_startTime + int64_t{d.m_nrec} * int64_t{d.m_recInterval};
    if (t < d.m_startTime || t > end) continue;
    CZr7TsFile* f = remotes[r].Open();
    if (!f) return -1;
    const int found = ReadRecordAt(*f, t);
    if (found < 0) return -1;
    if (found == 0) continue;
    return f->m_recInfo.enabled ? static_cast<int>(r) : -1;
  }
  return -1;
}

// Channel data of the file's current record for the given file channels
// (0 Ex .. 4 Hz); channels the file lacks are zeros.
void CopyChannels(const CZr7TsFile& f, const std::vector<int32_t>& channels,
                  std::vector<std::vector<float>>& out) {
  out.resize(channels.size());
  const size_t n = f.m_chData.empty() ? 0 : f.m_chData.front().size();
  for (size_t i = 0; i < channels.size(); ++i) {
    const auto c = static_cast<size_t>(channels[i]);
    if (c < f.m_chData.size())
      out[i].assign(f.m_chData[c].begin(), f.m_chData[c].end());
    else
      out[i].assign(n, 0.0f);
  }
}

std::vector<std::vector<cplx>> TakeCalibration(const CSpecPlan& plan) {
  std::vector<std::vector<cplx>> calib;
  for (const CSpecLevel& level : plan.m_levels)
    for (const CSpecFreq& e : level.m_freqs) calib.push_back(e.m_calib);
  return calib;
}

void PutCalibration(CSpecPlan& plan, const std::vector<std::vector<cplx>>& calib) {
  size_t i = 0;
  for (CSpecLevel& level : plan.m_levels)
    for (CSpecFreq& e : level.m_freqs)
      if (i < calib.size()) e.m_calib = calib[i++];
}

// Where a cross-power channel comes from: the local or remote store's channel
// index, or nowhere (zeros).
struct SlotSource {
  bool remote = false;
  int index = -1;
};

}  // namespace

std::string CMtStn::ReadTsSpectra(RefChoice refCode, bool useInputNet, bool keepSegments) {
  if (m_fileGroups.empty()) return "Dataset is empty!";
  if (IsRmtRefCode(refCode) && m_fileGroups.front().remotes.empty()) refCode = RefChoice::LocalE;
  const bool hasRemote = IsRmtRefCode(refCode);
  const bool hz = !m_hzCoil.empty();

  // Channel set, the local file channels read (file channel = slot) and the
  // remote ones with their slots.
  int nset = hasRemote ? 7 : refCode == RefChoice::ShortTest ? 5 : hz ? 5 : 4;
  const int32_t firstChannels = m_fileGroups.front().local.m_nch;
  if (refCode == RefChoice::ShortTest && (firstChannels == 2 || firstChannels == 4)) nset = firstChannels;
  std::vector<int32_t> localChannels, remoteChannels, remoteSlots;
  if (refCode == RefChoice::RemoteEH)
    localChannels = {0, 1};
  else if (hasRemote)
    localChannels = hz ? std::vector<int32_t>{0, 1, 2, 3, 4} : std::vector<int32_t>{0, 1, 2, 3};
  else
    for (int c = 0; c < nset; ++c) localChannels.push_back(c);
  if (refCode == RefChoice::RemoteH) {
    remoteChannels = {2, 3};
    remoteSlots = {5, 6};
  } else if (refCode == RefChoice::RemoteE) {
    remoteChannels = {0, 1};
    remoteSlots = {5, 6};
  } else if (refCode == RefChoice::RemoteEH) {
    remoteChannels = {0, 1, 2, 3};
    remoteSlots = {5, 6, 2, 3};
  }
  std::vector<SlotSource> sources(static_cast<size_t>(nset));
  for (size_t i = 0; i < localChannels.size(); ++i)
    sources[static_cast<size_t>(localChannels[i])] = {false, static_cast<int>(i)};
  for (size_t i = 0; i < remoteSlots.size(); ++i)
    sources[static_cast<size_t>(remoteSlots[i])] = {true, static_cast<int>(i)};

  // Buffers reused from record to record.
  std::vector<std::vector<float>> localData, remoteData;
  SpecStore localStore, remoteStore;
  std::vector<bool> flags;
  std::vector<std::vector<cplx>> spectra(static_cast<size_t>(nset));

  double latSum = 0.0, lonSum = 0.0, elevSum = 0.0;
  int counted = 0;
  for (MtFileGroup& group : m_fileGroups) {
    const CZr7FileHead& local = group.local;
    if (local.m_path.empty()) continue;
    CZr7TsFile localFile;
    localFile.SetChannelMask({});
    if (!localFile.Open(local.m_path, false)) return "Failed to Open File " + local.m_path;
    std::vector<RemoteFile> remotes;
    if (hasRemote) {
      for (const CZr7FileHead& r : group.remotes) remotes.push_back({&r, nullptr, false, {}});
      if (!remotes.empty() && !remotes.front().Open())
        return "Failed to Open File " + remotes.front().desc->m_path;
    }
    latSum += local.m_lat;
    lonSum += local.m_lon;
    elevSum += local.m_elev;
    ++counted;

    const int planIndex = FindSpecPlan(local.m_sampleRate);
    const CZr7FileHead* firstRemote = remotes.empty() ? nullptr : remotes.front().desc;
    if (std::string e = ApplyCalibration(planIndex, group, refCode, useInputNet, firstRemote);
        !e.empty())
      return e;
    CSpecPlan& plan = m_plans[static_cast<size_t>(planIndex)];
    int calibratedFor = 0;
    if (!remotes.empty()) remotes.front().calib = TakeCalibration(plan);

    // The frequency record and the group's segment set of every target.
    std::vector<std::vector<int>> recordOf(plan.m_levels.size()), setOf(plan.m_levels.size());
    for (size_t k = 0; k < plan.m_levels.size(); ++k)
      for (const CSpecFreq& e : plan.m_levels[k].m_freqs) {
        int rec = -1, set = -1;
        for (size_t i = 0; i < m_freqs.size() && rec < 0; ++i)
          if (m_freqs[i].m_freq == e.m_freq) rec = static_cast<int>(i);
        for (size_t i = 0; keepSegments && i < group.segments.size() && set < 0; ++i)
          if (group.segments[i].m_freq == e.m_freq) set = static_cast<int>(i);
        recordOf[k].push_back(rec);
        setOf[k].push_back(set);
      }
    const int groupSize = SegmentWindows(local.m_sampleRate);

    for (int32_t index = 0; index < localFile.m_head.nrec; ++index) {
      if (localFile.ReadRecord(index) != 0) return localFile.m_lastError;
      if (!localFile.m_recInfo.enabled) continue;
      CopyChannels(localFile, localChannels, localData);
      if (hasRemote) {
        const int r =
            FindRemoteRecord(remotes, TsRecordTime(localFile.m_startTime, localFile.m_recInfo));
        if (r < 0) continue;
        if (r != calibratedFor) {
          // Remote channels are calibrated with the file they come from.
          RemoteFile& rf = remotes[static_cast<size_t>(r)];
          if (rf.calib.empty()) {
            if (std::string e = ApplyCalibration(planIndex, group, refCode, useInputNet, rf.desc);
                !e.empty())
              return e;
            rf.calib = TakeCalibration(plan);
          } else {
            PutCalibration(plan, rf.calib);
          }
          calibratedFor = r;
        }
        CopyChannels(*remotes[static_cast<size_t>(r)].file, remoteChannels, remoteData);
        const size_t n = std::min(localData.front().size(), remoteData.front().size());
        for (auto& ch : localData) ch.resize(n);
        for (auto& ch : remoteData) ch.resize(n);
        plan.CalcSpectra(remoteData, remoteStore, flags, remoteSlots);
      }
      plan.CalcSpectra(localData, localStore, flags, localChannels);
      if (localStore.empty()) continue;

      for (size_t k = 0; k < plan.m_levels.size(); ++k) {
        for (size_t j = 0; j < plan.m_levels[k].m_freqs.size(); ++j) {
          const size_t windows = localStore[0][k][j].size();
          const int rec = recordOf[k][j], set = setOf[k][j];
          if (windows == 0 || (rec < 0 && set < 0)) continue;
          bool complete = true;
          for (int slot = 0; slot < nset; ++slot) {
            const SlotSource& src = sources[static_cast<size_t>(slot)];
            std::vector<cplx>& out = spectra[static_cast<size_t>(slot)];
            if (src.index < 0) {
              out.assign(windows, cplx());
              continue;
            }
            const auto& in = (src.remote ? remoteStore : localStore)[src.index][k][j];
            if (in.size() != windows) complete = false;
            out.assign(in.begin(), in.end());
          }
          if (!complete) continue;
          if (rec >= 0) {
            CMtFreq& f = m_freqs[static_cast<size_t>(rec)];
            CalcSegCrossPow(f.m_crossPow, f.m_segments, spectra, groupSize, plan.m_stepsPerWindow);
          }
          if (set >= 0)
            CalcGroupSegCrossPow(group.segments[static_cast<size_t>(set)], spectra,
                                 local.m_sampleRate, plan.m_stepsPerWindow);
        }
      }
    }
  }
  if (counted > 0) {
    m_lat = latSum / counted;
    m_lon = lonSum / counted;
    m_elev = elevSum / counted;
  } else {
    m_lat = m_lon = m_elev = 0.0;
  }
  return "";
}
