#pragma once

#include "lib/basic/fnc.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// Polyphase table: 2^PHASE_BITS phases of NBR_TAPS taps each, row-major.
template <int NBR_TAPS, int PHASE_BITS, class T>
class WavetablePolyphaseData {
public:
	enum {
		NBR_PHASES = 1 << PHASE_BITS,
		PHASE_LEN = NBR_TAPS,
		DATA_LEN = NBR_PHASES * NBR_TAPS
	};
	typedef T DataType;

	T data[DATA_LEN] = {};

	T* use_phase(int phase) { return data + phase * NBR_TAPS; }
	const T* use_phase(int phase) const { return data + phase * NBR_TAPS; }
};

// Fills a step table with the running integral of sinc(t) from t = −8,
// sampled every 1/256: tap p of phase φ holds the integral up to p − 8 + φ/256,
// a band-limited step centred 8 samples after its start.
template <class TABLE>
void TableGenBlepMinPhase_build(TABLE& table, long scale)
{
	const double pi = 3.141592653589793;
	auto sinc = [pi](double t) { return (t == 0.0) ? 1.0 : std::sin(pi * t) / (pi * t); };
	const int nbr_phases = TABLE::NBR_PHASES;
	const int nbr_taps = TABLE::PHASE_LEN;
	const int sub = 256;  // integration points per entry
	const int32_t half = nbr_taps / 2 * nbr_phases * sub;  // −8 in units of 2^−16
	const float unit = 1.0f / 65536;
	double sum = 0.0;
	for (int k = 0; k < nbr_phases * nbr_taps; ++k) {
		const int32_t m0 = k * sub - half;
		const double t_k = double(float(m0) * unit);
		const double v = (sum + sinc(t_k)) * (1.0 / 65536) * double(scale);
		table.use_phase(k & (nbr_phases - 1))[k / nbr_phases] = typename TABLE::DataType(v);
		for (int j = 0; j < sub; ++j) {
			sum += sinc(double(float(m0 + j) * unit));
		}
	}
}

// Plays one band-limited step correction over the taps of a table row.
template <class TABLE>
class BlepBlitAdd {
public:
	enum {
		LEN = TABLE::PHASE_LEN
	};

	BlepBlitAdd() = default;
	virtual ~BlepBlitAdd() = default;

	const TABLE* table = nullptr;  // set by the owner before use
	int32_t position = LEN;  // next tap to play; LEN or more means idle
	int32_t phase = 0;
	float scale = 1.0f;
	float offset = 0.0f;

	bool is_idle() const { return position >= LEN; }

	void start(int32_t phase_, float scale_, float offset_)
	{
		position = 0;
		phase = phase_;
		scale = scale_;
		offset = offset_;
	}

	// The next value of the correction; the adder must not be idle.
	inline float next()
	{
		const float t = table->use_phase(phase)[position];
		++position;
		return float(double(t) * double(scale) + double(offset));
	}
};

namespace Interpolator {
// Linear interpolation between the two samples around an event.
struct Linear {
};
}  // namespace Interpolator

// Holds the input at a lower, non-integer rate (the hold frequency) and
// replaces each jump between held values with a band-limited step, so that
// the staircase does not alias. The owner sets the sample rate, the hold
// frequency and the hold period and points every adder at the shared table.
template <class INTERP, class TABLE>
class SampleAndHold {
public:
	enum {
		NBR_ADDERS = 16
	};
	typedef BlepBlitAdd<TABLE> Adder;

	SampleAndHold() = default;
	virtual ~SampleAndHold() = default;

	float sample_freq = 0.0f;
	float hold_freq = 0.0f;
	float hold_period = 0.0f;  // samples between events: sample_freq / hold_freq
	float held_val = 0.0f;
	int32_t samples_left = 0;  // output samples before the next event
	float event_frac = 0.0f;  // fractional position of the next event
	Adder adders[NBR_ADDERS];
	float scratch[2] = {0.0f, 0.0f};
	float history[2] = {0.0f, 0.0f};  // last input of the previous block, double-buffered
	int32_t history_index = 0;

	// Saves the block's last input for the next block; call before its events.
	void fill_next_warp_buffer(const float* src, long n)
	{
		history[1 - history_index] = (n > 0) ? src[n - 1] : history[history_index];
	}

	// Input at the event between samples pos − 1 and pos.
	float compute_interp_spl(const float* src, long pos)
	{
		const float* p;
		if (pos == 0) {
			scratch[0] = history[history_index];
			scratch[1] = src[0];
			p = scratch;
		} else {
			p = src + pos - 1;
		}
		return p[0] + (p[1] - p[0]) * event_frac;
	}

	// Starts a new hold with value v at the current event.
	void update_internal(float v)
	{
		const float f = event_frac;
		// A period below one sample would stack events on one output sample
		// (and a period of 0 would never move on): one sample at least.
		float per = hold_period;
		if (!(per >= 1.0f)) {
			per = 1.0f;
		}
		const float p = per + f;
		samples_left = basic::floor_int(p);
		event_frac = p - float(samples_left);
		const float d = held_val - v;
		held_val = v;
		const int32_t phase = basic::floor_int((1.0f - f) * float(TABLE::NBR_PHASES)) & (TABLE::NBR_PHASES - 1);
		for (Adder& a : adders) {
			if (a.is_idle()) {
				a.start(phase, -d, d);
				break;
			}
		}
	}

	// n output samples from n input samples; dst may equal src.
	void process_block(float* dst, const float* src, long n)
	{
		fill_next_warp_buffer(src, n);
		float prev = history[history_index];
		for (long i = 0; i < n; ++i) {
			const float x = src[i];
			while (samples_left <= 0) {
				update_internal(prev + (x - prev) * event_frac);
			}
			float out = held_val;
			for (Adder& a : adders) {
				if (!a.is_idle()) {
					out += a.next();
				}
			}
			dst[i] = out;
			--samples_left;
			prev = x;
		}
		flip_history();
	}

	void flip_history() { history_index = 1 - history_index; }

	void clear_buffers()
	{
		samples_left = 0;
		event_frac = 0.0f;
		history[0] = 0.0f;
		history[1] = 0.0f;
	}
};

}  // namespace dsp
