#pragma once

#include "lib/dsp/OnePole.h"

namespace dsp {

// First-order shelves on the prototype filter; a new Shelf is a first-order
// low-pass at 1000 Hz for 44100 Hz.
class Shelf : public OnePoleS {
public:
	Shelf();

	float gain = 0.0f;  // linear shelf gain G

	// (G + s)/(1 + s): gain G below freq, 1 above (G = 0: high-pass at freq).
	void make_low_shelf();
	// (1 + G·s)/(1 + s): gain 1 below freq, G above.
	void make_high_shelf();
};

// 5 Hz high-pass that removes the DC of a signal.
class DcKiller1 {
public:
	DcKiller1();
	virtual ~DcKiller1() = default;

	OnePoleS filter;

	void set_sample_freq(float fs);
	void clear_buffers() { filter.clear_buffers(); }
	// A following input held at v produces no step at the output.
	void set_dc(float v) { filter.set_mem_dc(v); }
	inline float process_sample(float x) { return filter.process_sample(x); }
};

}  // namespace dsp
