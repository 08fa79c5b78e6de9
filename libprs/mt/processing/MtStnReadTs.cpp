// Site processing: reading every enabled record of a site's files, pairing
// it with the remote-reference record of the same time, and accumulating the
// calibrated window spectra into cross-power stacks and segments.
//
// Channel slots of the cross powers: 0 Ex, 1 Ey, 2 Hx, 3 Hy, 4 Hz, 5 and 6
// the remote-reference pair (remote Hx, Hy for RmtH; remote Ex, Ey for RmtE
// and RmtEH, where the remote Hx, Hy also take slots 2 and 3). A channel the
// files do not hold is zero.
#include "libprs/mt/records/MtStn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "libprs/common/Zr7TsFile.h"
#include "libprs/mt/detail/BatchPipeline.h"
#include "libprs/mt/detail/SpecKernels.h"

using cplx = std::complex<double>;
using mt_detail::SegmentSums;
using mt_detail::SpecKernels;
using mt_detail::kSlots;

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
  // Why the reference choice cannot use the file (RemoteFileFault): it is
  // never opened.
  std::string fault;
  std::unique_ptr<CZr7TsFile> file;
  bool failed = false;
  // The plan's calibration vectors for this file (level by level, entry by
  // entry); empty until first made.
  std::vector<std::vector<cplx>> calib;
  int table = -1;  // its calibration table (see CalibTable), -1 until made
  std::set<int32_t> damaged;  // records found damaged
  // The record last found by its time: the next one is looked for where
  // the interval puts it from there.
  int32_t lastIndex = -1;
  int64_t lastTime = 0;

  CZr7TsFile* Open() {
    if (failed || !fault.empty()) return nullptr;
    if (!file) {
      file = std::make_unique<CZr7TsFile>();
      file->SetChannelMask({});
      if (!file->Open(desc->m_path, false)) failed = true;
    }
    return failed ? nullptr : file.get();
  }

  // Finds the record of time t (CZr7TsFile::FindRecordByTime), first where
  // the record last found and the interval put it.
  TsTimeLookup Find(int64_t t, int32_t& index, TsRecInfo& block) {
    CZr7TsFile& f = *file;
    const int64_t interval = std::max<int64_t>(f.m_head.recInterval, 1);
    const int64_t hint = lastIndex >= 0 ? lastIndex + (t - lastTime) / interval : (t - f.m_startTime) / interval;
    const TsTimeLookup found = f.FindRecordByTime(t, hint, index, block, &damaged);
    if (found == TsTimeLookup::Found) {
      lastIndex = index;
      lastTime = t;
    }
    return found;
  }
};

// What the remote files hold at a local record's time.
enum class RemoteMatch {
  Found,       // an enabled record of that time
  Disabled,    // the first record of that time is disabled: the local one is skipped
  Missing,     // no remote file holds a record of that time
  Unreadable,  // none does that could be read, and one that may could not
  LeftOut,     // none does but one whose head the choice cannot use
};

// The remote file (in group order) whose record has time t, with that
// record's index: first among the files whose span holds t, then among
// the others (a clock fault can put a record beyond its file's span). A
// file that cannot be opened or read is passed over; file then names the
// first such file whose span holds t (Unreadable), or the first left out
// whose span does (LeftOut).
RemoteMatch FindRemoteRecord(std::vector<RemoteFile>& remotes, int64_t t, int& file, int32_t& index) {
  int unreadable = -1;
  int leftOut = -1;
  for (const bool inSpan : {true, false}) {
    for (size_t r = 0; r < remotes.size(); ++r) {
      RemoteFile& rf = remotes[r];
      if ((t >= rf.desc->m_startTime && t < rf.desc->EndTime()) != inSpan) continue;
      const auto note = [&](int& first) {
        if (inSpan && first < 0) first = static_cast<int>(r);
      };
      if (!rf.fault.empty()) {
        note(leftOut);
        continue;
      }
      TsRecInfo block;
      const TsTimeLookup found = rf.Open() ? rf.Find(t, index, block) : TsTimeLookup::ReadFailed;
      if (found == TsTimeLookup::ReadFailed) note(unreadable);
      if (found != TsTimeLookup::Found) continue;
      file = static_cast<int>(r);
      return block.enabled ? RemoteMatch::Found : RemoteMatch::Disabled;
    }
  }
  file = unreadable >= 0 ? unreadable : leftOut;
  return unreadable >= 0 ? RemoteMatch::Unreadable : leftOut >= 0 ? RemoteMatch::LeftOut : RemoteMatch::Missing;
}

