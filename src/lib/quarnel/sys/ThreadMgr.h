// Thread helpers: yield, sleep and the identifier the log prints for each thread.
#pragma once

#include <cstdint>

namespace quarnel {
namespace sys {

class ThreadMgr {
public:
	static void yield();
	// Negative or zero times sleep 0 microseconds; the count is clamped to 32 bits.
	static void sleep(double seconds);
	static uint32_t get_current_thread_id();

	// The microsecond count sleep() asks for.
	static uint32_t compute_sleep_us(double seconds);

private:
	ThreadMgr() = delete;
};

}  // namespace sys
}  // namespace quarnel
