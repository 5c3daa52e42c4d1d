/*
 * Does calendar arithmetic on a date whose month and day both count from 0.
 * compute_nbr_days_from_christ() turns a date into a linear day number and
 * make_date_w_nbr_days_from_christ() turns it back; durations, add_time() and the weekday in
 * print() rest on that number. The field constructor and set() store what they get, while the text
 * constructor checks the fields it reads and throws, and add_time() brings the fields back into
 * range.
 */
#include "lib/quarnel/util/Date.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/sys/UtcTime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarnel {
namespace util {

const int Date::DAYS_PER_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const Date::DAY_NAME_0_LIST[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const Date::MONTH_NAME_0_LIST[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Plain division rounds toward zero, which would break carries below zero: floor_div(-1, 60) is
// -1, not 0, so minute -1 becomes 59 with one hour taken off.
long floor_div(long a, long b)
{
	long q = a / b;
	if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
	return q;
}

long ceil_div(long a, long b) { return -floor_div(-a, b); }

// The number in text[pos, pos + len), digits with an optional leading '-'; false otherwise.
bool parse_field(const char* text, int pos, int len, int& value)
{
	char buf[8];
	std::memcpy(buf, text + pos, size_t(len));
	buf[len] = '\0';
	int k = buf[0] == '-' ? 1 : 0;
	if (k >= len) return false;
	for (int i = k; i < len; ++i) {
		if (buf[i] < '0' || buf[i] > '9') return false;
	}
	value = std::atoi(buf);
	return true;
}

[[noreturn]] void fail(const char* log_text, const char* what)
{
	QLOG_ERROR(log_text);
	throw std::runtime_error(std::string("quarnel::sys::Date::Date(): ") + what);
}

}  // namespace

Date::Date(int year, int month, int day, int hour, int minute, double second)
: _year(year)
, _month(month)
, _day(day)
, _hour(hour)
, _minute(minute)
, _second(second)
{
}

Date::Date(const char* text)
: _year(0)
, _month(0)
, _day(0)
, _hour(0)
, _minute(0)
, _second(0)
{
	// The text is outside input: a short text has no year where the year should be.
	const bool long_enough = text != nullptr && std::strlen(text) >= 24;
	if (!long_enough || !parse_field(text, 20, 4, _year) || _year < -4000 || _year > 4000)
		fail("Invalid year", "Invalid year.");
	int m = 0;
	while (m < 12 && std::strncmp(text + 4, MONTH_NAME_0_LIST[m], 3) != 0) ++m;
	if (m >= 12) fail("ctor(): Invalid month", "Invalid month.");
	_month = m;
	int v = 0;
	// Year and month are already set, as the limit depends on both: day 29 in February passes for
	// 2000 and fails for 2001.
	if (!parse_field(text, 8, 2, v) || v - 1 < 0 || v - 1 >= get_days_per_month(_year, _month))
		fail("ctor(): Invalid day", "Invalid day.");
	_day = v - 1;
	if (!parse_field(text, 11, 2, v) || v < 0 || v > 23) fail("ctor(): Invalid hour", "Invalid hour.");
	_hour = v;
	if (!parse_field(text, 14, 2, v) || v < 0 || v > 59) fail("ctor(): Invalid minute", "Invalid minute.");
	_minute = v;
	if (!parse_field(text, 17, 2, v) || v < 0 || v > 59) fail("ctor(): Invalid second", "Invalid second.");
	_second = v;
}

Date::Date(const sys::UtcTime& t, sys::TimeZoneType tz)
: _year(2000)
, _month(0)
, _day(0)
, _hour(0)
, _minute(0)
, _second(0)
{
	t.conv_to_date(*this, tz);
}

void Date::set(int year, int month, int day, int hour, int minute, double second)
{
	_year = year;
	_month = month;
	_day = day;
	_hour = hour;
	_minute = minute;
	_second = second;
}

bool Date::is_bissextile_year(int year)
{
	return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Date::get_days_per_month(int year, int month)
{
	if (month == 1 && is_bissextile_year(year)) return 29;
	return DAYS_PER_MONTH[month];
}

int Date::compute_day_of_the_year(int year, int month, int day)
{
	int d = day;
	for (int m = 0; m < month; ++m) d += get_days_per_month(year, m);
	return d;
}

long Date::compute_nbr_days_from_christ(int year, int month, int day)
{
	const long y = year;
	// The rounded-up quotients count the leap years from 0 to year - 1, and year 0 is one: for
	// year 1 this gives 365 + 1 - 1 + 1 = 366.
	return 365 * y + ceil_div(y, 4) - ceil_div(y, 100) + ceil_div(y, 400) + compute_day_of_the_year(year, month, day);
}

void Date::make_date_w_nbr_days_from_christ(int& year, int& month, int& day, long day_number)
{
	// 400 years have 400 * 365 + 97 = 146097 days. Rounding down keeps r in 0 to 146096 for days
	// before year 0 too.
	const long c400 = floor_div(day_number, 146097);
	const long r = day_number - 146097 * c400;
	// The first century of a cycle has 36525 days and the other three 36524, hence r - 1: day
	// 36524 is still century 0, day 36525 starts century 1.
	const long c100 = r == 0 ? 0 : (r - 1) / 36524;
	const long first = c100 >= 1 ? 1 : 0;
	const long r1 = r - (first + 36524 * c100);
	const long c4 = (first + r1) / 1461;
	// In a later century the first four-year group has no leap day and spans 1460 days, so the
	// groups after it start one day earlier.
	const long corr = (first == 1 && c4 >= 1) ? 1 : 0;
	const long r2 = r1 - (1461 * c4 - corr);
	// Takes off the leap day when the group opens with a leap year: r2 = 365 is still year 0, 366
	// is year 1.
	const long y1 = (r2 - ((c100 < 1 || c4 != 0) ? 1 : 0)) / 365;
	const long extra = ((c4 > 0 || c100 == 0) && y1 >= 1) ? 1 : 0;
	long doy = r2 - (365 * y1 + extra);
	year = int(400 * c400 + 100 * c100 + 4 * c4 + y1);
	int m = 0;
	while (m < 11 && doy - get_days_per_month(year, m) >= 0) {
		doy -= get_days_per_month(year, m);
		++m;
	}
	month = m;
	day = int(doy);
}

double Date::compute_duration_since(const Date& other) const
{
	const long days = compute_nbr_days_from_christ(_year, _month, _day)
	                  - compute_nbr_days_from_christ(other._year, other._month, other._day);
	return double(days) * 86400.0 + double(_hour - other._hour) * 3600.0 + double(_minute - other._minute) * 60.0
	       + (_second - other._second);
}

void Date::add_time(int years, int months, int days, int hours, int minutes, double seconds)
{
	_hour += hours;
	_minute += minutes;
	_second += seconds;
	long add_days = days;
	if (_second < 0 || _second >= 60) {
		// Seconds go first, then minutes and hours, since each carry feeds the next unit: -5
		// seconds gives carry -1 and 55.
		const double carry = std::floor(_second / 60.0);
		_second -= 60.0 * carry;
		_minute += int(carry);
	}
	if (_minute < 0 || _minute > 59) {
		const long carry = floor_div(_minute, 60);
		_minute -= int(60 * carry);
		_hour += int(carry);
	}
	if (_hour < 0 || _hour > 23) {
		const long carry = floor_div(_hour, 24);
		_hour -= int(24 * carry);
		add_days += carry;
	}
	_year += years;
	_month += months;
	if (_month < 0 || _month > 11) {
		const long carry = floor_div(_month, 12);
		_month -= int(12 * carry);
		_year += int(carry);
	}
	// Counting from the first of the month lets a day past its end roll over: 31 January 2001 plus
	// one month is February's first day plus 30, so 3 March.
	const long dn = compute_nbr_days_from_christ(_year, _month, 0) + _day + add_days;
	make_date_w_nbr_days_from_christ(_year, _month, _day, dn);
}

void Date::print(char* buf) const
{
	const long dn = compute_nbr_days_from_christ(_year, _month, _day);
	// Day number 0 is a Saturday, index 5. The added 7 keeps the index from going negative for
	// days before year 0.
	const int wd = int(((dn + 5) % 7 + 7) % 7);
	const int sec = int(std::floor(_second));
	const int y = _year;
	char tmp[96];
	std::snprintf(tmp, sizeof(tmp), "%s %s %02d %02d:%02d:%02d %d%d%d%d", DAY_NAME_0_LIST[wd],
	              MONTH_NAME_0_LIST[(_month % 12 + 12) % 12], (_day + 1) % 100, _hour % 100, _minute % 100,
	              sec % 100, (y / 1000) % 10, (y / 100) % 10, (y / 10) % 10, y % 10);
	std::memcpy(buf, tmp, 24);
	buf[24] = '\0';
}

}  // namespace util
}  // namespace quarnel
