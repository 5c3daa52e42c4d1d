#pragma once

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace dsp {

// Allocator for a ring whose owner clears it itself after every sizing: a
// sizing then neither keeps nor clears any sample, so memory reserved for a
// higher rate is never touched (nor faulted in) before that rate is used. New
// storage comes zeroed from calloc, which hands a large block over as zero pages
// nothing has touched: an owner may count on that instead of clearing it.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
	template <class U>
	struct rebind {
		typedef UnclearedAllocator<U> other;
	};
	UnclearedAllocator() = default;
	template <class U>
	UnclearedAllocator(const UnclearedAllocator<U>&) noexcept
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
	// calloc clears a block it takes from memory the process used before, writing every
	// page of it: a block this large is mapped instead, as zero pages nothing has touched.
	static constexpr size_t MAPPED_SIZE = size_t(32) << 10;
	template <class U>
	void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value)
	{
		::new (static_cast<void*>(p)) U;
	}
	template <class U, class... Args>
	void construct(U* p, Args&&... args)
	{
		::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
	}
};

// Storage of a fractional delay line: a power-of-two ring with spare samples
// before and after it for interpolating readers. The owner sets the rate, the
// maximum delay, the margins and the extra length directly, then sizes it;
// reading and writing are the owner's.
template <class T, class A = std::allocator<T>>
class DelayLineData {
public:
	explicit DelayLineData(const A& alloc = A())
	: buffer(alloc)
	{}

	std::vector<T, A> buffer;
	T* data = nullptr;  // start of the ring, after the margin before
	float sample_freq = 0.0f;
	float max_time = 0.0f;
	int margin_before = 0;
	int margin_after = 0;
	int extra_len = 0;
	int len = 0;  // a power of two
	int mask = 0;  // len − 1

	// Sizing keeps the values in the kept part of the buffer and clears the
	// added part (with UnclearedAllocator, the values are left undefined); it
	// may throw the allocator's exception (at set-up, never per block).
	void update_buffer_size()
	{
		if (!(max_time > 0.0f) || !(sample_freq > 0.0f)) {
			return;
		}
		const float span = max_time * sample_freq;
		const int need = int(std::ceil(double(span))) + extra_len;
		int ring = 1;
		while (ring < need) {
			ring <<= 1;
		}
		const size_t total = size_t(ring) + size_t(margin_before) + size_t(margin_after);
		if (buffer.size() != total) {
			data = nullptr;
			if (std::is_same<A, UnclearedAllocator<T>>::value) {
				buffer.clear();
				buffer.resize(total);
			} else {
				buffer.resize(total, T(0));
			}
		}
		data = buffer.data() + margin_before;
		len = ring;
		mask = ring - 1;
	}
};

}  // namespace dsp
