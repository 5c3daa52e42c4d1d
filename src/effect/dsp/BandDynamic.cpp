/*
 * Computes a level-dependent gain for each sample of one band, first as a compressor or expander
 * and then as a limiter, and multiplies it into the buffer in place. Parameter and cutoff changes
 * just raise a dirty flag; tick picks it up, glides shape and body, and update_param turns the
 * glided values into the thresholds, slopes and times that the block routines read as constants.
 * The scalar, linked, lane and group paths load and store the same envelopes, so a band can change
 * path between blocks and its followers carry on. init must precede the single-band stages, which
 * write their gains into the scratch area.
 */
#include "effect/dsp/BandDynamic.h"

#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamDirect.h"
#include "lib/rizi/FastMath.h"

#include "effect/dsp/DynamicsLanes.h"

#include <algorithm>
#include <cmath>

namespace {

inline float flog2(float x) { return rizi::fast_log2(x); }
inline float fexp2(float x) { return rizi::fast_pow2(x); }

using dynamics_lanes::comp_gain_lanes;
using dynamics_lanes::EnvLanes;
using dynamics_lanes::lim_gain_lanes;
typedef dynamics_lanes::Sse2Lanes F4;

}  // namespace

// Hold is zeroed here because update_param later sets the attack and release times but not the
// hold.
BandDynamic::DspTools::DspTools()
{
	_env_comp.set_hold_time(0.0f);
	_env_lim.set_hold_time(0.0f);
	_env_comp.clear_buffers();
	_env_lim.clear_buffers();
}

BandDynamic::BandDynamic()
: _param_shape_ptr(nullptr)
, _param_body_ptr(nullptr)
, _scratch_ptr(nullptr)
, _dsp_ptr(nullptr)
, _sample_freq(44100.0f)
, _dirty_flag(true)
, _shape(0.5f)
, _body(0.0f)
, _link_flag(false)
, _band_freq_lo(0.0f)
, _band_freq_hi(22000.0f)
, _comp_slope_below(0.0f)
, _comp_slope_above(0.0f)
, _comp_offset(0.0f)
, _comp_thr(0.0f)
, _comp_ref(flog2(0.6f))
, _lim_slope(0.0f)
, _lim_thr_log(0.0f)
, _lim_thr(1.0f)
, _rms_flag(false)
{
	_shape_inertia.inertia_time = 0.1f;
	_body_inertia.inertia_time = 0.1f;
}

// With start, target and current all equal and a zero step, tick sees no glide, so the value
// applies at the next update_param without a ramp.
void BandDynamic::put_at_rest(dsp::ParamInertia& inertia, float val)
{
	inertia.ramp_start = val;
	inertia.target = val;
	inertia.current = val;
	inertia.step = 0.0;
}

// Ends a running glide by jumping to the target it already has, where put_at_rest imposes a new
// value.
void BandDynamic::settle(dsp::ParamInertia& inertia)
{
	inertia.current = inertia.target;
	inertia.ramp_start = inertia.target;
	inertia.step = 0.0;
}

int BandDynamic::init(BandOwnerInterface& owner, ScratchArea& scratch, int band)
{
	_scratch_ptr = &scratch;
	_dsp_ptr = &owner;
	for (LevelDetector* m : {&_rms_dynamic, &_rms_limiter}) {
		m->init(scratch);
		m->set_attack_time(0.01f);
		m->set_hold_time(0.0f);
		m->set_release_time(0.01f);
	}

	// The shared pointers are local to init, so the raw pointers kept in the members stay valid
	// only as long as the owner holds on to the parameters registered below.
	ParamBandCharacter* shape_ptr = new ParamBandCharacter;
	basic::SharedPtr<rizi::NormalizedParamInterface> shape_sptr(shape_ptr);
	ParamBandIntensity* body_ptr = new ParamBandIntensity;
	basic::SharedPtr<rizi::NormalizedParamInterface> body_sptr(body_ptr);
	shape_ptr->init(0.5, 0, band);
	body_ptr->init(0.0, 0, band);
	_param_shape_ptr = shape_ptr;
	_param_body_ptr = body_ptr;
	put_at_rest(_shape_inertia, 0.5f);
	put_at_rest(_body_inertia, 0.0f);
	owner.register_band_param(shape_sptr);
	owner.register_band_param(body_sptr);
	shape_ptr->set_notified(this);
	body_ptr->set_notified(this);

	// The order matters: update_param lowers the dirty flag and clear_buffers raises it again, so
	// the first tick reads the parameters' real values instead of keeping the defaults set above.
	update_param();
	clear_buffers();
	return 0;
}

