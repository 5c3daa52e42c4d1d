/*
 * Hands samples back as they came, copying a block only when source and destination differ, so
 * in-place calls do no work and no control or sample rate leaves state behind.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoMixing.h"

// Distortion type 0: passes the signal through whatever its controls.
class DistoDspNone : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}
	void do_process_block(float* dst, const float* src, long n) override
	{
		if (dst != src) {
			DistoMixing::copy_1_1(dst, src, n);
		}
	}
	void do_process_block(float*, long) override {}
	float do_process_sample(float x) override { return x; }
	float do_process_sample_tube(float x) override { return x; }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float) override {}
};
