// A very cheap noise source: each output float is assembled directly from the bits of a
// linear congruential generator, with a level rounded down to a power of two.
#pragma once

#include <cstdint>

namespace quarnel {
namespace dsp {

class GenWhiteNoiseFast {
public:
	enum Mode : int {
		Mode_BIPOLAR = 0,  // random sign; any unknown mode acts like this one
		Mode_POSITIVE = 1,
		Mode_NEGATIVE = 2
	};

	GenWhiteNoiseFast() = default;
	virtual ~GenWhiteNoiseFast() = default;

	// Only the exponent of level counts: its magnitude rounded down to a power of two.
	void set_rough_level(float level, Mode mode);
	// The largest magnitude produced (negative in Mode_NEGATIVE).
	float get_max_level() const;
	void process_block(float* data_ptr, int32_t nbr_spl);

private:
	uint32_t _state = 1;
	uint32_t _fixed_bits = 0x3F000000u;  // the exponent of 0.5
	uint32_t _rnd_mask = 0x807F0000u;  // sign and the seven highest mantissa bits
};

}  // namespace dsp
}  // namespace quarnel
