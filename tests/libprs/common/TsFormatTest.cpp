// The TS head and record block layout, pinned by a hand-made fixture.
#include "libprs/common/TsFormat.h"

#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"

#include "support/TsTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Passes the field's full size N, taken from the array type, so each field is read within its own
// bounds, including a field whose text fills every byte.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return CharsToString(field, N);
}

// Decodes the fixture and checks each field, then rebuilds a head by setting the same values and
// requires EncodeTsHead to give back the fixture's bytes, so decoding, encoding and the fixture
// are pinned to each other.
TEST(TsFormat, HandMadeHeadPinsEveryField) {
  const std::string bytes = tstest::HandMadeHead();
  // The size must match before the copy below, since memcpy takes raw.size() bytes from the
  // fixture string and a shorter string would be read past its end.
  ASSERT_EQ(bytes.size(), kTsHeadSize);
  TsHeadBytes raw;
  std::memcpy(raw.data(), bytes.data(), raw.size());
  const TsHead head = DecodeTsHead(raw);

  EXPECT_EQ(head.tag, 0x4548);
  EXPECT_EQ(head.serial, 258);
  EXPECT_EQ(Text(head.hwVersion), "ZR7-HW");
  EXPECT_EQ(Text(head.swVersion), "V2.31B17");
  EXPECT_EQ(head.chipId1, 0x01020304u);
  EXPECT_EQ(head.chipId2, 0xA0B0C0D0u);
  EXPECT_EQ(head.chipId3, 0xFFFFFFFEu);
  // TsStartTime builds the start from the head's separate date and time fields, the same fields
  // the rebuilt head sets one by one below.
  EXPECT_EQ(TsStartTime(head), MakeTime(2023, 11, 30, 23, 59));
  EXPECT_EQ(head.nch, 4);
  EXPECT_EQ(head.sampleRate, 75);
  EXPECT_EQ(head.nsamp, 600);
  EXPECT_EQ(head.nrec, 123456);
  EXPECT_EQ(head.recInterval, 1);
  EXPECT_EQ(head.lineFreq, 50);
  EXPECT_EQ(head.declination, -3.25f);
  EXPECT_EQ(head.lat, 45.5f);
  EXPECT_EQ(head.lon, -120.25f);
  EXPECT_EQ(head.elev, 1234.5f);
  EXPECT_EQ(head.eGain, 20);
  EXPECT_EQ(head.hGain, 5);
  EXPECT_EQ(head.exDipole, 100.0f);
  EXPECT_EQ(head.eyDipole, 75.5f);
  EXPECT_EQ(head.exAzimuth, 90.0f);
  EXPECT_EQ(Text(head.textA), "alpha");
  EXPECT_EQ(Text(head.textB), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Text(head.hxCoil), "QX500-1001");
  EXPECT_EQ(Text(head.hyCoil), "QX500-1002");
  EXPECT_EQ(Text(head.hzCoil), "QX500-1003ABCDEF");  // full field, not running into the site
  EXPECT_EQ(Text(head.siteName), "LINE7-STATION-42");
  EXPECT_EQ(Text(head.operatorName), "J. Doe");
  EXPECT_EQ(Text(head.comment), "calm day; wind 3 m/s");
  EXPECT_EQ(head.countCorrection, 16);

  // The same values set field by field give the same bytes.
  TsHead made;
  // The tag and the record interval are never set here, yet the encoded bytes must still carry the
  // fixture's values; the defaults pinned in the next test supply them.
  made.serial = 258;
  StringToChars("ZR7-HW", made.hwVersion, 8);
  StringToChars("V2.31B17", made.swVersion, 8);
  made.chipId1 = 0x01020304u;
  made.chipId2 = 0xA0B0C0D0u;
  made.chipId3 = 0xFFFFFFFEu;
  made.year = 2023;
  made.month = 11;
  made.day = 30;
  made.hour = 23;
  made.minute = 59;
  made.nch = 4;
  made.sampleRate = 75;
  made.nsamp = 600;
  made.nrec = 123456;
  made.lineFreq = 50;
  made.declination = -3.25f;
  made.lat = 45.5f;
  made.lon = -120.25f;
  made.elev = 1234.5f;
  made.eGain = 20;
  made.hGain = 5;
  made.exDipole = 100.0f;
  made.eyDipole = 75.5f;
  made.exAzimuth = 90.0f;
  StringToChars("alpha", made.textA, 16);
  StringToChars("ABCDEFGHIJKLMNOP", made.textB, 16);
  StringToChars("QX500-1001", made.hxCoil, 16);
  StringToChars("QX500-1002", made.hyCoil, 16);
  StringToChars("QX500-1003ABCDEF", made.hzCoil, 16);
  StringToChars("LINE7-STATION-42", made.siteName, 16);
  StringToChars("J. Doe", made.operatorName, 16);
  // Each size passed to StringToChars is the length of the field it fills: 8 for the versions, 32
  // for the comment and 16 for the rest.
  StringToChars("calm day; wind 3 m/s", made.comment, 32);
  made.countCorrection = 16;
  EXPECT_EQ(EncodeTsHead(made), raw);
}

