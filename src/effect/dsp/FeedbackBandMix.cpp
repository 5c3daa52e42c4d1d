#include "effect/dsp/FeedbackBandMix.h"

#include "lib/dsp/SimdF4.h"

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

	mix_lanes(buf[0], buf[1], tap_l, tap_r, norm, len);
}

namespace {

using dsp::simd::D2;
using dsp::simd::F4;

// mat_mix_stereo_spl on lanes 0 (left) and 1 (right): in_l * m.ll + in_r * m.rl on the
// left, in_r * m.rr + in_l * m.lr on the right (the scalar sum's terms swapped, which
// leaves its bits).
inline F4 mat_mix_lanes(F4 x, const dsp::StereoLevel& m)
{
	const F4 sw = _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 2, 0, 1));
	return x * F4::set(m.left_to_left, m.right_to_right) + sw * F4::set(m.right_to_left, m.left_to_right);
}

// RmsDetector::process_sample_no_sqrt on two detectors, in double lanes.
struct RmsLanes
{
	D2 b;
	D2 a;
	D2 prev;
	D2 mean;

	void load(const dsp::RmsDetector& l, const dsp::RmsDetector& r)
	{
		b = D2::set(double(l.b), double(r.b));
		a = D2::set(double(l.a), double(r.a));
		prev = D2::set(l.prev_x2, r.prev_x2);
		mean = D2::set(l.mean_sq, r.mean_sq);
	}
	void store(dsp::RmsDetector& l, dsp::RmsDetector& r) const
	{
		l.prev_x2 = prev.lane0();
		r.prev_x2 = prev.lane1();
		l.mean_sq = mean.lane0();
		r.mean_sq = mean.lane1();
	}
	DSP_FORCE_INLINE D2 step(F4 x)
	{
		const D2 xd = D2::from_f4_lo(x);
		const D2 x2 = xd * xd;
		const D2 y = b * (x2 + prev) - a * mean;
		prev = x2;
		mean = y;
		return y;
	}
};

// OnePole::process_sample on two filters.
struct OnePoleLanes
{
	F4 b0;
	F4 b1;
	F4 a1;
	F4 mx;
	F4 my;

	void load(const dsp::OnePole& l, const dsp::OnePole& r)
	{
		b0 = F4::set(l.b0, r.b0);
		b1 = F4::set(l.b1, r.b1);
		a1 = F4::set(l.a1, r.a1);
		mx = F4::set(l.mem_x, r.mem_x);
		my = F4::set(l.mem_y, r.mem_y);
	}
	void store(dsp::OnePole& l, dsp::OnePole& r) const
	{
		l.mem_x = mx.lane0();
		r.mem_x = mx.lane1();
		l.mem_y = my.lane0();
		r.mem_y = my.lane1();
	}
	DSP_FORCE_INLINE F4 step(F4 x)
	{
		const F4 y = (b0 * x + b1 * mx) - a1 * my;
		mx = x;
		my = y;
		return y;
	}
};

}  // namespace

void FeedbackBandMix::mix_lanes(float* out_l, float* out_r, const float* tap_l, const float* tap_r, float norm,
                                long len)
{
	Channel& cl = _chn_arr[0];
	Channel& cr = _chn_arr[1];
	OnePoleLanes hp;
	OnePoleLanes lp;
	RmsLanes rms_in;
	RmsLanes rms_fb;
	hp.load(cl._hp, cr._hp);
	lp.load(cl._lp, cr._lp);
	rms_in.load(cl._rms_in, cr._rms_in);
	rms_fb.load(cl._rms_fb, cr._rms_fb);
	const dsp::StereoLevel spread = _spread_level;
	const dsp::StereoLevel link = _link_level;
	const F4 norm_v = F4::set1(norm);
	const D2 tiny = D2::set1(1e-9);
	const D2 half = D2::set1(0.5);
	const D2 one = D2::set1(1.0);
	const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
	alignas(16) float t[4];
	for (long i = 0; i < len; ++i) {
		const F4 f = mat_mix_lanes(lp.step(hp.step(F4::set(tap_l[i], tap_r[i]))), spread);
		const F4 o = F4::set(out_l[i], out_r[i]);
		const F4 m = rms_in.step(o).to_f4();
		const F4 q = rms_fb.step(f).to_f4();
		const F4 lvl_in = mat_mix_lanes(m, link);
		const F4 lvl_fb = mat_mix_lanes(q, link);
		// process_sample_fdbk: the feedback scaled by min(sqrt(fb / in) / 2, 1), in doubles;
		// passed as it is where the input level is below 1e-9.
		const D2 in_d = D2::from_f4_lo(lvl_in);
		const D2 small = _mm_cmplt_pd(_mm_and_pd(in_d.v, abs_mask), tiny.v);
		const D2 k = _mm_min_pd(one.v, (half * dsp::simd::sqrt(D2::from_f4_lo(lvl_fb / lvl_in))).v);
		const F4 scaled = (D2::from_f4_lo(f) * k).to_f4();
		const F4 small_f = _mm_castsi128_ps(
		    _mm_shuffle_epi32(_mm_castpd_si128(small.v), _MM_SHUFFLE(3, 3, 2, 0)));
		const F4 r = dsp::simd::select(small_f, f, scaled);
		(o - r * norm_v).store_a(t);
		out_l[i] = t[0];
		out_r[i] = t[1];
	}
	hp.store(cl._hp, cr._hp);
	lp.store(cl._lp, cr._lp);
	rms_in.store(cl._rms_in, cr._rms_in);
	rms_fb.store(cl._rms_fb, cr._rms_fb);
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
