// Time conversions against std::chrono's calendar, TS file-name times, time
// texts and local time across a daylight-saving change.
#include "libprs/common/TimeHelpers.h"

#include "libprs/common/BoostTime.h"

#include "support/TestSupport.h"

#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using namespace std::chrono;

// This builds the reference seconds since the epoch from std::chrono's civil calendar. Hours,
// minutes and seconds are added as durations, so out-of-range values carry into the next day.
int64_t ChronoTime(int y, unsigned m, unsigned d, int h = 0, int n = 0, int s = 0) {
  const sys_seconds t = sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{n} + seconds{s};
  return t.time_since_epoch().count();
}

// There are 531 years × 12 months × 2 days, or 12744 checks, at 13:47. ASSERT_EQ stops at the
// first mismatch so that one fault does not flood the log.
TEST(MakeTime, AgreesWithTheGregorianCalendar) {
  for (int y = 1970; y <= 2500; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (unsigned d : {1u, 28u}) {
        ASSERT_EQ(MakeTime(static_cast<uint16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d), 13, 47),
                  ChronoTime(y, m, d, 13, 47))
            << y << "-" << m << "-" << d;
      }
    }
  }
  EXPECT_EQ(MakeTime(1970, 1, 1, 0, 0), 0);
  // Dates before 1970 give 0 rather than a negative count.
  EXPECT_EQ(MakeTime(1969, 12, 31, 23, 59), 0);
  EXPECT_EQ(MakeTime(2100, 3, 1, 0, 0) - MakeTime(2100, 2, 28, 0, 0), 86400);  // 2100 is no leap year
  EXPECT_EQ(MakeTime(2024, 3, 1, 0, 0) - MakeTime(2024, 2, 28, 0, 0), 2 * 86400);
  // A month outside 1 to 12 yields the first of January of that year at the given time; the day 15
  // is not kept either.
  EXPECT_EQ(MakeTime(2021, 0, 15, 10, 30), MakeTime(2021, 1, 1, 10, 30));   // month ignored
  EXPECT_EQ(MakeTime(2021, 13, 15, 10, 30), MakeTime(2021, 1, 1, 10, 30));
  EXPECT_EQ(MakeTime(2021, 3, 0, 0, 0), ChronoTime(2021, 2, 28));            // day 0
  EXPECT_EQ(MakeTime(2021, 3, 4, 25, 0), ChronoTime(2021, 3, 5, 1));         // hour 25
  EXPECT_EQ(MakeTime(2106, 2, 8, 0, 0), ChronoTime(2106, 2, 8));             // past 32 bits
}

// Only whole seconds are kept, so 7.9 s gives 7. Dates before 1970 and not_a_date_time both give
// 0.
TEST(PtimeToTime, DateAndTimeOfDay) {
  using boost::gregorian::date;
  using boost::posix_time::ptime;
  using boost::posix_time::time_duration;
  EXPECT_EQ(PtimeToTime(ptime(date(2021, 3, 4), time_duration(5, 6, 7))), ChronoTime(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(PtimeToTime(ptime(date(2021, 3, 4), boost::posix_time::milliseconds(7900))),
            ChronoTime(2021, 3, 4, 0, 0, 7));
  EXPECT_EQ(PtimeToTime(ptime(date(1969, 12, 31), time_duration(23, 59, 59))), 0);
  EXPECT_EQ(PtimeToTime(ptime(boost::posix_time::not_a_date_time)), 0);
}

// The name is read as YYYYMMDDhhmm in characters 5 to 16. The first four characters must still be
// digits, and a shorter name gives 0.
TEST(TsNameToTime, SixteenDigitNames) {
  const int64_t t = ChronoTime(2021, 3, 4, 5, 6);
  const std::pair<const char*, int64_t> cases[] = {
      {"1234202103040506", t},
      {"9999202103040506", t},            // the first four digits are not read
      {"0001202103040506_x.TS3", t},      // nor anything after the sixteenth
      {"123420210304050", 0},             // 15 characters
      {"12-4202103040506", 0},
      {"abcd202103040506", 0},
      {"0000196912312359", 0},            // before 1970
      {"", 0},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(TsNameToTime(name), expected) << name;
}

// An empty text gives 0 but a non-numeric text gives 65535. A leading space and plus sign are
// accepted, trailing junk is ignored, and values above 65535 or below zero become 65535.
TEST(StrToUShort, ReadsALeadingNumber) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"", 0}, {"abc", 65535}, {"0042", 42}, {" 7x", 7}, {"+5", 5},
      {"65535", 65535}, {"65536", 65535}, {"-1", 65535},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StrToUShort(text), expected) << text;
}

