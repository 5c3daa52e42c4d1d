/*
 * Answers time requests from the installed source, or from the system clock when there is none;
 * ManualClock swaps itself in and out through set_source.
 */
#include "lib/reviru/Clock.h"

#include "lib/sys/fnc.h"

namespace reviru {

// Constant-initialised, so it is valid during other objects' static initialisation.
std::atomic<ClockSourceInterface*> Clock::_source_ptr{nullptr};

double Clock::get_time_stamp()
{
	const ClockSourceInterface* source_ptr = _source_ptr.load(std::memory_order_acquire);
	if (source_ptr != nullptr) {
		return source_ptr->get_time_stamp();
	}
	return sys::get_time_stamp();
}

ClockSourceInterface* Clock::set_source(ClockSourceInterface* source_ptr)
{
	return _source_ptr.exchange(source_ptr, std::memory_order_acq_rel);
}

ClockSourceInterface* Clock::get_source()
{
	return _source_ptr.load(std::memory_order_acquire);
}

// _time is declared before _prev_ptr, so the start time is in place when set_source publishes the
// clock.
ManualClock::ManualClock(double start_time)
: _time(start_time)
, _prev_ptr(Clock::set_source(this))
{
}

ManualClock::~ManualClock()
{
	// Restores the source found at construction whatever is installed now, so nested clocks must
	// end in reverse order.
	Clock::set_source(_prev_ptr);
}

}  // namespace reviru