// The first remote file the choice can use; -1 when there is none.
int FirstUsable(const std::vector<RemoteFile>& remotes) {
  for (size_t r = 0; r < remotes.size(); ++r)
    if (remotes[r].fault.empty()) return static_cast<int>(r);
  return -1;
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

// The calibration factors of one calibration state of the plan, by channel
// slot and flat target (1 where the plan has none).
using CalibTable = std::array<std::vector<cplx>, kSlots>;

CalibTable MakeCalibTable(const CSpecPlan& plan) {
  CalibTable table;
  for (const CSpecLevel& level : plan.m_levels)
    for (const CSpecFreq& e : level.m_freqs)
      for (size_t slot = 0; slot < table.size(); ++slot)
        table[slot].push_back(slot < e.m_calib.size() ? e.m_calib[slot] : cplx(1.0));
  return table;
}

// Which file channels a reference choice reads and where each cross-power
// slot's spectra come from: the local or remote channel list's index, or
// nowhere (zeros).
struct ChannelLayout {
  int nset = 0;  // slots of the cross powers
  std::vector<int32_t> localChannels, remoteChannels, remoteSlots;
  struct Source {
    bool remote = false;
    int index = -1;
  };
  std::vector<Source> sources;  // by slot
};

ChannelLayout MakeLayout(RefChoice refCode, bool hasRemote, bool hz, int32_t firstChannels) {
  using enum ChannelSlot::Index;
  ChannelLayout l;
  // Channel set, the local file channels read (a box's file channels are
  // numbered like the slots of its channels) and the remote ones with their
  // slots.
  l.nset = hasRemote ? ChannelSlot::kCount : (refCode == RefChoice::ShortTest || hz) ? ChannelSlot::kLocal : 4;
  if (refCode == RefChoice::ShortTest && (firstChannels == 2 || firstChannels == 4)) l.nset = firstChannels;
  if (refCode == RefChoice::RemoteEH)
    l.localChannels = {Ex, Ey};
  else if (hasRemote)
    l.localChannels = hz ? std::vector<int32_t>{Ex, Ey, Hx, Hy, Hz} : std::vector<int32_t>{Ex, Ey, Hx, Hy};
  else
    for (int c = 0; c < l.nset; ++c) l.localChannels.push_back(c);
  if (refCode == RefChoice::RemoteH) {
    l.remoteChannels = {Hx, Hy};
    l.remoteSlots = {Rx, Ry};
  } else if (refCode == RefChoice::RemoteE) {
    l.remoteChannels = {Ex, Ey};
    l.remoteSlots = {Rx, Ry};
  } else if (refCode == RefChoice::RemoteEH) {
    l.remoteChannels = {Ex, Ey, Hx, Hy};
    l.remoteSlots = {Rx, Ry, Hx, Hy};
  }
  l.sources.resize(static_cast<size_t>(l.nset));
  for (size_t i = 0; i < l.localChannels.size(); ++i)
    l.sources[static_cast<size_t>(l.localChannels[i])] = {false, static_cast<int>(i)};
  for (size_t i = 0; i < l.remoteSlots.size(); ++i)
    l.sources[static_cast<size_t>(l.remoteSlots[i])] = {true, static_cast<int>(i)};
  return l;
}

// What the records of one file group share: the channel layout, where each
// flat target's segments go (frequency record, segment set; -1: nowhere) and
// the segment sizes.
struct GroupPlan {
  const ChannelLayout* layout = nullptr;
  std::vector<int> recordOf, setOf;  // by flat target
  int groupSize = 0;                 // windows per segment of a frequency record
  int32_t rate = 0;
  double windowWeight = 1.0;
};

// One record: which records of the files it takes (chosen in order by the
// reading thread from the records' blocks), then, made by any thread, its
// samples and its segment cross powers per flat target.
struct RecordJob {
  int32_t localIndex = -1;
  int remote = -1;  // remote file, -1: none
  int32_t remoteIndex = -1;
  const CalibTable* calib = nullptr;
  const SpecKernels* kernels = nullptr;
  // The local record could not be read: neither it nor a record after it is
  // merged, and the group ends with this error.
  std::string error;
  bool skipped = false;  // the remote record could not be read: no cross powers
  // The local, or the remote, record is damaged (a sample that is not a
  // number): it gives no cross powers and is named.
  bool damaged = false;
  bool remoteDamaged = false;
  std::vector<std::vector<SegmentSums>> segments, setSegments;
};

// Windows per segment of a group's segment set (CalcGroupSegCrossPow).
size_t SetSegmentSize(int32_t rate, size_t windows) {
  return static_cast<size_t>(KeptSegmentWindows(rate, static_cast<int64_t>(windows)));
}

// Files of this rate lose their channels' means as they are read.
constexpr int32_t kMeansRemovedRate = 75;

// A worker's handle on one of the group's files. A record is read as
// stored, sample by sample, into a buffer the worker's files share (one
// file's channels are transformed before the next file is read), or, for
// 75 Hz files (whose channels lose their means as they are read), split
// into the file's channel data.
struct WorkerFile {
  CZr7TsFile file;
  bool failed = false;

  // Opens the file when first needed and reads the record: 0, the read's
  // status (kTsRecordDamaged for a damaged record), or -1 when the file
  // cannot be opened.
  int Read(const std::string& path, int32_t index, std::vector<float>& raw) {
    if (failed) return -1;
    if (!file.IsOpen()) {
      file.SetChannelMask({});
      // A sample no box can record makes the record damaged.
      file.SetSampleLimit(kTsBoxSampleLimit);
      if (!file.Open(path, false)) {
        failed = true;
        return -1;
      }
    }
    if (file.m_head.sampleRate == kMeansRemovedRate) return file.ReadRecord(index);
    if (!file.HoldsRecord(index)) return file.ReadRecord(index);  // fails as ReadRecord does
    raw.resize(static_cast<size_t>(TsRecordFloats(file.m_head)));
    TsRecInfo block;
    return file.ReadRawRecord(index, raw.data(), block);
  }

  // Where file channel c (0 Ex .. 4 Hz) of the record read begins and the
  // stride of its samples; one zero sample repeated for a channel the file
  // lacks.
  std::pair<const float*, size_t> Channel(int32_t channel, const std::vector<float>& raw) const {
    static const float zero = 0.0f;
    const auto c = static_cast<size_t>(channel);
    if (file.m_head.sampleRate == kMeansRemovedRate)
      return c < file.m_chData.size() ? std::pair(file.m_chData[c].data(), size_t{1})
                                      : std::pair(&zero, size_t{0});
    const auto nch = static_cast<size_t>(file.m_head.nch);
    return c < nch ? std::pair(raw.data() + c, nch) : std::pair(&zero, size_t{0});
  }
};

// One thread's buffers, with its own handles on the group's files: the
// threads read their records side by side.
struct Worker {
  mt_detail::SpecWork work;
  std::vector<double> spectra;  // kSlots channels of SpecKernels::ChannelSize
  std::vector<float> raw;       // the record last read
  WorkerFile local;
  std::vector<std::unique_ptr<WorkerFile>> remotes;  // by remote file, made when first needed
};

// Transforms the channels of the record just read that feed the slots of
// one side (local or remote).
void TransformSide(const ChannelLayout& l, const SpecKernels& k, const CalibTable& calib,
                   bool remote, const WorkerFile& f, Worker& w) {
  const size_t size = k.ChannelSize();
  for (size_t slot = 0; slot < static_cast<size_t>(l.nset); ++slot) {
    const ChannelLayout::Source& src = l.sources[slot];
    if (src.index < 0 || src.remote != remote) continue;
    const auto i = static_cast<size_t>(src.index);
    const auto [series, stride] =
        f.Channel((remote ? l.remoteChannels : l.localChannels)[i], w.raw);
    k.Transform(series, calib[slot].data(), w.work, w.spectra.data() + slot * size, stride);
  }
}

// Reads the job's records with the worker's handles and transforms their
// channels; false, with the job marked, when a record cannot be read or is
// damaged.
bool ReadAndTransform(const MtFileGroup& group, const ChannelLayout& l, RecordJob& job, Worker& w) {
  const SpecKernels& k = *job.kernels;
  const size_t size = k.ChannelSize();
  w.spectra.resize(size * static_cast<size_t>(l.nset));
  if (const int status = w.local.Read(group.local.m_path, job.localIndex, w.raw); status != 0) {
    if (status == kTsRecordDamaged) {
      job.damaged = true;
    } else {
      job.error = w.local.failed ? "Failed to Open File " + group.local.m_path : w.local.file.m_lastError;
    }
    return false;
  }
  for (size_t slot = 0; slot < static_cast<size_t>(l.nset); ++slot)
    if (l.sources[slot].index < 0) std::fill_n(w.spectra.data() + slot * size, size, 0.0);
  TransformSide(l, k, *job.calib, false, w.local, w);
  if (job.remote < 0) return true;
  const auto r = static_cast<size_t>(job.remote);
  if (w.remotes.size() <= r) w.remotes.resize(group.remotes.size());
  if (!w.remotes[r]) w.remotes[r] = std::make_unique<WorkerFile>();
  if (const int status = w.remotes[r]->Read(group.remotes[r].m_path, job.remoteIndex, w.raw); status != 0) {
    job.skipped = true;
    job.remoteDamaged = status == kTsRecordDamaged;
    return false;
  }
  TransformSide(l, k, *job.calib, true, *w.remotes[r], w);
  return true;
}

// The samples of a record's channels, their spectra and its segment cross
// powers.
void TransformRecord(const GroupPlan& g, const MtFileGroup& group, RecordJob& job, Worker& w) {
  const SpecKernels& k = *job.kernels;
  job.segments.resize(k.Targets());
  job.setSegments.resize(k.Targets());
  for (size_t t = 0; t < k.Targets(); ++t) {
    job.segments[t].clear();
    job.setSegments[t].clear();
  }
  job.error.clear();
  job.skipped = false;
  job.damaged = job.remoteDamaged = false;
  const ChannelLayout& l = *g.layout;
  if (!ReadAndTransform(group, l, job, w)) return;
  const size_t size = k.ChannelSize();
  for (size_t t = 0; t < k.Targets(); ++t) {
    const auto windows = static_cast<size_t>(k.Windows(t));
    if (windows == 0 || (g.recordOf[t] < 0 && g.setOf[t] < 0)) continue;
    const double* re[kSlots];
    const double* im[kSlots];
    for (size_t slot = 0; slot < static_cast<size_t>(l.nset); ++slot) {
      re[slot] = w.spectra.data() + slot * size + k.Offset(t);
      im[slot] = re[slot] + windows;
    }
    if (g.recordOf[t] >= 0)
      mt_detail::SegmentCrossPowers(re, im, l.nset, windows, static_cast<size_t>(g.groupSize),
                                    job.segments[t]);
    if (g.setOf[t] >= 0)
      mt_detail::SegmentCrossPowers(re, im, l.nset, windows, SetSegmentSize(g.rate, windows),
                                    job.setSegments[t]);
  }
}

// Where the merge of a batch writes: a frequency record's segments and
// stack, or a group's segment set, with the targets that feed it (in
// target order). Different destinations share no memory, so they are
// merged on any threads at once.
struct Destination {
  bool set = false;
  int index = 0;  // frequency record or segment set
  std::vector<size_t> targets;
};

// Batches of records in flight: one being chosen while the others are
// read, transformed and merged.
constexpr size_t kBatches = 3;

// The work of one group, kept across the batches of its records.
struct GroupRun {
  GroupRun(unsigned threads, std::vector<CMtFreq>& freqs, MtFileGroup& group);

  GroupPlan plan;
  std::vector<Destination> destinations;
  std::array<std::vector<RecordJob>, kBatches> jobs;
  std::array<size_t, kBatches> counts{};  // records of each batch handed over
  // The error of a batch's first record that could not be read (its first
  // merge writes it; read once the batch's slot is free).
  std::array<std::string, kBatches> errors;
  std::array<bool, kBatches> handedOver{};
  size_t current = 0;  // the batch being chosen
  size_t filled = 0;   // its records so far
  std::string error;   // a record of a merged batch could not be read
  // Damaged records of the merged batches: local indices, and remote file
  // with index.
  std::vector<int32_t> damaged;
  std::vector<std::pair<int, int32_t>> remoteDamaged;
  // Remote files whose record of a merged batch's local record could not
  // be read, once per such record.
  std::vector<int> remoteUnreadable;
  std::map<int32_t, SpecKernels> kernels;  // by level-0 length
  std::vector<std::unique_ptr<CalibTable>> tables;
  std::vector<Worker> workers;
  std::vector<size_t> prepared;  // by frequency record: segments whose memory is present
  mt_detail::BatchPipeline pipeline;  // last: its threads end before the batches go
};

// Where the targets' cross powers go, and room for them.
void PlanGroup(std::vector<CMtFreq>& freqs, MtFileGroup& group, const CSpecPlan& plan,
               bool keepSegments, GroupRun& run) {
  GroupPlan& g = run.plan;
  // The frequency record and the group's segment set of every target.
  for (const CSpecLevel& level : plan.m_levels)
    for (const CSpecFreq& e : level.m_freqs) {
      int rec = -1, set = -1;
      for (size_t i = 0; i < freqs.size() && rec < 0; ++i)
        if (freqs[i].m_freq == e.m_freq) rec = static_cast<int>(i);
      for (size_t i = 0; keepSegments && i < group.segments.size() && set < 0; ++i)
        if (group.segments[i].m_freq == e.m_freq) set = static_cast<int>(i);
      g.recordOf.push_back(rec);
      g.setOf.push_back(set);
    }
  // The destinations, each with its targets in order.
  std::map<std::pair<bool, int>, size_t> destinationOf;
  auto feed = [&](bool set, int index, size_t target) {
    if (index < 0) return;
    const auto [it, added] = destinationOf.emplace(std::pair(set, index), run.destinations.size());
    if (added) run.destinations.push_back({set, index, {}});
    run.destinations[it->second].targets.push_back(target);
  };
  for (size_t t = 0; t < g.recordOf.size(); ++t) {
    feed(false, g.recordOf[t], t);
    feed(true, g.setOf[t], t);
  }
  run.prepared.assign(freqs.size(), 0);
  g.rate = group.local.m_sampleRate;
  g.groupSize = SegmentWindows(g.rate);
  g.windowWeight = plan.m_stepsPerWindow >= 2 ? 1.0 / plan.m_stepsPerWindow : 1.0;

  // Room for the segments of every record at once: the lists never grow
  // by copying while the records come in.
  SpecKernels k;
  k.Build(plan, group.local.m_nsamp);
  for (size_t t = 0; t < k.Targets() && t < g.recordOf.size(); ++t) {
    if (g.recordOf[t] < 0 || k.Windows(t) == 0) continue;
    const size_t perRecord =
        g.groupSize > 0 ? (static_cast<size_t>(k.Windows(t)) + g.groupSize - 1) / g.groupSize : 1;
    auto& segments = freqs[static_cast<size_t>(g.recordOf[t])].m_segments;
    segments.reserve(segments.size() +
                     perRecord * static_cast<size_t>(std::max(group.local.m_nrec, 0)));
    mt_detail::AdviseLargePages(segments.data(), segments.capacity() * sizeof(CCrossPow));
  }
}

// The records of a transformed batch that are merged: those before the
// first that could not be read.
size_t MergedCount(const std::vector<RecordJob>& jobs, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!jobs[i].error.empty()) return i;
  return count;
}

