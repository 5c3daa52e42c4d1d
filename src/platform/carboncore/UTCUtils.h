// UTC date records and their conversion to Core Foundation absolute time (our stand-in of the
// Unicode Utilities' time calls).
#pragma once

#include "platform/carboncore/MacTypes.h"

// Seconds since 1904-01-01 00:00:00 UTC as a 48-bit count, plus a 1/65536 s fraction.
struct UTCDateTime {
	UInt16 highSeconds;
	UInt32 lowSeconds;
	UInt16 fraction;
};

// Seconds from 1904-01-01 to 2001-01-01, the two epochs.
constexpr double kStandinSeconds1904To2001 = 3061152000.0;
// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kStandinSeconds1904To1970 = 2082844800LL;

// Fails with kUTCUnderflowErr before 1904 and kUTCOverflowErr past the 48-bit range.
OSStatus UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTime at, UTCDateTime* out);
OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* in, CFAbsoluteTime* out);
OSStatus UCConvertSecondsToUTCDateTime(int64_t seconds_since_1970, long nanoseconds, UTCDateTime* out);
