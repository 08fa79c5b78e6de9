// What keeping the segments for stack editing costs per site-hour: a site
// recorded for one hour with a remote-reference site of the same hour
// (remote E reference: the local five channels and the remote Ex, Ey, seven
// channels in the cross powers, as the demo survey is processed), at 6000 Hz
// (3600 records of one second) and at 75 Hz (60 records of one minute),
// processed through CMtStn::ProcessTs with and without keeping the segments
// of its file group.
//
// Reported per rate: the segments kept ("segments"), the heap the processed
// site holds with them less the heap it holds without ("kept_MiB": the
// memory a site-hour costs in the document, measured with the allocator's
// own count), the site's record in a project file with and without them
// ("project_MiB", "project_without_MiB"), and the heap in use while such a
// project is opened ("open_MiB": the file's bytes, read whole, beside the
// site being built from them). Each figure stands next to its target
// ("kept_MiB_target", "project_MiB_target", "open_MiB_target"), from a
// budget of 512 bytes per kept segment in memory and in the file (a 7 x 7
// matrix of doubles and its weight take 400; a day's survey of 20
// 6000 Hz site-hours then keeps under 2.5 GB), and for the open both at
// once. The site benchmark (bench_mt_site) measures the processing itself,
// without segments.
//
// The TS files (about 860 MB at 6000 Hz, 170 MB at 75 Hz) are written once
// into a temporary folder, removed at exit.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/mt/BenchSite.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/archive/Archive.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// Bytes a kept segment may take in the document and in the project file.
constexpr double kSegmentBudget = 512.0;

// One hour of a local site (box 21) and its remote site (box 33) at a rate.
class HourSite : public benchsite::BenchSite {
 public:
  explicit HourSite(int rate) : benchsite::BenchSite({.rate = rate, .dipole = 80.0f, .prefix = "kept"}) {}
};

// Heap bytes in use (the allocator's count, mapped blocks included).
double HeapBytes() {
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// The site's record as the project file stores it.
std::string ProjectRecord(CMtStn& site, bool withSegments) {
  std::ostringstream out;
  site.m_keepSegments = withSegments;
  CArchive ar(out);
  site.Serialize(ar);
  return std::move(out).str();
}

// Argument: the sample rate.
void BM_KeptSegmentsPerSiteHour(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const HourSite files(rate);
  double kept = 0.0, project = 0.0, without = 0.0, open = 0.0, segments = 0.0;
  for (auto _ : state) {
    const auto process = [&](bool keep) {
      CMtStn site;
      std::mt19937 rng(1);
      const std::string error = site.ProcessTs({files.item()}, files.calFolder(), RefChoice{4},
                                               {.hasHz = true, .keepSegments = keep, .threads = 1, .rng = &rng});
      if (!error.empty()) state.SkipWithError(error.c_str());
      return site;
    };
    double base = HeapBytes();
    {
      CMtStn site = process(false);
      without = static_cast<double>(ProjectRecord(site, false).size());
      base = HeapBytes() - base;  // the site without segments
    }
    const double start = HeapBytes();
    CMtStn site = process(true);
    kept = HeapBytes() - start - base;
    segments = 0.0;
    for (const MtFileGroup& g : site.m_fileGroups)
      for (const CFreqSegments& set : g.segments) segments += static_cast<double>(set.m_segments.size());
    const fs::path file = files.folder() / "site.record";
    {
      const std::string record = ProjectRecord(site, true);
      project = static_cast<double>(record.size());
      std::ofstream(file, std::ios::binary) << record;
    }
    {
      // Opening as the document does: the file is read whole, then the site
      // is built beside it.
      const double before = HeapBytes();
      std::ifstream in(file, std::ios::binary);
      CArchive ar(in);
      CMtStn loaded;
      loaded.m_keepSegments = true;
      loaded.Serialize(ar);
      open = HeapBytes() - before;
    }
  }
  state.counters["segments"] = segments;
  state.counters["kept_MiB"] = kept / kMiB;
  state.counters["project_MiB"] = project / kMiB;
  state.counters["project_without_MiB"] = without / kMiB;
  state.counters["open_MiB"] = open / kMiB;
  state.counters["kept_MiB_target"] = segments * kSegmentBudget / kMiB;
  state.counters["project_MiB_target"] = segments * kSegmentBudget / kMiB;
  state.counters["open_MiB_target"] = 2.0 * segments * kSegmentBudget / kMiB;
}
BENCHMARK(BM_KeptSegmentsPerSiteHour)->Arg(6000)->Arg(75)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
