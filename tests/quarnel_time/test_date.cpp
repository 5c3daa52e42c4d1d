// Calendar dates, UTC instants and their conversions, in UTC and in a fixed local zone.
#include "lib/quarnel/sys/UtcTime.h"
#include "lib/quarnel/sys/macho/MacTimeFnc.h"
#include "lib/quarnel/util/Date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

using quarnel::sys::MacTimeFnc;
using quarnel::sys::TimeZoneType_LOCAL;
using quarnel::sys::TimeZoneType_UTC;
using quarnel::sys::UtcTime;
using quarnel::util::Date;

namespace {

// Sets TZ for one test and restores it.
class ZoneGuard {
public:
	// The old value is copied into a string before setenv, since the pointer from getenv may no
	// longer hold once the environment changes. tzset makes the C library take up the new zone.
	explicit ZoneGuard(const char* tz)
	{
		const char* old = std::getenv("TZ");
		// Tells an unset TZ from an empty one, so the destructor knows whether to set or unset it.
		_had = old != nullptr;
		if (_had) _old = old;
		::setenv("TZ", tz, 1);
		::tzset();
	}
	~ZoneGuard()
	{
		if (_had)
			::setenv("TZ", _old.c_str(), 1);
		else
			::unsetenv("TZ");
		::tzset();
	}

private:
	bool _had;
	std::string _old;
};

std::string printed(const Date& d)
{
	// The text takes 24 characters, as in "Sat Jan 01 14:05:09 2000", plus the closing zero.
	char buf[25];
	d.print(buf);
	return buf;
}

std::string parse_error(const char* text)
{
	try {
		Date d(text);
	} catch (const std::runtime_error& e) {
		return e.what();
	}
	return "no exception";
}

// Months and days count from 0: 1 January is month 0, day 0.
void expect_date(const Date& d, int y, int mo, int da, int h, int mi, double s)
{
	EXPECT_EQ(y, d.get_year());
	EXPECT_EQ(mo, d.get_month());
	EXPECT_EQ(da, d.get_day());
	EXPECT_EQ(h, d.get_hour());
	EXPECT_EQ(mi, d.get_minute());
	EXPECT_DOUBLE_EQ(s, d.get_second());
}

}  // namespace

TEST(Date, LeapYearsAndMonthLengths)
{
	struct Case {
		int year;
		bool leap;
	};
	// 1900 and -100 divide by 100 but not by 400, so they are common years; 0 and -4 follow the
	// same rule as positive years.
	const Case cases[] = {{2000, true}, {1900, false}, {2008, true}, {0, true}, {-4, true}, {-100, false}, {2009, false}};
	for (const auto& c : cases) EXPECT_EQ(c.leap, Date::is_bissextile_year(c.year)) << c.year;
	EXPECT_EQ(29, Date::get_days_per_month(2008, 1));
	EXPECT_EQ(28, Date::get_days_per_month(2009, 1));
	EXPECT_EQ(31, Date::get_days_per_month(2009, 11));
	// Days before 1 March: 31 + 28 = 59 in 2009, and 60 in the leap year 2008.
	EXPECT_EQ(59, Date::compute_day_of_the_year(2009, 2, 0));
	EXPECT_EQ(60, Date::compute_day_of_the_year(2008, 2, 0));
}

TEST(Date, DayNumbersAndTheirInverse)
{
	// Day 0 is 1 January of year 0. That year is leap, so year 1 starts at 366, and its 1 March is
	// 366 + 59 = 425.
	EXPECT_EQ(0, Date::compute_nbr_days_from_christ(0, 0, 0));
	EXPECT_EQ(366, Date::compute_nbr_days_from_christ(1, 0, 0));
	EXPECT_EQ(425, Date::compute_nbr_days_from_christ(1, 2, 0));
	int y, m, d;
	Date::make_date_w_nbr_days_from_christ(y, m, d, 425);
	EXPECT_EQ(1, y);
	EXPECT_EQ(2, m);
	EXPECT_EQ(0, d);
	// Every day over many 400-year cycles, negative years included, comes back to itself.
	for (long dn = -400000; dn <= 900000; dn += 7) {
		Date::make_date_w_nbr_days_from_christ(y, m, d, dn);
		// The ranges are checked apart from the round trip, because a month or day out of range
		// could still convert back to the same number.
		ASSERT_TRUE(m >= 0 && m < 12 && d >= 0 && d < Date::get_days_per_month(y, m)) << dn;
		ASSERT_EQ(dn, Date::compute_nbr_days_from_christ(y, m, d)) << dn;
	}
}