// Compares the encoded default head and default record block with zeroed buffers in which only the
// listed bytes are set, so any other nonzero default fails the test.
TEST(TsFormat, DefaultsAreTheBoxDefaults) {
  TsHead head;
  std::string expected(kTsHeadSize, '\0');
  expected[0] = 0x48;
  expected[1] = 0x45;
  expected[38] = 5;   // channels
  expected[52] = 1;   // record interval
  expected[74] = 0x48;  // 50.0f = 00 00 48 42 at 72 and 76
  expected[75] = 0x42;
  expected[78] = 0x48;
  expected[79] = 0x42;
  const TsHeadBytes bytes = EncodeTsHead(head);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  TsRecInfo info;
  std::string block(kTsRecInfoSize, '\0');
  block[0] = 0x44;
  block[1] = 0x52;
  block[6] = 1;  // enabled
  const TsRecInfoBytes blockBytes = EncodeTsRecInfo(info);
  EXPECT_EQ(std::string(blockBytes.begin(), blockBytes.end()), block);
}

// The generator's encoder serves as an independent oracle, and a round trip back through
// EncodeTsRecInfo must give the same bytes; the negative temperature and latitude check that
// signed fields keep their sign.
TEST(TsFormat, RecordBlockBytesMatchTheGenerator) {
  tsgen::RecordBlock expected;
  expected.offset = 0x89ABCDEFu;
  expected.enabled = 0;
  expected.satellites = 9;
  expected.temperature = -12;
  expected.battery1 = 125;
  expected.battery2 = 124;
  expected.latitude = -33.5f;
  expected.longitude = 151.25f;
  expected.elevation = 42.75f;
  const auto oracle = tsgen::EncodeRecordBlock(expected);
  TsRecInfoBytes bytes;
  std::copy(oracle.begin(), oracle.end(), bytes.begin());

  const TsRecInfo info = DecodeTsRecInfo(bytes);
  EXPECT_EQ(info.tag, 0x5244);
  EXPECT_EQ(info.offset, 0x89ABCDEFu);
  EXPECT_EQ(info.enabled, 0);
  EXPECT_EQ(info.satellites, 9);
  EXPECT_EQ(info.temperature, -12);
  EXPECT_EQ(info.battery1, 125);
  EXPECT_EQ(info.battery2, 124);
  EXPECT_EQ(info.lat, -33.5f);
  EXPECT_EQ(info.lon, 151.25f);
  EXPECT_EQ(info.elev, 42.75f);
  EXPECT_EQ(EncodeTsRecInfo(info), bytes);
}

TEST(TsFormat, RecordCountComesFromTheSize) {
  TsHead head;
  head.nch = 5;
  head.nsamp = 8;
  head.sampleRate = 192000;
  // Each record is four bytes per sample of each channel plus a 32-byte block: 5 * 8 * 4 + 32 =
  // 192.
  const int64_t record = 5 * 8 * 4 + 32;
  ASSERT_EQ(TsRecordBytes(head), record);
  struct Case {
    int64_t size;
    uint16_t correction;
    int32_t count;
  };
  // Worked case: 256 + 3 * 192 - 10 = 822 bytes, plus a correction of 10, reach 832, which is
  // exactly three records past the 256-byte head, so 3; without the correction, one byte short
  // already drops to 2.
  const Case cases[] = {
      {256 + 3 * record, 0, 3},       // exact
      {256 + 3 * record + 1, 0, 3},   // one byte of a further record
      {256 + 4 * record - 1, 0, 3},   // one byte short of a further record
      {256 + 3 * record - 1, 0, 2},
      {256 + 3 * record - 10, 10, 3},  // the correction makes up for the missing bytes
      {256, 0, 0},
      {100, 0, 0},  // shorter than a head
      {0, 300, 0},
  };
  for (const Case& c : cases) {
    head.countCorrection = c.correction;
    // Set to 999 on every pass, so any count that matched it would show the stored count being
    // used.
    head.nrec = 999;  // the stored count has no say
    EXPECT_EQ(TsRecordCount(c.size, head), c.count) << c.size << " + " << c.correction;
  }
  // With no channels the count is 0, even for a file size that gave 3 records above.
  head.nch = 0;
  EXPECT_EQ(TsRecordCount(256 + 3 * record, head), 0);
}

TEST(TsFormat, RecordOffsetsAreUnsigned) {
  TsRecInfo info;
  // The offset is above the largest signed 32-bit value, so the sum 1000 + 3000000000 = 3000001000
  // comes out right only if the offset is read as unsigned.
  info.offset = 3000000000u;  // above 2^31 s
  EXPECT_EQ(TsRecordTime(1000, info), 3000001000);
}

}  // namespace
