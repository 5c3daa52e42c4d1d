// Feedback path of one band: reads the band's taps of the two delay lines,
// band-limits them around the band, spreads them between the channels,
// scales them by the feedback amount and by how loud they are against the
// band input, and subtracts them from the band's working copy.
#pragma once

#include "effect/dsp/FeedbackTypes.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ScratchArea.h"
#include "lib/basic/SharedPtr.h"
#include "lib/dsp/OnePole.h"
#include "lib/dsp/ParamInertia.h"
#include "lib/dsp/RmsDetector.h"
#include "lib/dsp/Shelf.h"
#include "lib/dsp/StereoLevel.h"
#include "lib/rizi/NotificationFlag.h"
#include "lib/rizi/ParamReserved.h"

class FeedbackLine2;

class FeedbackBandMix {
public:
	FeedbackBandMix();
	virtual ~FeedbackBandMix() = default;
	FeedbackBandMix(const FeedbackBandMix&) = delete;
	FeedbackBandMix& operator=(const FeedbackBandMix&) = delete;

	// Main thread: binds the mixer to the scratch area and the lines, and
	// registers the band's four parameters (Fdbk Amnt, Fdbk Freq, Fdbk
	// Spread, reserved) with the registry, whose register_param takes a
	// basic::SharedPtr<rizi::NormalizedParamInterface>.
	template <class REG>
	int init(REG& reg, ScratchArea& scratch, FeedbackDelayLineArr& lines, int band);
	virtual void restore();

	void set_default_state();
	void clear_buffers();
	void set_sample_freq(float fs);

	// Audio thread, once per sub-block.
	void tick() { update_param(); }
	void update_param();

	void set_fdbk_amnt(float a);
	void set_fdbk_spread(float s);
	void set_fdbk_stereo(float v);
	void set_fdbk_pitch(float f);
	void update_delay_time_sync();
	void update_filter_sync();

	static void mat_mix_stereo_spl(float& l, float& r, float in_l, float in_r, const dsp::StereoLevel& m);
	static float process_sample_fdbk(float x, float lvl_in, float lvl_fb);

	// Audio thread, once per piece while the band's feedback is on.
	void mix_feedback_stereo(float** buf, float norm, long len);
	void mix_feedback_mono(float* buf, float norm, long len);
	// mix_feedback_stereo on several bands' mixes (at most 4), their channels side by side
	// in SSE lanes: mix_arr[b] on out_l_arr[b] and out_r_arr[b]. Same bits.
	static void mix_group_stereo(FeedbackBandMix* const* mix_arr, float* const* out_l_arr, float* const* out_r_arr,
	                             float norm, int nbr, long len);

	float get_amount() const { return _amount; }
	float get_amount_gain() const { return _amount_gain; }
	const dsp::ParamInertia& use_delay_time_inertia() const { return _delay_time_inertia; }
	const dsp::StereoLevel& use_spread_level() const { return _spread_level; }
	const dsp::StereoLevel& use_link_level() const { return _link_level; }
	const dsp::OnePole& use_hp(int chn) const { return _chn_arr[chn]._hp; }
	const dsp::OnePole& use_lp(int chn) const { return _chn_arr[chn]._lp; }
	float get_hp_freq() const { return _hp_design.freq; }
	float get_lp_freq() const { return _lp_design.freq; }
	ParamBandFbkAmount* use_param_amount() const { return _param_amount_ptr; }
	ParamBandFbkPitch* use_param_pitch() const { return _param_pitch_ptr; }
	ParamBandFbkSpread* use_param_spread() const { return _param_spread_ptr; }

private:
	friend class FeedbackLine2;

	struct Channel {
		dsp::RmsDetector _rms_in;
		dsp::RmsDetector _rms_fb;
		dsp::OnePole _hp;
		dsp::OnePole _lp;
	};

	static void set_default(rizi::NormalizedParamInterface& p, double val);
	// The updates and the taps of a stereo mix, into the mix's own tap buffers.
	void prepare_stereo();
	// The sample loop of prepared stereo mixes, two bands per SSE register.
	static void mix_group_prepared(FeedbackBandMix* const* mix_arr, float* const* out_l_arr, float* const* out_r_arr,
	                               float norm, int nbr, long len);

	ScratchArea* _scratch_ptr;
	FeedbackDelayLineArr* _delay_line_arr_ptr;
	int _band_index;
	ParamBandFbkAmount* _param_amount_ptr;
	ParamBandFbkPitch* _param_pitch_ptr;
	ParamBandFbkSpread* _param_spread_ptr;
	rizi::ParamReserved* _param_reserved_ptr;
	rizi::NotificationFlag _flag_amount;
	rizi::NotificationFlag _flag_pitch;
	rizi::NotificationFlag _flag_reserved;
	float _amount;
	bool _stereo_link_flag;
	dsp::ParamInertia _delay_time_inertia;
	dsp::Shelf _hp_design;
	dsp::Shelf _lp_design;
	Channel _chn_arr[2];
	float _sample_freq;
	float _amount_gain;
	float _inv_master_vol;
	float _inv_band_vol;
	float _cutoff_lo;
	float _cutoff_hi;
	float _tone_color;
	dsp::StereoLevel _link_level;
	dsp::StereoLevel _spread_level;
	bool _filter_dirty_flag;
	bool _delay_dirty_flag;
	// The taps of the current piece, left and right.
	alignas(16) float _tap_buf_arr[2][512];
};

template <class REG>
int FeedbackBandMix::init(REG& reg, ScratchArea& scratch, FeedbackDelayLineArr& lines, int band)
{
	_scratch_ptr = &scratch;
	_delay_line_arr_ptr = &lines;
	_band_index = band;

	basic::SharedPtr<ParamBandFbkAmount> amount(new ParamBandFbkAmount);
	basic::SharedPtr<ParamBandFbkPitch> pitch(new ParamBandFbkPitch);
	basic::SharedPtr<ParamBandFbkSpread> spread(new ParamBandFbkSpread);
	_param_amount_ptr = amount.get();
	_param_pitch_ptr = pitch.get();
	_param_spread_ptr = spread.get();

	pitch->init(256.0, 0, band);
	amount->init(0.0, 0, band);
	spread->init(0.0, 0, band);

	reg.register_param(basic::SharedPtr<rizi::NormalizedParamInterface>(amount));
	reg.register_param(basic::SharedPtr<rizi::NormalizedParamInterface>(pitch));
	reg.register_param(basic::SharedPtr<rizi::NormalizedParamInterface>(spread));

	amount->set_notified(&_flag_amount);
	spread->set_notified(&_flag_amount);
	pitch->set_notified(&_flag_pitch);

	basic::SharedPtr<rizi::ParamReserved> reserved(new rizi::ParamReserved);
	reserved->init(0.0, 0);
	reg.register_param(basic::SharedPtr<rizi::NormalizedParamInterface>(reserved));
	reserved->set_notified(&_flag_reserved);
	_param_reserved_ptr = reserved.get();

	return 0;
}
