// What a real-time thread must never do, counted while a thread is marked as the audio thread:
// heap calls (malloc, calloc, realloc, the aligned forms and free, besides operator new, which
// tests/support/AllocCounter counts) and lock calls (pthread mutexes, read-write locks, spin
// locks, semaphores, condition waits).
//
// The counter sits between the program and the C library: this executable defines those
// functions and exports them, so the plug-in bundle, loaded later, binds its calls to them as
// well. Under AddressSanitizer the sanitizer owns malloc; its allocation hooks count there.
#pragma once

#include <cstddef>
#include <string>

namespace validation {

struct RtCounts {
	std::size_t _alloc = 0;  // malloc, calloc, realloc, aligned forms (and operator new through them)
	std::size_t _free = 0;
	std::size_t _new = 0;  // operator new (AllocCounter)
	std::size_t _lock = 0;  // lock and wait calls
	std::string _first_lock;  // the first lock function called

	bool is_clean() const { return _alloc == 0 && _free == 0 && _new == 0 && _lock == 0; }
	void add(const RtCounts& other);
	std::string describe() const;
};

// Marks the calling thread as the audio thread for the scope's life and counts what it does.
class RtScope {
public:
	RtScope();
	~RtScope();
	RtScope(const RtScope&) = delete;
	RtScope& operator=(const RtScope&) = delete;
	// What the thread did since the scope began.
	RtCounts get() const;

private:
	std::size_t _alloc0;
	std::size_t _free0;
	std::size_t _new0;
	std::size_t _lock0;
	bool _old;
};

// True when the counters really see the calls (checked by the suite itself before it trusts a
// zero): a malloc, a free and a mutex lock made inside a scope are counted.
bool rt_probe_self_test(std::string& why);

}  // namespace validation
