// TS head and record writers, channel interleaving, the text export of a
// record and the parameter block files.
#include "libprs/common/TsWriters.h"

#include "libprs/common/Zr7TsFile.h"

#include "TsWriteFailure.h"
#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace fs = std::filesystem;
using tstest::Pattern;
using tstest::TinyHead;
using tstest::WritePattern;
using zr7test::ReadFileBytes;
using zr7test::TempDir;

namespace {

TEST(TsWriters, HeadAndRecordsMakeAReadableFile) {
  TempDir dir;
  const std::string path = (dir / "w.TS2").string();
  TsHead head;
  head.nch = 5;
  head.nsamp = 2;
  head.sampleRate = 6000;
  head.serial = 12;
  ASSERT_EQ(WriteTsHead(path, 3, head), 0);
  const std::string bytes = ReadFileBytes(path).value();
  ASSERT_EQ(bytes.size(), kTsHeadSize);
  TsHead expected = head;
  expected.nch = 3;  // the override changes offset 38 and nothing else
  const TsHeadBytes encoded = EncodeTsHead(expected);
  EXPECT_EQ(bytes, std::string(encoded.begin(), encoded.end()));

  const float samples[6] = {1, 2, 3, 4, 5, 6};
  TsRecInfo block;
  block.offset = 7;
  ASSERT_EQ(AppendTsRecord(path, samples, block, 3, 2), 0);
  ASSERT_EQ(AppendTsRecord(path, samples, block, 3, 2), 0);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path, false));
  EXPECT_EQ(file.m_head.nrec, 2);
  ASSERT_EQ(file.ReadRecord(1), 0);
  EXPECT_EQ(file.m_chData, (std::vector<std::vector<float>>{{1, 4}, {2, 5}, {3, 6}}));
  EXPECT_EQ(file.m_recInfo.offset, 7u);

  EXPECT_EQ(WriteTsHead((dir / "missing" / "x.TS2").string(), 0, head), 1);
  EXPECT_EQ(AppendTsRecord((dir / "missing" / "x.TS2").string(), samples, block, 3, 2), 1);
  EXPECT_EQ(AppendTsRecord(path, samples, block, 0, 2), 1);
  {
    tstest::ScopedFileSizeLimit full(static_cast<int64_t>(fs::file_size(path)) + 10);
    EXPECT_EQ(AppendTsRecord(path, samples, block, 3, 2), 1);
  }
}

TEST(TsWriters, InterleaveKeepsTheFirstChannels) {
  const std::vector<std::vector<float>> channels{{1, 2}, {3, 4}, {5, 6}};
  std::array<float, 6> out{};
  ASSERT_TRUE(InterleaveChannels(channels, 2, out.data(), 4));
  EXPECT_EQ(out, (std::array<float, 6>{1, 3, 2, 4, 0, 0}));
  ASSERT_TRUE(InterleaveChannels(channels, 3, out.data(), 6));
  EXPECT_EQ(out, (std::array<float, 6>{1, 3, 5, 2, 4, 6}));

  struct Case {
    std::vector<std::vector<float>> channels;
    int n;
    int64_t capacity;
  };
  const Case refused[] = {
      {{}, 1, 6}, {{{}, {1}}, 1, 6}, {channels, 4, 6}, {channels, 0, 6}, {channels, 3, 5},
      {{{1, 2}, {3}}, 2, 6},  // a channel shorter than the first
  };
  for (const Case& c : refused) {
    std::array<float, 6> untouched{-1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(InterleaveChannels(c.channels, c.n, untouched.data(), c.capacity)) << c.n;
    EXPECT_EQ(untouched[0], -1);
  }
}

TEST(TsWriters, RecordAsTextWithOneLinePerSample) {
  TempDir dir;
  const fs::path ts = dir / "r.TS2";
  WritePattern(ts, TinyHead(2, 3, 6000), 2);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(ts.string(), false));
  const std::string text = (dir / "r.txt").string();
  EXPECT_EQ(file.SaveRecordToAscii(text), 1);  // no record held yet
  EXPECT_FALSE(fs::exists(text));

  ASSERT_EQ(file.ReadRecord(1), 0);
  ASSERT_EQ(file.SaveRecordToAscii(text), 0);
  EXPECT_EQ(ReadFileBytes(text).value(),
            "3\r\n"
            "1.000000000000e+03, 1.001000000000e+03\r\n"
            "1.010000000000e+03, 1.011000000000e+03\r\n"
            "1.020000000000e+03, 1.021000000000e+03\r\n");
  EXPECT_EQ(file.SaveRecordToAscii((dir / "missing" / "r.txt").string()), 1);
}

TEST(TsWriters, ParameterBlockFiles) {
  TempDir dir;
  std::array<uint8_t, kPrmBlockSize> block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  const std::string path = (dir / "a.prm").string();
  ASSERT_EQ(WritePrmFile(path, block), 0);
  std::array<uint8_t, kPrmBlockSize> read{};
  ASSERT_EQ(ReadPrmFile(read, path), 0);
  EXPECT_EQ(read, block);

  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "short.prm", "abc"));
  read.fill(0xEE);
  EXPECT_EQ(ReadPrmFile(read, (dir / "short.prm").string()), 1);
  EXPECT_EQ(read[0], 'a');
  EXPECT_EQ(read[3], 0xEE);
  EXPECT_EQ(ReadPrmFile(read, (dir / "none.prm").string()), 1);
  EXPECT_EQ(WritePrmFile((dir / "missing" / "a.prm").string(), block), 1);
  EXPECT_EQ(WritePrmFile("/dev/full", block), 1);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace
