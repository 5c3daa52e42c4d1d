// Memory access policy of 128-bit vector code: aligned loads and stores.
//
// Every address must start on a 16-byte boundary.
#pragma once

#include <xmmintrin.h>

namespace quarnel {
namespace archi {

class Vect128MemOpAlign {
public:
	static inline __m128 load_f32(const void* ptr)
	{
		return _mm_load_ps(static_cast<const float*>(ptr));
	}

	static inline void store_f32(void* ptr, __m128 val)
	{
		_mm_store_ps(static_cast<float*>(ptr), val);
	}
};

}  // namespace archi
}  // namespace quarnel
