// An absolute instant: signed 64-bit count of 100-ns ticks since 1601-01-01 00:00:00 UTC.
// -1 (the default) marks an invalid time.
#pragma once

#include "lib/quarnel/sys/TimeZoneType.h"

#include <cstdint>

namespace quarnel {
namespace util {
class Date;
}

namespace sys {

// A plain value around one tick count. Comparisons and differences use the raw ticks without
// asking is_valid(), so an invalid time sorts before the valid ones.
class UtcTime {
public:
	// The distance from 1601 in ticks: 134774 days * 86400 s * 10000000.
	static constexpr int64_t C_EPOCH = 116444736000000000LL;  // 1970-01-01
	// The same distance for 1904: 110667 days * 86400 s * 10000000.
	static constexpr int64_t diff_1904_1601 = 95616288000000000LL;  // 1904-01-01
	static constexpr int64_t TICKS_PER_SECOND = 10000000LL;

	// Returned by the int conversions, where 0 means success.
	enum Err {
		Err_C_TIME_RANGE = -2983,
		Err_INVALID_DATE = -2984,
		Err_CONVERSION = -2985
	};

	UtcTime() = default;
	explicit UtcTime(int32_t c_time);
	// Throws std::runtime_error when the date cannot be converted.
	UtcTime(const util::Date& d, TimeZoneType tz);
	UtcTime(const UtcTime& other) = default;
	UtcTime& operator=(const UtcTime& other) = default;

	void set(int64_t ticks) { _ticks = ticks; }
	int64_t get() const { return _ticks; }
	bool is_valid() const { return _ticks >= 0; }

	void conv_from_c_time(int32_t c_time);
	// Drops fractions of a second and leaves c_time untouched on error.
	int conv_to_c_time(int32_t& c_time) const;
	int conv_from_date(const util::Date& d, TimeZoneType tz);
	void conv_to_date(util::Date& d, TimeZoneType tz) const;
	static void get_current_time(UtcTime& t);

	int64_t compute_diff_ticks(const UtcTime& other) const { return _ticks - other._ticks; }
	// Subtracting as integers first keeps small differences between large counts exact: 15000000
	// ticks give 1.5.
	double compute_diff_s(const UtcTime& other) const { return double(_ticks - other._ticks) / double(TICKS_PER_SECOND); }

	bool operator<(const UtcTime& other) const { return _ticks < other._ticks; }
	bool operator==(const UtcTime& other) const { return _ticks == other._ticks; }
	bool operator!=(const UtcTime& other) const { return _ticks != other._ticks; }

private:
	int64_t _ticks = -1;
};

}  // namespace sys
}  // namespace quarnel
