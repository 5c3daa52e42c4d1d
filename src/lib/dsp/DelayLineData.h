#pragma once

#include "lib/dsp/ZeroedAllocator.h"

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace dsp {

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
	// added part (with ZeroedAllocator, whose owner clears the ring itself after every
	// sizing, nothing is kept nor cleared: new storage is zeros, kept storage as it was); it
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
			if (std::is_same<A, ZeroedAllocator<T>>::value) {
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