void BandDynamic::restore()
{
	_scratch_ptr = nullptr;
	_rms_dynamic.restore();
	_rms_limiter.restore();
}

void BandDynamic::set_default_state()
{
	set_param_direct(*_param_shape_ptr, 0.5);
	set_param_direct(*_param_body_ptr, 0.0);
	put_at_rest(_shape_inertia, 0.5f);
	put_at_rest(_body_inertia, 0.0f);
	clear_buffers();
}

void BandDynamic::clear_buffers()
{
	for (DspTools& t : _tools_arr) {
		t._env_comp.clear_buffers();
		t._env_lim.clear_buffers();
	}
	_rms_dynamic.clear_buffers();
	_rms_limiter.clear_buffers();
	// Buffers are cleared at a break in the signal, so a pending glide is finished at once; the
	// dirty flag then makes the next tick recompute the coefficients from the settled values.
	settle(_shape_inertia);
	settle(_body_inertia);
	_dirty_flag.store(true, std::memory_order_release);
}

void BandDynamic::set_sample_freq(float fs)
{
	_sample_freq = fs;
	for (DspTools& t : _tools_arr) {
		t._env_comp.set_sample_freq(fs);
		t._env_lim.set_sample_freq(fs);
	}
	_rms_dynamic.set_sample_freq(fs);
	_rms_limiter.set_sample_freq(fs);
	_shape_inertia.set_sample_freq(fs);
	_body_inertia.set_sample_freq(fs);
	update_param();
}

void BandDynamic::set_comp_link(bool link)
{
	_link_flag = link;
	_dirty_flag.store(true, std::memory_order_release);
}

void BandDynamic::notify_band_cutoff(float lo, float hi)
{
	// The upper cutoff sets the attack times in update_param, so a moved split takes effect at the
	// next tick.
	_band_freq_lo = lo;
	_band_freq_hi = hi;
	_dirty_flag.store(true, std::memory_order_release);
}

void BandDynamic::notify(rizi::NotifierInterface& /*notifier*/)
{
	_dirty_flag.store(true, std::memory_order_release);
}

void BandDynamic::tick(long n)
{
	bool target_flag = false;
	// Before init there is no parameter to read; the flag then stays up and is handled by a later
	// tick.
	if (_dirty_flag.load(std::memory_order_acquire) && _param_shape_ptr != nullptr) {
		_shape_inertia.set_val(float(_param_shape_ptr->get_val()));
		_body_inertia.set_val(float(_param_body_ptr->get_val()));
		target_flag = true;
	}
	// Zero steps mean that no glide is running. The coefficients still need an update if the flag
	// was up, since a cutoff change moves the attack times while shape and body stay put.
	if (_shape_inertia.step == 0.0 && _body_inertia.step == 0.0) {
		if (target_flag) {
			update_param();
		}
		return;
	}
	_shape_inertia.tick(n);
	_body_inertia.tick(n);
	update_param();
}