// Merges one destination's cross powers of a transformed batch in record
// order, as one thread would.
void MergeDestination(std::vector<CMtFreq>& freqs, MtFileGroup& group, GroupRun& run,
                      const std::vector<RecordJob>& jobs, size_t count, const Destination& d) {
  const GroupPlan& g = run.plan;
  if (d.set) {
    CFreqSegments& set = group.segments[static_cast<size_t>(d.index)];
    for (size_t i = 0; i < count; ++i)
      for (size_t t : d.targets)
        if (t < jobs[i].setSegments.size())
          for (const SegmentSums& s : jobs[i].setSegments[t])
            mt_detail::ToCrossPow(s, g.windowWeight, set.m_segments.emplace_back());
    return;
  }
  CMtFreq& f = freqs[static_cast<size_t>(d.index)];
  // The segment list's memory made present ahead of the writes, a few
  // hundred kilobytes at a time rather than a page fault every few segments.
  size_t coming = 0;
  for (size_t i = 0; i < count; ++i)
    for (size_t t : d.targets)
      if (t < jobs[i].segments.size()) coming += jobs[i].segments[t].size();
  const size_t need = f.m_segments.size() + coming;
  size_t& prepared = run.prepared[static_cast<size_t>(d.index)];
  if (need > prepared && need <= f.m_segments.capacity()) {
    prepared = std::max(prepared, f.m_segments.size());
    const size_t upTo = std::min(f.m_segments.capacity(),
                                 std::max(need, prepared + (size_t{512} << 10) / sizeof(CCrossPow)));
    mt_detail::PrepareToWrite(f.m_segments.data() + prepared, (upTo - prepared) * sizeof(CCrossPow));
    prepared = upTo;
  }
  for (size_t i = 0; i < count; ++i)
    for (size_t t : d.targets)
      if (t < jobs[i].segments.size())
        for (const SegmentSums& s : jobs[i].segments[t]) {
          CCrossPow& segment = f.m_segments.emplace_back();
          mt_detail::ToCrossPow(s, g.windowWeight, segment);
          f.m_crossPow.Add(segment);
        }
}

