#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Cheap base-2 power and logarithm used on the audio path in place of the
// library's exp2/log2, and the per-object minimal standard random generator.
// Algorithms rely on these exact approximations (same constants, same
// evaluation order), so keep them bit-stable.
namespace DistoFastMath {

constexpr float THIRD = 0.33333334f;  // 1/3 as stored
constexpr float TWO_THIRD = 0.6666667f;  // 2/3 as stored

inline uint32_t float_bits(float x)
{
	uint32_t b;
	std::memcpy(&b, &x, sizeof(b));
	return b;
}

inline float bits_float(uint32_t b)
{
	float x;
	std::memcpy(&x, &b, sizeof(x));
	return x;
}

// 2^y ~= (1 + f*(2/3 + f/3)) * 2^k with k = floor(y), f = y - k.
// Exact at integers; 2^0.5 gives 1.41667. The 2^k is put into the exponent
// field directly; results that would leave the normal range saturate to 0 or
// +inf instead of wrapping the exponent. NaN gives NaN.
inline float pow2(float y)
{
	if (!(y == y)) {
		return y;
	}
	if (y >= 128.0f) {
		return std::numeric_limits<float>::infinity();
	}
	if (y < -126.0f) {
		return 0.0f;
	}
	const float kf = std::floor(y);
	const int32_t k = static_cast<int32_t>(kf);
	const float f = y - kf;
	const float m = 1.0f + f * (TWO_THIRD + f * THIRD);
	// m lies in [1, 2), so its exponent field is 127 and k keeps it normal
	// for k in [-126, 127].
	return bits_float(float_bits(m) + (static_cast<uint32_t>(k) << 23));
}

// log2 r ~= (E - 1) + ((2 - m/3)*m - 2/3) for r = m*2^E, 1 <= m < 2.
// Exact at powers of two. Expects a positive normal r.
inline float log2(float r)
{
	const uint32_t b = float_bits(r);
	const int32_t e = static_cast<int32_t>((b >> 23) & 0xFF) - 127;
	const float m = bits_float((b & 0x007FFFFFu) | 0x3F800000u);
	const float p = (2.0f - m * THIRD) * m - TWO_THIRD;
	return static_cast<float>(e - 1) + p;
}

}  // namespace DistoFastMath

// Park-Miller minimal standard generator, s = 16807*s mod (2^31 - 1), one
// state per object, seeded with 1 and never reseeded, so the left and right
// processors of a pair draw the same sequence.
class DistoParkMiller {
public:
	static constexpr int32_t MODULUS = 2147483647;

	// Advances and returns the new state (1 .. 2^31 - 2).
	int32_t next()
	{
		_seed = static_cast<int32_t>((static_cast<int64_t>(_seed) * 16807) % MODULUS);
		return _seed;
	}
	int32_t get_state() const { return _seed; }
	void set_state(int32_t s) { _seed = s; }

private:
	int32_t _seed = 1;
};