void BandDynamic::update_param()
{
	_shape = float(_shape_inertia.current);
	_body = float(_body_inertia.current);
	_dirty_flag.store(false, std::memory_order_release);
	const float shape = _shape;
	const float body = _body;

	// Two over the upper cutoff, in seconds, slows the followers for low bands: 1000 Hz gives 2
	// ms. At 22000 Hz it is about 0.09 ms, so the floors of 0.5 ms and 0.2 ms below take over.
	const float t = 2.0f / _band_freq_hi;
	// The compressor's release is longest at the neutral shape: 0.08 s at 0.5, falling by a factor
	// of 4 to 0.02 s at shape 0 or 1.
	const float r = float(0.08 * std::exp(-std::log(4.0) * std::fabs(2.0 * double(shape) - 1.0)));
	for (DspTools& tools : _tools_arr) {
		tools._env_comp.set_attack_time(std::max(t, 0.0005f));
		tools._env_comp.set_release_time(std::max(r, t));
		tools._env_lim.set_attack_time(std::max(t, 0.0002f));
		tools._env_lim.set_release_time(std::max(t, 0.0002f));
	}

	// b places the threshold, in opposite directions for the two halves of shape. Above 0.5, body
	// 0, 0.5 and 1 give b = 0, 0.25 and 1; otherwise they give 1.25, 0.5 and 0.25. Both formulas
	// of a half meet at body 0.5.
	float b;
	if (shape > 0.5f) {
		b = (body < 0.5f) ? 0.5f * body : 1.5f * body - 0.5f;
	} else {
		b = (body < 0.5f) ? 1.25f - 1.5f * body : 0.75f - 0.5f * body;
	}
	// The constant is 8 ln 2, so the threshold is -8 b in log2 units: b = 0.25 gives -2, a level
	// of 0.25.
	_comp_thr = flog2(float(std::exp(-5.545177444479562 * double(b))));

	const double ln2 = std::log(2.0);
	// k is the slope of output level against input level in log2 units: 1/16 at shape 0, 1 at 0.5
	// and 2 at 1. Below 0.5 it bends the curve under the threshold, above 0.5 over it; at 0.5 both
	// slopes and the offset are zero and the gain is 1, apart from the fade near silence.
	const float k = (shape < 0.5f) ? float(std::exp(ln2 * (8.0 * double(shape) - 4.0)))
	                               : float(std::exp(ln2 * (2.0 * double(shape) - 1.0)));
	_comp_slope_above = (k >= 1.0f) ? k - 1.0f : 0.0f;
	_comp_slope_below = (k <= 1.0f) ? k - 1.0f : 0.0f;
	// Where the cap is not reached, levels over the threshold come out at k * (l - _comp_ref),
	// whatever the threshold. The cap at 0 keeps the offset from boosting. With shape and body at
	// 1, k = 2 and a threshold of -8 give -8 + 1.47 = -6.53.
	_comp_offset = (shape > 0.5f) ? std::min((k - 1.0f) * _comp_thr - k * _comp_ref, 0.0f) : 0.0f;

	// The slope is -0.875 at shape 0.5 and steepens towards both ends, to -63/64 at shape 0 or 1.
	_lim_slope = (shape < 0.5f) ? float(std::exp(ln2 * (6.0 * double(shape) - 6.0)) - 1.0)
	                            : float(std::exp(ln2 * (-6.0 * double(shape))) - 1.0);
	// Body 0 puts the limiter's threshold at 4; it falls to 1 at body 0.25 and stays there.
	_lim_thr = float(std::exp(std::log(4.0) * 4.0 * std::max(0.25 - double(body), 0.0)));
	_lim_thr_log = flog2(_lim_thr);
}

void BandDynamic::process_block_unlink(float* buf, float* gains, DspTools& tools, long n)
{
	dsp::EnvFollowerRms& env = tools._env_comp;
	float s = env.envelope;
	int32_t hold = env.hold_cnt;
	for (long i = 0; i < n; ++i) {
		const float x = buf[i];
		s = dsp::EnvFollowerRms::step(s, x, env.attack_coef, env.release_coef, env.hold_len, hold);
		const float v = std::sqrt(s);
		float gain = 1.0f;
		// A zero level has no logarithm, so silence keeps the gain of 1.
		if (v > 0.0f) {
			const float l = flog2(v);
			float g;
			if (l > _comp_thr) {
				g = (l - _comp_thr) * _comp_slope_above + _comp_offset;
			} else {
				// Distance and slope are both at most zero here, so their product is a boost. At
				// shape 0 and body 0.5, a level of -8 under the threshold of -4 gets 4 * 0.9375 =
				// 3.75, a gain of about 13.5. The cap of 10 limits the gain to 1024.
				g = std::min((l - _comp_thr) * _comp_slope_below + _comp_offset, 10.0f);
			}
			gain = fexp2(g);
			// Near silence the boost fades out in proportion to the level, so that noise is not
			// lifted: the factor is 1 at 0.0001 and 0.5 at 0.00005.
			if (v < 0.0001f) {
				gain *= v * 10000.0f;
			}
		}
		gains[i] = gain;
		buf[i] = x * gain;
	}
	env.envelope = s;
	env.hold_cnt = hold;
}

