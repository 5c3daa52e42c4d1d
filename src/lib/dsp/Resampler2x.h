#pragma once

#include "lib/dsp/AllPass.h"
#include "lib/dsp/Denormal.h"

#include <cstdint>
#include <vector>

namespace dsp {

// Lowers the sample rate by two through a half-band polyphase IIR filter.
class Downsampler2xInterface {
public:
	virtual ~Downsampler2xInterface() = default;
	virtual void set_coefs(const float* coefs) = 0;
	virtual void set_coefs(const std::vector<double>& coefs) = 0;
	// Consumes in[0] (earlier) and in[1] (later), returns one output sample.
	virtual float process_sample(const float* in) = 0;
	// n counts output samples; src holds 2·n.
	virtual void process_block(float* dst, const float* src, int32_t n) = 0;
	virtual void clear_buffers() = 0;
	virtual bool check_denormal() const = 0;
};

template <int N>
class Downsampler2x : public Downsampler2xInterface {
public:
	float coef[N] = {};
	float x[N] = {};
	float y[N] = {};

	void set_coefs(const float* coefs) override
	{
		for (int i = 0; i < N; ++i) {
			coef[i] = coefs[i];
		}
	}
	// The vector holds at least N values.
	void set_coefs(const std::vector<double>& coefs) override
	{
		for (int i = 0; i < N; ++i) {
			coef[i] = float(coefs[i]);
		}
	}
	float process_sample(const float* in) override
	{
		float a = in[1];
		float b = in[0];
		for (int i = 0; i < N; i += 2) {
			const float ya = AllPassZ1p::step(coef[i], a, x[i], y[i]);
			x[i] = a;
			y[i] = ya;
			a = ya;
			if (i + 1 < N) {
				const float yb = AllPassZ1p::step(coef[i + 1], b, x[i + 1], y[i + 1]);
				x[i + 1] = b;
				y[i + 1] = yb;
				b = yb;
			}
		}
		return 0.5f * (a + b);
	}
	void process_block(float* dst, const float* src, int32_t n) override
	{
		for (int32_t i = 0; i < n; ++i) {
			dst[i] = process_sample(src + 2 * i);
		}
	}
	void clear_buffers() override
	{
		for (int i = 0; i < N; ++i) {
			x[i] = 0.0f;
			y[i] = 0.0f;
		}
	}
	bool check_denormal() const override
	{
		for (int i = 0; i < N; ++i) {
			if (is_denormal(y[i])) {
				return false;
			}
		}
		return true;
	}
};

// Raises the sample rate by two: each input gives two outputs, one per path.
template <int N>
class Upsampler2x {
public:
	enum {
		NBR_PATH0 = (N + 1) / 2,
		NBR_PATH1 = N / 2
	};

	AllPassZ1p path0[NBR_PATH0];
	AllPassZ1p path1[NBR_PATH1];

	// coefs[0], [2], … go to path 0, coefs[1], [3], … to path 1; memories stay.
	void set_coefs(const std::vector<double>& coefs)
	{
		for (int i = 0; i < N; ++i) {
			if ((i & 1) == 0) {
				path0[i >> 1].c = float(coefs[i]);
			} else {
				path1[i >> 1].c = float(coefs[i]);
			}
		}
	}
	// out_0 is the earlier of the two output samples.
	inline void process_sample(float& out_0, float& out_1, float x)
	{
		float a = x;
		for (int i = 0; i < NBR_PATH0; ++i) {
			a = path0[i].process_sample(a);
		}
		float b = x;
		for (int i = 0; i < NBR_PATH1; ++i) {
			b = path1[i].process_sample(b);
		}
		out_0 = a;
		out_1 = b;
	}
};

// Raises the rate by four in two stages: N1 coefficients from twice to four
// times the rate, N2 from the base rate to twice it.
template <int N1, int N2>
class Upsampler4x {
public:
	Upsampler2x<N1> stage_2x_4x;
	Upsampler2x<N2> stage_1x_2x;

	// Writes 4·n samples to dst.
	void process_block(float* dst, const float* src, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			float u0;
			float u1;
			stage_1x_2x.process_sample(u0, u1, src[i]);
			stage_2x_4x.process_sample(dst[4 * i], dst[4 * i + 1], u0);
			stage_2x_4x.process_sample(dst[4 * i + 2], dst[4 * i + 3], u1);
		}
	}
};

// Turns one signal into two whose phases differ by 90 degrees over most of
// the band. Cells 0 to N/2 − 1 form chain A on the input, the others chain B
// on the input delayed by one sample; each cell is (c − z⁻²)/(1 − c·z⁻²).
template <int N>
class Phase90Iir {
public:
	struct Cell {
		float c = 1.0f;
		float mx[2] = {0.0f, 0.0f};
		float my[2] = {0.0f, 0.0f};
	};

	Phase90Iir() = default;
	virtual ~Phase90Iir() = default;

	Cell cell[N];
	int phase = 0;
	float prev = 0.0f;

	// The vector holds at least N values.
	void set_coefs(const std::vector<double>& coefs)
	{
		for (int i = 0; i < N / 2; ++i) {
			cell[i].c = float(coefs[i * 2]);
			cell[N / 2 + i].c = float(coefs[i * 2 + 1]);
		}
	}
	// out_0 leads out_1 by 90 degrees.
	inline void process_sample(float& out_0, float& out_1, float x)
	{
		const int p = phase;
		float v = prev;
		for (int i = N / 2; i < N; ++i) {
			Cell& k = cell[i];
			const float y = k.c * (v + k.my[p]) - k.mx[p];
			k.my[p] = y;
			k.mx[p] = v;
			v = y;
		}
		out_1 = v;
		prev = x;
		v = x;
		for (int i = 0; i < N / 2; ++i) {
			Cell& k = cell[i];
			const float y = k.c * (v + k.my[p]) - k.mx[p];
			k.my[p] = y;
			k.mx[p] = v;
			v = y;
		}
		out_0 = v;
		phase = 1 - p;
	}
	void kill_denormal()
	{
		for (Cell& k : cell) {
			dsp::kill_denormal(k.my[0]);
			dsp::kill_denormal(k.my[1]);
		}
	}
};

}  // namespace dsp
