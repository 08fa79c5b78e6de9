// The bytes the generator writes: head fields at their offsets, record layout,
// gaps, disabled and partial records, the count correction, growing a file,
// and the box's file names.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "TsBytes.h"
#include "support/TestSupport.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/MtSite.h"
#include "tools/tsgen/TsFormat.h"
#include "tools/tsgen/TsWriter.h"

namespace {

using tsgen::FileSpec;
using tsgen::Head;
using tsgen::PatternContent;
using tsgentest::TsBytes;

// Bytes of tests/data/tools/head.hex: hex pairs, '#' starts a comment.
std::string FixtureBytes(const std::string& name) {
  std::ifstream in(zr7test::DataDir() / "tools" / name);
  std::string bytes, line;
  while (std::getline(in, line)) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string hex;
    while (fields >> hex) bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
  }
  return bytes;
}

Head FixtureHead() {
  Head h;
  h.serial = 4660;
  h.hardwareVersion = "HW1.2";
  h.softwareVersion = "SW-ABCDE";
  h.chipId1 = 0x11223344;
  h.chipId2 = 0x55667788;
  h.chipId3 = 0x99AABBCC;
  h.year = 2024;
  h.month = 5;
  h.day = 6;
  h.hour = 7;
  h.minute = 8;
  h.channels = 5;
  h.sampleRate = 192000;
  h.samplesPerRecord = 8;
  h.recordCount = 3;
  h.recordInterval = 1;
  h.powerLine = 60;
  h.declination = 1.5f;
  h.latitude = -2.0f;
  h.longitude = 12.5f;
  h.elevation = 100.0f;
  h.eGain = 10;
  h.hGain = 2;
  h.exDipole = 50.0f;
  h.eyDipole = 45.25f;
  h.exAzimuth = 0.5f;
  h.textA = "A";
  h.textB = "0123456789ABCDEF";
  h.hxCoil = "COIL-X";
  h.hyCoil = "COIL-Y";
  h.hzCoil = "COIL-Z";
  h.site = "SITE-01";
  h.operatorName = "OP";
  h.comment = "abcdefghijklmnopqrstuvwxyz012345";
  h.countCorrection = 10;
  return h;
}

std::string AsString(const std::array<uint8_t, 256>& a) { return std::string(a.begin(), a.end()); }

TEST(TsHeadBytes, MatchTheHandMadeFixtureFieldByField) {
  const std::string fixture = FixtureBytes("head.hex");
  ASSERT_EQ(fixture.size(), 256u);
  EXPECT_EQ(AsString(tsgen::EncodeHead(FixtureHead())), fixture);

  // Decoding reads texts that fill their field without running into the next.
  std::array<uint8_t, 256> raw{};
  std::copy(fixture.begin(), fixture.end(), raw.begin());
  const Head back = tsgen::DecodeHead(raw);
  EXPECT_EQ(back.textB, "0123456789ABCDEF");
  EXPECT_EQ(back.hxCoil, "COIL-X");
  EXPECT_EQ(back.comment, "abcdefghijklmnopqrstuvwxyz012345");
  EXPECT_EQ(AsString(tsgen::EncodeHead(back)), fixture);

  // Texts longer than their field are cut to the field.
  Head longer = FixtureHead();
  longer.site = "SITE-01-WITH-A-LONG-NAME";
  const std::string bytes = AsString(tsgen::EncodeHead(longer));
  EXPECT_EQ(bytes.substr(164, 16), "SITE-01-WITH-A-L");
  EXPECT_EQ(bytes.substr(180, 2), "OP");
}

struct LayoutCase {
  const char* name;
  int channels;
  int samples;
  int64_t records;
  int64_t tailBytes;
  uint16_t correction;
  std::vector<std::pair<int64_t, uint32_t>> gaps;  // record index, extra seconds
  std::vector<int64_t> disabled;
};

