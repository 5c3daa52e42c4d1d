// A broken-down calendar date and time in the proleptic Gregorian calendar: day arithmetic,
// a 24-character text form and its parser.
#pragma once

#include "lib/quarnel/sys/TimeZoneType.h"

namespace quarnel {
namespace sys {
class UtcTime;
}

namespace util {

class Date {
public:
	static const int DAYS_PER_MONTH[12];
	static const char* const DAY_NAME_0_LIST[7];
	static const char* const MONTH_NAME_0_LIST[12];

	// month 0 to 11, day 0-based; the values are stored unchecked.
	Date(int year, int month, int day, int hour, int minute, double second);
	Date(const Date& other) = default;
	Date& operator=(const Date& other) = default;
	// Parses the text form "Www Mmm DD HH:MM:SS YYYY"; throws std::runtime_error on an invalid field.
	explicit Date(const char* text);
	Date(const sys::UtcTime& t, sys::TimeZoneType tz);
	virtual ~Date() = default;

	void set(int year, int month, int day, int hour, int minute, double second);
	int get_year() const { return _year; }
	int get_month() const { return _month; }
	int get_day() const { return _day; }
	int get_hour() const { return _hour; }
	int get_minute() const { return _minute; }
	double get_second() const { return _second; }

	static bool is_bissextile_year(int year);
	static int get_days_per_month(int year, int month);
	// Days since 0000-01-01 (day number 0).
	static long compute_nbr_days_from_christ(int year, int month, int day);
	static int compute_day_of_the_year(int year, int month, int day);
	static void make_date_w_nbr_days_from_christ(int& year, int& month, int& day, long day_number);

	// Seconds from other to this.
	double compute_duration_since(const Date& other) const;
	void add_time(int years, int months, int days, int hours, int minutes, double seconds);
	// 24 characters and a NUL: buf must hold 25 bytes. Years 0 to 9999.
	void print(char* buf) const;

private:
	int _year;
	int _month;
	int _day;
	int _hour;
	int _minute;
	double _second;
};

}  // namespace util
}  // namespace quarnel
