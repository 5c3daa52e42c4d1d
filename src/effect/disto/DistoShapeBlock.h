#pragma once

// The block loop of the memoryless shapers: the first sample, single samples up to a
// multiple of four, then groups of four. Each output depends on its own input alone,
// so dst may be src.
template <class S>
inline void disto_shape_block(float* dst, const float* src, long n, S shape)
{
	if (n < 1) {
		return;
	}
	dst[0] = shape(src[0]);
	long i = 1;
	for (const long single_end = 1 + (n - 1) % 4; i < single_end; ++i) {
		dst[i] = shape(src[i]);
	}
	for (; i < n; i += 4) {
		const float y0 = shape(src[i]);
		const float y1 = shape(src[i + 1]);
		const float y2 = shape(src[i + 2]);
		const float y3 = shape(src[i + 3]);
		dst[i] = y0;
		dst[i + 1] = y1;
		dst[i + 2] = y2;
		dst[i + 3] = y3;
	}
}
