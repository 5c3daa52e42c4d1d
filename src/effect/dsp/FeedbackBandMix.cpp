#include "effect/dsp/FeedbackBandMix.h"

#include <cmath>

namespace {

const double LN2 = 0.6931471805599453;
const double LN16 = 2.772588722239781;

inline float clamp01(float x)
{
	if (!(x > 0.0f)) {
		return 0.0f;
	}
	return (x > 1.0f) ? 1.0f : x;
}

inline dsp::StereoLevel make_level(float v)
{
	dsp::StereoLevel m;
	m.left_to_left = 0.5f + v / 2;
	m.left_to_right = 0.5f - v / 2;
	m.right_to_left = 0.5f - v / 2;
	m.right_to_right = 0.5f + v / 2;
	return m;
}

}  // namespace

FeedbackBandMix::FeedbackBandMix()
: _scratch_ptr(nullptr)
, _delay_line_arr_ptr(nullptr)
, _band_index(-1)
, _param_amount_ptr(nullptr)
, _param_pitch_ptr(nullptr)
, _param_spread_ptr(nullptr)
, _param_reserved_ptr(nullptr)
, _flag_amount(true)
, _flag_pitch(true)
, _flag_reserved(true)
, _amount(0.0f)
, _stereo_link_flag(false)
, _sample_freq(44100.0f)
, _amount_gain(0.0f)
, _inv_master_vol(1.0f)
, _inv_band_vol(1.0f)
, _cutoff_lo(80.0f)
, _cutoff_hi(8000.0f)
, _tone_color(1.0f)
, _filter_dirty_flag(true)
, _delay_dirty_flag(true)
{
	_delay_time_inertia.inertia_time = 0.1f;
	_delay_time_inertia.ramp_start = 0.0625f;
	_delay_time_inertia.target = 0.0625f;
	_delay_time_inertia.current = 0.0625f;
	_delay_time_inertia.step = 0.0;
	_hp_design.gain = 0.0f;
	_hp_design.freq = 80.0f;
	_hp_design.make_low_shelf();
	_lp_design.gain = 0.0f;
	_lp_design.freq = 8000.0f;
	_lp_design.make_high_shelf();
	for (Channel& c : _chn_arr) {
		c._rms_in.set_analysis_time(0.03f);
		c._rms_fb.set_analysis_time(0.03f);
	}
	_link_level = make_level(1.0f);
	_spread_level = make_level(0.0f);
	set_sample_freq(44100.0f);
}

void FeedbackBandMix::restore()
{
	_scratch_ptr = nullptr;
	_delay_line_arr_ptr = nullptr;
	_band_index = -1;
	_param_amount_ptr = nullptr;
	_param_pitch_ptr = nullptr;
	_param_spread_ptr = nullptr;
}

void FeedbackBandMix::set_default(rizi::NormalizedParamInterface& p, double val)
{
	p.set_val(val);
	p.set_val_norm(p.normalize_val(val));
	p.set_val();
	p.notify_listener();
}

void FeedbackBandMix::set_default_state()
{
	if (_param_pitch_ptr != nullptr) {
		set_default(*_param_pitch_ptr, 256.0);
		set_default(*_param_amount_ptr, 0.0);
		set_default(*_param_spread_ptr, 0.0);
	}
	if (_param_reserved_ptr != nullptr) {
		set_default(*_param_reserved_ptr, 0.0);
	}
	clear_buffers();
}

void FeedbackBandMix::clear_buffers()
{
	for (Channel& c : _chn_arr) {
		c._rms_in.clear_buffers();
		c._rms_fb.clear_buffers();
		c._hp.clear_buffers();
		c._lp.clear_buffers();
	}
	_hp_design.clear_buffers();
	_lp_design.clear_buffers();
	dsp::ParamInertia& in = _delay_time_inertia;
	in.ramp_start = in.target;
	in.current = in.target;
	in.step = 0.0;
	_delay_dirty_flag = true;
}

void FeedbackBandMix::set_sample_freq(float fs)
{
	_sample_freq = fs;
	_hp_design.sample_freq = fs;
	_hp_design.transform_s_to_z();
	_lp_design.sample_freq = fs;
	_lp_design.transform_s_to_z();
	_filter_dirty_flag = true;
	_delay_dirty_flag = true;
	_delay_time_inertia.set_sample_freq(fs);
	for (Channel& c : _chn_arr) {
		c._rms_in.set_sample_freq(fs);
		c._rms_fb.set_sample_freq(fs);
	}
	clear_buffers();
}

void FeedbackBandMix::update_param()
{
	if (_flag_amount()) {
		_flag_amount.reset();
		if (_param_amount_ptr != nullptr) {
			set_fdbk_amnt(float(_param_amount_ptr->get_val()));
			set_fdbk_spread(float(_param_spread_ptr->get_val()));
		}
		set_fdbk_stereo(_stereo_link_flag ? 0.0f : 1.0f);
	}
	if (_flag_pitch()) {
		_flag_pitch.reset();
		if (_param_pitch_ptr != nullptr) {
			set_fdbk_pitch(float(_param_pitch_ptr->get_val()));
		}
	}
}

void FeedbackBandMix::set_fdbk_amnt(float a)
{
	_amount = a;
	_amount_gain = float((std::exp(double(a) * LN16) - 1.0) / (std::exp(LN16) - 1.0));
	_filter_dirty_flag = true;
}

