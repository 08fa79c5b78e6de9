// Writing and growing TS files.
#include "tools/tsgen/TsWriter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>
#include <thread>

namespace tsgen {
namespace {

// Upper bound of one record, so that a corrupt head cannot ask for gigabytes.
constexpr int64_t kMaxRecordBytes = int64_t{1} << 30;

std::string SysError(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Fills and encodes one record into `out` (a record's size), with `values`
// (nch x nsamp floats) as scratch.
void MakeRecord(RecordContent& content, int64_t index, int64_t start, const RecordBlock& block,
                std::vector<float>& values, uint8_t* out, const std::vector<SampleValue>& over = {},
                int channels = 0) {
  content.Fill(index, start + block.offset, block, values.data());
  for (const SampleValue& v : over)
    if (v.record == index) values[static_cast<std::size_t>(v.sample * channels + v.channel)] = v.value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, values.data(), values.size() * 4);
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const uint32_t v = std::bit_cast<uint32_t>(values[i]);
      for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  const auto tail = EncodeRecordBlock(block);
  std::memcpy(out + values.size() * 4, tail.data(), tail.size());
}

std::size_t SampleCount(const Head& head) {
  return static_cast<std::size_t>(head.channels) * static_cast<std::size_t>(head.samplesPerRecord);
}

// Makes the bytes of a file's records in batches, on as many threads as the
// content allows (at most 8; one for files of fewer than 8 records).
class RecordMaker {
 public:
  RecordMaker(const Head& head, RecordContent& content, std::size_t records, const std::vector<SampleValue>& over)
      : m_size(static_cast<std::size_t>(RecordSize(head.channels, head.samplesPerRecord))),
        m_start(StartTime(head)),
        m_over(over),
        m_channels(head.channels) {
    m_contents.push_back(&content);
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned threads = records < 8 ? 1 : std::clamp(cores, 1u, 8u);
    try {
      for (unsigned t = 1; t < threads; ++t) {
        std::unique_ptr<RecordContent> fresh = content.Fresh();
        if (!fresh || !fresh->Prepare(head).empty()) break;
        m_owned.push_back(std::move(fresh));
        m_contents.push_back(m_owned.back().get());
      }
    } catch (const std::exception&) {
      // fewer threads
    }
    m_scratch.assign(m_contents.size(), std::vector<float>(SampleCount(head)));
    m_bytes.resize(m_size * 2 * m_contents.size());
  }

  std::size_t BatchSize() const { return m_bytes.size() / m_size; }

  // Makes records first .. first + count - 1 (count <= BatchSize()) and
  // returns their bytes; empty when a thread failed.
  std::span<const uint8_t> Make(std::size_t first, std::size_t count,
                                const std::vector<RecordBlock>& blocks) {
    const std::size_t threads = m_contents.size();
    std::atomic<bool> failed = false;
    auto work = [&](std::size_t t) {
      try {
        for (std::size_t i = t; i < count; i += threads)
          MakeRecord(*m_contents[t], static_cast<int64_t>(first + i), m_start, blocks[first + i],
                     m_scratch[t], m_bytes.data() + i * m_size, m_over, m_channels);
      } catch (...) {
        failed = true;
      }
    };
    {
      std::vector<std::jthread> pool;
      for (std::size_t t = 1; t < threads && t < count; ++t) pool.emplace_back(work, t);
      work(0);
    }
    if (failed) return {};
    return {m_bytes.data(), count * m_size};
  }

 private:
  std::size_t m_size;
  int64_t m_start;
  const std::vector<SampleValue>& m_over;
  int m_channels;
  std::vector<RecordContent*> m_contents;
  std::vector<std::unique_ptr<RecordContent>> m_owned;
  std::vector<std::vector<float>> m_scratch;
  std::vector<uint8_t> m_bytes;
};

// The file a new TS file is written to before it is renamed into place.
std::filesystem::path TempPath(const std::filesystem::path& path) {
  return path.parent_path() / ("." + path.filename().string() + ".part");
}

std::string CheckGeometry(const Head& head) {
  if (head.channels == 0 || head.samplesPerRecord <= 0)
    return "channel count and samples per record must be positive";
  if (RecordSize(head.channels, head.samplesPerRecord) > kMaxRecordBytes)
    return "a record of more than 1 GiB is not supported";
  return "";
}

bool WriteAll(std::FILE* f, const void* data, std::size_t n) {
  return n == 0 || std::fwrite(data, 1, n, f) == n;
}

std::string WriteFile(const std::filesystem::path& path, const FileSpec& spec,
                      RecordContent& content) {
  if (std::string e = CheckGeometry(spec.head); !e.empty()) return e;
  if (std::string e = content.Prepare(spec.head); !e.empty()) return e;
  const int64_t recordSize = RecordSize(spec.head.channels, spec.head.samplesPerRecord);
  if (spec.tailBytes >= recordSize) return "a partial record must be shorter than a record";
  const int64_t whole = 256 + recordSize * static_cast<int64_t>(spec.records.size());
  if (-spec.tailBytes > whole) return "cannot cut more bytes than the file holds";
  for (const SampleValue& v : spec.values) {
    if (v.record < 0 || v.record >= static_cast<int64_t>(spec.records.size()) || v.sample < 0 ||
        v.sample >= spec.head.samplesPerRecord || v.channel < 0 || v.channel >= spec.head.channels)
      return "sample " + std::to_string(v.sample) + " of channel " + std::to_string(v.channel) + " of record " +
             std::to_string(v.record) + " is not in the file";
  }

  const std::filesystem::path temp = TempPath(path);
  std::string error;
  {
    FilePtr f(std::fopen(temp.c_str(), "wb"));
    if (!f) return SysError("cannot create", temp);
    const auto head = EncodeHead(spec.head);
    bool ok = WriteAll(f.get(), head.data(), head.size());
    std::vector<RecordBlock> blocks = spec.records;
    if (spec.tailBytes > 0) {  // the partial record is made like one more record
      RecordBlock next = blocks.empty() ? RecordBlock{} : blocks.back();
      next.offset = blocks.empty() ? 0 : next.offset + spec.head.recordInterval;
      blocks.push_back(next);
    }
    RecordMaker maker(spec.head, content, blocks.size(), spec.values);
    for (std::size_t first = 0; ok && first < blocks.size(); first += maker.BatchSize()) {
      const std::size_t count = std::min(maker.BatchSize(), blocks.size() - first);
      std::span<const uint8_t> bytes = maker.Make(first, count, blocks);
      if (bytes.empty()) {
        error = "cannot make the records of " + path.string();
        ok = false;
        break;
      }
      if (first + count > spec.records.size())  // only the head of the partial record
        bytes = bytes.first(bytes.size() - static_cast<std::size_t>(recordSize - spec.tailBytes));
      ok = WriteAll(f.get(), bytes.data(), bytes.size());
    }
    if (!ok && error.empty()) error = SysError("cannot write", temp);
    if (ok && std::fflush(f.get()) != 0) error = SysError("cannot write", temp);
    if (std::fclose(f.release()) != 0 && error.empty()) error = SysError("cannot close", temp);
  }
  std::error_code ec;
  if (error.empty() && spec.tailBytes < 0) {
    std::filesystem::resize_file(temp, static_cast<uintmax_t>(whole + spec.tailBytes), ec);
    if (ec) error = "cannot shorten " + temp.string() + ": " + ec.message();
  }
  if (error.empty()) {
    std::filesystem::rename(temp, path, ec);
    if (ec) error = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
  }
  if (!error.empty()) std::filesystem::remove(temp, ec);
  return error;
}

std::string AppendRecords(const std::filesystem::path& path, int64_t count,
                          RecordContent& content) {
  if (count < 0) return "the record count to append must not be negative";
  FilePtr f(std::fopen(path.c_str(), "r+b"));
  if (!f) return SysError("cannot open", path);
  std::array<uint8_t, kHeadSize> headBytes{};
  if (std::fread(headBytes.data(), 1, headBytes.size(), f.get()) != headBytes.size())
    return path.string() + " is shorter than a TS head";
  const Head head = DecodeHead(headBytes);
  if (head.tag != kHeadTag) return path.string() + " is no TS file";
  if (std::string e = CheckGeometry(head); !e.empty()) return path.string() + ": " + e;
  if (std::string e = content.Prepare(head); !e.empty()) return e;

  std::error_code ec;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  if (ec) return "cannot read the size of " + path.string() + ": " + ec.message();
  const int64_t recordSize = RecordSize(head.channels, head.samplesPerRecord);
  const int64_t whole = (size - 256) / recordSize;
  const int64_t present = (size - 256) % recordSize;  // bytes of a partial record

  RecordBlock block;  // template for the appended records
  if (whole > 0) {
    std::array<uint8_t, kRecordBlockSize> tail{};
    if (fseeko(f.get(), static_cast<off_t>(256 + whole * recordSize - 32), SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), f.get()) != tail.size())
      return SysError("cannot read the last record of", path);
    block = DecodeRecordBlock(tail);
    if (block.tag != kRecordTag) return path.string() + ": the last record block has a wrong tag";
    block.offset += head.recordInterval;
  }
  block.enabled = 1;

  if (fseeko(f.get(), 0, SEEK_END) != 0) return SysError("cannot seek in", path);
  std::vector<float> values(SampleCount(head));
  std::vector<uint8_t> bytes(static_cast<std::size_t>(recordSize));
  const int64_t start = StartTime(head);
  for (int64_t j = 0; j < count; ++j) {
    MakeRecord(content, whole + j, start, block, values, bytes.data());
    const std::size_t skip = j == 0 ? static_cast<std::size_t>(present) : 0;
    if (!WriteAll(f.get(), bytes.data() + skip, bytes.size() - skip))
      return SysError("cannot write", path);
    block.offset += head.recordInterval;
  }
  if (std::fflush(f.get()) != 0) return SysError("cannot write", path);
  if (std::fclose(f.release()) != 0) return SysError("cannot close", path);
  return "";
}

}  // namespace

FileSpec MakeFileSpec(const Head& head, int64_t count) {
  FileSpec spec;
  spec.head = head;
  spec.head.recordCount = static_cast<int32_t>(count);
  spec.records.resize(static_cast<std::size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    spec.records[static_cast<std::size_t>(i)].offset =
        static_cast<uint32_t>(i * head.recordInterval);
  return spec;
}

// Exceptions (memory for an absurd record length) end as error texts.
std::string WriteTsFile(const std::filesystem::path& path, const FileSpec& spec,
                        RecordContent& content) {
  try {
    return WriteFile(path, spec, content);
  } catch (const std::exception& e) {
    std::error_code ec;
    std::filesystem::remove(TempPath(path), ec);
    return "cannot write " + path.string() + ": " + e.what();
  }
}

std::string AppendTsRecords(const std::filesystem::path& path, int64_t count,
                            RecordContent& content) {
  try {
    return AppendRecords(path, count, content);
  } catch (const std::exception& e) {
    return "cannot append to " + path.string() + ": " + e.what();
  }
}

}  // namespace tsgen