void BandDynamic::process_block_unlink_lanes(float* left, float* right, float* gains_l, float* gains_r, long n)
{
	EnvLanes env;
	env.load(_tools_arr[0]._env_comp, _tools_arr[1]._env_comp);
	const F4 thr = F4::set1(_comp_thr);
	const F4 slope_above = F4::set1(_comp_slope_above);
	const F4 slope_below = F4::set1(_comp_slope_below);
	const F4 offset = F4::set1(_comp_offset);
	alignas(16) float t[4];
	alignas(16) float y[4];
	for (long i = 0; i < n; ++i) {
		// Left is lane 0 and right lane 1, matching the order in which the followers are loaded
		// and stored; the other two lanes' results are dropped.
		const F4 x = F4::set(left[i], right[i]);
		const F4 v = _mm_sqrt_ps(env.step(x).v);
		const F4 gain = comp_gain_lanes(v, thr, slope_above, slope_below, offset);
		gain.store_a(t);
		(x * gain).store_a(y);
		gains_l[i] = t[0];
		gains_r[i] = t[1];
		left[i] = y[0];
		right[i] = y[1];
	}
	env.store(_tools_arr[0]._env_comp, _tools_arr[1]._env_comp);
}

void BandDynamic::process_block_lim_unlink_lanes(float* left, float* right, float* gains_l, float* gains_r, long n)
{
	EnvLanes env;
	env.load(_tools_arr[0]._env_lim, _tools_arr[1]._env_lim);
	const F4 thr = F4::set1(_lim_thr);
	const F4 thr_log = F4::set1(_lim_thr_log);
	const F4 slope = F4::set1(_lim_slope);
	alignas(16) float t[4];
	alignas(16) float y[4];
	for (long i = 0; i < n; ++i) {
		const F4 x = F4::set(left[i], right[i]);
		const F4 v = _mm_sqrt_ps(env.step(x).v);
		const F4 gain = lim_gain_lanes(v, thr, thr_log, slope);
		gain.store_a(t);
		(x * gain).store_a(y);
		gains_l[i] = t[0];
		gains_r[i] = t[1];
		left[i] = y[0];
		right[i] = y[1];
	}
	env.store(_tools_arr[0]._env_lim, _tools_arr[1]._env_lim);
}

template <int G, bool LIM>
void BandDynamic::process_group_lanes(BandDynamic* const* dyn_arr, float* const* left_arr, float* const* right_arr,
                                      int nbr, long n)
{
	// Group g: bands 2 g and 2 g + 1, left and right of each; a missing second band
	// repeats the first and is not stored.
	dynamics_lanes::GroupData gd;
	for (int g = 0; g < G; ++g) {
		const int b0 = 2 * g;
		const int b1 = (2 * g + 1 < nbr) ? 2 * g + 1 : b0;
		// One bit per lane to store. With three bands, the second group holds band 2 twice and its
		// mask 0x3 keeps the first copy.
		gd.mask[g] = (b1 != b0) ? 0xFu : 0x3u;
		const int band_arr[4] = {b0, b0, b1, b1};
		for (int k = 0; k < 4; ++k) {
			BandDynamic& d = *dyn_arr[band_arr[k]];
			DspTools& t = d._tools_arr[k & 1];
			gd.env_ptr[g][k] = LIM ? &t._env_lim : &t._env_comp;
			gd.buf[g][k] = ((k & 1) == 0) ? left_arr[band_arr[k]] : right_arr[band_arr[k]];
			// The order of the four values is a contract with the lane kernel chosen by LIM; the
			// limiter needs three, so the fourth is filled with zero.
			float* const p = gd.par[g][k];
			if (LIM) {
				p[0] = d._lim_thr;
				p[1] = d._lim_thr_log;
				p[2] = d._lim_slope;
				p[3] = 0.0f;
			} else {
				p[0] = d._comp_thr;
				p[1] = d._comp_slope_above;
				p[2] = d._comp_slope_below;
				p[3] = d._comp_offset;
			}
		}
	}
	// The lanes' selections take one instruction each with AVX2: a shorter step.
	if (!dynamics_lanes::process_group_avx2<G, LIM>(gd, n)) {
		dynamics_lanes::process_group<F4, G, LIM>(gd, n);
	}
}

