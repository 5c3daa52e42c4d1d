/*
 * Filters one band's delayed signal, weighs it against the band's level and subtracts it from the
 * band's samples in place. Parameter changes arrive through update_param, while filter and delay
 * changes raise dirty flags that the next mix clears by recomputing before it reads the taps.
 * Stereo goes through prepare_stereo and then mix_group_prepared, which packs two bands into each
 * SSE register; mono has a scalar loop of its own. Filter and detector memories stay in Channel
 * between calls, so pieces must be mixed in time order.
 */
#include "effect/dsp/FeedbackBandMix.h"

#include "lib/dsp/RmsDetectorLanes.h"
#include "lib/dsp/SimdF4.h"

#include <cmath>

namespace {

const double LN2 = 0.6931471805599453;
const double LN16 = 2.772588722239781;

inline float clamp01(float x)
{
	// The negated test sends NaN to 0 as well.
	if (!(x > 0.0f)) {
		return 0.0f;
	}
	return (x > 1.0f) ? 1.0f : x;
}

// v = 1 keeps the channels apart, 0 gives both outputs the mean of the inputs, and -1 swaps them.
// The two terms feeding an output sum to 1.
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

// The notification flags start raised, so the first update_param after init reads amount, spread
// and pitch without waiting for a change.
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
	// Comes last because it runs transform_s_to_z on the shelf designs prepared above.
	set_sample_freq(44100.0f);
}

// Drops borrowed pointers and frees nothing. The mix methods dereference the delay lines
// unchecked, so init must run again before the next mix.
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
	// init binds amount, pitch and spread together and restore drops them together, so one test
	// covers all three.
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
	// Ends a running glide at its target; the dirty flag makes the next mix send that time to the
	// taps.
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
	// Amount and spread share this flag, so a change of either reads both. The link matrix is
	// rebuilt here too, because notify_stereo_link raises the same flag.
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
	// The curve is (16^a - 1) / 15: an amount of 0 gives 0, 0.5 gives 3 / 15 = 0.2, and 1 gives 1.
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

// The delay is one period of the pitch: 256 Hz gives 1/256 s, about 3.9 ms. No dirty flag is
// raised here; FeedbackLine2::start_block does that while the glide's step is not zero.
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
	// Only the upper half of the colour range lowers the gain: up to 0.5 c is 1, at 0.75 it is
	// about 0.71, and at 1 it is 0.5.
	const float x = clamp01(2.0f * _tone_color - 1.0f);
	const float c = float(std::exp(-double(x) * LN2));
	const float g = c * (_inv_master_vol * _inv_band_vol * _amount_gain);

	// Both corners stay between 80 Hz and 8 kHz, or below 0.475 of the sample rate if that is
	// lower. A _cutoff_hi of 4000 puts the upper corner at 6000; one of 6000 asks for 9000 and is
	// held at 8000.
	const float n = 0.475f * _sample_freq;
	const float lo = std::min(n, 80.0f);
	const float hi = std::min(n, 8000.0f);
	const float f_hp = std::max(lo, std::min(_cutoff_lo, hi));
	const float f_lp = std::max(lo, std::min(1.5f * _cutoff_hi, hi));

	_lp_design.freq = f_lp;
	_lp_design.make_high_shelf();
	_hp_design.freq = f_hp;
	_hp_design.make_low_shelf();

	// The gain goes into the feed-forward terms of _hp alone: the filters run in series, so
	// scaling _lp too would apply it twice. Only coefficients are copied, so the filters keep
	// their memories through a change.
	for (Channel& ch : _chn_arr) {
		ch._hp.b0 = _hp_design.b0 * g;
		ch._hp.b1 = _hp_design.b1 * g;
		ch._hp.a1 = _hp_design.a1;
		ch._lp.b0 = _lp_design.b0;
		ch._lp.b1 = _lp_design.b1;
		ch._lp.a1 = _lp_design.a1;
	}
}

// The inputs are passed by value, so l and r may be the same variables as in_l and in_r.
void FeedbackBandMix::mat_mix_stereo_spl(float& l, float& r, float in_l, float in_r, const dsp::StereoLevel& m)
{
	l = in_l * m.left_to_left + in_r * m.right_to_left;
	r = in_l * m.left_to_right + in_r * m.right_to_right;
}

// The levels come without their square root, so the root of the ratio compares amplitudes. Equal
// levels give a factor of 0.5, and feedback at four times the input level reaches the cap of 1.
// With almost no input the division is skipped and x passes unscaled.
float FeedbackBandMix::process_sample_fdbk(float x, float lvl_in, float lvl_fb)
{
	if (std::fabs(double(lvl_in)) < 1e-9) {
		return x;
	}
	const float q = lvl_fb / lvl_in;
	const double k = std::min(0.5 * std::sqrt(double(q)), 1.0);
	return float(double(x) * k);
}

