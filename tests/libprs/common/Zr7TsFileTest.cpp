// Reading TS files: record counts, demultiplexing, seeking, the 75 Hz mean,
// bad heads and failing reads.
#include "libprs/common/Zr7TsFile.h"

#include "libprs/common/TimeHelpers.h"

#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>

namespace fs = std::filesystem;
using tstest::Pattern;
using tstest::TinyHead;
using tstest::WritePattern;
using zr7test::TempDir;

namespace {

TEST(Zr7TsFile, CountsWholeRecordsFromTheFileSize) {
  TempDir dir;
  const int64_t record = 5 * 8 * 4 + 32;
  struct Case {
    int64_t tail;  // bytes after 4 whole records (negative: cut)
    uint16_t correction;
    int32_t stored;
    int32_t count;
  };
  const Case cases[] = {
      {0, 0, 4, 4}, {1, 0, 4, 4}, {record - 1, 0, 0, 4}, {-1, 0, 99, 3}, {-10, 10, 4, 4},
  };
  for (const Case& c : cases) {
    tsgen::FileSpec spec = tsgen::MakeFileSpec(TinyHead(), 4);
    spec.tailBytes = c.tail;
    spec.head.countCorrection = c.correction;
    spec.head.recordCount = c.stored;
    WritePattern(dir / "a.TS1", spec);
    CZr7TsFile file;
    ASSERT_TRUE(file.Open((dir / "a.TS1").string(), false)) << file.m_lastError;
    EXPECT_EQ(file.m_head.nrec, c.count) << "tail " << c.tail;
    EXPECT_EQ(file.m_lastError, "");
    EXPECT_EQ(file.m_startTime, MakeTime(2024, 5, 1, 10, 0));
  }
}

TEST(Zr7TsFile, ReadsForwardAndBackward) {
  TempDir dir;
  const fs::path path = dir / "b.TS2";
  WritePattern(path, TinyHead(5, 8, 6000), 6);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  EXPECT_EQ(file.m_curRec, -1);

  std::vector<float> raw(40);
  for (int r : {5, 2, 3}) {
    ASSERT_EQ(file.ReadRecord(r, raw.data()), 0) << file.m_lastError;
    EXPECT_EQ(file.m_curRec, r);
    EXPECT_EQ(file.m_recInfo.offset, static_cast<uint32_t>(r));
    ASSERT_EQ(file.m_chData.size(), 5u);
    for (int c = 0; c < 5; ++c) {
      ASSERT_EQ(file.m_chData[c].size(), 8u);
      for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(file.m_chData[c][s], Pattern(r, s, c));
        EXPECT_EQ(raw[s * 5 + c], Pattern(r, s, c));
      }
    }
  }

  // The current record, an index past the end or before the start: nothing read.
  file.m_chData[0][0] = -1.0f;
  for (int r : {3, 6, -1}) {
    EXPECT_EQ(file.ReadRecord(r), 0);
    EXPECT_EQ(file.m_curRec, 3);
    EXPECT_EQ(file.m_chData[0][0], -1.0f);
  }
}

