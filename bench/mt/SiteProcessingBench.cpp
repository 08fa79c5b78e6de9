// Processing one MT site end to end: one hour of 6000 Hz recording (3600
// records of one second, five channels) with a remote-reference site of the
// same hour, remote H reference (the local five channels and the remote Hx,
// Hy: seven channels in the cross powers), through CMtStn::ProcessTs with
// robust stacking, on one thread and on all hardware threads; and the same
// site recorded for a quarter of an hour, one hour and four hours on one
// thread, for the cost per hour of recording.
//
// The two TS files (about 430 MB each) are written once by the test-data
// generator into a temporary folder, removed at exit. Reported: the hours of
// recording processed per second of wall time ("site_hours_per_s" against
// "site_hours_per_s_target": one site hour in at most 10 s means at least
// 0.1), the peak resident memory of
// the processing alone ("peak_MiB" against "peak_MiB_target"): the
// process's peak from a reset after the files were written, less the
// program's code and libraries resident at the reset (file pages; the
// whole process's peak is "process_peak_MiB"), and on all threads the
// speed-up over one thread ("speedup" against "speedup_target"). The
// lengths report the CPU seconds per hour of recording ("cpu_s_per_hour")
// and their ratio to the one-hour figure ("vs_1h", within "vs_1h_target"
// either way: the cost is linear in the length); the four-hour files take 3.4 GB of the
// temporary folder while that benchmark runs. The time
// against the arithmetic's floor is measured by the separate reference
// tool beside the project, in the same run.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/mt/BenchSite.h"
#include "libprs/mt/records/MtStn.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 3600;

// The site's local and remote files of `records` one-second records and the
// calibration folder.
class BenchSite : public benchsite::BenchSite {
 public:
  explicit BenchSite(int records = kRecords) : benchsite::BenchSite({.seconds = records}) {}
};

// A size field of /proc/self/status ("VmHWM:", "RssFile:") in MiB (Linux).
double StatusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
  return 0.0;
}

// Resets the kernel's peak resident size of this process; returns the
// resident size of its code and libraries then.
double ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusMiB("RssFile:");
}

// The one-hour site, written once.
const BenchSite& HourSite() {
  static const BenchSite site;
  return site;
}

// Wall seconds of the one-thread run, for the speed-up of the others.
double g_oneThreadSeconds = 0.0;

// Argument: threads for the site (ProcessTsOptions::threads); 0 for the
// machine's hardware threads.
void BM_ProcessSiteHour(benchmark::State& state) {
  const BenchSite& site = HourSite();
  const unsigned threads = state.range(0) > 0 ? static_cast<unsigned>(state.range(0))
                                              : InnerThreadsPerSite(1);
  double peak = 0.0, processPeak = 0.0, seconds = 0.0;
  for (auto _ : state) {
    const double code = ResetPeakMemory();
    CMtStn stn;
    std::mt19937 rng(1);
    const auto begin = std::chrono::steady_clock::now();
    const std::string error = stn.ProcessTs({site.item()}, site.calFolder(), RefChoice{3},
                                            {.hasHz = true, .threads = threads, .rng = &rng});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!error.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(stn.m_freqs.data());
    const double hwm = StatusMiB("VmHWM:");
    peak = std::max(peak, hwm - code);
    processPeak = std::max(processPeak, hwm);
  }
  seconds /= static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["site_hours_per_s"] =
      benchmark::Counter(kRecords / 3600.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["site_hours_per_s_target"] = 0.1;
  state.counters["peak_MiB"] = peak;
  state.counters["peak_MiB_target"] = 75.0;  // at most, per site-hour of kept segments
  state.counters["process_peak_MiB"] = processPeak;
  if (threads == 1) {
    g_oneThreadSeconds = seconds;
  } else if (g_oneThreadSeconds > 0.0) {
    state.counters["speedup"] = g_oneThreadSeconds / seconds;
    // At least a quarter of the one-thread time on 8 cores.
    state.counters["speedup_target"] = threads >= 8 ? 4.0 : 0.5 * threads;
  }
}
BENCHMARK(BM_ProcessSiteHour)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Seconds of the processing thread's CPU time per hour of recording, by
// length, of the one-hour site.
double g_oneHourCpuPerHour = 0.0;

// The calling thread's CPU time in seconds.
double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Argument: records (seconds) of the site's files. On one thread all the
// work runs on the calling thread, so its CPU time is the cost, and a
// machine loaded by other programs disturbs it far less than the wall time
// ("s_per_hour", shown too).
void BM_ProcessSiteLength(benchmark::State& state) {
  const auto records = static_cast<int>(state.range(0));
  // The other lengths are written for their run only and removed after it.
  std::optional<BenchSite> own;
  const BenchSite& site = records == kRecords ? HourSite() : own.emplace(records);
  double seconds = 0.0, cpu = 0.0;
  for (auto _ : state) {
    CMtStn stn;
    std::mt19937 rng(1);
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = ThreadCpuSeconds();
    const std::string error = stn.ProcessTs({site.item()}, site.calFolder(), RefChoice{3},
                                            {.hasHz = true, .threads = 1, .rng = &rng});
    cpu += ThreadCpuSeconds() - cpuBegin;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!error.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(stn.m_freqs.data());
  }
  const double hours = static_cast<double>(state.iterations()) * records / 3600.0;
  state.counters["s_per_hour"] = seconds / hours;
  state.counters["cpu_s_per_hour"] = cpu / hours;
  if (records == kRecords) g_oneHourCpuPerHour = cpu / hours;
  if (g_oneHourCpuPerHour > 0.0) {
    state.counters["vs_1h"] = cpu / hours / g_oneHourCpuPerHour;
    state.counters["vs_1h_target"] = 1.1;  // within 10 % of the one-hour cost, either way
  }
}
// The hour first: the others are compared with it.
BENCHMARK(BM_ProcessSiteLength)->Arg(3600)->Arg(900)->Arg(14400)->Unit(benchmark::kSecond)
    ->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
