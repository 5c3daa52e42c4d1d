#include "lib/reviru/Messages.h"

namespace reviru {

SetTimer::TimerIdGenerator& SetTimer::TimerIdGenerator::get_instance()
{
	// Built on first use so that a timer set up during another object's static
	// initialisation still finds it.
	static TimerIdGenerator instance;
	return instance;
}

int SetTimer::TimerIdGenerator::get_id()
{
	return _last_id.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace reviru
