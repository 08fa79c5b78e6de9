// Size of the EDI import and export: writes an EDI file of many frequencies
// and reads it as the import command does (ImportEdiFile), one
// step per run, so that each step's time and peak memory can be measured on
// its own, for example with /usr/bin/time -v:
//
//   bench_edi write FILE N [spectra]   an impedance-form (or spectra-form)
//                                      file of N frequencies
//   bench_edi import FILE              read FILE and turn it into a site
//   bench_edi roundtrip FILE OUT       import FILE, export the site to OUT,
//                                      read OUT again
//
// Each step prints its wall time in seconds; the import also prints its CPU
// time and the peak memory of the process so far, per 100 000 frequencies,
// beside the targets: at most 1 s and 100 MB per 100 000 frequencies.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiSite.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// User and system time of the process, seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Peak resident memory of the process, MB (10^6 bytes).
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
}

CMtStn MakeSite(long n, bool spectra) {
  CMtStn site;
  site.m_siteName = "Big";
  site.m_lat = 45.6;
  site.m_lon = -120.25;
  site.m_hzCoil = "Z";
  site.m_freqs.reserve(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const double f = 10000.0 * std::pow(0.5, static_cast<double>(i) / 1000.0);
    if (spectra) {
      CCrossPow stack(7, 3.0);
      for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) stack.Matrix[r][c] = r == c ? 1.0 + r : 0.01 * (r - c);
      }
      site.m_freqs.emplace_back(true, true, true, true, stack, f, 0.0, 1.0);
    } else {
      CImpTensor z(0.1, 0.01, 1.0 + 1e-6 * static_cast<double>(i), 1.0, -1.0, -1.0, 0.1, 0.01);
      z.VarZxx = z.VarZxy = z.VarZyx = z.VarZyy = 1e-3;
      site.m_freqs.emplace_back(z, f, 0.0);
    }
  }
  return site;
}

int Import(const std::string& path, CMtStn& site) {
  const Clock::time_point start = Clock::now();
  const double cpuStart = CpuSeconds();
  std::vector<std::string> warnings;
  const std::string error = ImportEdiFile(path, 50.0, site, warnings);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double wall = Seconds(start);
  const double cpu = CpuSeconds() - cpuStart;
  const double per = site.m_freqs.empty() ? 0.0 : 1e5 / static_cast<double>(site.m_freqs.size());
  std::printf("import %zu frequencies: %.3f s (CPU %.3f s), peak %.1f MB\n", site.m_freqs.size(), wall, cpu,
              PeakMegabytes());
  std::printf("  per 100 000 frequencies: %.3f s (CPU %.3f s), %.1f MB; target at most 1 s and 100 MB\n",
              wall * per, cpu * per, PeakMegabytes() * per);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step == "write" && argc >= 4) {
    const CMtStn site = MakeSite(std::atol(argv[3]), argc > 4 && std::string(argv[4]) == "spectra");
    const Clock::time_point start = Clock::now();
    CEdiFile edi;
    if (!ToEdiFile(site, edi, argv[2])) return 1;  // a site without records
    const std::string error = edi.Write(argv[2]);
    std::printf("write: %.3f s %s\n", Seconds(start), error.c_str());
    return error.empty() ? 0 : 1;
  }
  if (step == "import" && argc >= 3) {
    CMtStn site;
    return Import(argv[2], site);
  }
  if (step == "roundtrip" && argc >= 4) {
    CMtStn site;
    if (Import(argv[2], site) != 0) return 1;
    Clock::time_point start = Clock::now();
    CEdiFile edi;
    if (!ToEdiFile(site, edi, argv[3])) return 1;  // a site without records
    const std::string error = edi.Write(argv[3]);
    std::printf("export: %.3f s %s\n", Seconds(start), error.c_str());
    CMtStn back;
    return Import(argv[3], back);
  }
  std::fprintf(stderr, "usage: bench_edi write FILE N [spectra] | import FILE | roundtrip FILE OUT\n");
  return 2;
}