// The delay time must be sent before the taps are read. Each mix fills its own buffers, so several
// can be prepared ahead of one joint loop; a piece must fit the 512 samples held per channel.
void FeedbackBandMix::prepare_stereo()
{
	if (_filter_dirty_flag) {
		_filter_dirty_flag = false;
		update_filter_sync();
	}
	if (_delay_dirty_flag) {
		_delay_dirty_flag = false;
		update_delay_time_sync();
	}
	FeedbackDelayLineArr& lines = *_delay_line_arr_ptr;
	lines[0].use_tap(_band_index).read_block(_tap_buf_arr[0]);
	lines[1].use_tap(_band_index).read_block(_tap_buf_arr[1]);
}

void FeedbackBandMix::mix_feedback_stereo(float** buf, float norm, long len)
{
	prepare_stereo();
	FeedbackBandMix* self = this;
	mix_group_prepared(&self, &buf[0], &buf[1], norm, 1, len);
}

namespace {

using dsp::simd::D2;
using dsp::simd::F4;

// mat_mix_stereo_spl on two bands, left and right of each in lanes (0, 1) and (2, 3), with
// the matrices' terms in the same lanes: in_l * ll + in_r * rl on the left, in_r * rr +
// in_l * lr on the right (the scalar sum's terms swapped, which leaves its bits).
struct MatLanes {
	F4 direct;
	F4 cross;

	void load(const dsp::StereoLevel& m0, const dsp::StereoLevel& m1)
	{
		direct = F4::set(m0.left_to_left, m0.right_to_right, m1.left_to_left, m1.right_to_right);
		cross = F4::set(m0.right_to_left, m0.left_to_right, m1.right_to_left, m1.left_to_right);
	}
	DSP_FORCE_INLINE F4 mix(F4 x) const
	{
		// Swaps neighbours within each band: lanes (L0, R0, L1, R1) become (R0, L0, R1, L1).
		const F4 sw = _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(2, 3, 0, 1));
		return x * direct + sw * cross;
	}
};

typedef dsp::RmsDetectorLanes RmsLanes;

// OnePole::process_sample on four filters.
struct OnePoleLanes {
	F4 b0;
	F4 b1;
	F4 a1;
	F4 mx;
	F4 my;

	void load(dsp::OnePole* const* f)
	{
		b0 = F4::set(f[0]->b0, f[1]->b0, f[2]->b0, f[3]->b0);
		b1 = F4::set(f[0]->b1, f[1]->b1, f[2]->b1, f[3]->b1);
		a1 = F4::set(f[0]->a1, f[1]->a1, f[2]->a1, f[3]->a1);
		mx = F4::set(f[0]->mem_x, f[1]->mem_x, f[2]->mem_x, f[3]->mem_x);
		my = F4::set(f[0]->mem_y, f[1]->mem_y, f[2]->mem_y, f[3]->mem_y);
	}
	// Bit k of mask lets lane k write its memories back; 0x3 leaves out lanes 2 and 3 when they
	// only repeat the first band.
	void store(dsp::OnePole* const* f, unsigned mask) const
	{
		alignas(16) float tx[4];
		alignas(16) float ty[4];
		mx.store_a(tx);
		my.store_a(ty);
		for (int k = 0; k < 4; ++k) {
			if ((mask >> k) & 1u) {
				f[k]->mem_x = tx[k];
				f[k]->mem_y = ty[k];
			}
		}
	}
	DSP_FORCE_INLINE F4 step(F4 x)
	{
		const F4 y = (b0 * x + b1 * mx) - a1 * my;
		mx = x;
		my = y;
		return y;
	}
};

// process_sample_fdbk per lane: x scaled by min(sqrt(fb / in) / 2, 1) in doubles, or x
// as it is where the input level is below 1e-9.
DSP_FORCE_INLINE F4 fdbk_lanes(F4 x, F4 lvl_in, F4 lvl_fb)
{
	const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
	// Lanes with almost no input can give infinity or NaN here; the select at the end replaces
	// them with x.
	const F4 q = lvl_fb / lvl_in;
	F4 r[2];
	__m128d small[2];
	// A register holds two doubles, so the first pass takes lanes 0 and 1, and the second brings
	// lanes 2 and 3 down.
	for (int h = 0; h < 2; ++h) {
		const F4 in_h = (h == 0) ? lvl_in : F4(_mm_movehl_ps(lvl_in.v, lvl_in.v));
		const F4 q_h = (h == 0) ? q : F4(_mm_movehl_ps(q.v, q.v));
		const F4 x_h = (h == 0) ? x : F4(_mm_movehl_ps(x.v, x.v));
		small[h] = _mm_cmplt_pd(_mm_and_pd(D2::from_f4_lo(in_h).v, abs_mask), _mm_set1_pd(1e-9));
		// The constant stands first because _mm_min_pd returns its second operand when either is
		// NaN, as std::min does with the scalar code's argument order.
		const D2 k = _mm_min_pd(_mm_set1_pd(1.0), (D2::set1(0.5) * dsp::simd::sqrt(D2::from_f4_lo(q_h))).v);
		r[h] = (D2::from_f4_lo(x_h) * k).to_f4();
	}
	const F4 scaled = _mm_movelh_ps(r[0].v, r[1].v);
	// Both halves of a 64-bit mask are equal, so the low half serves as the float lane's mask.
	const F4 small_f = _mm_shuffle_ps(_mm_castpd_ps(small[0]), _mm_castpd_ps(small[1]), _MM_SHUFFLE(2, 0, 2, 0));
	return dsp::simd::select(small_f, x, scaled);
}

}  // namespace

