#pragma once

// Block form shared by the tanh-table algorithms and the Freezer: drive the
// whole block first (pre-gain * x + pre-gain * bias, one multiply-add per
// sample, as the mixing tables compute it), then run the bare curve on each
// sample in order. This agrees with (x + bias) * pre-gain of the sample entry
// up to float rounding.
template <class T>
inline void disto_tanh_common_block(T& algo, float* dst, const float* src, long n, float pre_gain, float bias)
{
	if (n < 1) {
		return;
	}
	const float offset = pre_gain * bias;
	for (long i = 0; i < n; ++i) {
		dst[i] = pre_gain * src[i] + offset;
	}
	for (long i = 0; i < n; ++i) {
		dst[i] = algo.do_process_sample_tube(dst[i]);
	}
}