void BandDynamic::process_group(BandDynamic* const* dyn_arr, float* const* left_arr, float* const* right_arr,
                                int nbr, long n, bool limiter_flag)
{
	enum { MAX_BANDS = 4 };
	BandDynamic* grp_arr[MAX_BANDS];
	float* l_arr[MAX_BANDS];
	float* r_arr[MAX_BANDS];
	int k = 0;
	for (int b = 0; b < nbr && b < MAX_BANDS; ++b) {
		BandDynamic& d = *dyn_arr[b];
		// Linked channels share one gain, and the meters want each band's gains: those bands
		// run on their own.
		if (d._link_flag || d._rms_flag.load(std::memory_order_relaxed)) {
			if (limiter_flag) {
				d.process_limiter_stereo(left_arr[b], right_arr[b], n);
			} else {
				d.process_dynamics_stereo(left_arr[b], right_arr[b], n);
			}
		} else {
			grp_arr[k] = &d;
			l_arr[k] = left_arr[b];
			r_arr[k] = right_arr[b];
			++k;
		}
	}
	// Every band may have run on its own above, which leaves nothing to group.
	if (k <= 0 || n <= 0) {
		return;
	}
	// A group holds two bands, so one or two bands take one group and three or four take two.
	if (k <= 2) {
		if (limiter_flag) {
			process_group_lanes<1, true>(grp_arr, l_arr, r_arr, k, n);
		} else {
			process_group_lanes<1, false>(grp_arr, l_arr, r_arr, k, n);
		}
	} else {
		if (limiter_flag) {
			process_group_lanes<2, true>(grp_arr, l_arr, r_arr, k, n);
		} else {
			process_group_lanes<2, false>(grp_arr, l_arr, r_arr, k, n);
		}
	}
}

void BandDynamic::process_block_link(float* left, float* right, float* gains, long n)
{
	dsp::EnvFollowerRms& env_l = _tools_arr[0]._env_comp;
	dsp::EnvFollowerRms& env_r = _tools_arr[1]._env_comp;
	float sl = env_l.envelope;
	float sr = env_r.envelope;
	int32_t hl = env_l.hold_cnt;
	int32_t hr = env_r.hold_cnt;
	for (long i = 0; i < n; ++i) {
		sl = dsp::EnvFollowerRms::step(sl, left[i], env_l.attack_coef, env_l.release_coef, env_l.hold_len, hl);
		sr = dsp::EnvFollowerRms::step(sr, right[i], env_r.attack_coef, env_r.release_coef, env_r.hold_len, hr);
		// Each channel keeps its own follower, and the mean of the two levels drives one gain,
		// which preserves the stereo balance: 0.8 and 0.4 act as 0.6.
		const float v = 0.5f * (std::sqrt(sl) + std::sqrt(sr));
		float gain = 1.0f;
		if (v > 0.0f) {
			const float l = flog2(v);
			float g;
			if (l >= _comp_thr) {
				g = (l - _comp_thr) * _comp_slope_above + _comp_offset;
			} else {
				g = std::min((l - _comp_thr) * _comp_slope_below + _comp_offset, 10.0f);
			}
			gain = fexp2(g);
			if (v < 0.00001f) {
				gain *= v * 100000.0f;
			}
		}
		gains[i] = gain;
		left[i] *= gain;
		right[i] *= gain;
	}
	env_l.envelope = sl;
	env_r.envelope = sr;
	env_l.hold_cnt = hl;
	env_r.hold_cnt = hr;
}

void BandDynamic::process_block_lim_unlink(float* buf, float* gains, DspTools& tools, long n)
{
	dsp::EnvFollowerRms& env = tools._env_lim;
	float s = env.envelope;
	int32_t hold = env.hold_cnt;
	for (long i = 0; i < n; ++i) {
		s = dsp::EnvFollowerRms::step(s, buf[i], env.attack_coef, env.release_coef, env.hold_len, hold);
		const float v = std::sqrt(s);
		float gain = 1.0f;
		if (v > _lim_thr) {
			// With threshold 1 and slope -0.875, a level of 2 lies 1 above in log2 units and gets
			// 2^-0.875, about 0.55, so it comes out near 1.09.
			gain = fexp2((flog2(v) - _lim_thr_log) * _lim_slope);
		}
		gains[i] = gain;
		buf[i] *= gain;
	}
	env.envelope = s;
	env.hold_cnt = hold;
}

