// Time helpers on Boost.Date_Time's types: a date-and-time value as a second
// count and a second count as a calendar date. Kept apart from TimeHelpers.h
// so that only their callers pull in Boost.Date_Time; TimeHelpers.cpp defines
// them, with the time conventions stated in TimeHelpers.h.
#pragma once

#include <boost/date_time/gregorian/greg_date.hpp>
#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>

// Seconds since 1970 of a date-and-time value (fractions dropped); 0 for a year
// before 1970 and for the special values (not-a-date-time, infinities).
int64_t PtimeToTime(const boost::posix_time::ptime& value);

// Calendar date of the time; not-a-date-time outside the years 1400 to 9999,
// which the date type cannot hold.
boost::gregorian::date TimeToDate(int64_t t);
