/*
 * Designs second-order filters by filling an s-plane prototype, (B0 + B1·s + B2·s²) / (A0 + A1·s +
 * A2·s²), then mapping it with transform_s_to_z. update_eq derives the prototype from shape
 * parameters, update_filter from the corner frequencies of a phono curve or its inverse. Values
 * written straight to the members wait for the next design call.
 */
#include "lib/dsp/Filter2p.h"

namespace dsp {

const char* const Filter2p::TYPE_NAME_0[Type_NBR_ELT] = {"Low-pass", "High-pass", "Resonator", "Band-pass"};

Filter2p::Filter2p() { update_eq(); }

void Filter2p::update_eq()
{
	A0 = 1.0f;
	A2 = 1.0f;
	switch (type) {
	case Type_LOWPASS:
		B0 = 1.0f;
		B1 = 0.0f;
		B2 = 0.0f;
		A1 = 1.0f / p1;
		break;
	case Type_HIGHPASS:
		B0 = 0.0f;
		B1 = 0.0f;
		B2 = 1.0f;
		A1 = 1.0f / p1;
		break;
	case Type_RESONATOR:
		B0 = 1.0f;
		B1 = p1 / p2;
		B2 = 1.0f;
		A1 = 1.0f / p2;
		break;
	case Type_BANDPASS:
		B0 = 0.0f;
		B1 = p1 / p2;
		B2 = 0.0f;
		A1 = 1.0f / p2;
		break;
	// An unknown type keeps the previous B0, B1, B2 and A1.
	default:
		break;
	}
	transform_s_to_z();
}

RiaaEq::RiaaEq() { filter.freq = 500.0f; }

void RiaaEq::set_sample_freq(float fs)
{
	filter.sample_freq = fs;
	update_filter();
}

void RiaaEq::set_type(Type t)
{
	type = t;
	update_filter();
}

void RiaaEq::update_filter()
{
	const float fs = filter.sample_freq;
	// Keeps the top corner below Nyquist: 21609 Hz at a 44100 Hz rate.
	float fp = 0.49f * fs;
	if (fp >= 50000.0f) {
		fp = 50000.0f;
	}
	const float w50 = filter.wrap_freq_blt(50.0f);
	const float w2122 = filter.wrap_freq_blt(2122.0f);
	const float w500 = filter.wrap_freq_blt(500.0f);
	const float wp = filter.wrap_freq_blt(fp);
	// Poles at 50 and 2122 Hz, zeros at 500 Hz and fp: the playback curve.
	const float z1 = 1.0f / w500 + 1.0f / wp;
	const float z2 = 1.0f / (w500 * wp);
	const float p1 = 1.0f / w50 + 1.0f / w2122;
	const float p2 = 1.0f / (w50 * w2122);
	float gain;
	if (type == 0) {
		filter.B0 = 1.0f;
		filter.B1 = z1;
		filter.B2 = z2;
		filter.A0 = 1.0f;
		filter.A1 = p1;
		filter.A2 = p2;
		gain = 10.0f;
	} else {
		filter.B0 = 1.0f;
		filter.B1 = p1;
		filter.B2 = p2;
		filter.A0 = 1.0f;
		filter.A1 = z1;
		filter.A2 = z2;
		gain = 0.1f;
	}
	filter.transform_s_to_z();
	// DC gain becomes 10 or 0.1, so the two types in series cancel out.
	filter.b0 *= gain;
	filter.b1 *= gain;
	filter.b2 *= gain;
}

}  // namespace dsp
