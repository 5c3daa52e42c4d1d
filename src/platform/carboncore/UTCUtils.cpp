/*
 * Converts between seconds from 2001 or 1970 and a record of 48-bit seconds from 1904 with a
 * 16-bit fraction. The conversions that fill a record test the range before they write, so a
 * failed call leaves the output as it was.
 */
#include "platform/carboncore/UTCUtils.h"

#include <cmath>

OSStatus UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTime at, UTCDateTime* out)
{
	if (out == nullptr) return paramErr;
	// NaN has to stop here: it compares false with everything and would pass both range tests
	// below.
	if (!std::isfinite(at)) return kIllegalClockValueErr;
	const double s1904 = at + kStandinSeconds1904To2001;
	if (s1904 < 0) return kUTCUnderflowErr;
	const double whole = std::floor(s1904);
	if (whole >= 281474976710656.0) return kUTCOverflowErr;  // 2^48
	const uint64_t secs = uint64_t(whole);
	// Half a second becomes 32768, the fraction being counted in 1/65536 s.
	uint32_t frac = uint32_t(std::floor((s1904 - whole) * 65536.0));
	if (frac > 0xFFFF) frac = 0xFFFF;
	out->highSeconds = UInt16(secs >> 32);
	out->lowSeconds = UInt32(secs & 0xFFFFFFFFu);
	out->fraction = UInt16(frac);
	return noErr;
}

OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* in, CFAbsoluteTime* out)
{
	if (in == nullptr || out == nullptr) return paramErr;
	// highSeconds 1 with lowSeconds 0 stands for 4294967296 seconds.
	const uint64_t secs = (uint64_t(in->highSeconds) << 32) | in->lowSeconds;
	*out = double(secs) + double(in->fraction) / 65536.0 - kStandinSeconds1904To2001;
	return noErr;
}

OSStatus UCConvertSecondsToUTCDateTime(int64_t seconds_since_1970, long nanoseconds, UTCDateTime* out)
{
	if (out == nullptr) return paramErr;
	const int64_t s = seconds_since_1970 + kStandinSeconds1904To1970;
	if (s < 0) return kUTCUnderflowErr;
	if (s >= (int64_t(1) << 48)) return kUTCOverflowErr;
	out->highSeconds = UInt16(uint64_t(s) >> 32);
	out->lowSeconds = UInt32(uint64_t(s) & 0xFFFFFFFFu);
	out->fraction = UInt16((uint64_t(nanoseconds) * 65536u) / 1000000000u);
	return noErr;
}
