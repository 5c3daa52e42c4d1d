/*
 * Measures what one thread does inside a scope as the difference between two readings of running
 * counters. The RtScope constructor takes the first reading and marks the thread, get takes the
 * second with the mark lifted, and the destructor puts the earlier mark back. The heap and lock
 * counters are kept per thread, so a scope has to be read on the thread that made it.
 */
#include "RtProbe.h"

#include "support/AllocCounter.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

extern "C" {
int validation_rt_mark(int on);
void validation_rt_read(std::size_t* alloc, std::size_t* freed, std::size_t* lock);
const char* validation_rt_first_lock();
void validation_rt_clear_first_lock();
}

namespace validation {

void RtCounts::add(const RtCounts& other)
{
	_alloc += other._alloc;
	_free += other._free;
	_new += other._new;
	_lock += other._lock;
	if (_first_lock.empty()) {
		_first_lock = other._first_lock;
	}
}

std::string RtCounts::describe() const
{
	std::ostringstream s;
	s << _alloc << " heap allocations, " << _free << " frees, " << _new << " operator new, " << _lock
	  << " lock calls";
	if (!_first_lock.empty()) {
		s << " (first: " << _first_lock << ")";
	}
	return s.str();
}

RtScope::RtScope()
{
	validation_rt_read(&_alloc0, &_free0, &_lock0);
	validation_rt_clear_first_lock();
	_new0 = testsupport::alloc_count();
	testsupport::alloc_counting(true);
	// Marked last, so that the readings above are not counted.
	_old = validation_rt_mark(1) != 0;
}

RtScope::~RtScope()
{
	validation_rt_mark(_old ? 1 : 0);
	testsupport::alloc_counting(_old);
}

RtCounts RtScope::get() const
{
	// Read unmarked: nothing here is counted against the scope.
	const int old = validation_rt_mark(0);
	RtCounts c;
	std::size_t a = 0, f = 0, l = 0;
	validation_rt_read(&a, &f, &l);
	c._alloc = a - _alloc0;
	c._free = f - _free0;
	c._lock = l - _lock0;
	// Read before the name is copied: operator new is still being counted here, and a long name
	// makes the string allocate.
	c._new = testsupport::alloc_count() - _new0;
	if (const char* name = validation_rt_first_lock()) {
		c._first_lock = name;
	}
	validation_rt_mark(old);
	return c;
}

namespace {
// Out of line and through volatile pointers, so that the compiler keeps the calls.
void* volatile g_sink = nullptr;
}  // namespace

bool rt_probe_self_test(std::string& why)
{
	std::mutex m;
	RtCounts c;
	{
		RtScope scope;
		g_sink = std::malloc(24);
		std::free(g_sink);
		int* p = new int(3);
		g_sink = p;
		delete p;
		m.lock();
		m.unlock();
		c = scope.get();
	}
	g_sink = nullptr;
	std::ostringstream s;
	// At least one, not exactly one: operator new may itself go through malloc.
	if (c._alloc < 1) {
		s << "malloc not counted; ";
	}
	if (c._free < 1) {
		s << "free not counted; ";
	}
	if (c._new < 1) {
		s << "operator new not counted; ";
	}
	if (c._lock < 1) {
		s << "mutex lock not counted; ";
	}
	why = s.str();
	return why.empty();
}

}  // namespace validation