TEST(Zr7TsFile, KeepsTheMaskedChannelsOfFiveChannelFilesOnly) {
  TempDir dir;
  struct Case {
    int channels;
    std::vector<bool> mask;
    std::vector<int> kept;
  };
  const Case cases[] = {
      {5, {true, false, true, true, false}, {0, 2, 3}},
      {5, {true, true, true, true}, {0, 1, 2, 3, 4}},  // four entries: five true instead
      {4, {true, true, false, true, true}, {0, 1, 2, 3}},
      {2, {false, true, true, true, true}, {0, 1}},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / ("m" + std::to_string(c.channels) + ".TS2");
    WritePattern(path, TinyHead(c.channels, 3, 6000), 2);
    CZr7TsFile file;
    file.SetChannelMask(c.mask);
    ASSERT_TRUE(file.Open(path.string(), false));
    ASSERT_EQ(file.ReadRecord(1), 0);
    ASSERT_EQ(file.m_chData.size(), c.kept.size()) << c.channels;
    for (std::size_t k = 0; k < c.kept.size(); ++k) {
      EXPECT_EQ(file.m_chData[k], (std::vector<float>{Pattern(1, 0, c.kept[k]), Pattern(1, 1, c.kept[k]),
                                                      Pattern(1, 2, c.kept[k])}));
    }
  }

  std::vector<std::vector<float>> out{{42.0f}};
  const float data[4] = {1, 2, 3, 4};
  EXPECT_FALSE(DemuxTsRecord(data, out, 0, 2, 4, {}));
  EXPECT_FALSE(DemuxTsRecord(data, out, 2, 0, 4, {}));
  EXPECT_FALSE(DemuxTsRecord(data, out, 2, 3, 4, {}));
  EXPECT_EQ(out, (std::vector<std::vector<float>>{{42.0f}}));
  ASSERT_TRUE(DemuxTsRecord(data, out, 2, 2, 4, {}));
  EXPECT_EQ(out, (std::vector<std::vector<float>>{{1, 3}, {2, 4}}));
}

TEST(Zr7TsFile, RecordsLargerThanOneReadChunkSplitAlike) {
  // 30001 samples of five channels: the samples are read in several chunks,
  // the last with a number of samples that is no multiple of four.
  TempDir dir;
  const fs::path path = dir / "big.TS1";
  WritePattern(path, TinyHead(5, 30001, 192000), 2);
  for (const std::vector<bool>& mask : {std::vector<bool>(5, true), std::vector<bool>{false, true, false, true, true}}) {
    CZr7TsFile chunked;
    CZr7TsFile whole;
    chunked.SetChannelMask(mask);
    whole.SetChannelMask(mask);
    ASSERT_TRUE(chunked.Open(path.string(), false));
    ASSERT_TRUE(whole.Open(path.string(), false));
    std::vector<float> raw(5 * 30001);
    ASSERT_EQ(chunked.ReadRecord(1), 0);
    ASSERT_EQ(whole.ReadRecord(1, raw.data()), 0);
    EXPECT_EQ(chunked.m_chData, whole.m_chData);
    EXPECT_EQ(chunked.m_recInfo.offset, 1u);
    int k = 0;
    for (int c = 0; c < 5; ++c) {
      if (!mask[c]) continue;
      const std::vector<float>& channel = chunked.m_chData[k++];
      ASSERT_EQ(channel.size(), 30001u);
      for (int s = 0; s < 30001; ++s) ASSERT_EQ(channel[s], Pattern(1, s, c)) << c << " " << s;
    }
  }
}

TEST(Zr7TsFile, Rate75RecordsLoseTheirMeanButNotTheRawCopy) {
  TempDir dir;
  const fs::path path = dir / "c.TS3";
  WritePattern(path, TinyHead(5, 16, 75), 3);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  EXPECT_EQ(file.m_head.recInterval, 60);
  std::vector<float> raw(80);
  ASSERT_EQ(file.ReadRecord(2, raw.data()), 0);
  for (int c = 0; c < 5; ++c) {
    double mean = 0.0;
    for (float v : file.m_chData[c]) mean += v;
    EXPECT_NEAR(mean / 16, 0.0, 1e-4) << c;
    // The pattern rises by 10 per sample: the first sample lies 75 below the mean.
    EXPECT_NEAR(file.m_chData[c][0], -75.0f, 1e-3f);
  }
  for (int s = 0; s < 16; ++s) EXPECT_EQ(raw[s * 5 + 4], Pattern(2, s, 4));

  // Only Open applies the 60-second interval of the 75 Hz band.
  CZr7TsFile other;
  ASSERT_TRUE(other.OpenWithLastPos(path.string()));
  EXPECT_EQ(other.m_head.recInterval, 1);
  ASSERT_EQ(other.Reopen(path.string()), 0);
  EXPECT_EQ(other.m_head.recInterval, 1);
}

