// Reading a large TS file record by record through CZr7TsFile, next to a
// plain read loop over the same file in the same run: ReadRecord (each
// record split into one vector per channel, as the pages, the noise
// processing and the combiner read) and ReadRawRecord (each record as
// stored, as the site processing's threads read).
//
// The file is a 192 kHz five-channel recording of about 1 GB (280 records of
// one second), written once into a temporary folder by the test-data
// generator. Every benchmark reports bytes per second; the record readers
// also report their rate as a fraction of the plain read's ("vs_plain_read")
// next to the target ("vs_plain_read_target", at least 0.9). Run with
// --benchmark_min_time=... for steadier figures; the file stays in the page
// cache between them, so they compare the readers, not the disk.
#include "libprs/common/Zr7TsFile.h"

#include "tools/tsgen/Content.h"
#include "tools/tsgen/TsWriter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 5;
constexpr int kRate = 192000;
constexpr int kRecords = 280;  // 280 x 3.84 MB: about 1 GB

// The benchmark file, written at the first use and removed at exit.
class BenchFile {
 public:
  BenchFile() {
    char folder[] = "/tmp/zr7bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    m_folder = folder;
    m_path = m_folder / "0001202405011000.TS1";
    tsgen::Head head;
    head.serial = 1;
    head.year = 2024;
    head.month = 5;
    head.day = 1;
    head.hour = 10;
    head.channels = kChannels;
    head.sampleRate = kRate;
    head.samplesPerRecord = kRate;
    tsgen::PatternContent content;
    const std::string error = tsgen::WriteTsFile(m_path, tsgen::MakeFileSpec(head, kRecords), content);
    if (!error.empty()) {
      std::fprintf(stderr, "cannot write the benchmark file: %s\n", error.c_str());
      std::exit(1);
    }
    m_size = static_cast<int64_t>(fs::file_size(m_path));
  }
  ~BenchFile() {
    std::error_code ec;
    fs::remove_all(m_folder, ec);
  }
  const std::string path() const { return m_path.string(); }
  int64_t size() const { return m_size; }

 private:
  fs::path m_folder;
  fs::path m_path;
  int64_t m_size = 0;
};

const BenchFile& File() {
  static const BenchFile file;
  return file;
}

// Bytes per second of the plain read, for the reader's comparison.
double g_plainRate = 0.0;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The reader's rate since begin as a fraction of the plain read's, with the
// target, and its bytes.
void ReportAgainstPlainRead(benchmark::State& state, std::chrono::steady_clock::time_point begin) {
  const int64_t bytes = state.iterations() * File().size();
  if (g_plainRate > 0.0) state.counters["vs_plain_read"] = static_cast<double>(bytes) / Seconds(begin) / g_plainRate;
  state.counters["vs_plain_read_target"] = 0.9;
  state.SetBytesProcessed(bytes);
}

// One read() of a record's size after the other until the end of the file.
void BM_PlainRead(benchmark::State& state) {
  const BenchFile& file = File();
  std::vector<char> buffer(static_cast<std::size_t>(kChannels) * kRate * 4 + 32);
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    int64_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
    ::close(fd);
    if (total != file.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  g_plainRate = static_cast<double>(state.iterations() * file.size()) / Seconds(begin);
  state.SetBytesProcessed(state.iterations() * file.size());
}

// Every record through the reader: read, split into channel vectors, block.
void BM_ReadRecord(benchmark::State& state) {
  const BenchFile& file = File();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CZr7TsFile reader;
    if (!reader.Open(file.path(), false)) state.SkipWithError(reader.m_lastError.c_str());
    for (int32_t r = 0; r < reader.m_head.nrec; ++r) {
      if (reader.ReadRecord(r) != 0) state.SkipWithError(reader.m_lastError.c_str());
    }
    benchmark::DoNotOptimize(reader.m_chData.data());
  }
  ReportAgainstPlainRead(state, begin);
}

// Every record as stored (samples interleaved as in the file) with its
// block, into one buffer: how the site processing's threads read.
void BM_ReadRawRecord(benchmark::State& state) {
  const BenchFile& file = File();
  std::vector<float> samples(static_cast<std::size_t>(kChannels) * kRate);
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CZr7TsFile reader;
    if (!reader.Open(file.path(), false)) state.SkipWithError(reader.m_lastError.c_str());
    TsRecInfo block;
    for (int32_t r = 0; r < reader.m_head.nrec; ++r) {
      if (reader.ReadRawRecord(r, samples.data(), block) != 0)
        state.SkipWithError(reader.m_lastError.c_str());
    }
    benchmark::DoNotOptimize(samples.data());
  }
  ReportAgainstPlainRead(state, begin);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRawRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
