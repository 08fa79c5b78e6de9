// Joining TS files.
#include "libprs/common/TsCombiner.h"

#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/Zr7TsFile.h"

#include <algorithm>
#include <sys/stat.h>

#include <map>
#include <new>
#include <numeric>
#include <span>
#include <tuple>

namespace {

// The rates the combiner joins, in the order their groups are joined.
constexpr int32_t kRates[] = {192000, 6000, 75};

// A name from outside (a site name read from a TS head) as part of a file
// name: separators and control characters become '_'.
std::string SafeNamePart(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return safe;
}

struct Source {
  std::string path;
  int64_t start = 0;
  int64_t end = 0;  // start + interval x records
  dev_t device = 0;
  ino_t inode = 0;
};

// Same box, rate and record geometry: files that can share one head.
using GroupKey = std::tuple<uint16_t, int, uint8_t, int32_t>;  // serial, rate order, nch, nsamp

std::string NotCombined(const std::string& path, const std::string& reason) {
  return "Not combined: " + path + " (" + reason + ")\n";
}

std::string JoinGroup(const std::vector<Source>& group, int64_t budget, const std::string& name) {
  std::vector<int64_t> starts;
  std::vector<std::string> paths;
  for (const Source& s : group) {
    starts.push_back(s.start);
    paths.push_back(s.path);
  }
  SortFilesByTime(starts, paths);
  const auto endOf = [&](const std::string& path) {
    return std::find_if(group.begin(), group.end(), [&](const Source& s) { return s.path == path; })->end;
  };
  for (std::size_t i = 1; i < paths.size(); ++i) {
    if (starts[i] < endOf(paths[i - 1])) {
      return NotCombined(paths[i], "it overlaps " + paths[i - 1] + " in time");
    }
  }
  return CombineTsFiles(paths, name, budget);
}

// The state of joining files into outputs: the file read, the buffer of
// one record and what was left out of outputs already written, which
// comes first in every report.
struct Joining {
  CZr7TsFile source;
  std::string skipped;
  std::vector<float> samples;

  std::string Failure(const std::string& path, const std::string& reason) const {
    return skipped + NotCombined(path, reason);
  }
  std::string Failure(const std::string& path) const { return Failure(path, source.m_lastError); }
};

// The first index of each output's files and, last, the number of files:
// a new output begins when the files before it reach budget bytes.
std::string SplitAtBudget(Joining& joining, const std::vector<std::string>& paths, int64_t budget,
                          std::vector<std::size_t>& splits) {
  splits.assign(1, 0);
  int64_t sum = 0;
  for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
    if (!joining.source.Open(paths[i], true)) return joining.Failure(paths[i]);
    sum += GetFileSize(paths[i]);
    if (sum >= budget) {
      splits.push_back(i + 1);
      sum = 0;
    }
  }
  splits.push_back(paths.size());
  return "";
}

// The output for the files of output number g beside the first of them.
std::filesystem::path OutputPath(const std::string& first, const std::string& prefix, std::size_t g) {
  std::string folder, stem, ext;
  SplitFilePath(first, folder, stem, ext);
  const std::string number = g > 0 ? std::to_string(g) : "";
  return std::filesystem::path(folder) / (prefix + stem + number + ext);
}

// Sizes the record buffer for the open source's records of geometry head.
std::string SizeRecordBuffer(Joining& joining, const TsHead& head, const std::string& path) {
  if (joining.source.m_head.nrec <= 0) return "";
  // The record buffer is sized only once a file holds a whole record: a head
  // alone may claim any size.
  if (!joining.source.HoldsRecord(0)) return joining.Failure(path, "File Read Fail for " + path);
  try {
    joining.samples.resize(static_cast<std::size_t>(TsRecordFloats(head)));
  } catch (const std::bad_alloc&) {
    return joining.Failure(path, "Error In Memory Allocation!");
  }
  return "";
}

// The open source's records written to out with their offsets moved by
// shift; a damaged record is left out and named in skipped. ok turns false
// when a write fails.
std::string CopyRecords(Joining& joining, AtomicFile& out, const std::string& path, uint32_t shift, bool& ok) {
  std::vector<int32_t> damaged;
  for (int32_t r = 0; ok && r < joining.source.m_head.nrec; ++r) {
    TsRecInfo block;
    if (const int status = joining.source.ReadRawRecord(r, joining.samples.data(), block); status != 0) {
      // A damaged record is left out; the records around it are joined.
      if (status != kTsRecordDamaged) return joining.Failure(path);
      damaged.push_back(r);
      continue;
    }
    block.offset += shift;
    const TsRecInfoBytes blockBytes = EncodeTsRecInfo(block);
    ok = out.Write(joining.samples.data(), joining.samples.size() * sizeof(float)) &&
         out.Write(blockBytes.data(), blockBytes.size());
  }
  if (!damaged.empty()) joining.skipped += SkippedRecordsText(path, damaged) + "\n";
  return "";
}