GroupRun::GroupRun(unsigned threads, std::vector<CMtFreq>& freqs, MtFileGroup& group)
    : workers(std::max(1u, threads)),
      pipeline(workers.size(), kBatches, [this, &freqs, &group](bool merge, size_t slot, size_t item,
                                                                size_t worker) {
        std::vector<RecordJob>& batch = jobs[slot];
        if (!merge) {
          TransformRecord(plan, group, batch[item], workers[worker]);
          return;
        }
        // Records up to the first that could not be read are merged; no
        // batch after this one is.
        const size_t count = counts[slot];
        const size_t merged = MergedCount(batch, count);
        if (merged < count) {
          if (item == 0) errors[slot] = batch[merged].error;
          pipeline.EndAfter(slot);
        }
        MergeDestination(freqs, group, *this, batch, merged, destinations[item]);
      }) {}

// Waits for the batch in slot (helping with the work) and takes its error
// and the damaged records among those merged.
void Collect(GroupRun& run, size_t slot) {
  run.pipeline.Wait(slot);
  if (!run.handedOver[slot]) return;
  run.handedOver[slot] = false;
  const std::vector<RecordJob>& batch = run.jobs[slot];
  for (size_t i = 0; i < MergedCount(batch, run.counts[slot]); ++i) {
    if (batch[i].damaged) run.damaged.push_back(batch[i].localIndex);
    if (batch[i].remoteDamaged) {
      run.remoteDamaged.emplace_back(batch[i].remote, batch[i].remoteIndex);
    } else if (batch[i].skipped) {
      run.remoteUnreadable.push_back(batch[i].remote);
    }
  }
  if (run.error.empty()) run.error = run.errors[slot];
  run.errors[slot].clear();
}

