#pragma once

#include "lib/quarnel/dsp/BasicMixingFpu.h"

#include <cstdint>

// The block routines the distortion processors call. They are the plain
// kernels that the process-wide table quarnel::dsp::BasicMixing holds once
// set up, called directly so that a processor needs no set-up step before it
// runs. A length below 1 does nothing (the kernels write the first sample
// before testing the length).
struct DistoMixing {
	typedef quarnel::dsp::BasicMixingFpu Fpu;

	static void copy_1_1(float* dst, const float* src, long n)
	{
		if (n > 0 && dst != src) {
			Fpu::copy_1_1(dst, src, static_cast<int32_t>(n));
		}
	}
	static void scale_1_v(float* buf, long n, float gain)
	{
		if (n > 0) {
			Fpu::scale_1_v(buf, static_cast<int32_t>(n), gain);
		}
	}
	// Gain ramp from beg (first sample) towards end; a plain scale when equal.
	static void scale_1_vlrauto(float* buf, long n, float beg, float end)
	{
		if (n > 0) {
			Fpu::scale_1_vlrauto(buf, static_cast<int32_t>(n), beg, end);
		}
	}
	static void fill(float* buf, long n, float value)
	{
		if (n > 0) {
			Fpu::fill(buf, static_cast<int32_t>(n), value);
		}
	}
	static void linop_cst_1_1(float* dst, const float* src, long n, float a, float b)
	{
		if (n > 0) {
			Fpu::linop_cst_1_1(dst, src, static_cast<int32_t>(n), a, b);
		}
	}
	static void linop_cst_ip_1(float* buf, long n, float a, float b)
	{
		if (n > 0) {
			Fpu::linop_cst_ip_1(buf, static_cast<int32_t>(n), a, b);
		}
	}
};
