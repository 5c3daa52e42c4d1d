/*
 * Converts between the 1601-based tick count and C times, calendar dates and the system clock.
 * Calendar dates take two steps: Core Foundation turns a date in a zone into an absolute time and
 * back, and MacTimeFnc turns the UTCDateTime record into ticks and back. The int methods return 0
 * or an Err code, the constructor from a date throws, and conv_to_date() and get_current_time()
 * log a failure and leave their target unchanged.
 */
#include "lib/quarnel/sys/UtcTime.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/sys/macho/MacTimeFnc.h"
#include "lib/quarnel/util/Date.h"
#include "platform/corefoundation/CoreFoundation.h"

#include <stdexcept>

namespace quarnel {
namespace sys {

namespace {

// The zone comes from a Create or Copy call, so the caller owns it and must release it with
// CFRelease.
CFTimeZoneRef make_zone(TimeZoneType tz)
{
	return tz == TimeZoneType_UTC ? CFTimeZoneCreateWithName(kCFAllocatorDefault, CFSTR("UTC"), true)
	                              : CFTimeZoneCopySystem();
}

}  // namespace

UtcTime::UtcTime(int32_t c_time)
{
	conv_from_c_time(c_time);
}

UtcTime::UtcTime(const util::Date& d, TimeZoneType tz)
{
	if (conv_from_date(d, tz) != 0) {
		QLOG_ERROR("ctor(): Cannot construct from date.");
		throw std::runtime_error("quarnel::sys::UtcTime::UtcTime(): Cannot construct from date.");
	}
}

void UtcTime::conv_from_c_time(int32_t c_time)
{
	_ticks = int64_t(c_time) * TICKS_PER_SECOND + C_EPOCH;
}

int UtcTime::conv_to_c_time(int32_t& c_time) const
{
	// Times before 1970 are refused, the invalid time -1 among them, although conv_from_c_time()
	// accepts negative counts.
	if (_ticks < C_EPOCH) return Err_C_TIME_RANGE;
	const int64_t s = (_ticks - C_EPOCH) / TICKS_PER_SECOND;
	// Counts from 2^31 on do not fit the signed result.
	if (s > int64_t(INT32_MAX)) return Err_C_TIME_RANGE;
	c_time = int32_t(s);
	return 0;
}

int UtcTime::conv_from_date(const util::Date& d, TimeZoneType tz)
{
	CFGregorianDate g;
	g.year = d.get_year();
	// util::Date counts months and days from 0, CFGregorianDate from 1: 31 December arrives as 11
	// and 30 and becomes 12 and 31.
	g.month = SInt8(d.get_month() + 1);
	g.day = SInt8(d.get_day() + 1);
	g.hour = SInt8(d.get_hour());
	g.minute = SInt8(d.get_minute());
	g.second = d.get_second();
	// The 8-bit fields must not wrap a wild value into a valid one.
	const bool fits = d.get_month() >= 0 && d.get_month() < 12 && d.get_day() >= 0 && d.get_day() < 31
	                  && d.get_hour() >= 0 && d.get_hour() < 24 && d.get_minute() >= 0 && d.get_minute() < 60;
	if (!fits || !CFGregorianDateIsValid(g, kCFGregorianAllUnits)) return Err_INVALID_DATE;
	CFTimeZoneRef zone = make_zone(tz);
	const CFAbsoluteTime at = CFGregorianDateGetAbsoluteTime(g, zone);
	CFRelease(zone);
	UTCDateTime u;
	if (UCConvertCFAbsoluteTimeToUTCDateTime(at, &u) != noErr) return Err_CONVERSION;
	MacTimeFnc::UTCDateTime_to_UtcTime(*this, u);
	return 0;
}

void UtcTime::conv_to_date(util::Date& d, TimeZoneType tz) const
{
	UTCDateTime u;
	MacTimeFnc::UtcTime_to_UTCDateTime(u, *this);
	CFAbsoluteTime at = 0;
	// Ticks before 1904 would need a negative seconds count, which the unsigned fields of
	// UTCDateTime cannot hold. They are reported as an underflow before u is used, and so is the
	// invalid time -1.
	const OSStatus err = _ticks < diff_1904_1601 ? OSStatus(kUTCUnderflowErr) : UCConvertUTCDateTimeToCFAbsoluteTime(&u, &at);
	if (err != noErr) {
		if (err == kUTCOverflowErr)
			QLOG_ERROR("conv_to_date(): Overflow error");
		else if (err == kUTCUnderflowErr)
			QLOG_ERROR("conv_to_date(): Underflow error");
		else if (err == kIllegalClockValueErr)
			QLOG_ERROR("conv_to_date(): Illegal clock value");
		else
			QLOG_ERROR("conv_to_date(): Unknown error");
		return;  // the date stays as it was
	}
	CFTimeZoneRef zone = make_zone(tz);
	const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(at, zone);
	CFRelease(zone);
	d.set(g.year, g.month - 1, g.day - 1, g.hour, g.minute, g.second);
}

void UtcTime::get_current_time(UtcTime& t)
{
	UTCDateTime u;
	if (UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTimeGetCurrent(), &u) != noErr) {
		QLOG_ERROR("get_current_time(): UCConvertCFAbsoluteTimeToUTCDateTime failed");
		return;
	}
	MacTimeFnc::UTCDateTime_to_UtcTime(t, u);
}

}  // namespace sys
}  // namespace quarnel
