#pragma once

#include <cstdint>
#include <cstring>

namespace dsp {

// Added inside recursions so that their memories never decay into denormal numbers.
constexpr float ANTI_DENORMAL = 1e-20f;

// True for a float whose exponent field is zero while another bit is set:
// the denormals of both signs and the negative zero.
inline bool is_denormal(float v)
{
	uint32_t bits;
	std::memcpy(&bits, &v, sizeof(bits));
	return (bits & 0x7f800000u) == 0 && (bits & 0x807fffffu) != 0;
}

// Replaces a denormal (or -0) by +0; every other value stays as it is.
inline void kill_denormal(float& v)
{
	if (is_denormal(v)) {
		v = 0.0f;
	}
}

}  // namespace dsp