TEST(Zr7TsFile, RefusesWhatIsNoTsFile) {
  TempDir dir;
  const std::string records(2 * (5 * 8 * 4 + 32), '\0');
  const auto headWith = [&](auto change) {
    tsgen::Head head = TinyHead();
    change(head);
    return tstest::HeadBytes(head) + records;
  };
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file at all
    const char* error;
  };
  const Case cases[] = {
      {"missing", "", "Failed to Open File!"},
      {"short", std::string(100, 'x'), "Failed to Read File Tag!"},
      {"tag", headWith([](tsgen::Head& h) { h.tag = 0x4849; }), "Wrong File Format"},
      {"no channels", headWith([](tsgen::Head& h) { h.channels = 0; }), "Wrong File Format"},
      {"six channels", headWith([](tsgen::Head& h) { h.channels = 6; }), "Wrong File Format"},
      {"negative rate", headWith([](tsgen::Head& h) { h.sampleRate = -6000; }), "Wrong File Format"},
      {"no samples", headWith([](tsgen::Head& h) { h.samplesPerRecord = 0; }), "Wrong File Format"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.name;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(zr7test::WriteFileBytes(path, c.bytes));
    }
    CZr7TsFile file;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second Open reads the file again
      EXPECT_FALSE(file.Open(path.string(), false)) << c.name;
      EXPECT_EQ(file.m_lastError, c.error) << c.name;
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(file.m_path, "");
    }
    EXPECT_EQ(file.Reopen(path.string()), c.bytes.size() >= 256 ? 4 : 1) << c.name;
  }

  // A huge sample count is a valid head whose file holds no whole record:
  // nothing is allocated for it.
  const fs::path huge = dir / "huge";
  ASSERT_TRUE(zr7test::WriteFileBytes(huge, headWith([](tsgen::Head& h) { h.samplesPerRecord = 0x7fffffff; })));
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(huge.string(), false));
  EXPECT_EQ(file.m_head.nrec, 0);
  EXPECT_EQ(file.ReadRecord(0), 0);
  EXPECT_TRUE(file.m_chData.empty());
}

TEST(Zr7TsFile, AFailedReadSticksUntilTheFileIsOpenedAgain) {
  TempDir dir;
  const fs::path path = dir / "d.TS2";
  WritePattern(path, TinyHead(), 3);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  ASSERT_EQ(file.ReadRecord(0), 0);
  fs::resize_file(path, fs::file_size(path) - 10);  // the last block loses its end

  EXPECT_EQ(file.ReadRecord(2), 1);
  EXPECT_EQ(file.m_lastError, "File Read Fail for " + path.string());
  EXPECT_EQ(file.m_curRec, -1);
  EXPECT_TRUE(file.m_chData.empty());
  EXPECT_EQ(file.ReadRecord(1), 1);
  EXPECT_EQ(file.CheckStatus(false), 1);

  EXPECT_TRUE(file.Open(path.string(), false));  // still the open file: not read again
  EXPECT_EQ(file.ReadRecord(1), 1);
  file.Close();
  ASSERT_TRUE(file.Open(path.string(), false));
  EXPECT_EQ(file.m_head.nrec, 2);
  EXPECT_EQ(file.ReadRecord(1), 0);
  EXPECT_EQ(file.CheckStatus(true), 0);
}

TEST(Zr7TsFile, ARecordBlockWithoutItsTagIsAFormatError) {
  TempDir dir;
  const fs::path path = dir / "e.TS2";
  tsgen::FileSpec spec = tsgen::MakeFileSpec(TinyHead(), 3);
  spec.records[1].tag = 0x1234;
  WritePattern(path, spec);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  ASSERT_EQ(file.ReadRecord(0), 0);
  EXPECT_EQ(file.ReadRecord(1), 4);
  EXPECT_EQ(file.m_lastError, "Wrong File Format for " + path.string());
  EXPECT_EQ(file.m_curRec, -1);
  EXPECT_TRUE(file.m_chData.empty());
  EXPECT_EQ(file.ReadRecord(2), 0);  // the file itself is still readable
}