// No band may appear twice in a pair: each lane loads its own copy of the state, and the last one
// stored would win.
void FeedbackBandMix::mix_group_stereo(FeedbackBandMix* const* mix_arr, float* const* out_l_arr,
                                       float* const* out_r_arr, float norm, int nbr, long len)
{
	for (int b = 0; b < nbr; ++b) {
		mix_arr[b]->prepare_stereo();
	}
	mix_group_prepared(mix_arr, out_l_arr, out_r_arr, norm, nbr, len);
}

void FeedbackBandMix::mix_group_prepared(FeedbackBandMix* const* mix_arr, float* const* out_l_arr,
                                         float* const* out_r_arr, float norm, int nbr, long len)
{
	// Two bands per register, left and right of each in lanes (0, 1) and (2, 3); a missing
	// second band repeats the first and is not stored.
	for (int b0 = 0; b0 < nbr; b0 += 2) {
		// Three bands run as (0, 1) and then (2, 2), the second pass with mask 0x3.
		const int b1 = (b0 + 1 < nbr) ? b0 + 1 : b0;
		const unsigned mask = (b1 != b0) ? 0xFu : 0x3u;
		FeedbackBandMix& m0 = *mix_arr[b0];
		FeedbackBandMix& m1 = *mix_arr[b1];
		Channel* ch[4] = {&m0._chn_arr[0], &m0._chn_arr[1], &m1._chn_arr[0], &m1._chn_arr[1]};
		dsp::OnePole* hp_ptr[4];
		dsp::OnePole* lp_ptr[4];
		dsp::RmsDetector* in_ptr[4];
		dsp::RmsDetector* fb_ptr[4];
		for (int k = 0; k < 4; ++k) {
			hp_ptr[k] = &ch[k]->_hp;
			lp_ptr[k] = &ch[k]->_lp;
			in_ptr[k] = &ch[k]->_rms_in;
			fb_ptr[k] = &ch[k]->_rms_fb;
		}
		// Filter and detector state lives in these lanes during the loop; the Channel objects are
		// out of date until the stores after it.
		OnePoleLanes hp;
		OnePoleLanes lp;
		RmsLanes rms_in;
		RmsLanes rms_fb;
		hp.load(hp_ptr);
		lp.load(lp_ptr);
		rms_in.load(in_ptr);
		rms_fb.load(fb_ptr);
		MatLanes spread;
		MatLanes link;
		spread.load(m0._spread_level, m1._spread_level);
		link.load(m0._link_level, m1._link_level);
		const float* tap[4] = {m0._tap_buf_arr[0], m0._tap_buf_arr[1], m1._tap_buf_arr[0], m1._tap_buf_arr[1]};
		float* out[4] = {out_l_arr[b0], out_r_arr[b0], out_l_arr[b1], out_r_arr[b1]};
		const F4 norm_v = F4::set1(norm);
		alignas(16) float t[4];
		for (long i = 0; i < len; ++i) {
			const F4 f = spread.mix(lp.step(hp.step(F4::set(tap[0][i], tap[1][i], tap[2][i], tap[3][i]))));
			const F4 o = F4::set(out[0][i], out[1][i], out[2][i], out[3][i]);
			const F4 lvl_in = link.mix(rms_in.step(o));
			const F4 lvl_fb = link.mix(rms_fb.step(f));
			(o - fdbk_lanes(f, lvl_in, lvl_fb) * norm_v).store_a(t);
			out[0][i] = t[0];
			out[1][i] = t[1];
			if (mask == 0xFu) {
				out[2][i] = t[2];
				out[3][i] = t[3];
			}
		}
		hp.store(hp_ptr, mask);
		lp.store(lp_ptr, mask);
		rms_in.store(in_ptr, mask);
		rms_fb.store(fb_ptr, mask);
	}
}

// Uses channel 0 and the first line's tap, with no spread or link matrix. The taps overwrite slot
// 12 of the shared scratch area.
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
		// Both levels are taken before buf[i] is overwritten, so the detector follows the band's
		// input and not the mixed result.
		const float m = float(c._rms_in.process_sample_no_sqrt(buf[i]));
		const float q = float(c._rms_fb.process_sample_no_sqrt(f));
		buf[i] = buf[i] - process_sample_fdbk(f, m, q) * norm;
	}
}