// The records of path appended to out, whose head is head (of first) and
// whose offsets count from t0.
std::string AppendFile(Joining& joining, AtomicFile& out, const TsHead& head, int64_t t0, const std::string& path,
                       const std::string& first, bool& ok) {
  if (!joining.source.Open(path, false)) return joining.Failure(path);
  if (joining.source.m_head.nch != head.nch || joining.source.m_head.nsamp != head.nsamp) {
    return joining.Failure(path, "its records differ from those of " + first);
  }
  // Offsets are unsigned 32-bit seconds; the rebase wraps as they do.
  const auto shift = static_cast<uint32_t>(joining.source.m_startTime - t0);
  if (std::string error = SizeRecordBuffer(joining, head, path); !error.empty()) return error;
  return CopyRecords(joining, out, path, shift, ok);
}

// One output, number g, of the files of part under the head of the first.
std::string WriteOutput(Joining& joining, std::span<const std::string> part, const std::string& prefix,
                        std::size_t g) {
  const std::string& first = part.front();
  if (!joining.source.Open(first, false)) return joining.Failure(first);
  const TsHead head = joining.source.m_head;
  const int64_t t0 = joining.source.m_startTime;
  AtomicFile out;
  const TsHeadBytes headBytes = EncodeTsHead(head);
  bool ok = out.Create(OutputPath(first, prefix, g)) && out.Write(headBytes.data(), headBytes.size());
  for (std::size_t i = 0; ok && i < part.size(); ++i) {
    if (std::string error = AppendFile(joining, out, head, t0, part[i], first, ok); !error.empty()) return error;
  }
  std::string written;
  if (!ok || !out.CommitUnique(written)) return joining.Failure(first, out.Error());
  return "";
}

}  // namespace

void SortFilesByTime(std::vector<int64_t>& startTimes, std::vector<std::string>& paths) {
  const std::size_t n = std::min(startTimes.size(), paths.size());
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return startTimes[a] < startTimes[b]; });
  std::vector<int64_t> times(n);
  std::vector<std::string> sorted(n);
  for (std::size_t i = 0; i < n; ++i) {
    times[i] = startTimes[order[i]];
    sorted[i] = std::move(paths[order[i]]);
  }
  std::copy(times.begin(), times.end(), startTimes.begin());
  std::move(sorted.begin(), sorted.end(), paths.begin());
}

std::string CombineTsFileGroups(const std::vector<std::string>& paths, int64_t budget,
                                const std::string& name) {
  std::string errors;
  std::map<GroupKey, std::vector<Source>> groups;
  CZr7TsFile file;
  CZr7TsFile records;  // for the end of a file's records
  for (const std::string& path : paths) {
    struct stat info {};
    if (file.Reopen(path) != 0 || ::stat(path.c_str(), &info) != 0) {
      errors += NotCombined(path, file.m_lastError);
      continue;
    }
    const TsHead& head = file.m_head;
    const auto rate = std::find(std::begin(kRates), std::end(kRates), head.sampleRate);
    if (rate == std::end(kRates)) continue;
    const GroupKey key{head.serial, static_cast<int>(rate - std::begin(kRates)), head.nch, head.nsamp};
    std::vector<Source>& group = groups[key];
    const bool listed = std::any_of(group.begin(), group.end(), [&](const Source& s) {
      return s.device == info.st_dev && s.inode == info.st_ino;
    });
    if (listed) continue;
    // A file may lack records (one joined before across a pause): its
    // records end with its last one.
    const int64_t end = records.Open(path, false) ? records.RecordsEndTime()
                                                  : file.m_startTime + int64_t{TsRecordInterval(head)} * head.nrec;
    group.push_back({path, file.m_startTime, end, info.st_dev, info.st_ino});
  }
  for (const auto& [key, group] : groups) {
    if (group.size() > 1) errors += JoinGroup(group, budget, name);
  }
  return errors;
}

std::string CombineTsFiles(const std::vector<std::string>& paths, const std::string& name,
                           int64_t budget) {
  if (paths.empty()) return "";
  Joining joining;
  std::vector<std::size_t> splits;
  if (std::string error = SplitAtBudget(joining, paths, budget, splits); !error.empty()) return error;
  const std::string prefix = name.empty() ? "Combined_" : SafeNamePart(name) + "_";
  for (std::size_t g = 0; g + 1 < splits.size(); ++g) {
    const std::span<const std::string> part(paths.data() + splits[g], splits[g + 1] - splits[g]);
    if (std::string error = WriteOutput(joining, part, prefix, g); !error.empty()) return error;
  }
  return joining.skipped;
}
