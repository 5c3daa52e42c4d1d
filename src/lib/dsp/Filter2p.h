#pragma once

#include "lib/dsp/Biquad.h"

namespace dsp {

// Two-pole low-pass, high-pass, resonator or band-pass on the prototype filter.
class Filter2p : public BiquadS {
public:
	enum Type {
		Type_LOWPASS = 0,
		Type_HIGHPASS,
		Type_RESONATOR,
		Type_BANDPASS,

		Type_NBR_ELT
	};
	static const char* const TYPE_NAME_0[Type_NBR_ELT];

	Filter2p();

	int type = Type_RESONATOR;
	float p1 = 1.0f;  // Q of the low- and high-pass; gain at freq of the resonator and band-pass
	float p2 = 1.0f;  // Q of the resonator and band-pass

	// Sets the prototype from type, p1 and p2, then designs.
	void update_eq();
};

// The RIAA playback curve (type 0) or its inverse (any other type).
class RiaaEq {
public:
	typedef int Type;

	RiaaEq();
	virtual ~RiaaEq() = default;

	BiquadS filter;
	Type type = 0;

	void set_sample_freq(float fs);
	void set_type(Type t);
	void update_filter();
	void process_block(float* dst, float* src, int32_t n) { filter.process_block(dst, src, n); }
	void clear_buffers() { filter.clear_buffers(); }
};

}  // namespace dsp
