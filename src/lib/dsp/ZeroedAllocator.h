// Allocator of storage that starts as zeros without being written: a large block is mapped
// as zero pages nothing has touched, so memory an owner sizes for the worst case (a ring for
// four times the rate, a plane of a display that may never draw) costs no writes nor page
// faults until it is used. Elements made without a value are left as they are (zeros when
// the block is new), so sizing a vector up writes nothing either.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace dsp {

template <class T>
struct ZeroedAllocator {
	typedef T value_type;

	// calloc clears a block it takes from memory the process used before, writing every page
	// of it: a block this large is mapped instead.
	static constexpr size_t MAPPED_SIZE = size_t(32) << 10;

	ZeroedAllocator() = default;
	template <class U>
	ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
	{}

	T* allocate(size_t n)
	{
		if (n > std::numeric_limits<size_t>::max() / sizeof(T)) {
			throw std::bad_alloc();
		}
		void* p = nullptr;
		if (n * sizeof(T) >= MAPPED_SIZE) {
			p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
			if (p == MAP_FAILED) {
				p = nullptr;
			}
		} else {
			p = std::calloc(n, sizeof(T));
		}
		if (p == nullptr) {
			throw std::bad_alloc();
		}
		return static_cast<T*>(p);
	}
	void deallocate(T* p, size_t n) noexcept
	{
		if (n * sizeof(T) >= MAPPED_SIZE) {
			::munmap(p, n * sizeof(T));
		} else {
			std::free(p);
		}
	}
	template <class U>
	void construct(U*) noexcept
	{}
	template <class U, class... Args>
	void construct(U* p, Args&&... args)
	{
		::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
	}
	template <class U>
	bool operator==(const ZeroedAllocator<U>&) const noexcept
	{
		return true;
	}
	template <class U>
	bool operator!=(const ZeroedAllocator<U>&) const noexcept
	{
		return false;
	}
};

}  // namespace dsp
