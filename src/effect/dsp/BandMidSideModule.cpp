/*
 * Converts stereo blocks in place to mid and side and back; halving on the way in makes the return
 * trip restore the input, up to rounding.
 */
#include "effect/dsp/BandMidSideModule.h"

void BandMidSideModule::process_block_lr_to_ms(float* left, float* right, long n)
{
	for (long i = 0; i < n; ++i) {
		const float l = left[i];
		const float r = right[i];
		left[i] = (l + r) * 0.5f;
		right[i] = (l - r) * 0.5f;
	}
}

void BandMidSideModule::process_block_ms_to_lr(float* mid, float* side, long n)
{
	for (long i = 0; i < n; ++i) {
		const float m = mid[i];
		const float s = side[i];
		mid[i] = m + s;
		side[i] = m - s;
	}
}