// Hands the batch chosen so far over, then waits until the next batch's
// slot is free; false once a record could not be read.
bool HandOver(GroupRun& run) {
  if (run.filled > 0 && run.error.empty()) {
    run.counts[run.current] = run.filled;
    run.handedOver[run.current] = true;
    run.pipeline.Submit(run.current, run.filled, run.destinations.size());
    run.current = (run.current + 1) % kBatches;
  }
  run.filled = 0;
  Collect(run, run.current);
  return run.error.empty();
}

// Reads, transforms and merges everything chosen; the error of a record that
// could not be read, else empty.
std::string FlushJobs(GroupRun& run) {
  HandOver(run);
  for (size_t k = 1; k < kBatches; ++k) Collect(run, (run.current + k) % kBatches);
  return run.error;
}

// The files of one group being read and what their calibration needs: the
// site, the group, the reference choice, the plan of the group's rate and
// the remote file whose calibration the plan holds now.
struct GroupFiles {
  CMtStn& stn;
  MtFileGroup& group;
  RefChoice refCode;
  bool useInputNet;
  int planIndex = -1;
  CZr7TsFile local;
  std::vector<RemoteFile> remotes;
  int calibratedFor = -1;  // the remote file whose calibration the plan holds
  std::set<std::string> dummyNotes;  // the coils calibrated with the dummy, and why

