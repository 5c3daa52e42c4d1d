/*
 * Turns generator states into floats by masking: set_rough_level chooses which bits are fixed and
 * which are random, and process_block merges the two for each sample.
 */
#include "lib/quarnel/dsp/GenWhiteNoiseFast.h"

#include <cstring>

namespace quarnel {
namespace dsp {

namespace {

inline float bits_to_float(uint32_t bits)
{
	float x;
	memcpy(&x, &bits, sizeof(x));
	return x;
}

inline uint32_t float_to_bits(float x)
{
	uint32_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return bits;
}

}  // namespace

void GenWhiteNoiseFast::set_rough_level(float level, Mode mode)
{
	// The sign of level is dropped here. A level of 0.7 gives 0x3F000000, so magnitudes run from
	// 0.5 to 0.99609375.
	_fixed_bits = float_to_bits(level) & 0x7F800000u;
	_rnd_mask = 0x807F0000u;
	if (mode == Mode_POSITIVE) {
		_rnd_mask = 0x007F0000u;
	} else if (mode == Mode_NEGATIVE) {
		_rnd_mask = 0x007F0000u;
		_fixed_bits |= 0x80000000u;
	}
}

float GenWhiteNoiseFast::get_max_level() const
{
	return bits_to_float(_fixed_bits | 0x007F0000u);
}

void GenWhiteNoiseFast::process_block(float* data_ptr, int32_t nbr_spl)
{
	uint32_t state = _state;
	for (int32_t i = 0; i < nbr_spl; ++i) {
		data_ptr[i] = bits_to_float((state & _rnd_mask) | _fixed_bits);
		// Unsigned wraparound supplies the modulus of 2^32.
		state = state * 1234567u + 890123u;
	}
	_state = state;
}

}  // namespace dsp
}  // namespace quarnel
