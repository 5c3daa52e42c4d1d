/*
 * Shifts between UtcTime ticks and the 1904-based seconds of UTCDateTime, which are split into a
 * 16-bit high and a 32-bit low part.
 */
#include "lib/quarnel/sys/macho/MacTimeFnc.h"

namespace quarnel {
namespace sys {

void MacTimeFnc::UTCDateTime_to_UtcTime(UtcTime& t, const UTCDateTime& u)
{
	const int64_t secs = (int64_t(u.highSeconds) << 32) + int64_t(u.lowSeconds);
	t.set(secs * UtcTime::TICKS_PER_SECOND + int64_t(u.fraction) * UtcTime::TICKS_PER_SECOND / 65535
	      + UtcTime::diff_1904_1601);
}

void MacTimeFnc::UtcTime_to_UTCDateTime(UTCDateTime& u, const UtcTime& t)
{
	// Must not be negative, since the unsigned fields would wrap; conv_to_date() discards the
	// record for such times.
	const int64_t r = t.get() - UtcTime::diff_1904_1601;
	const int64_t s = r / UtcTime::TICKS_PER_SECOND;
	u.highSeconds = UInt16((uint64_t(s) >> 32) & 0xFFFF);
	u.lowSeconds = UInt32(uint64_t(s) & 0xFFFFFFFFu);
	u.fraction = UInt16((r % UtcTime::TICKS_PER_SECOND) * 65535 / UtcTime::TICKS_PER_SECOND);
}

}  // namespace sys
}  // namespace quarnel