void FeedbackBandMix::set_fdbk_spread(float s)
{
	_spread_level = make_level(s);
}

void FeedbackBandMix::set_fdbk_stereo(float v)
{
	_link_level = make_level(v);
}

void FeedbackBandMix::set_fdbk_pitch(float f)
{
	_delay_time_inertia.set_val(1.0f / f);
}

void FeedbackBandMix::update_delay_time_sync()
{
	const float t = float(_delay_time_inertia.current);
	FeedbackDelayLineArr& lines = *_delay_line_arr_ptr;
	lines[0].use_tap(_band_index).set_delay_time(t);
	lines[1].use_tap(_band_index).set_delay_time(t);
}

void FeedbackBandMix::update_filter_sync()
{
	const float x = clamp01(2.0f * _tone_color - 1.0f);
	const float c = float(std::exp(-double(x) * LN2));
	const float g = c * (_inv_master_vol * _inv_band_vol * _amount_gain);

	const float n = 0.475f * _sample_freq;
	const float lo = std::min(n, 80.0f);
	const float hi = std::min(n, 8000.0f);
	const float f_hp = std::max(lo, std::min(_cutoff_lo, hi));
	const float f_lp = std::max(lo, std::min(1.5f * _cutoff_hi, hi));

	_lp_design.freq = f_lp;
	_lp_design.make_high_shelf();
	_hp_design.freq = f_hp;
	_hp_design.make_low_shelf();

	for (Channel& ch : _chn_arr) {
		ch._hp.b0 = _hp_design.b0 * g;
		ch._hp.b1 = _hp_design.b1 * g;
		ch._hp.a1 = _hp_design.a1;
		ch._lp.b0 = _lp_design.b0;
		ch._lp.b1 = _lp_design.b1;
		ch._lp.a1 = _lp_design.a1;
	}
}

void FeedbackBandMix::mat_mix_stereo_spl(float& l, float& r, float in_l, float in_r, const dsp::StereoLevel& m)
{
	l = in_l * m.left_to_left + in_r * m.right_to_left;
	r = in_l * m.left_to_right + in_r * m.right_to_right;
}

float FeedbackBandMix::process_sample_fdbk(float x, float lvl_in, float lvl_fb)
{
	if (std::fabs(double(lvl_in)) < 1e-9) {
		return x;
	}
	const float q = lvl_fb / lvl_in;
	const double k = std::min(0.5 * std::sqrt(double(q)), 1.0);
	return float(double(x) * k);
}

void FeedbackBandMix::mix_feedback_stereo(float** buf, float norm, long len)
{
	if (_filter_dirty_flag) {
		_filter_dirty_flag = false;
		update_filter_sync();
	}
	if (_delay_dirty_flag) {
		_delay_dirty_flag = false;
		update_delay_time_sync();
	}
	ScratchArea& s = *_scratch_ptr;
	float* tap_l = s[12].data();
	float* tap_r = s[13].data();
	FeedbackDelayLineArr& lines = *_delay_line_arr_ptr;
	lines[0].use_tap(_band_index).read_block(tap_l);
	lines[1].use_tap(_band_index).read_block(tap_r);

	Channel& cl = _chn_arr[0];
	Channel& cr = _chn_arr[1];
	float* out_l = buf[0];
	float* out_r = buf[1];
	for (long i = 0; i < len; ++i) {
		const float ll = cl._lp.process_sample(cl._hp.process_sample(tap_l[i]));
		const float lr = cr._lp.process_sample(cr._hp.process_sample(tap_r[i]));
		float fl, fr;
		mat_mix_stereo_spl(fl, fr, ll, lr, _spread_level);
		const float ml = float(cl._rms_in.process_sample_no_sqrt(out_l[i]));
		const float mr = float(cr._rms_in.process_sample_no_sqrt(out_r[i]));
		const float ql = float(cl._rms_fb.process_sample_no_sqrt(fl));
		const float qr = float(cr._rms_fb.process_sample_no_sqrt(fr));
		float il, ir, gl_fb, gr_fb;
		mat_mix_stereo_spl(il, ir, ml, mr, _link_level);
		mat_mix_stereo_spl(gl_fb, gr_fb, ql, qr, _link_level);
		out_l[i] = out_l[i] - process_sample_fdbk(fl, il, gl_fb) * norm;
		out_r[i] = out_r[i] - process_sample_fdbk(fr, ir, gr_fb) * norm;
	}
}

void FeedbackBandMix::mix_feedback_mono(float* buf, float norm, long len)
{
	if (_filter_dirty_flag) {
		_filter_dirty_flag = false;
		update_filter_sync();
	}
	if (_delay_dirty_flag) {
		_delay_dirty_flag = false;
		update_delay_time_sync();
	}
	float* tap = (*_scratch_ptr)[12].data();
	(*_delay_line_arr_ptr)[0].use_tap(_band_index).read_block(tap);
	Channel& c = _chn_arr[0];
	for (long i = 0; i < len; ++i) {
		const float f = c._lp.process_sample(c._hp.process_sample(tap[i]));
		const float m = float(c._rms_in.process_sample_no_sqrt(buf[i]));
		const float q = float(c._rms_fb.process_sample_no_sqrt(f));
		buf[i] = buf[i] - process_sample_fdbk(f, m, q) * norm;
	}
}
