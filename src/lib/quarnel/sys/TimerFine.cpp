/*
 * Reads the up-time clock and joins the two 32-bit halves of its nanosecond count into seconds as
 * a double.
 */
#include "lib/quarnel/sys/TimerFine.h"

#include "platform/coreservices/CoreServices.h"

namespace quarnel {
namespace sys {

double TimerFine::get() const
{
	using namespace platform::coreservices;
	const Nanoseconds ns = AbsoluteToNanoseconds(UpTime());
	const double count = double(ns.hi) * 4294967296.0 + double(ns.lo);
	return count * 1e-9;
}

}  // namespace sys
}  // namespace quarnel