// Time 1 is valid while 0, negative times and times beyond year 9999 print "Invalid Time" and give
// zero fields. 2^31 checks the step past the signed 32-bit range.
TEST(TimeTexts, FieldsAndTexts) {
  struct Case {
    int64_t t;
    const char* text;
    const char* noSeconds;
    int fields[6];
  };
  const Case cases[] = {
      {ChronoTime(2021, 3, 4, 5, 6, 7), "2021-03-04 05:06:07", "2021-03-04 05:06", {2021, 3, 4, 5, 6, 7}},
      {1, "1970-01-01 00:00:01", "1970-01-01 00:00", {1970, 1, 1, 0, 0, 1}},
      {int64_t{1} << 31, "2038-01-19 03:14:08", "2038-01-19 03:14", {2038, 1, 19, 3, 14, 8}},
      {ChronoTime(2100, 2, 28, 23, 59, 59) + 1, "2100-03-01 00:00:00", "2100-03-01 00:00", {2100, 3, 1, 0, 0, 0}},
      {ChronoTime(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59", "9999-12-31 23:59", {9999, 12, 31, 23, 59, 59}},
      {ChronoTime(9999, 12, 31, 23, 59, 59) + 1, "Invalid Time", "Invalid Time", {0, 0, 0, 0, 0, 0}},
      {0, "Invalid Time", "Invalid Time", {0, 0, 0, 0, 0, 0}},
      {-5, "Invalid Time", "Invalid Time", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeToString(c.t, false), c.text) << c.t;
    EXPECT_EQ(TimeToString(c.t, true), c.noSeconds) << c.t;
    // Fields are preset to -1 so that each output is shown to be written even for an invalid time.
    int f[6] = {-1, -1, -1, -1, -1, -1};
    TimeToYmd(c.t, f[0], f[1], f[2]);
    TimeToHms(c.t, f[3], f[4], f[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], c.fields[i]) << c.t << " field " << i;
  }
  EXPECT_EQ(TimeToDateString(ChronoTime(2038, 1, 19, 3, 14, 8)), "2038-01-19");
  // Unlike TimeToString, the date text accepts -1 and gives 1969-12-31.
  EXPECT_EQ(TimeToDateString(-1), "1969-12-31");
  EXPECT_EQ(TimeToDateString(ChronoTime(9999, 12, 31) + 86400), "");
  EXPECT_EQ(TimeToDate(int64_t{1} << 31), boost::gregorian::date(2038, 1, 19));
  EXPECT_EQ(TimeToDate(0), boost::gregorian::date(1970, 1, 1));
  // boost::gregorian dates start in 1400, so 1399 yields not-a-date.
  EXPECT_TRUE(TimeToDate(ChronoTime(1399, 12, 31)).is_not_a_date());
}

// Exactly six fields are needed, with the year first or third and month names allowed. Impossible
// dates are refused rather than rolled over.
TEST(StringToTime, AcceptedAndRefusedTexts) {
  using namespace std::string_literals;
  const int64_t t = ChronoTime(2021, 3, 4, 5, 6, 7);
  const std::pair<std::string, int64_t> cases[] = {
      {"2021-03-04 05:06:07", t},
      {"2021/03/04 05:06:07", t},
      {"04/03/2021 05:06:07", t},           // day first when the year comes third
      {"04-03-2021 05:06:07", t},
      {"  2021-Mar-04 05:06:07 ", t},
      {"2021-03-04 05:06", 0},              // five fields
      {"2021-03-04 05:06:07:08", 0},
      {"2021-02-30 00:00:00", 0},           // no such day
      {"2021-13-01 00:00:00", 0},
      {"1969-12-31 23:59:59", 0},           // before 1970
      {"a-b-c d:e:f", 0},
      {"", 0},
      {"2021-03-04 05:06:07.5", t},         // a fraction of a second is dropped
      {"2020-01-\0" "00000 00:00:00"s, 0},  // a NUL in a field
      {"2020-01-00000000000000001 00:00:00", 0},  // digits beyond a field's width
      {"2020-01-01 00:00:0x1", 0},
      {"2020-01-01 99999999999:00:00", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StringToTime(text), expected) << text;
}

// At the spring change, UTC 00:59:59 is still UTC+1 (01:59:59), while UTC 01:00 is already UTC+2
// (03:00). In October the shift goes back at the same UTC instant.
TEST(LocalTime, OffsetAtEachTimeAcrossDaylightSaving) {
  // Central European time: UTC+1, UTC+2 from the last Sunday of March 01:00
  // UTC to the last Sunday of October 01:00 UTC.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  const std::pair<int64_t, int64_t> cases[] = {
      {ChronoTime(2021, 3, 28, 0, 59, 59), ChronoTime(2021, 3, 28, 1, 59, 59)},
      {ChronoTime(2021, 3, 28, 1, 0, 0), ChronoTime(2021, 3, 28, 3, 0, 0)},
      {ChronoTime(2021, 10, 31, 0, 59, 59), ChronoTime(2021, 10, 31, 2, 59, 59)},
      {ChronoTime(2021, 10, 31, 1, 0, 0), ChronoTime(2021, 10, 31, 2, 0, 0)},
      {ChronoTime(2021, 1, 10, 12, 0, 0), ChronoTime(2021, 1, 10, 13, 0, 0)},
  };
  for (const auto& [utc, local] : cases) EXPECT_EQ(UtcToLocal(utc), local) << TimeToString(utc, false);
  // At UTC+2, 22:30 UTC on 1 July falls on the next local date.
  EXPECT_EQ(TimeToString(UtcToLocal(ChronoTime(2021, 7, 1, 22, 30)), true), "2021-07-02 00:30");
}

// A shown time names its zone: the offset in force at that time.
TEST(LocalTime, ShownTimesNameTheirZone) {
  // A POSIX TZ offset is west-positive, so "<-03>3" is UTC-3. A whole-hour offset prints as hours,
  // a half-hour one as h:mm, and a zero offset as plain "UTC".
  struct Case {
    const char* tz;
    int64_t utc;
    bool local;
    bool dropSeconds;
    const char* want;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", ChronoTime(2021, 7, 1, 22, 30, 5), true, true, "2021-07-02 00:30 UTC+2"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", ChronoTime(2021, 1, 10, 12, 0, 5), true, false, "2021-01-10 13:00:05 UTC+1"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", ChronoTime(2021, 1, 10, 12, 0, 5), false, false, "2021-01-10 12:00:05 UTC"},
      {"<+0530>-5:30", ChronoTime(2021, 1, 10, 12, 0), true, true, "2021-01-10 17:30 UTC+5:30"},
      {"<-03>3", ChronoTime(2021, 1, 10, 12, 0), true, true, "2021-01-10 09:00 UTC-3"},
      {"UTC0", ChronoTime(2021, 1, 10, 12, 0), true, true, "2021-01-10 12:00 UTC"},
      {"<-03>3", 0, true, true, "Invalid Time"},
  };
  for (const Case& c : cases) {
    // Each case sets TZ only for its own iteration.
    zr7test::ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(TimeToZoneString(c.utc, c.local, c.dropSeconds), c.want) << c.tz;
  }
}

TEST(LocalTime, ClockReadings) {
  zr7test::ScopedEnv tz("TZ", "<+0530>-5:30");
  // 19800 s is 5.5 × 3600, the +05:30 zone.
  EXPECT_EQ(GetUtcOffsetSec(), 19800);
  const int64_t utc = GetUtcTimeT();
  const int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(now - utc, 1);
  EXPECT_NEAR(static_cast<double>(GetLocalTimeT() - utc), 19800.0, 1.0);
}

// x is half the seconds elapsed since UTC midnight. "<ZZZ>+h:m:s" puts local time x seconds behind
// UTC, so local midnight falls at utcDayStart + x. For example, at 10:00 UTC, x is 5 h, and local
// midnight is 05:00 UTC.
TEST(LocalTime, IsTodayLocalFollowsTheLocalDate) {
  // Pick a zone whose local midnight fell earlier in today's UTC date, so the
  // second before it is yesterday locally but today in UTC.
  int64_t now = GetUtcTimeT();
  // Waiting past the first ten seconds of the UTC day makes x at least five seconds, so the zone
  // differs from UTC.
  if (now % 86400 < 10) {
    SleepMs(10000);
    now = GetUtcTimeT();
  }
  const int64_t utcDayStart = now - now % 86400;
  const int64_t x = (now - utcDayStart) / 2;  // local midnight, seconds after UTC midnight
  const std::string zone = "<ZZZ>+" + std::to_string(x / 3600) + ":" + std::to_string(x / 60 % 60) +
                           ":" + std::to_string(x % 60);
  zr7test::ScopedEnv tz("TZ", zone);
  const int64_t localMidnight = utcDayStart + x;
  EXPECT_TRUE(IsTodayLocal(now));
  EXPECT_TRUE(IsTodayLocal(localMidnight));
  EXPECT_FALSE(IsTodayLocal(localMidnight - 1));
  EXPECT_FALSE(IsTodayLocal(localMidnight + 86400));
  EXPECT_FALSE(IsTodayLocal(0));
}

TEST(SleepMs, BlocksForTheGivenTime) {
  const auto start = steady_clock::now();
  // Zero and negative durations return at once; only the 20 ms call must block at least that long.
  SleepMs(-5);
  SleepMs(0);
  EXPECT_LT(steady_clock::now() - start, seconds(1));
  SleepMs(20);
  EXPECT_GE(steady_clock::now() - start, milliseconds(20));
}

}  // namespace