  CSpecPlan& Plan() { return stn.m_plans[static_cast<size_t>(planIndex)]; }
  std::string Calibrate(const CZr7FileHead* remote) {
    return stn.ApplyCalibration(planIndex, group, refCode, useInputNet, remote, &dummyNotes);
  }
};

// Opens the local file and, with a remote reference, lists the remote files
// with what the choice holds against each.
std::string OpenGroupFiles(GroupFiles& files, bool hasRemote) {
  files.local.SetChannelMask({});
  if (!files.local.Open(files.group.local.m_path, false)) return "Failed to Open File " + files.group.local.m_path;
  if (!hasRemote) return "";
  for (const CZr7FileHead& r : files.group.remotes)
    files.remotes.push_back(RemoteFile{.desc = &r, .fault = RemoteFileFault(r, files.refCode)});
  // The plan is calibrated from the heads alone: a remote file that cannot
  // be opened (removed since it was chosen) costs only the records it would
  // pair, which are counted as such when their time is looked for.
  files.calibratedFor = FirstUsable(files.remotes);
  return "";
}

// The remote file whose calibration the plan holds; null when none.
const CZr7FileHead* CalibratedRemote(const GroupFiles& files) {
  return files.calibratedFor < 0 ? nullptr : files.remotes[static_cast<size_t>(files.calibratedFor)].desc;
}

// The run's calibration table of the local file (and the first remote
// file, whose calibration the plan holds), its targets and its batches.
void PrepareRun(GroupFiles& files, GroupRun& run, const ChannelLayout& layout, const ProcessTsOptions& options) {
  CSpecPlan& plan = files.Plan();
  run.tables.push_back(std::make_unique<CalibTable>(MakeCalibTable(plan)));
  if (files.calibratedFor >= 0) {
    RemoteFile& first = files.remotes[static_cast<size_t>(files.calibratedFor)];
    first.calib = TakeCalibration(plan);
    first.table = 0;
  }
  PlanGroup(files.stn.m_freqs, files.group, plan, options.keepSegments, run);
  run.plan.layout = &layout;
  // Records are chosen in batches of one per thread, then read and
  // transformed (on the threads) and merged in order. A batch holds only
  // the records' cross powers; a thread done with its record takes one of
  // the next batch, so a record that takes long (a thread the system holds
  // back) delays no other.
  for (auto& batch : run.jobs) batch.resize(std::max(1u, options.threads));
}

// The plan calibrated for the channels of remote file r and its table in
// table. Remote channels are calibrated with the file they come from.
std::string UseRemote(GroupFiles& files, GroupRun& run, int r, const CalibTable*& table) {
  RemoteFile& rf = files.remotes[static_cast<size_t>(r)];
  if (r != files.calibratedFor) {
    CSpecPlan& plan = files.Plan();
    if (rf.calib.empty()) {
      if (std::string e = files.Calibrate(rf.desc); !e.empty()) return e;
      rf.calib = TakeCalibration(plan);
    } else {
      PutCalibration(plan, rf.calib);
    }
    if (rf.table < 0) {
      rf.table = static_cast<int>(run.tables.size());
      run.tables.push_back(std::make_unique<CalibTable>(MakeCalibTable(plan)));
    }
    files.calibratedFor = r;
  }
  table = run.tables[static_cast<size_t>(rf.table)].get();
  return "";
}

