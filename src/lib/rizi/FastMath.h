// Fast single-precision log2 and power of two, a handful of float operations each, used by
// the decibel conversions of the trim parameters. The polynomial takes 1 at mantissa 1 and 2
// at mantissa 2, so the curves are continuous across octaves.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace rizi {

// x must be positive.
inline float fast_log2(float x)
{
	uint32_t bits;
	std::memcpy(&bits, &x, sizeof(bits));
	const int e = int((bits >> 23) & 0xFFu) - 128;
	const uint32_t m_bits = (bits & 0x807FFFFFu) | 0x3F800000u;
	float m;
	std::memcpy(&m, &m_bits, sizeof(m));
	const float poly = m * (m * -0.33333334f + 2.0f) - 0.6666667f;
	return poly + float(e);
}

inline float fast_pow2(float x)
{
	// floor(x): nearest integer of 2x - 0.5 (ties to even), halved by an arithmetic shift.
	const int32_t i = int32_t(std::lrintf(2.0f * x - 0.5f)) >> 1;
	const float f = x - float(i);
	const float poly = f * (f * 0.33333334f + 0.6666667f) + 1.0f;
	uint32_t bits;
	std::memcpy(&bits, &poly, sizeof(bits));
	bits += uint32_t(i) << 23;
	float result;
	std::memcpy(&result, &bits, sizeof(result));
	return result;
}

}  // namespace rizi
