#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/Biquad.h"
#include "lib/dsp/Denormal.h"
#include "lib/dsp/Shelf.h"
#include "lib/dsp/Filter2p.h"
#include "lib/dsp/WsInterFtor.h"

#include <cmath>

// "Hip" (HOP = false) and "Hop" (HOP = true): a grey-scale dilation of the
// equalised signal by a circular arc (every output is the largest recent
// input lowered by the arc's height at its distance from the window centre),
// between a RIAA curve and its inverse, with a DC blocker and two soft
// saturations. Hip boosts the bass before the arc, Hop the treble; Hop also
// uses the bias.
template <bool HOP>
class DistoDspHip final : public DistoDspInterface {
public:
	static constexpr int RING_LEN = 128;
	static constexpr int RING_MASK = RING_LEN - 1;
	static constexpr int MAX_RADIUS = 63;
	static constexpr int TABLE_LEN = 2 * MAX_RADIUS + 1;

	typedef dsp::InterpFncFiniteAsym<-4, 4, dsp::WsInterFtorAsym1> Table;

	DistoDspHip()
	{
		Table::init_coef();
		for (float& t : _arc) {
			t = 0.0f;
		}
		_arc_scale = _sample_freq * 0.00036281178f;
		do_clear_buffers();
		_eq_in.set_type(HOP ? 1 : 0);
		_eq_out.set_type(HOP ? 0 : 1);
		// Built here too, so the object is consistent before its owner sets
		// the rate and the alteration.
		update_internal_var();
	}

	void do_set_sample_freq(float fs) override
	{
		_sample_freq = fs;
		_eq_in.set_sample_freq(fs);
		_eq_out.set_sample_freq(fs);
		_dc_killer.set_sample_freq(fs);
		_arc_scale = fs * 0.00036281178f;
		update_internal_var();
	}
	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}
	void do_process_block(float* buf, long n) override
	{
		for (long i = 0; i < n; ++i) {
			buf[i] = do_process_sample(buf[i]);
		}
	}
	float do_process_sample(float x) override
	{
		float v = (dilate(x) + _bias) * _pre_gain;
		process_sample_post_amp(v);
		return v;
	}
	float do_process_sample_tube(float x) override
	{
		float v = dilate(x);
		process_sample_post_amp(v);
		return v;
	}
	void do_clear_buffers() override
	{
		_eq_in.clear_buffers();
		_eq_out.clear_buffers();
		_dc_killer.clear_buffers();
		for (float& r : _ring) {
			r = 0.0f;
		}
		_write_pos = 0;
	}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return HOP; }
	void do_set_additional_parameter(float a) override
	{
		_alteration = a;
		update_internal_var();
	}
	bool do_has_additional_parameter() const override { return true; }

	// Rebuilds the arc table from the alteration and the sample rate.
	void update_internal_var()
	{
		const float s = _arc_scale;
		const float r = (_alteration + 1.0f) * _alteration * (s * 0.5f);
		float rad = (r <= static_cast<float>(MAX_RADIUS)) ? r : static_cast<float>(MAX_RADIUS);  // NaN: 63
		if (rad < 0.0f) {
			rad = 0.0f;  // a negative alteration would index before the table
		}
		const int n = static_cast<int>(std::floor(rad));
		const int m = (n + 1 < MAX_RADIUS) ? n + 1 : MAX_RADIUS;
		const float c = 0.125f / s;
		const float rc = rad * c;
		_arc[m] = 0.0f;
		for (int k = 1; k <= n; ++k) {
			const float d2 = rad * rad - static_cast<float>(k * k);
			const float p = static_cast<float>(static_cast<double>(c) * std::sqrt(static_cast<double>(d2)));
			const float v = p - rc;
			_arc[m - k] = v;
			_arc[m + k] = v;
		}
		const float f = rad - static_cast<float>(n);
		if (f >= 0.00001f && m + n + 1 < TABLE_LEN && m - n - 1 >= 0) {
			const float e = -rc - (1.0f - f) * 0.125f / f;
			_arc[m - n - 1] = e;
			_arc[m + n + 1] = e;
			_first_tap = m - n - 1;
			_end_tap = m + n + 2;
		} else {
			_first_tap = m - n;
			_end_tap = m + n + 1;
		}
	}

	int get_first_tap() const { return _first_tap; }
	int get_end_tap() const { return _end_tap; }
	float get_arc(int k) const { return _arc[k]; }

	// The arc stage alone: equalises x, stores it and returns the dilation.
	inline float dilate(float x)
	{
		const float u = flushed(_eq_in.filter, _eq_in.filter.process_sample(x));
		const int w = _write_pos;
		_ring[w] = u;
		int k = _first_tap;
		float d = _ring[(w - k) & RING_MASK] + _arc[k];
		for (++k; k < _end_tap; ++k) {
			const float cand = _ring[(w - k) & RING_MASK] + _arc[k];
			if (cand > d) {
				d = cand;
			}
		}
		return d;
	}

	// The stages after the drive, in place; advances the write position.
	inline void process_sample_post_amp(float& v)
	{
		if (HOP) {
			v = Table::process_sample(v);
			v = flushed(_eq_out.filter, _eq_out.filter.process_sample(v));
			v = flushed(_dc_killer.filter, _dc_killer.process_sample(v));
			v = Table::process_sample(v);
		} else {
			v = flushed(_dc_killer.filter, _dc_killer.process_sample(v));
			v = Table::process_sample(v);
			v = flushed(_eq_out.filter, _eq_out.filter.process_sample(v));
			v = Table::process_sample(v);
		}
		_write_pos = (_write_pos + 1) & RING_MASK;
	}

private:
	// The filters here carry no offset against denormal numbers, into which
	// their memories would decay in silence (slow on most processors): a
	// subnormal output becomes 0, in the output and in the filter's memory.
	static inline float flushed(dsp::Biquad& f, float y)
	{
		if (dsp::is_denormal(y)) {
			y = 0.0f;
			f.mem_y[f.phase] = 0.0f;
		}
		return y;
	}
	static inline float flushed(dsp::OnePole& f, float y)
	{
		if (dsp::is_denormal(y)) {
			y = 0.0f;
			f.mem_y = 0.0f;
		}
		return y;
	}

	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _arc_scale = 16.0f;
	int _first_tap = 63;
	int _end_tap = 63;
	float _arc[TABLE_LEN];
	float _ring[RING_LEN];
	int _write_pos = 0;
	dsp::RiaaEq _eq_in;
	dsp::RiaaEq _eq_out;
	dsp::DcKiller1 _dc_killer;
};
