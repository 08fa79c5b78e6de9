// Time helpers.
#include "libprs/common/TimeHelpers.h"

#include "libprs/common/Ascii.h"
#include "libprs/common/BoostTime.h"
#include "libprs/common/TextHelpers.h"

#include <boost/date_time/posix_time/time_parsers.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 9999-12-31 23:59:59 UTC: the last time whose text has a four-digit year.
constexpr int64_t kLastTime = 253402300799;

constexpr bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Leap years from year 1 up to and including year y (y >= 0).
constexpr int64_t LeapYearsThrough(int64_t y) { return y / 4 - y / 100 + y / 400; }

// Days from 1970-01-01 to day 1 of the month of the year (year >= 1970); a
// month outside 1 to 12 counts as January.
int64_t DaysToMonth(int64_t year, int month) {
  static constexpr int kCommon[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Day count as 365 per year plus the leap days between 1970 and the given year; for 1972 that is
  // 2 * 365 + 477 - 477 = 730, the day number of 1972-01-01.
  int64_t days = (year - 1970) * 365 + LeapYearsThrough(year - 1) - LeapYearsThrough(1969);
  if (month >= 1 && month <= 12) {
    // The leap day counts only from March on, so March 1972 gives 730 + 59 + 1 = 790.
    days += kCommon[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
  }
  return days;
}

struct Civil {
  int year, month, day, hour, minute, second;
};

// Rounds toward negative infinity instead of toward zero, so FloorDiv(-1, 86400) is -1 and a
// second before 1970 lands on 1969-12-31 at second 86399 of the day.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Calendar fields of a count of seconds; the caller keeps t within the years
// 0 to 9999.
Civil ToCivil(int64_t t) {
  const int64_t days = FloorDiv(t, kSecondsPerDay);
  const int64_t secondOfDay = t - days * kSecondsPerDay;
  // The day number is turned into a Gregorian date by std::chrono's civil calendar conversion.
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(secondOfDay / 3600),
          static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60)};
}

// 0 and every negative count are refused as well as times past the four-digit years.
bool HasText(int64_t t) { return t > 0 && t <= kLastTime; }

