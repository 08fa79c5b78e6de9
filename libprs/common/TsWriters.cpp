// TS head and record writers, channel interleaving, parameter block files.
#include "libprs/common/TsWriters.h"

#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes the file and tells whether everything written reached the system.
bool CloseChecked(FilePtr& file) {
  const bool flushed = std::fflush(file.get()) == 0;
  return std::fclose(file.release()) == 0 && flushed;
}

}  // namespace

int WriteTsHead(const std::string& path, uint8_t nchOverride, TsHead head) {
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) return 1;
  if (nchOverride != 0) head.nch = nchOverride;
  const TsHeadBytes bytes = EncodeTsHead(head);
  const bool written = std::fwrite(bytes.data(), bytes.size(), 1, file.get()) == 1;
  return CloseChecked(file) && written ? 0 : 1;
}

int AppendTsRecord(const std::string& path, const float* samples, TsRecInfo block, int nch,
                   int nsamp) {
  if (samples == nullptr || nch <= 0 || nsamp <= 0) return 1;
  FilePtr file(std::fopen(path.c_str(), "ab"));
  if (!file) return 1;
  const std::size_t floats = static_cast<std::size_t>(nch) * static_cast<std::size_t>(nsamp);
  const bool samplesWritten = std::fwrite(samples, sizeof(float), floats, file.get()) == floats;
  const TsRecInfoBytes bytes = EncodeTsRecInfo(block);
  const bool blockWritten = std::fwrite(bytes.data(), bytes.size(), 1, file.get()) == 1;
  return CloseChecked(file) && samplesWritten && blockWritten ? 0 : 1;
}

bool InterleaveChannels(const std::vector<std::vector<float>>& channels, int n, float* out,
                        int64_t capacity) {
  if (channels.empty() || channels.front().empty() || n < 1 ||
      static_cast<std::size_t>(n) > channels.size() || out == nullptr) {
    return false;
  }
  const std::size_t samples = channels.front().size();
  const std::size_t stride = static_cast<std::size_t>(n);
  if (capacity < 0 || static_cast<uint64_t>(capacity) < samples * stride) return false;
  for (std::size_t c = 0; c < stride; ++c) {
    if (channels[c].size() < samples) return false;
  }
  for (std::size_t c = 0; c < stride; ++c) {
    const float* src = channels[c].data();
    for (std::size_t s = 0; s < samples; ++s) out[s * stride + c] = src[s];
  }
  return true;
}

int WritePrmFile(const std::string& path, std::span<const uint8_t, kPrmBlockSize> block) {
  AtomicFile file;
  return file.Create(path) && file.Write(block.data(), block.size()) && file.Commit() ? 0 : 1;
}

int ReadPrmFile(std::span<uint8_t, kPrmBlockSize> block, const std::string& path) {
  RegularFileStream in(path);
  return in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size())) ? 0 : 1;
}
