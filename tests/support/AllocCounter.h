// Counts heap allocations made by the current thread inside a scope, so tests can show
// that an audio path allocates nothing. Link the target `test_support` to use it.
#pragma once

#include <cstddef>

namespace testsupport {

// Number of operator new / new[] calls made by this thread while counting was on (under
// ThreadSanitizer: of all heap allocations, malloc's too).
std::size_t alloc_count();
void alloc_counting(bool on);
// Largest single allocation (bytes) made by this thread while counting was on.
std::size_t alloc_max_size();
void alloc_max_size_reset();

class AllocScope {
public:
	AllocScope()
	: _start(alloc_count())
	{
		alloc_counting(true);
	}
	~AllocScope() { alloc_counting(false); }
	std::size_t count() const { return alloc_count() - _start; }
	AllocScope(const AllocScope&) = delete;
	AllocScope& operator=(const AllocScope&) = delete;
private:
	std::size_t _start;
};

}  // namespace testsupport