// A sample that is not a finite number (NaN, an infinity) damages its whole
// record, in whichever channel and chunk of the read it lies, kept or not:
// no reader gets it, while finite extremes are samples like any other.
TEST(Zr7TsFile, ARecordHoldingASampleThatIsNotANumberIsDamaged) {
  constexpr int kSamples = 30001;  // read in several chunks, the last one ragged
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    int sample, channel;
    float value;
    bool damaged;
  };
  const Case cases[] = {
      {"NaN first", 0, 0, nan, true},
      {"infinity last", kSamples - 1, 4, inf, true},
      {"minus infinity in a middle chunk of a channel left out", 20000, 1, -inf, true},
      {"signalling NaN", 13107, 3, std::numeric_limits<float>::signaling_NaN(), true},
      {"largest float", 5, 2, std::numeric_limits<float>::max(), false},
      {"smallest denormal", 7, 2, -std::numeric_limits<float>::denorm_min(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir / "n.TS1";
    WritePattern(path, TinyHead(5, kSamples, 192000), 3);
    {
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(256 + (5 * kSamples * 4 + 32) + (c.sample * 5 + c.channel) * 4);
      f.write(reinterpret_cast<const char*>(&c.value), sizeof c.value);
      ASSERT_TRUE(f.good());
    }
    CZr7TsFile file;
    file.SetChannelMask({true, false, true, true, true});
    ASSERT_TRUE(file.Open(path.string(), false));
    ASSERT_EQ(file.ReadRecord(0), 0);
    std::vector<float> raw(5 * kSamples);
    TsRecInfo block;
    if (!c.damaged) {
      ASSERT_EQ(file.ReadRecord(1), 0);
      EXPECT_EQ(file.ReadRawRecord(1, raw.data(), block), 0);
      EXPECT_EQ(raw[c.sample * 5 + c.channel], c.value);
      continue;
    }
    const std::string error = "Sample Not a Number in Record 2 of " + path.string();
    EXPECT_EQ(file.ReadRecord(1), kTsRecordDamaged);
    EXPECT_EQ(file.m_lastError, error);
    EXPECT_EQ(file.m_curRec, -1);
    EXPECT_TRUE(file.m_chData.empty());
    EXPECT_EQ(file.ReadRecord(1, raw.data()), kTsRecordDamaged);
    EXPECT_EQ(file.ReadRawRecord(1, raw.data(), block), kTsRecordDamaged);
    EXPECT_EQ(file.m_lastError, error);
    EXPECT_EQ(file.ReadRecordBlock(1, block), 0);  // the block alone is sound
    EXPECT_EQ(file.ReadRecord(2), 0);              // and so are the other records
    EXPECT_EQ(file.m_chData[0][kSamples - 1], Pattern(2, kSamples - 1, 0));
  }
}

// With a sample limit, a record holding a sample beyond it in magnitude is
// damaged as one holding a sample that is not a number, in every chunk of
// the read, at every rate; a sample that is not a number names the record
// first. The limit itself and anything within it are samples like any
// other, and without a limit so is every finite number.
TEST(Zr7TsFile, ARecordBeyondTheSampleLimitIsDamaged) {
  constexpr int kSamples = 30001;  // read in several chunks, the last one ragged
  // Above the pattern's own samples (record 2 reaches 302004).
  constexpr float kLimit = 1e6f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Put {
    int sample, channel;
    float value;
  };
  struct Case {
    const char* name;
    int rate;
    std::vector<Put> puts;
    const char* error;  // "" when the record reads
  } cases[] = {
      {"a spike in the last chunk", 192000, {{kSamples - 1, 2, 1e12f}}, "Sample Out of Range"},
      {"a flipped exponent, negative", 192000, {{3, 0, -3e38f}}, "Sample Out of Range"},
      {"just beyond the limit", 192000, {{20000, 4, std::nextafter(kLimit, 1e30f)}}, "Sample Out of Range"},
      {"the limit", 192000, {{20000, 4, kLimit}, {5, 1, -kLimit}}, ""},
      {"not a number after a spike", 192000, {{1, 1, 1e12f}, {20000, 3, nan}}, "Sample Not a Number"},
      {"a spike at 75 Hz", 75, {{100, 3, -1e7f}}, "Sample Out of Range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir / "s.TS1";
    WritePattern(path, TinyHead(5, kSamples, c.rate), 3);
    for (const Put& put : c.puts) {
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(256 + (5 * kSamples * 4 + 32) + (put.sample * 5 + put.channel) * 4);
      f.write(reinterpret_cast<const char*>(&put.value), sizeof put.value);
      ASSERT_TRUE(f.good());
    }
    const bool notANumber = std::string(c.error) == "Sample Not a Number";
    CZr7TsFile unlimited;
    ASSERT_TRUE(unlimited.Open(path.string(), false));
    EXPECT_EQ(unlimited.ReadRecord(1), notANumber ? kTsRecordDamaged : 0);

    CZr7TsFile file;
    file.SetSampleLimit(kLimit);
    ASSERT_TRUE(file.Open(path.string(), false));
    std::vector<float> raw(5 * kSamples);
    TsRecInfo block;
    EXPECT_EQ(file.ReadRecord(2), 0);
    if (*c.error == 0) {
      EXPECT_EQ(file.ReadRecord(1), 0);
      EXPECT_EQ(file.ReadRawRecord(1, raw.data(), block), 0);
      continue;
    }
    const std::string error = std::string(c.error) + " in Record 2 of " + path.string();
    EXPECT_EQ(file.ReadRecord(1), kTsRecordDamaged);
    EXPECT_EQ(file.m_lastError, error);
    EXPECT_EQ(file.m_curRec, -1);
    EXPECT_EQ(file.ReadRecord(1, raw.data()), kTsRecordDamaged);
    EXPECT_EQ(file.ReadRawRecord(1, raw.data(), block), kTsRecordDamaged);
    EXPECT_EQ(file.m_lastError, error);
    EXPECT_EQ(file.ReadRecord(0), 0);  // the other records stay readable
    // A limit that is no number leaves only the numbers' check.
    file.SetSampleLimit(nan);
    EXPECT_EQ(file.ReadRecord(1), notANumber ? kTsRecordDamaged : 0);
  }
}

TEST(Zr7TsFile, ARecordsBlockAloneLeavesTheCurrentRecord) {
  TempDir dir;
  const fs::path path = dir / "f.TS2";
  tsgen::FileSpec spec = tsgen::MakeFileSpec(TinyHead(), 4);
  spec.records[1].enabled = 0;
  spec.records[2].tag = 0x1234;
  WritePattern(path, spec);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  ASSERT_EQ(file.ReadRecord(3), 0);
  const TsRecInfo current = file.m_recInfo;

  TsRecInfo block;
  ASSERT_EQ(file.ReadRecordBlock(1, block), 0) << file.m_lastError;
  EXPECT_EQ(block.enabled, 0);
  EXPECT_EQ(block.offset * 3, current.offset);  // records one interval apart
  EXPECT_EQ(file.m_curRec, 3);
  EXPECT_EQ(file.m_recInfo.offset, current.offset);
  EXPECT_EQ(file.m_chData[0][0], Pattern(3, 0, 0));

  EXPECT_EQ(file.ReadRecordBlock(2, block), 4);
  EXPECT_EQ(file.m_lastError, "Wrong File Format for " + path.string());
  for (int index : {4, -1}) {
    EXPECT_EQ(file.ReadRecordBlock(index, block), 3);
    EXPECT_EQ(file.m_lastError, "End of File for " + path.string());
  }
  fs::resize_file(path, fs::file_size(path) - 10);  // the last block loses its end
  EXPECT_EQ(file.ReadRecordBlock(3, block), 1);
  EXPECT_EQ(file.m_lastError, "File Read Fail for " + path.string());
  EXPECT_EQ(file.ReadRecordBlock(0, block), 1);  // a failed read sticks, as for ReadRecord
}

// A record is found by its time wherever it lies: behind a gap of many
// records, whatever the hint, over damaged records; a time no sound record
// has is none, after every record was looked at (so every damaged one was
// met). The current record stays. The records end with the last one that
// can be read.
TEST(Zr7TsFile, FindsARecordByItsTimeAcrossGaps) {
  TempDir dir;
  const fs::path path = dir / "g.TS1";
  // Seconds 0 .. 9 and 40 .. 99: 70 records; record 50 (second 80) damaged.
  tsgen::FileSpec spec = tsgen::MakeFileSpec(TinyHead(), 70);
  for (std::size_t i = 10; i < spec.records.size(); ++i) spec.records[i].offset = static_cast<uint32_t>(i + 30);
  spec.records[50].tag = 0x1234;
  WritePattern(path, spec);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  ASSERT_EQ(file.ReadRecord(3), 0);
  EXPECT_EQ(file.RecordsEndTime(), file.m_startTime + 100);

  struct Case {
    const char* name;
    int64_t second, hint;
    int32_t index;  // -1: none
    std::set<int32_t> damaged;
  } cases[] = {
      {"where the hint says", 5, 5, 5, {}},
      {"behind the gap, hinted by the time", 45, 45, 15, {}},
      {"behind the gap, hinted far before", 99, 0, 69, {}},
      {"before the gap, hinted far after", 3, 69, 3, {}},
      {"in the gap", 20, 20, -1, {50}},
      {"of a damaged record", 80, 80, -1, {50}},
      {"after a damaged record", 81, 50, 51, {50}},
      {"before the start", -1, 0, -1, {50}},
      {"at the end", 100, 69, -1, {50}},
      {"hinted before the file", 7, -1000, 7, {}},
      {"hinted far beyond the file", 98, int64_t{1} << 40, 68, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZr7TsFile fresh;  // which records a search meets depends on those before
    ASSERT_TRUE(fresh.Open(path.string(), false));
    int32_t index = -1;
    TsRecInfo block;
    std::set<int32_t> damaged;
    const TsTimeLookup found = fresh.FindRecordByTime(fresh.m_startTime + c.second, c.hint, index, block, &damaged);
    EXPECT_EQ(found, c.index < 0 ? TsTimeLookup::None : TsTimeLookup::Found);
    if (c.index >= 0) {
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(block.offset, static_cast<uint32_t>(c.second));
    }
    EXPECT_EQ(damaged, c.damaged);
    // The same search on the file searched before, in every way.
    const TsTimeLookup again = file.FindRecordByTime(file.m_startTime + c.second, c.hint, index, block);
    EXPECT_EQ(again, found);
    if (c.index >= 0) {
      EXPECT_EQ(index, c.index);
    }
  }
  EXPECT_EQ(file.m_curRec, 3);
  EXPECT_EQ(file.m_chData[0][0], Pattern(3, 0, 0));

  // The last record damaged: the records end with the one before.
  spec.records.back().tag = 0x1234;
  WritePattern(path, spec);
  CZr7TsFile damagedEnd;
  ASSERT_TRUE(damagedEnd.Open(path.string(), false));
  EXPECT_EQ(damagedEnd.RecordsEndTime(), damagedEnd.m_startTime + 99);

  // A count correction promises a record the file lacks: the read fails.
  spec = tsgen::MakeFileSpec(TinyHead(), 4);
  spec.head.countCorrection = 5 * 8 * 4 + 32;
  WritePattern(path, spec);
  int32_t index = -1;
  TsRecInfo block;
  // A time no record has: every record's time is looked at, the promised
  // one is none, and the records the file holds are still found.
  CZr7TsFile looked;
  ASSERT_TRUE(looked.Open(path.string(), false));
  EXPECT_EQ(looked.FindRecordByTime(looked.m_startTime - 10, 0, index, block), TsTimeLookup::None);
  EXPECT_EQ(looked.FindRecordByTime(looked.m_startTime + 2, 0, index, block), TsTimeLookup::Found);
  EXPECT_EQ(index, 2);
  CZr7TsFile promised;
  ASSERT_TRUE(promised.Open(path.string(), false));
  ASSERT_EQ(promised.m_head.nrec, 5);
  EXPECT_EQ(promised.FindRecordByTime(promised.m_startTime + 4, 4, index, block), TsTimeLookup::ReadFailed);
  EXPECT_EQ(promised.m_lastError, "File Read Fail for " + path.string());
  CZr7TsFile none;
  ASSERT_TRUE(none.Open(path.string(), false));
  EXPECT_EQ(none.RecordsEndTime(), none.m_startTime + 5);  // the last block fails: interval x records
}

// A box's clock can fail: a record's time then repeats an earlier one or
// lies before it. A search finds every time wherever it lies, also a time
// moved beyond the last record's; a time no record has is none. Of records
// that share a time, the one found is the one the hint leads to, else the
// first. A later search looks among the times of all records (read once).
TEST(Zr7TsFile, FindsARecordWhoseTimeIsOutOfOrder) {
  TempDir dir;
  const fs::path path = dir / "clock.TS1";
  // Seconds 0 .. 19 with records 5 and 6 swapped, record 12 repeating 11,
  // record 15 stepped back to 2 and the last two swapped (19, then 18).
  tsgen::FileSpec spec = tsgen::MakeFileSpec(TinyHead(), 20);
  std::swap(spec.records[5].offset, spec.records[6].offset);
  spec.records[12].offset = 11;
  spec.records[15].offset = 2;
  std::swap(spec.records[18].offset, spec.records[19].offset);
  WritePattern(path, spec);
  struct Case {
    int64_t second, hint;
    int32_t index;  // -1: none
  } cases[] = {{5, 5, 6},   {6, 6, 5},   {11, 11, 11}, {11, 12, 12}, {2, 15, 15}, {2, 2, 2},  {18, 18, 19},
               {19, 19, 18}, {0, 0, 0}, {12, 12, -1}, {15, 15, -1}, {20, 19, -1}, {-1, 0, -1}};
  CZr7TsFile searched;  // searched for every time in turn
  ASSERT_TRUE(searched.Open(path.string(), false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    CZr7TsFile file;
    ASSERT_TRUE(file.Open(path.string(), false));
    int32_t index = -1;
    TsRecInfo block;
    const TsTimeLookup found = file.FindRecordByTime(file.m_startTime + c.second, c.hint, index, block);
    ASSERT_EQ(found, c.index < 0 ? TsTimeLookup::None : TsTimeLookup::Found);
    EXPECT_EQ(searched.FindRecordByTime(file.m_startTime + c.second, c.hint, index, block), found);
    if (c.index < 0) continue;
    EXPECT_EQ(block.offset, static_cast<uint32_t>(c.second));
    ASSERT_EQ(file.FindRecordByTime(file.m_startTime + c.second, c.hint, index, block), found);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(block.offset, static_cast<uint32_t>(c.second));
    EXPECT_EQ(file.m_curRec, -1);
  }
}

TEST(Zr7TsFile, OpeningTheOpenFileAgainKeepsItsState) {
  TempDir dir;
  const fs::path path = dir / "f.TS2";
  WritePattern(path, TinyHead(), 3);
  fs::create_symlink(path, dir / "link.TS2");
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(path.string(), false));
  ASSERT_EQ(file.ReadRecord(1), 0);
  EXPECT_TRUE(file.Open((dir / "link.TS2").string(), false));
  EXPECT_EQ(file.m_curRec, 1);
  EXPECT_EQ(file.m_path, path.string());
  // Names are case-sensitive here: another spelling is another (missing) file.
  EXPECT_FALSE(file.Open((dir / "F.TS2").string(), false));
  EXPECT_EQ(file.m_curRec, 1);
  EXPECT_FALSE(file.IsOpen());
}

TEST(Zr7TsFile, OpenWithLastPosTakesTheLastRecordsPosition) {
  TempDir dir;
  tsgen::Head head = TinyHead();
  head.latitude = 10.0f;
  head.longitude = 20.0f;
  head.elevation = 30.0f;
  tsgen::FileSpec one = tsgen::MakeFileSpec(head, 2);
  one.records[1].latitude = 11.5f;
  one.records[1].longitude = 21.5f;
  one.records[1].elevation = 31.5f;
  WritePattern(dir / "one.TS2", one);
  head.latitude = -5.0f;
  WritePattern(dir / "none.TS2", head, 0);
  tsgen::FileSpec badLast = tsgen::MakeFileSpec(head, 1);
  badLast.records[0].tag = 0;
  badLast.records[0].latitude = 99.0f;
  WritePattern(dir / "bad.TS2", badLast);
  tsgen::FileSpec noFix = tsgen::MakeFileSpec(head, 1);
  noFix.records[0].latitude = 12.0f;
  noFix.records[0].elevation = std::numeric_limits<float>::infinity();
  WritePattern(dir / "nofix.TS2", noFix);

  CZr7TsFile file;
  ASSERT_TRUE(file.OpenWithLastPos((dir / "one.TS2").string()));
  EXPECT_EQ(file.m_head.lat, 11.5f);
  EXPECT_EQ(file.m_head.lon, 21.5f);
  EXPECT_EQ(file.m_head.elev, 31.5f);
  EXPECT_TRUE(file.IsOpen());
  for (const char* name : {"none.TS2", "bad.TS2", "nofix.TS2"}) {  // the head keeps its own position
    ASSERT_TRUE(file.OpenWithLastPos((dir / name).string())) << name;
    EXPECT_EQ(file.m_head.lat, -5.0f) << name;
    EXPECT_EQ(file.m_head.lon, 20.0f) << name;
  }
}

TEST(Zr7TsFile, ReopenReadsTheHeadOfTheGivenFileAndCloses) {
  TempDir dir;
  WritePattern(dir / "g.TS2", TinyHead(), 3);
  tsgen::Head other = TinyHead(4, 8, 75);
  other.serial = 9;
  WritePattern(dir / "h.TS3", other, 5);
  CZr7TsFile file;
  ASSERT_TRUE(file.Open((dir / "g.TS2").string(), false));
  ASSERT_EQ(file.ReadRecord(2), 0);
  ASSERT_EQ(file.Reopen((dir / "h.TS3").string()), 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.m_head.serial, 9);
  EXPECT_EQ(file.m_head.nch, 4);
  EXPECT_EQ(file.m_head.nrec, 5);
  EXPECT_EQ(file.m_startTime, MakeTime(2024, 5, 1, 10, 0));
  EXPECT_EQ(file.Reopen((dir / "missing").string()), 1);
  EXPECT_EQ(file.m_lastError, "File Read Fail for " + (dir / "missing").string());
}

TEST(Zr7TsFile, SkippedRecordsAreNamedOnceFromOne) {
  struct Case {
    std::vector<int32_t> indices;
    const char* want;
  } cases[] = {
      {{}, ""},
      {{5}, "Damaged record 6 of /d/a.TS2 skipped"},
      {{11, 5, 8, 5}, "Damaged records 6, 9 and 12 of /d/a.TS2 skipped"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       "Damaged records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more of /d/a.TS2 skipped"},
  };
  for (const Case& c : cases) EXPECT_EQ(SkippedRecordsText("/d/a.TS2", c.indices), c.want);
}

}  // namespace
