#include "lib/quarnel/sys/ThreadMgr.h"

#include "platform/coreservices/CoreServices.h"

#include <time.h>

namespace quarnel {
namespace sys {

void ThreadMgr::yield()
{
	platform::coreservices::YieldToAnyThread();
}

uint32_t ThreadMgr::compute_sleep_us(double seconds)
{
	double us = seconds * 1000000.0;
	if (!(us > 0.0)) {
		return 0;
	}
	if (us > 4294967295.0) {
		us = 4294967295.0;
	}
	return uint32_t(us);
}

void ThreadMgr::sleep(double seconds)
{
	const uint32_t us = compute_sleep_us(seconds);
	// usleep may refuse a second or more; nanosleep takes the whole count.
	timespec ts;
	ts.tv_sec = time_t(us / 1000000u);
	ts.tv_nsec = long(us % 1000000u) * 1000L;
	while (nanosleep(&ts, &ts) != 0) {
		// Interrupted by a signal: sleep the rest.
	}
}

uint32_t ThreadMgr::get_current_thread_id()
{
	return platform::coreservices::MPCurrentTaskID();
}

}  // namespace sys
}  // namespace quarnel