// The transform kernels of records of length samples, built once.
const SpecKernels* KernelsFor(GroupRun& run, const CSpecPlan& plan, int32_t length) {
  auto it = run.kernels.find(length);
  if (it == run.kernels.end()) {
    it = run.kernels.emplace(length, SpecKernels()).first;
    it->second.Build(plan, length);
  }
  return &it->second;
}

// Ends the run with everything chosen so far; the error of a record that
// could not be read comes before error.
std::string FlushThen(GroupRun& run, const std::string& error) {
  if (std::string readError = FlushJobs(run); !readError.empty()) return readError;
  return error;
}

// Record times read so far of one box and sample rate, each with the group
// whose local file held it first.
using TakenTimes = std::map<int64_t, size_t>;

// What choosing a local file's records left out: its damaged records, the
// records whose time repeats that of an earlier record of the file, and
// the records that no remote record paired, by why.
struct LeftOut {
  std::vector<int32_t> damaged;
  int64_t clockFaults = 0;
  int64_t unpaired = 0;
  std::map<int, int64_t> unreadable;  // by the remote file that could not be read
  std::map<int, int64_t> leftOut;     // by the remote file skipped for its head
};

// Chooses the local file's records for the run, each with its remote record
// when there is a remote reference. A record whose time is in taken is not
// read again; the times of this file's (group's) records join taken. What
// is left out goes into left. The error that ends the group's reading (the
// run flushed); nullopt when every record was chosen.
std::optional<std::string> ChooseRecords(GroupFiles& files, GroupRun& run, bool hasRemote, size_t group,
                                         TakenTimes& taken, LeftOut& left) {
  CZr7TsFile& localFile = files.local;
  const CalibTable* table = run.tables.front().get();
  const int32_t localLength = localFile.m_head.nsamp;
  for (int32_t index = 0; index < localFile.m_head.nrec; ++index) {
    TsRecInfo block;
    if (const int status = localFile.ReadRecordBlock(index, block); status != 0) {
      if (status != kTsRecordDamaged) return FlushThen(run, localFile.m_lastError);
      left.damaged.push_back(index);
      continue;
    }
    // The first file that holds a time decides it, enabled or not. A box
    // writes its records in time order: a time its file held before is a
    // fault of its clock, and which of the records is right cannot be told.
    const int64_t time = TsRecordTime(localFile.m_startTime, block);
    if (const auto [at, added] = taken.emplace(time, group); !added) {
      if (at->second == group && block.enabled) ++left.clockFaults;
      continue;
    }
    if (!block.enabled) continue;
    RecordJob& job = run.jobs[static_cast<size_t>(run.current)][run.filled];
    job.localIndex = index;
    job.remote = -1;
    int32_t length = localLength;
    if (hasRemote) {
      int r = -1;
      const RemoteMatch match = FindRemoteRecord(files.remotes, time, r, job.remoteIndex);
      if (match == RemoteMatch::Missing) ++left.unpaired;
      if (match == RemoteMatch::Unreadable) ++left.unreadable[r];
      if (match == RemoteMatch::LeftOut) ++left.leftOut[r];
      if (match != RemoteMatch::Found) continue;
      if (std::string e = UseRemote(files, run, r, table); !e.empty()) return FlushThen(run, e);
      job.remote = r;
      length = std::min(length, files.remotes[static_cast<size_t>(r)].file->m_head.nsamp);
    }
    job.kernels = KernelsFor(run, files.Plan(), length);
    job.calib = table;
    if (++run.filled == run.jobs[0].size() && !HandOver(run)) return FlushJobs(run);
  }
  return std::nullopt;
}

// "N records of PATH skipped: " and why: "their" for many, "its" for one.
std::string SkippedCountText(const std::string& path, int64_t count, const std::string& before,
                             const std::string& after) {
  return std::to_string(count) + (count == 1 ? " record of " : " records of ") + path + " skipped: " + before +
         (count == 1 ? "its" : "their") + after + "\n";
}

// Names in notes the damaged records of the local file and counts the local
// records left out for their time or their remote record; the remote files'
// damaged records join remoteDamaged, named once for the site (a remote
// file serves several groups).
void NoteLeftOut(const GroupFiles& files, const LeftOut& left, std::string& notes,
                 std::map<std::string, std::set<int32_t>>& remoteDamaged) {
  const auto note = [&notes](const std::string& path, const std::vector<int32_t>& records) {
    if (!records.empty()) notes += SkippedRecordsText(path, records) + "\n";
  };
  const std::string& local = files.group.local.m_path;
  note(local, left.damaged);
  const auto count = [&](int64_t n, const std::string& before, const std::string& after) {
    if (n > 0) notes += SkippedCountText(local, n, before, after);
  };
  count(left.clockFaults, "a clock fault repeated ", " time");
  count(left.unpaired, "no remote record of ", " time");
  const auto remotePath = [&](int r) { return files.remotes[static_cast<size_t>(r)].desc->m_path; };
  for (const auto& [r, n] : left.unreadable) count(n, "", " remote file " + remotePath(r) + " could not be read");
  for (const auto& [r, n] : left.leftOut) count(n, "", " remote file " + remotePath(r) + " was left out");
  for (const RemoteFile& r : files.remotes) remoteDamaged[r.desc->m_path].insert(r.damaged.begin(), r.damaged.end());
  // A remote file cut short (its local records are counted above) is
  // named once for the site, though it serves several groups.
  for (const RemoteFile& r : files.remotes) {
    if (!r.file || r.failed) continue;
    if (const std::string cut = r.file->CutRecordNote(); !cut.empty() && notes.find(cut + "\n") == std::string::npos)
      notes += cut + "\n";
  }
}

