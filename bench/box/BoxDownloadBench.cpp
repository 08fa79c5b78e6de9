// Download throughput from the fake box on the loopback: 1 GiB in 16 box
// files through the libcurl client into part files that are renamed when
// complete (the path every download of the program takes). The figure is
// "MB_per_s" (also "bytes_per_second"), next to "MB_per_s_target": at least
// the 100 MB/s the field needs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "FakeBox.h"
#include "libprs/box/FTPClient.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 16;
constexpr int64_t kFileBytes = 64LL << 20;

void BoxDownload(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("zr7bench-" + std::to_string(getpid()));
  fs::create_directories(root / "Data");
  fs::create_directories(root / "ZR");
  fs::create_directories(root / "local");
  const std::string block = zr7test::GrowPattern(0, 1 << 20);
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream out(root / "Data" / ("00012024010112" + std::to_string(10 + i) + ".TS3"),
                      std::ios::binary);
    for (int64_t done = 0; done < kFileBytes; done += static_cast<int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  {
    zr7test::FakeBox box(root);
    if (!box.ok()) {
      state.SkipWithError(box.error().c_str());
    } else {
      BoxLinkSettings s;
      s.host = "127.0.0.1";
      s.port = box.port();
      CFTPClient client(CreateCurlFtpClient());
      int64_t total = 0;
      const auto start = std::chrono::steady_clock::now();
      for (auto _ : state) {
        if (!client.Connect(s).Ok()) state.SkipWithError("logon failed");
        for (int i = 0; i < kFiles; ++i) {
          const std::string name = "00012024010112" + std::to_string(10 + i) + ".TS3";
          CFTPClient::DownloadOutcome kept;
          const FtpResult r = client.DownloadFile("/Data/" + name, root / "local" / name, 1704110400, kFileBytes, {}, kept);
          if (!r.Ok()) state.SkipWithError(r.text.c_str());
          total += kept.kept;
        }
      }
      state.SetBytesProcessed(total);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.counters["MB_per_s"] = static_cast<double>(total) / 1e6 / seconds;
      state.counters["MB_per_s_target"] = 100.0;
    }
  }
  fs::remove_all(root);
}
BENCHMARK(BoxDownload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
