/*
 * Grants or refuses a write by comparing priorities first, then the age of the last granted write.
 */
#include "lib/rizi/ParamPriority.h"

namespace rizi {

ParamPriority& ParamPriority::operator=(const ParamPriority& other)
{
	_last_time.store(other._last_time.load(std::memory_order_relaxed), std::memory_order_relaxed);
	_ttl.store(other._ttl.load(std::memory_order_relaxed), std::memory_order_relaxed);
	_owner_priority.store(other._owner_priority.load(std::memory_order_relaxed),
	                      std::memory_order_relaxed);
	return *this;
}

// A refusal changes nothing. A grant restarts the time-to-live and may lower the stored priority
// when the former holder has expired.
bool ParamPriority::get(double time, int priority)
{
	if (!is_free(time, priority)) {
		return false;
	}
	_owner_priority.store(priority, std::memory_order_relaxed);
	_last_time.store(time, std::memory_order_relaxed);
	return true;
}

bool ParamPriority::is_free(double time, int priority) const
{
	// Equal priority passes, so a holder can keep writing. With a ttl of 0.5 and a priority 3
	// write at 10.0, priority 1 is refused at 10.5 and accepted at 10.6.
	if (priority >= _owner_priority.load(std::memory_order_relaxed)) {
		return true;
	}
	// Strictly greater: a holder that wrote exactly ttl ago still holds.
	return time > _last_time.load(std::memory_order_relaxed) + _ttl.load(std::memory_order_relaxed);
}

void ParamPriority::release(int priority)
{
	int expected = priority;
	// Frees the parameter only if this priority still holds it, so a late release cannot evict
	// another holder.
	_owner_priority.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
}

void ParamPriority::release()
{
	_owner_priority.store(0, std::memory_order_relaxed);
}

void ParamPriority::set_ttl(double ttl)
{
	_ttl.store(ttl, std::memory_order_relaxed);
}

}  // namespace rizi