// Reads the records of one group (number `index` of the site) and
// accumulates their cross powers. A record whose time is in taken (read
// from another file of the same box and rate: a copy, or a file joined
// from the others) is not read again; the times of this file's records
// join taken. Damaged records, records whose time the file held before and
// records without a remote record of their time are skipped and named in
// notes.
std::string ReadGroup(CMtStn& stn, MtFileGroup& group, size_t index, RefChoice refCode, bool hasRemote,
                      const ChannelLayout& layout, const ProcessTsOptions& options, TakenTimes& taken,
                      std::string& notes, std::map<std::string, std::set<int32_t>>& remoteDamaged) {
  GroupFiles files{stn, group, refCode, options.useInputNet};
  if (std::string e = OpenGroupFiles(files, hasRemote); !e.empty()) return e;
  // A file cut inside a record (a download cut short) gives its whole
  // records; what it lost is named.
  if (std::string cut = files.local.CutRecordNote(); !cut.empty()) notes += cut + "\n";
  files.planIndex = stn.FindSpecPlan(group.local.m_sampleRate);
  if (std::string e = files.Calibrate(CalibratedRemote(files)); !e.empty()) return e;

  GroupRun run(options.threads, stn.m_freqs, group);
  PrepareRun(files, run, layout, options);
  LeftOut left;
  if (std::optional<std::string> e = ChooseRecords(files, run, hasRemote, index, taken, left)) return *e;
  if (std::string e = FlushJobs(run); !e.empty()) return e;
  // Records that proved damaged by their samples when read, and remote
  // records that could not be read.
  left.damaged.insert(left.damaged.end(), run.damaged.begin(), run.damaged.end());
  for (const auto& [r, at] : run.remoteDamaged) files.remotes[static_cast<size_t>(r)].damaged.insert(at);
  for (const int r : run.remoteUnreadable) ++left.unreadable[r];
  NoteLeftOut(files, left, notes, remoteDamaged);
  for (const std::string& line : files.dummyNotes) notes += line + "\n";
  return "";
}

// The mean of the values that are finite numbers; fallback when none is.
struct FiniteMean {
  double sum = 0.0;
  int count = 0;
  void Add(double v) {
    if (!std::isfinite(v)) return;
    sum += v;
    ++count;
  }
  double Value(double fallback) const { return count > 0 ? sum / count : fallback; }
};

}  // namespace

std::string CMtStn::ReadTsSpectra(RefChoice refCode, const ProcessTsOptions& options, std::string& notes) {
  if (m_fileGroups.empty()) return "Dataset is empty!";
  if (IsRmtRefCode(refCode) && m_fileGroups.front().remotes.empty()) refCode = RefChoice::LocalE;
  const bool hasRemote = IsRmtRefCode(refCode);
  const ChannelLayout layout =
      MakeLayout(refCode, hasRemote, !m_hzCoil.empty(), m_fileGroups.front().local.m_nch);

  FiniteMean lat, lon, elev;
  // Record times read so far, by box serial and sample rate.
  std::map<std::pair<int32_t, int32_t>, TakenTimes> taken;
  std::map<std::string, std::set<int32_t>> remoteDamaged;
  for (size_t g = 0; g < m_fileGroups.size(); ++g) {
    MtFileGroup& group = m_fileGroups[g];
    if (group.local.m_path.empty()) continue;
    lat.Add(group.local.m_lat);
    lon.Add(group.local.m_lon);
    elev.Add(group.local.m_elev);
    TakenTimes& times = taken[{group.local.m_boxSn, group.local.m_sampleRate}];
    if (std::string e = ReadGroup(*this, group, g, refCode, hasRemote, layout, options, times, notes, remoteDamaged);
        !e.empty())
      return e;
  }
  for (const auto& [path, records] : remoteDamaged) {
    if (!records.empty()) notes += SkippedRecordsText(path, {records.begin(), records.end()}) + "\n";
  }
  m_lat = lat.Value(0.0);
  m_lon = lon.Value(0.0);
  m_elev = elev.Value(0.0);
  return "";
}