TEST(Date, TextFormAndParser)
{
	// The text drops the fraction: 9.7 s prints as 09, and parsing it back gives 9.0.
	const Date d(2000, 0, 0, 14, 5, 9.7);
	EXPECT_EQ("Sat Jan 01 14:05:09 2000", printed(d));
	expect_date(Date("Sat Jan 01 14:05:09 2000"), 2000, 0, 0, 14, 5, 9.0);
	EXPECT_EQ("Thu Mar 01 00:00:00 0001", printed(Date(1, 2, 0, 0, 0, 0)));
	expect_date(Date("xxx Feb 29 23:59:59 2008"), 2008, 1, 28, 23, 59, 59.0);  // the weekday is not read

	struct Case {
		const char* text;
		const char* error;
	};
	// 29 February is refused because 2009 is not leap, so the day can be judged only with the
	// year, which comes last in the text. Month names must match in case.
	const Case cases[] = {
		{"Sun Feb 29 00:00:00 2009", "Invalid day."},
		{"Sun Feb 00 00:00:00 2009", "Invalid day."},
		{"Sun Jan 01 00:00:00 4001", "Invalid year."},
		{"Sun Jan 01 00:00:00 20x9", "Invalid year."},
		{"Sun Jan 01 00:00:00", "Invalid year."},
		{"Sun jan 01 00:00:00 2009", "Invalid month."},
		{"Sun Jan 01 24:00:00 2009", "Invalid hour."},
		{"Sun Jan 01 00:60:00 2009", "Invalid minute."},
		{"Sun Jan 01 00:00:60 2009", "Invalid second."},
		{"Sun Jan 01 00:00:-1 2009", "Invalid second."},
	};
	for (const auto& c : cases)
		EXPECT_EQ(std::string("quarnel::sys::Date::Date(): ") + c.error, parse_error(c.text)) << c.text;
	// A null pointer gives the same error as a text that stops before the year.
	EXPECT_EQ("quarnel::sys::Date::Date(): Invalid year.", parse_error(nullptr));
}