int64_t NowUtc() {
  using namespace std::chrono;
  // Fractions of a second are dropped with floor, so a clock before 1970 still rounds down.
  return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

// Local time minus UTC at the UTC time t; 0 when the C library cannot
// convert t.
int64_t OffsetAt(int64_t t) {
  const std::time_t value = static_cast<std::time_t>(t);
  std::tm local{};
  // tm_gmtoff is the offset in seconds east of UTC that localtime_r fills in, daylight saving
  // included.
  if (localtime_r(&value, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace

int64_t MakeTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute) {
  // 0 serves as the failure value, so it cannot be told apart from the epoch itself.
  if (year < 1970) return 0;
  int64_t days = DaysToMonth(year, month);
  // Day 1 adds nothing; MakeTime(1970, 1, 2, 3, 4) gives ((1 * 24 + 3) * 60 + 4) * 60 = 97440.
  if (month >= 1 && month <= 12) days += static_cast<int64_t>(day) - 1;
  return ((days * 24 + hour) * 60 + minute) * 60;
}

int64_t PtimeToTime(const boost::posix_time::ptime& value) {
  // not_a_date_time and the infinities have no fields to read, so they give 0.
  if (value.is_special()) return 0;
  const boost::gregorian::date::ymd_type ymd = value.date().year_month_day();
  if (ymd.year < 1970) return 0;
  const boost::posix_time::time_duration tod = value.time_of_day();
  const int64_t days = DaysToMonth(ymd.year, ymd.month) + ymd.day - 1;
  // Only whole seconds of the time of day are counted; a fraction is dropped.
  return days * kSecondsPerDay + tod.hours() * 3600 + tod.minutes() * 60 + tod.seconds();
}

int64_t TsNameToTime(const std::string& name) {
  // The digit check makes every field below read as a plain number, so StrToUShort never returns
  // 65535 here.
  if (name.size() < 16 || !IsAllDigits(name.substr(0, 16))) return 0;
  const auto field = [&](std::size_t pos, std::size_t count) {
    return StrToUShort(name.substr(pos, count));
  };
  // Two-digit fields read at most 99, so they fit the byte arguments.
  return MakeTime(field(4, 4), static_cast<uint8_t>(field(8, 2)), static_cast<uint8_t>(field(10, 2)),
                  static_cast<uint8_t>(field(12, 2)), static_cast<uint8_t>(field(14, 2)));
}

uint16_t StrToUShort(const std::string& text) {
  if (text.empty()) return 0;
  std::size_t pos = 0;
  while (pos < text.size() && IsAsciiSpace(text[pos])) ++pos;
  // A leading '+' is skipped by hand because std::from_chars does not accept a sign.
  if (pos < text.size() && text[pos] == '+') ++pos;
  uint16_t value = 0;
  const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  // from_chars fails on text without a leading digit (blanks alone or "-5") and on values past
  // 65535, and both give 65535.
  return result.ec == std::errc() ? value : 65535;
}

std::string TimeToString(int64_t t, bool dropSeconds) {
  if (!HasText(t)) return "Invalid Time";
  const Civil c = ToCivil(t);
  // The longest text, 19 characters plus the terminator, fits easily.
  char text[32];
  if (dropSeconds) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
  }
  return text;
}

std::string TimeToDateString(int64_t t) {
  // 0000-01-01 00:00:00 UTC is -62167219200.
  if (t < -62167219200 || t > kLastTime) return "";
  const Civil c = ToCivil(t);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

boost::gregorian::date TimeToDate(int64_t t) {
  // 1400-01-01 00:00:00 UTC is -17987443200.
  if (t < -17987443200 || t > kLastTime) return boost::gregorian::date(boost::date_time::not_a_date_time);
  const Civil c = ToCivil(t);
  return boost::gregorian::date(static_cast<unsigned short>(c.year), static_cast<unsigned short>(c.month),
                                static_cast<unsigned short>(c.day));
}

void TimeToYmd(int64_t t, int& year, int& month, int& day) {
  // Civil{} sets every field to 0 for times without text.
  const Civil c = HasText(t) ? ToCivil(t) : Civil{};
  year = c.year;
  month = c.month;
  day = c.day;
}

void TimeToHms(int64_t t, int& hour, int& minute, int& second) {
  const Civil c = HasText(t) ? ToCivil(t) : Civil{};
  hour = c.hour;
  minute = c.minute;
  second = c.second;
}

namespace {

bool IsAsciiDigits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsAsciiLetters(std::string_view text) {
  // Nine letters is the longest English month name, "September".
  return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// Seconds with an optional fraction: "07" or "07.25".
bool IsSecondsField(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return IsAsciiDigits(text, 2);
  // A dot needs digits on both sides: "07." and ".5" are refused.
  return IsAsciiDigits(text.substr(0, dot), 2) && IsAsciiDigits(text.substr(dot + 1), 9);
}

}  // namespace

int64_t StringToTime(std::string text) {
  std::vector<std::string> fields;
  if (SplitString(text, fields, "-: /") != 6) return 0;
  // Moving a four-character third field to the front turns "04/03/2021 05:06:07" into year 2021,
  // month 03, day 04; the month stays in the middle either way.
  if (fields[2].size() == 4) std::swap(fields[0], fields[2]);
  // Only short runs of ASCII digits (a month name aside) reach the parser,
  // whose number conversion does not guard against overflow.
  const std::string& month = fields[1];
  if (!IsAsciiDigits(fields[0], 4) || !(IsAsciiDigits(month, 2) || IsAsciiLetters(month)) ||
      !IsAsciiDigits(fields[2], 2) || !IsAsciiDigits(fields[3], 2) || !IsAsciiDigits(fields[4], 2) ||
      !IsSecondsField(fields[5])) {
    return 0;
  }
  // The fields are rebuilt into the "year-month-day hh:mm:ss" form that time_from_string reads,
  // whatever separators the input used.
  text = fields[0] + "-" + month + "-" + fields[2] + " " + fields[3] + ":" + fields[4] + ":" + fields[5];
  try {
    // A date before 1970 parses but PtimeToTime turns it into 0.
    return PtimeToTime(boost::posix_time::time_from_string(text));
  } catch (...) {
    return 0;  // impossible dates and unreadable fields
  }
}

int64_t GetUtcTimeT() { return NowUtc(); }

int64_t GetLocalTimeT() { return UtcToLocal(NowUtc()); }

int32_t GetUtcOffsetSec() { return static_cast<int32_t>(OffsetAt(NowUtc())); }

// The offset is taken at the UTC instant t, so each time uses the daylight-saving season it falls
// in.
int64_t UtcToLocal(int64_t t) { return t + OffsetAt(t); }

std::string ZoneLabel(int64_t t) {
  const int64_t offset = OffsetAt(t);
  if (offset == 0) return "UTC";
  // An offset of 19800 seconds is 330 minutes, giving "UTC+5:30"; -10800 gives 180 minutes and
  // "UTC-3".
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  std::string label = std::string("UTC") + (offset < 0 ? "-" : "+") + std::to_string(minutes / 60);
  // Minutes below 10 get a leading zero, so 20700 seconds (345 minutes) gives "UTC+5:45" and 18540
  // seconds gives "UTC+5:09".
  if (minutes % 60 != 0) label += (minutes % 60 < 10 ? ":0" : ":") + std::to_string(minutes % 60);
  return label;
}

std::string TimeToZoneString(int64_t t, bool local, bool dropSeconds) {
  const std::string text = TimeToString(local ? UtcToLocal(t) : t, dropSeconds);
  // No zone is added for a time at or before 0, nor when the local reading falls outside the text
  // range.
  if (t <= 0 || text == "Invalid Time") return text;
  return text + " " + (local ? ZoneLabel(t) : std::string("UTC"));
}

bool IsTodayLocal(int64_t t) {
  // Both sides are local day numbers, counted with FloorDiv so that local counts before 1970 fall
  // on the right day.
  return FloorDiv(UtcToLocal(t), kSecondsPerDay) == FloorDiv(GetLocalTimeT(), kSecondsPerDay);
}

void SleepMs(int32_t ms) {
  // std::chrono::milliseconds is built only for a positive count.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
