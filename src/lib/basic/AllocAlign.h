// Standard-container allocator whose blocks start on a multiple of ALIGN bytes.
// The raw block is over-allocated; its address is kept just below the aligned address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace basic {

template <class T, long ALIGN>
class AllocAlign {
public:
	static_assert(ALIGN > 0 && (ALIGN & (ALIGN - 1)) == 0, "alignment must be a power of 2");

	typedef T value_type;
	typedef T* pointer;
	typedef const T* const_pointer;
	typedef T& reference;
	typedef const T& const_reference;
	typedef std::size_t size_type;
	typedef std::ptrdiff_t difference_type;
	template <class U>
	struct rebind {
		typedef AllocAlign<U, ALIGN> other;
	};

	AllocAlign() noexcept = default;
	template <class U>
	AllocAlign(const AllocAlign<U, ALIGN>&) noexcept
	{}

	T* allocate(size_type n, const void* = nullptr)
	{
		if (n > max_size()) {
			throw std::bad_alloc();
		}
		// Room for the alignment and for the raw address stored below the aligned block.
		const size_type extra = size_type(ALIGN) + sizeof(void*) - 1;
		unsigned char* raw = new unsigned char[n * sizeof(T) + extra];
		std::uintptr_t aligned = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
		aligned = (aligned + std::uintptr_t(ALIGN) - 1) & ~(std::uintptr_t(ALIGN) - 1);
		unsigned char* ptr = reinterpret_cast<unsigned char*>(aligned);
		std::memcpy(ptr - sizeof(void*), &raw, sizeof(void*));
		return reinterpret_cast<T*>(ptr);
	}
	void deallocate(T* p, size_type) noexcept
	{
		if (p == nullptr) {
			return;
		}
		unsigned char* raw;
		std::memcpy(&raw, reinterpret_cast<unsigned char*>(p) - sizeof(void*), sizeof(void*));
		delete[] raw;
	}
	size_type max_size() const noexcept
	{
		return (std::numeric_limits<size_type>::max() - size_type(ALIGN) - sizeof(void*)) / sizeof(T);
	}

	template <class U>
	bool operator==(const AllocAlign<U, ALIGN>&) const noexcept
	{
		return true;
	}
	template <class U>
	bool operator!=(const AllocAlign<U, ALIGN>&) const noexcept
	{
		return false;
	}
};

}  // namespace basic
