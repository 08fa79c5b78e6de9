// Time helpers: conversions between second counts and calendar fields, the
// file-name and text forms of a time, clock readings and a thread sleep.
//
// Every time is a signed 64-bit count of seconds since 1970-01-01 00:00:00,
// without fractions. The box stamps its TS files (head, file name, record
// offsets) in UTC. A local count is the local wall-clock reading counted the
// same way, as if it were UTC; UtcToLocal(t) gives it for a UTC time t with
// the time zone's offset at t, so times of the other daylight-saving season
// show their own wall-clock time. Calendar fields follow the Gregorian
// calendar. Texts are served for 1970-01-01 00:00:01 to 9999-12-31 23:59:59.
// The conversions to and from Boost.Date_Time's types are in BoostTime.h.
//
// All functions are stateless and may be called from any thread (local time
// comes from localtime_r).
#pragma once

#include <cstdint>
#include <string>

// Seconds since 1970 of year/month/day hour:minute (UTC, no seconds); 0 for a
// year before 1970. A month outside 1 to 12 ignores month and day (1 January of
// the year). Day, hour and minute are not range-checked: day 0 is the last day
// of the previous month and hour 25 runs into the next day.
int64_t MakeTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute);

// UTC start time from a TS file name or stem: its first 16 characters must be
// digits; characters 5-8 are the year, 9-10 month, 11-12 day, 13-14 hour and
// 15-16 minute (1-based), the first four and anything after the 16th are not
// interpreted. 0 when the name does not qualify.
int64_t TsNameToTime(const std::string& name);

// Unsigned 16-bit number at the start of text (leading white space skipped,
// reading stops at the first character after the number); 0 for empty text,
// 65535 when no number can be read or it exceeds 65535.
uint16_t StrToUShort(const std::string& text);

// "YYYY-MM-DD hh:mm:ss", or "YYYY-MM-DD hh:mm" with dropSeconds; "Invalid Time"
// for a time at or before 0 or past the year 9999. The time is written as
// given: pass UtcToLocal(t) to show local time.
std::string TimeToString(int64_t t, bool dropSeconds);

// "YYYY-MM-DD" of the time (also for times before 1970); "" outside the
// years 0 to 9999.
std::string TimeToDateString(int64_t t);

// Date and time-of-day fields of the time; all 0 where TimeToString gives
// "Invalid Time".
void TimeToYmd(int64_t t, int& year, int& month, int& day);
void TimeToHms(int64_t t, int& hour, int& minute, int& second);

// Seconds since 1970 of a text of six fields separated by '-', ':', blanks or
// '/': year, month, day, hour, minute, second, or day, month, year first when
// the third field has four characters (04/03/2021 05:06:07). Month names in
// English are accepted for the month. 0 when the text does not qualify, names
// an impossible date, or lies before 1970. No time-zone correction.
int64_t StringToTime(std::string text);

// UTC now.
int64_t GetUtcTimeT();

// Local wall-clock now, counted as if it were UTC.
int64_t GetLocalTimeT();

// Local time minus UTC now, in seconds (one clock reading).
int32_t GetUtcOffsetSec();

// The local wall-clock count of the UTC time t, with the offset in force at t.
int64_t UtcToLocal(int64_t t);

// The local time zone at the UTC time t as its offset from UTC: "UTC" for
// none, else "UTC+2", "UTC-3" or "UTC+5:30" (hours, and minutes when there
// are any).
std::string ZoneLabel(int64_t t);

// A UTC time as shown with its zone: TimeToString of its local reading
// followed by ZoneLabel (local), or of itself followed by "UTC". "Invalid
// Time" carries no zone.
std::string TimeToZoneString(int64_t t, bool local, bool dropSeconds);

// True when the UTC time t falls on today's local date.
bool IsTodayLocal(int64_t t);

// Blocks the calling thread for ms milliseconds; 0 or less returns at once.
void SleepMs(int32_t ms);