TEST(TsRecordLayout, RecordsBlocksAndTailsLieWhereTheFormatPutsThem) {
  const LayoutCase cases[] = {
      {"five channels at 192 kHz", 5, 8, 3, 0, 0, {}, {}},
      {"two channels with a partial record", 2, 8, 4, 50, 0, {}, {}},
      {"four channels ending early, corrected", 4, 8, 4, -10, 10, {}, {}},
      {"one channel with a gap and disabled records", 1, 3, 5, 0, 0, {{2, 7}}, {1, 4}},
      {"no records, a partial one", 5, 8, 0, 20, 0, {}, {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    Head head;
    head.channels = static_cast<uint8_t>(c.channels);
    head.samplesPerRecord = c.samples;
    head.sampleRate = 192000;
    head.countCorrection = c.correction;
    FileSpec spec = tsgen::MakeFileSpec(head, c.records);
    spec.tailBytes = c.tailBytes;
    std::vector<uint32_t> offsets;
    for (int64_t i = 0; i < c.records; ++i) {
      uint32_t offset = static_cast<uint32_t>(i);
      for (const auto& [from, extra] : c.gaps)
        if (i >= from) offset += extra;
      spec.records[static_cast<std::size_t>(i)].offset = offset;
      offsets.push_back(offset);
    }
    for (int64_t d : c.disabled) spec.records[static_cast<std::size_t>(d)].enabled = 0;
    PatternContent pattern;
    ASSERT_EQ(tsgen::WriteTsFile(dir / "f.TS1", spec, pattern), "");

    const TsBytes ts(dir / "f.TS1");
    const int64_t recordSize = int64_t{c.channels} * c.samples * 4 + 32;
    EXPECT_EQ(ts.size(), 256 + c.records * recordSize + c.tailBytes);
    EXPECT_EQ(ts.U16(0), 0x4548);
    EXPECT_EQ(ts.U32(47), static_cast<uint32_t>(c.records));
    EXPECT_EQ(ts.U16(228), c.correction);
    // With the correction added, the size holds exactly the whole records.
    EXPECT_EQ((ts.size() + c.correction - 256) / recordSize, c.records);

    const int64_t complete = c.tailBytes < 0 ? c.records - 1 : c.records;
    for (int64_t r = 0; r < complete; ++r) {
      for (int64_t s = 0; s < c.samples; ++s)
        for (int ch = 0; ch < c.channels; ++ch)
          ASSERT_EQ(ts.Sample(r, s, ch), r * 1000 + s * 10 + ch) << r << " " << s << " " << ch;
      const int64_t block = ts.BlockAt(r);
      EXPECT_EQ(ts.U16(block), 0x5244);
      EXPECT_EQ(ts.U32(block + 2), offsets[static_cast<std::size_t>(r)]);
      const bool disabled =
          std::find(c.disabled.begin(), c.disabled.end(), r) != c.disabled.end();
      EXPECT_EQ(ts.U8(block + 6), disabled ? 0 : 1);
    }
    if (c.tailBytes > 0) {  // the partial record starts like the next record would
      const int64_t next = c.records;
      for (int64_t i = 0; i * 4 + 4 <= c.tailBytes; ++i)
        EXPECT_EQ(ts.F32(ts.RecordAt(next) + i * 4),
                  next * 1000 + (i / c.channels) * 10 + i % c.channels);
    }
  }
}

TEST(TsRecordLayout, RecordBlockFieldsSitAtTheirOffsets) {
  zr7test::TempDir dir;
  Head head;
  head.channels = 1;
  head.samplesPerRecord = 2;
  FileSpec spec = tsgen::MakeFileSpec(head, 1);
  tsgen::RecordBlock& b = spec.records[0];
  b.offset = 0x80000001u;  // above 2^31: stored unsigned
  b.satellites = 9;
  b.temperature = -5;
  b.battery1 = 123;
  b.battery2 = 45;
  b.latitude = 1.5f;
  b.longitude = -2.0f;
  b.elevation = 12.5f;
  PatternContent pattern;
  ASSERT_EQ(tsgen::WriteTsFile(dir / "b.TS2", spec, pattern), "");
  const TsBytes ts(dir / "b.TS2");
  const int64_t at = ts.BlockAt(0);
  EXPECT_EQ(ts.U32(at + 2), 0x80000001u);
  EXPECT_EQ(ts.U8(at + 7), 9);
  EXPECT_EQ(ts.U8(at + 8), 0xFB);
  EXPECT_EQ(ts.U8(at + 9), 123);
  EXPECT_EQ(ts.U8(at + 10), 45);
  EXPECT_EQ(ts.F32(at + 11), 1.5f);
  EXPECT_EQ(ts.F32(at + 15), -2.0f);
  EXPECT_EQ(ts.F32(at + 19), 12.5f);
  EXPECT_EQ(ts.bytes().substr(static_cast<std::size_t>(at + 23)), std::string(9, '\0'));
}

// Growing a file record by record gives the same bytes as writing it whole,
// for contents keyed by record index and by time alike, whatever the threads.
TEST(TsAppend, GrownFileEqualsFileWrittenWhole) {
  using Make = std::unique_ptr<tsgen::RecordContent> (*)();
  const std::pair<const char*, Make> contents[] = {
      {"pattern", [] { return std::unique_ptr<tsgen::RecordContent>(new PatternContent); }},
      {"noise",
       [] { return std::unique_ptr<tsgen::RecordContent>(new tsgen::NoiseContent(5, 1.0, 1.0)); }},
      {"mt",
       [] {
         tsgen::MtSiteSpec site;
         site.model.rho = {100, 10};
         site.model.thickness = {300};
         site.noise.ratio = {0.1, 0.1, 0.1, 0.1, 0.1};
         return std::unique_ptr<tsgen::RecordContent>(new tsgen::MtContent(site));
       }},
  };
  for (const auto& [name, make] : contents) {
    SCOPED_TRACE(name);
    zr7test::TempDir dir;
    Head head;
    head.channels = 5;
    head.samplesPerRecord = 16;
    head.sampleRate = 16;
    head.recordInterval = 2;
    // Twelve records, enough for the whole file to be made on several threads,
    // with a gap after the first record.
    FileSpec whole = tsgen::MakeFileSpec(head, 12);
    for (std::size_t i = 1; i < 12; ++i) whole.records[i].offset = static_cast<uint32_t>(8 + 2 * i);
    auto content = make();
    ASSERT_EQ(tsgen::WriteTsFile(dir / "whole.TS2", whole, *content), "");

    FileSpec start = whole;
    start.records.resize(2);
    start.tailBytes = 37;  // a partial third record, completed by the append
    ASSERT_EQ(tsgen::WriteTsFile(dir / "grown.TS2", start, *content), "");
    ASSERT_EQ(tsgen::AppendTsRecords(dir / "grown.TS2", 1, *make()), "");
    ASSERT_EQ(tsgen::AppendTsRecords(dir / "grown.TS2", 9, *make()), "");

    EXPECT_EQ(TsBytes(dir / "grown.TS2").bytes(), TsBytes(dir / "whole.TS2").bytes());
  }
}

TEST(TsAppend, RefusesFilesItCannotGrow) {
  zr7test::TempDir dir;
  Head zeroChannels;
  zeroChannels.channels = 0;
  std::string notTs(256, '\0');
  notTs[0] = 'X';
  const struct {
    const char* name;
    std::string bytes;  // empty: no file
    const char* message;
  } cases[] = {
      {"missing", "", "cannot open"},
      {"short", std::string(100, '\0'), "shorter than a TS head"},
      {"wrong tag", notTs, "is no TS file"},
      {"no channels", AsString(tsgen::EncodeHead(zeroChannels)), "must be positive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / (std::string(c.name) + ".TS2");
    if (!c.bytes.empty()) {
      ASSERT_TRUE(zr7test::WriteFileBytes(path, c.bytes));
    }
    PatternContent pattern;
    const std::string error = tsgen::AppendTsRecords(path, 1, pattern);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    if (!c.bytes.empty()) {
      EXPECT_EQ(TsBytes(path).bytes(), c.bytes);
    }
  }
}

TEST(TsWrite, FailureLeavesTheTargetAsItWas) {
  zr7test::TempDir dir;
  const auto target = dir / "keep.TS2";
  ASSERT_TRUE(zr7test::WriteFileBytes(target, "old"));
  Head threeChannels;
  threeChannels.channels = 3;  // MT records need 2, 4 or 5 channels
  tsgen::MtContent mt{tsgen::MtSiteSpec{}};
  EXPECT_NE(tsgen::WriteTsFile(target, tsgen::MakeFileSpec(threeChannels, 2), mt), "");
  PatternContent pattern;
  FileSpec tooShort = tsgen::MakeFileSpec(Head{}, 0);
  tooShort.tailBytes = -300;
  EXPECT_NE(tsgen::WriteTsFile(target, tooShort, pattern), "");
  EXPECT_NE(tsgen::WriteTsFile(dir / "no-such-folder" / "x.TS2", tsgen::MakeFileSpec(Head{}, 1),
                               pattern),
            "");
  EXPECT_EQ(TsBytes(target).bytes(), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST(TsFileName, SixteenDigitsWithTheUtcStartAndTheRateDigit) {
  const struct {
    unsigned prefix;
    int rate;
    uint16_t year;
    uint8_t month, day, hour, minute;
    const char* name;
  } cases[] = {
      {42, 192000, 2024, 5, 6, 7, 8, "0042202405060708.TS1"},
      {12345, 6000, 1999, 12, 31, 23, 59, "2345199912312359.TS2"},
      {0, 75, 2038, 1, 19, 3, 14, "0000203801190314.TS3"},
  };
  for (const auto& c : cases) {
    Head h;
    h.year = c.year;
    h.month = c.month;
    h.day = c.day;
    h.hour = c.hour;
    h.minute = c.minute;
    EXPECT_EQ(tsgen::BoxFileName(c.prefix, h, tsgen::DefaultExtensionDigit(c.rate)), c.name);
  }
  Head epoch;
  epoch.year = 1970;
  EXPECT_EQ(tsgen::StartTime(epoch), 0);
  Head later;
  later.year = 2024;
  later.month = 2;
  later.day = 29;
  later.hour = 12;
  later.minute = 30;
  EXPECT_EQ(tsgen::StartTime(later), 1709209800);
}

}  // namespace