void BandDynamic::process_block_lim_link(float* left, float* right, float* gains, long n)
{
	dsp::EnvFollowerRms& env_l = _tools_arr[0]._env_lim;
	dsp::EnvFollowerRms& env_r = _tools_arr[1]._env_lim;
	float sl = env_l.envelope;
	float sr = env_r.envelope;
	int32_t hl = env_l.hold_cnt;
	int32_t hr = env_r.hold_cnt;
	for (long i = 0; i < n; ++i) {
		sl = dsp::EnvFollowerRms::step(sl, left[i], env_l.attack_coef, env_l.release_coef, env_l.hold_len, hl);
		sr = dsp::EnvFollowerRms::step(sr, right[i], env_r.attack_coef, env_r.release_coef, env_r.hold_len, hr);
		const float v = 0.5f * (std::sqrt(sl) + std::sqrt(sr));
		float gain = 1.0f;
		if (v > _lim_thr) {
			gain = fexp2((flog2(v) - _lim_thr_log) * _lim_slope);
		}
		gains[i] = gain;
		left[i] *= gain;
		right[i] *= gain;
	}
	env_l.envelope = sl;
	env_r.envelope = sr;
	env_l.hold_cnt = hl;
	env_r.hold_cnt = hr;
}

template <bool LIM>
void BandDynamic::process_gain_stage(float* buf, long n)
{
	// Both stages reuse this array, so the meter has to read the gains before the next stage
	// overwrites them.
	float* g = (*_scratch_ptr)[SCRATCH_GAINS].data();
	if constexpr (LIM) {
		process_block_lim_unlink(buf, g, _tools_arr[0], n);
	} else {
		process_block_unlink(buf, g, _tools_arr[0], n);
	}
	if (_rms_flag.load(std::memory_order_acquire)) {
		(LIM ? _rms_limiter : _rms_dynamic).process_mono(g, int(n));
	}
}

template <bool LIM>
void BandDynamic::process_gain_stage_stereo(float* left, float* right, long n)
{
	LevelDetector& rms = LIM ? _rms_limiter : _rms_dynamic;
	float* g0 = (*_scratch_ptr)[SCRATCH_GAINS].data();
	if (_link_flag) {
		if constexpr (LIM) {
			process_block_lim_link(left, right, g0, n);
		} else {
			process_block_link(left, right, g0, n);
		}
		// Linked channels have a single gain curve, so the meter gets it as mono.
		if (_rms_flag.load(std::memory_order_acquire)) {
			rms.process_mono(g0, int(n));
		}
	} else {
		float* g1 = (*_scratch_ptr)[SCRATCH_GAINS_R].data();
		if constexpr (LIM) {
			process_block_lim_unlink_lanes(left, right, g0, g1, n);
		} else {
			process_block_unlink_lanes(left, right, g0, g1, n);
		}
		if (_rms_flag.load(std::memory_order_acquire)) {
			rms.process_stereo(g0, g1, int(n));
		}
	}
}

void BandDynamic::process_dynamics(float* buf, long n)
{
	process_gain_stage<false>(buf, n);
}

void BandDynamic::process_dynamics_stereo(float* left, float* right, long n)
{
	process_gain_stage_stereo<false>(left, right, n);
}

void BandDynamic::process_limiter(float* buf, long n)
{
	process_gain_stage<true>(buf, n);
}

void BandDynamic::process_limiter_stereo(float* left, float* right, long n)
{
	process_gain_stage_stereo<true>(left, right, n);
}

void BandDynamic::process_bypass(long n)
{
	// A bypassed band computes no gains; feeding zeros for the block's length keeps the meters
	// moving in time instead of freezing on their last reading.
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_dynamic.process_constant(0.0f, int(n));
		_rms_limiter.process_constant(0.0f, int(n));
	}
}
