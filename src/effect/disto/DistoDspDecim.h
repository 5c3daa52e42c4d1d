#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistType.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/Filter2p.h"
#include "lib/dsp/SampleAndHold.h"

// "Decimator": a tube curve, a low-pass, then a band-limited sample-and-hold
// at a lower rate F (400 Hz to 15 kHz, set by the alteration). The bias moves
// the low-pass cut-off around F, two octaves per unit; it does not enter the
// signal. Each jump of the held value reaches the output as a band-limited
// step 16 samples long.
class DistoDspDecim final : public DistoDspInterface {
public:
	typedef dsp::InterpFncFiniteAsym<-15, 15, DistType::FncTubeAsym2> Table;
	typedef dsp::WavetablePolyphaseData<16, 8, float> BlepTable;
	typedef dsp::SampleAndHold<dsp::Interpolator::Linear, BlepTable> SnH;
	static constexpr int NBR_SLOTS = 16;
	static constexpr int BLEP_LEN = 16;

	DistoDspDecim();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override;
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return do_process_sample_tube(x * _pre_gain); }
	float do_process_sample_tube(float x) override;
	void do_clear_buffers() override;
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override
	{
		if (!(b == _bias)) {
			_bias = b;
			_update_flag = true;
		}
	}
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		if (!(a == _alteration)) {
			_alteration = a;
			_update_flag = true;
		}
	}
	bool do_has_additional_parameter() const override { return true; }
	void do_update() override;

	static void init_static_data_if_needed();
	static BlepTable _blep_table;

	float get_hold_freq() const { return _snh.hold_freq; }
	float get_hold_period() const { return _snh.hold_period; }
	float get_cutoff() const { return _filter.freq; }
	bool is_update_pending() const { return _update_flag; }
	int32_t get_samples_left() const { return _snh.samples_left; }

private:
	void compute_hold();
	float _sample_freq = 44100.0f;
	dsp::Filter2p _filter;
	SnH _snh;
	float _alteration = 0.0f;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
	bool _update_flag = true;
};