TEST(Date, AddTimeNormalises)
{
	struct Case {
		Date start;
		int years, months, days, hours, minutes;
		double seconds;
		Date end;
	};
	// Overflow carries upwards. 31 January 2009 plus a month is day index 30 of a 28-day February,
	// so two days spill over to index 2 of March. In the sixth case month 5 - 7 = -2 borrows from
	// 2010 and gives November 2009, and 12:30 less 90 minutes is 11:00.
	const Case cases[] = {
		{Date(2008, 11, 30, 23, 0, 0), 0, 0, 0, 1, 0, 0, Date(2009, 0, 0, 0, 0, 0)},
		{Date(2008, 11, 30, 23, 0, 0), 0, 0, 0, 25, 0, 0, Date(2009, 0, 1, 0, 0, 0)},
		{Date(2009, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0, -1, Date(2008, 11, 30, 23, 59, 59)},
		{Date(2009, 0, 30, 0, 0, 0), 0, 1, 0, 0, 0, 0, Date(2009, 2, 2, 0, 0, 0)},  // 31 Jan + 1 month
		{Date(2008, 0, 30, 0, 0, 0), 0, 1, 0, 0, 0, 0, Date(2008, 2, 1, 0, 0, 0)},
		{Date(2009, 5, 14, 12, 30, 0), 1, -7, 0, 0, -90, 0, Date(2009, 10, 14, 11, 0, 0)},
		{Date(2009, 0, 0, 0, 0, 0), 0, 0, -1, 0, 0, 0, Date(2008, 11, 30, 0, 0, 0)},
	};
	for (const auto& c : cases) {
		Date d = c.start;
		d.add_time(c.years, c.months, c.days, c.hours, c.minutes, c.seconds);
		EXPECT_EQ(printed(c.end), printed(d)) << printed(c.start);
		EXPECT_EQ(c.end.get_day(), d.get_day());
	}
	const Date a(2009, 0, 1, 0, 0, 0.5);
	const Date b(2008, 11, 31 - 1, 23, 59, 59.0);
	// One second to midnight, a whole day, then half a second: 1 + 86400 + 0.5.
	EXPECT_DOUBLE_EQ(86401.5, a.compute_duration_since(b));
	EXPECT_DOUBLE_EQ(-86401.5, b.compute_duration_since(a));
}

TEST(UtcTime, CTimeAndValidity)
{
	EXPECT_FALSE(UtcTime().is_valid());
	EXPECT_EQ(-1, UtcTime().get());
	const UtcTime epoch(int32_t(0));
	EXPECT_EQ(UtcTime::C_EPOCH, epoch.get());
	int32_t c = 123;
	EXPECT_EQ(0, epoch.conv_to_c_time(c));
	EXPECT_EQ(0, c);
	UtcTime earlier;
	earlier.set(UtcTime::C_EPOCH - 1);
	// A known value in c shows that a failed conversion leaves the output alone.
	c = 123;
	EXPECT_EQ(-2983, earlier.conv_to_c_time(c));
	EXPECT_EQ(123, c);
	UtcTime late;
	// 2^31 seconds after 1970 is one more than an int32_t can hold.
	late.set(UtcTime::C_EPOCH + (int64_t(1) << 31) * UtcTime::TICKS_PER_SECOND);
	EXPECT_EQ(-2983, late.conv_to_c_time(c));
	const UtcTime before(int32_t(-86400));
	EXPECT_TRUE(before.is_valid());
	// A tick is 100 ns: 86400 s times 10,000,000 ticks.
	EXPECT_EQ(-864000000000LL, before.compute_diff_ticks(epoch));
	EXPECT_DOUBLE_EQ(-86400.0, before.compute_diff_s(epoch));
	EXPECT_TRUE(before < epoch);
	EXPECT_TRUE(before != epoch);
	EXPECT_TRUE(UtcTime(int32_t(0)) == epoch);
	UtcTime zero;
	// Zero ticks is a real instant; the unset time above holds -1 instead.
	zero.set(0);
	EXPECT_TRUE(zero.is_valid());
}

TEST(UtcTime, MacRecords)
{
	UtcTime t;
	MacTimeFnc::UTCDateTime_to_UtcTime(t, UTCDateTime{0, 0, 0});
	EXPECT_EQ(UtcTime::diff_1904_1601, t.get());
	// Filled with other values, so that each field must really be written.
	UTCDateTime u{1, 2, 3};
	MacTimeFnc::UtcTime_to_UTCDateTime(u, t);
	EXPECT_EQ(0, u.highSeconds);
	EXPECT_EQ(0u, u.lowSeconds);
	EXPECT_EQ(0, u.fraction);
	// The fraction counts 1/65536 s. 65535 of them round up to a whole second, so the low 5 comes
	// back as 6 with fraction 0; the high part weighs 2^32 s.
	MacTimeFnc::UTCDateTime_to_UtcTime(t, UTCDateTime{1, 5, 65535});
	EXPECT_EQ(((int64_t(1) << 32) + 5 + 1) * UtcTime::TICKS_PER_SECOND + UtcTime::diff_1904_1601, t.get());
	MacTimeFnc::UtcTime_to_UTCDateTime(u, t);
	EXPECT_EQ(1, u.highSeconds);
	EXPECT_EQ(6u, u.lowSeconds);
	EXPECT_EQ(0, u.fraction);
}

TEST(UtcTime, DatesInUtcAndInALocalZone)
{
	const Date d(2009, 6, 14, 12, 30, 15.0);
	const UtcTime utc(d, TimeZoneType_UTC);
	EXPECT_EQ(UtcTime::C_EPOCH + int64_t(1247661015) * UtcTime::TICKS_PER_SECOND, utc.get());
	expect_date(Date(utc, TimeZoneType_UTC), 2009, 6, 14, 12, 30, 15.0);
	{
		// The rules stand in the string itself, so no zone database is needed. In this notation -1
		// means one hour ahead of UTC; summer time adds another from the last Sunday of March to
		// the last of October.
		ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
		const UtcTime local(d, TimeZoneType_LOCAL);  // summer: two hours ahead of UTC
		EXPECT_DOUBLE_EQ(-7200.0, local.compute_diff_s(utc));
		expect_date(Date(utc, TimeZoneType_LOCAL), 2009, 6, 14, 14, 30, 15.0);
		const UtcTime winter(Date(2009, 0, 0, 12, 0, 0), TimeZoneType_LOCAL);
		expect_date(Date(winter, TimeZoneType_UTC), 2009, 0, 0, 11, 0, 0.0);
	}
	// Invalid dates and dates the Mac record cannot hold.
	UtcTime t;
	EXPECT_EQ(-2984, t.conv_from_date(Date(2009, 1, 28, 0, 0, 0), TimeZoneType_UTC));
	EXPECT_EQ(-2984, t.conv_from_date(Date(2009, 0, 0, 0, 0, 60.0), TimeZoneType_UTC));
	// Month 256 would turn into January if cut to eight bits, so it has to be refused at its full
	// width.
	EXPECT_EQ(-2984, t.conv_from_date(Date(2009, 256, 0, 0, 0, 0), TimeZoneType_UTC));
	// A valid date, but one day before the Mac epoch of 1 January 1904, hence a code of its own.
	EXPECT_EQ(-2985, t.conv_from_date(Date(1903, 11, 30, 0, 0, 0), TimeZoneType_UTC));
	EXPECT_FALSE(t.is_valid());
	try {
		UtcTime bad(Date(2009, 1, 29, 0, 0, 0), TimeZoneType_UTC);
		FAIL() << "no exception";
	} catch (const std::runtime_error& e) {
		EXPECT_STREQ("quarnel::sys::UtcTime::UtcTime(): Cannot construct from date.", e.what());
	}
	// A failed conversion leaves the date as it was.
	Date kept(1999, 1, 2, 3, 4, 5.0);
	UtcTime().conv_to_date(kept, TimeZoneType_UTC);
	expect_date(kept, 1999, 1, 2, 3, 4, 5.0);
	// Unlike UtcTime's constructor from a bad date, this one does not throw: an unset time gives 1
	// January 2000.
	expect_date(Date(UtcTime(), TimeZoneType_UTC), 2000, 0, 0, 0, 0, 0.0);
}

TEST(UtcTime, CurrentTimeFollowsTheClock)
{
	UtcTime now;
	UtcTime::get_current_time(now);
	// The clock is read a second time, so the two may differ by a second boundary; two seconds are
	// allowed.
	const int64_t c_now = int64_t(std::time(nullptr));
	const int64_t s = (now.get() - UtcTime::C_EPOCH) / UtcTime::TICKS_PER_SECOND;
	EXPECT_LE(std::llabs(s - c_now), 2);
}
