/*
 * Runs one frequency band's signal through its stages in place on a work buffer, then blends the
 * result into the dry buffer, which carries the output. Flagged parameter changes become module
 * settings or gain ramp targets in update_param, which the stereo and mono paths both call before
 * touching audio. Stereo work is cut into steps that must run in order, since the distortion input
 * sits in shared buffers between them. Filter memories and two ramp positions carry over from
 * block to block. init has to succeed before processing, and restore drops the parameter pointers
 * again.
 */
#include "effect/dsp/BandModule.h"

#include "effect/dsp/DistTypeMap.h"
#include "effect/dsp/ParamDirect.h"
#include "lib/basic/fnc.h"
#include "lib/dsp/AllPassLanes.h"
#include "lib/dsp/PolyphaseIir2Designer.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quarnel::dsp::BasicMixing;
using quarnel::dsp::BasicMixingAlign;

namespace {

// Zeroes just the delay memories of both all-pass paths and leaves the coefficients alone, so a
// cleared stage is ready to run without calling set_coefs again.
template <int N>
void clear_upsampler_stage(dsp::Upsampler2x<N>& stage)
{
	for (auto& ap : stage.path0) {
		ap.mem_x = 0.0f;
		ap.mem_y = 0.0f;
	}
	for (auto& ap : stage.path1) {
		ap.mem_x = 0.0f;
		ap.mem_y = 0.0f;
	}
}

}  // namespace

// _buf_2x is left as it is: process_disto_4x fills the part it needs before reading it, so no old
// signal can come through from there.
void BandModule::ResamplerChn::clear_buffers()
{
	clear_upsampler_stage(_upsampler.stage_2x_4x);
	clear_upsampler_stage(_upsampler.stage_1x_2x);
	_downsampler_4x.clear_buffers();
	_downsampler_2x.clear_buffers();
}

BandModule::BandModule()
: _dsp_ptr(nullptr)
, _scratch_ptr(nullptr)
, _param_disto_gain_ptr(nullptr)
, _param_disto_type_ptr(nullptr)
, _param_disto_bias_ptr(nullptr)
, _param_disto_alteration_ptr(nullptr)
, _param_gate_thr_ptr(nullptr)
, _param_gate_atk_ptr(nullptr)
, _param_gate_rls_ptr(nullptr)
, _param_gate_amount_ptr(nullptr)
, _param_pan_ptr(nullptr)
, _param_volume_ptr(nullptr)
, _param_dry_wet_ptr(nullptr)
, _param_mid_side_ptr(nullptr)
, _param_solo_ptr(nullptr)
, _param_mute_ptr(nullptr)
, _param_reserved_ptr(nullptr)
, _flag_gate(true)
, _flag_disto(true)
, _flag_band_mix(true)
, _flag_master_mix(true)
, _flag_solo_mute(true)
, _flag_reserved(true)
, _sample_freq(44100.0f)
, _band_index(-1)
, _rms_flag(false)
, _band_ramp_pos(0)
, _master_ramp_pos(0)
, _mid_side_flag(false)
, _solo_flag(false)
, _mute_flag(false)
, _master_vol(0.0f)
, _oversampling_flag(false)
{
	// With start, target and step all zero, the first update after construction fades each gain in
	// from silence over RAMP_LEN samples. As _master_vol also starts at 0, both the wet and dry
	// targets stay at 0 until notify_master_vol supplies a level.
	for (int k = 0; k < NBR_RAMPS; ++k) {
		_ramp_start_arr[k] = 0.0f;
		_ramp_target_arr[k] = 0.0f;
		_ramp_step_arr[k] = 0.0f;
	}
	for (ResamplerChn& r : _resampler_arr) {
		std::fill(r._buf_2x, r._buf_2x + 1024, 0.0f);
	}
	for (int c = 0; c < 2; ++c) {
		std::fill(_work_buf_arr[c], _work_buf_arr[c] + MAX_WORK_LEN, 0.0f);
		std::fill(_up_buf_arr[c], _up_buf_arr[c] + MAX_WORK_LEN, 0.0f);
	}
}

// Ownership goes to sptr, and the raw pointer returned is only an observer. The members filled
// from it in init stay valid only as long as the owner keeps the shared pointer it was given,
// because init's local copies end with the call.
template <class P>
P* BandModule::make_param(basic::SharedPtr<rizi::NormalizedParamInterface>& sptr)
{
	P* ptr = new P;
	sptr = basic::SharedPtr<rizi::NormalizedParamInterface>(ptr);
	return ptr;
}

namespace {

// Takes the stopband attenuation in dB and the transition width as a fraction of the sampling
// rate; a narrower transition needs more all-pass cells for the same attenuation.
std::vector<double> design_half_band(double attenuation, double transition)
{
	std::vector<double> coefs;
	dsp::PolyphaseIir2Designer::compute_coefs(coefs, attenuation, transition);
	return coefs;
}

}  // namespace

// Returns 0 on success, or the first non-zero code from a submodule. In that case no parameter has
// been created or registered, and on a fresh object the parameter pointers stay null, which makes
// update_param do nothing.
int BandModule::init(BandOwnerInterface& owner, ScratchArea& scratch, int band)
{
	_band_index = band;
	_scratch_ptr = &scratch;
	_dsp_ptr = &owner;

	int ret = _gate.init(scratch, float(ParamBandGateTreshold::activation_threshold));
	if (ret == 0) {
		ret = _dynamic.init(owner, scratch, band);
	}
	if (ret == 0) {
		ret = _disto.init(scratch);
	}
	if (ret == 0) {
		ret = _rms_level.init(scratch);
		_rms_level.set_attack_time(0.05f);
		_rms_level.set_hold_time(0.05f);
		_rms_level.set_release_time(0.02f);
	}
	if (ret != 0) {
		return ret;
	}

	// The same two designs for every band of every instance: made once per process.
	static const std::vector<double> coefs_3 = design_half_band(69.0, 0.2);
	static const std::vector<double> coefs_8 = design_half_band(69.0, 0.01);
	// The steep 0.01 design goes to the stages next to the base rate, where wanted signal reaches
	// almost up to the folding point and eight cells are needed. Between two and four times the
	// rate the upper half of the band is empty, so the relaxed 0.2 design with three cells is
	// enough.
	for (ResamplerChn& r : _resampler_arr) {
		r._upsampler.stage_2x_4x.set_coefs(coefs_3);
		r._upsampler.stage_1x_2x.set_coefs(coefs_8);
		r._downsampler_4x.set_coefs(coefs_3);
		r._downsampler_2x.set_coefs(coefs_8);
	}

	// The band's working parameters, in program-layout order.
	enum { NBR_WORK = 14 };
	// The array index fixes both the registration order and, further down, which flag a parameter
	// raises. Entries 0 to 3 belong to the distortion and 4 to 7 to the gate, so moving an entry
	// changes the program layout and may also wire it to the wrong update.
	basic::SharedPtr<rizi::NormalizedParamInterface> sptr_arr[NBR_WORK];
	_param_disto_gain_ptr = make_param<ParamBandDistoAmount>(sptr_arr[0]);
	_param_disto_type_ptr = make_param<ParamBandDistoType>(sptr_arr[1]);
	_param_disto_bias_ptr = make_param<ParamBandDistoBias>(sptr_arr[2]);
	_param_disto_alteration_ptr = make_param<ParamBandDistoModifier>(sptr_arr[3]);
	_param_gate_thr_ptr = make_param<ParamBandGateTreshold>(sptr_arr[4]);
	_param_gate_atk_ptr = make_param<ParamBandTime<1l, 200l, 4l, 1l>>(sptr_arr[5]);
	_param_gate_rls_ptr = make_param<ParamBandTime<2l, 400l, 4l, 1l>>(sptr_arr[6]);
	_param_gate_amount_ptr = make_param<ParamBandGateInvert>(sptr_arr[7]);
	_param_pan_ptr = make_param<ParamBandPan>(sptr_arr[8]);
	_param_volume_ptr = make_param<ParamBandVolume>(sptr_arr[9]);
	_param_dry_wet_ptr = make_param<ParamBandDryWet>(sptr_arr[10]);
	_param_mid_side_ptr = make_param<ParamBandMidSideFlag>(sptr_arr[11]);
	_param_solo_ptr = make_param<ParamBandSolo>(sptr_arr[12]);
	_param_mute_ptr = make_param<ParamBandMute>(sptr_arr[13]);

	_param_disto_gain_ptr->init(1.0, 0, band);
	_param_disto_type_ptr->init(0.0, 0, band);
	_param_disto_bias_ptr->init(0.0, 0, band);
	_param_disto_alteration_ptr->init(0.0, 0, band);
	_param_gate_thr_ptr->init(0.0, 0, band);
	_param_gate_atk_ptr->init(double(0.001f), 0, band, "Gate Atk Time");
	_param_gate_rls_ptr->init(double(0.002f), 0, band, "Gate Rls Time");
	_param_gate_amount_ptr->init(0.0, 0, band);
	_param_pan_ptr->init(0.0, 0, band);
	_param_volume_ptr->init(1.0, 0, band);
	_param_dry_wet_ptr->init(1.0, 0, band);
	_param_mid_side_ptr->init(0.0, 0, band);
	_param_solo_ptr->init(0.0, 0, band);
	_param_mute_ptr->init(0.0, 0, band);

	// Registered strictly by index, because the owner numbers each parameter by how many came
	// before it. If the owner holds 10 parameters at this point, the gain gets index 10 and the
	// mute index 23.
	for (int i = 0; i < NBR_WORK; ++i) {
		owner.register_band_param(sptr_arr[i]);
	}

	// One pass wires two groups: i covers the distortion entries 0 to 3, and 4 + i the gate
	// entries 4 to 7. A change to one member of a group makes the whole group be read again.
	for (int i = 0; i < 4; ++i) {
		sptr_arr[i]->set_notified(&_flag_disto);
		sptr_arr[4 + i]->set_notified(&_flag_gate);
	}
	_param_pan_ptr->set_notified(&_flag_band_mix);
	_param_volume_ptr->set_notified(&_flag_band_mix);
	_param_dry_wet_ptr->set_notified(&_flag_master_mix);
	_param_mid_side_ptr->set_notified(&_flag_solo_mute);
	_param_solo_ptr->set_notified(&_flag_solo_mute);
	_param_mute_ptr->set_notified(&_flag_solo_mute);

	// The modules take their settings first and are cleared last, so the band starts with its
	// parameters applied and empty filter memories.
	update_oversampled_param();
	update_param();
	clear_buffers();

	// Registered after the 14 working parameters, so it takes the band's last place in the layout.
	// No update reads its value or its flag here, yet removing it would shift the index of
	// whatever is registered next.
	basic::SharedPtr<rizi::NormalizedParamInterface> reserved_sptr;
	_param_reserved_ptr = make_param<rizi::ParamReserved>(reserved_sptr);
	_param_reserved_ptr->init(0.0, 0);
	owner.register_band_param(reserved_sptr);
	_param_reserved_ptr->set_notified(&_flag_reserved);

	return 0;
}

// Pointers are only set to null, not deleted, since the objects belong to shared pointers.
// Clearing the gain pointer is also what switches update_param off from here on.
void BandModule::restore()
{
	_scratch_ptr = nullptr;
	_param_disto_gain_ptr = nullptr;
	_param_disto_type_ptr = nullptr;
	_param_disto_bias_ptr = nullptr;
	_param_disto_alteration_ptr = nullptr;
	_param_gate_thr_ptr = nullptr;
	_param_gate_atk_ptr = nullptr;
	_param_gate_rls_ptr = nullptr;
	_param_gate_amount_ptr = nullptr;
	_param_pan_ptr = nullptr;
	_param_volume_ptr = nullptr;
	_param_dry_wet_ptr = nullptr;
	_param_mid_side_ptr = nullptr;
	_param_solo_ptr = nullptr;
	_param_mute_ptr = nullptr;
	_dynamic.restore();
	_disto.restore();
	_gate.restore();
	_rms_level.restore();
}

// Every parameter pointer is dereferenced, including the reserved one, so this may be called only
// between a successful init and restore. Buffers are cleared at the end so that no tail of the
// earlier sound remains.
void BandModule::set_default_state()
{
	set_param_direct(*_param_disto_gain_ptr, 1.0);
	set_param_direct(*_param_disto_type_ptr, 0.0);
	set_param_direct(*_param_disto_bias_ptr, 0.0);
	set_param_direct(*_param_disto_alteration_ptr, 0.0);
	set_param_direct(*_param_gate_thr_ptr, 0.0);
	set_param_direct(*_param_gate_atk_ptr, double(0.001f));
	set_param_direct(*_param_gate_rls_ptr, double(0.002f));
	set_param_direct(*_param_gate_amount_ptr, 1.0);
	set_param_direct(*_param_pan_ptr, 0.0);
	set_param_direct(*_param_volume_ptr, 1.0);
	set_param_direct(*_param_dry_wet_ptr, 1.0);
	set_param_direct(*_param_mid_side_ptr, 0.0);
	set_param_direct(*_param_solo_ptr, 0.0);
	set_param_direct(*_param_mute_ptr, 0.0);
	set_param_direct(*_param_reserved_ptr, 0.0);
	clear_buffers();
}

void BandModule::clear_buffers()
{
	_dynamic.clear_buffers();
	_disto.clear_buffers();
	_gate.clear_buffers();
	_rms_level.clear_buffers();
	for (ResamplerChn& r : _resampler_arr) {
		r.clear_buffers();
	}
}

void BandModule::set_sample_freq(float fs)
{
	// The gate's attack and release sections follow a new rate at its next update,
	// which update_param below runs.
	if (fs != _sample_freq) {
		_flag_gate.set();
	}
	// Stored before update_oversampled_param runs, because that call derives the distortion's rate
	// from this member.
	_sample_freq = fs;
	_dynamic.set_sample_freq(fs);
	_gate.set_sample_freq(fs);
	_rms_level.set_sample_freq(fs);
	update_oversampled_param();
	update_param();
}

// An unchanged state returns early, so repeated notifications don't set the distortion's rate
// again. The flag also decides where use_disto_buf points and what get_disto_len returns, so it
// must not change between the pre and post halves of a block.
void BandModule::notify_oversampling(bool on)
{
	if (on == _oversampling_flag) {
		return;
	}
	_oversampling_flag = on;
	update_oversampled_param();
}

void BandModule::update_oversampled_param()
{
	// The distortion has to be told the rate it really runs at: at 44100 Hz with oversampling on,
	// it gets 176400 Hz.
	_disto.set_sample_freq(_oversampling_flag ? 4.0f * _sample_freq : _sample_freq);
}

// Stores the level before raising the flag, so the update that sees the flag also sees the new
// level. The gains themselves move later, as a ramp started by update_master_mix.
void BandModule::notify_master_vol(float vol)
{
	_master_vol = vol;
	_flag_master_mix.set();
}

void BandModule::notify_comp_link(bool link)
{
	_dynamic.set_comp_link(link);
	// The gate takes the link request as a plain field, so the flag is raised afterwards to have
	// the gate configured again at the next update_param.
	_gate._link_req_flag = link;
	_flag_gate.set();
}

void BandModule::notify_band_cutoff(float lo, float hi)
{
	_dynamic.notify_band_cutoff(lo, hi);
}

void BandModule::set_rms_flag(bool flag)
{
	// The release store pairs with the acquire loads in the processing methods, so the flag can be
	// switched from a thread other than the one running the audio.
	_rms_flag.store(flag, std::memory_order_release);
	_dynamic.set_rms_flag(flag);
}

// Gives the gain at the current point of the ramp. RAMP_L, RAMP_R and RAMP_VOL follow the band
// position, RAMP_WET and RAMP_DRY the master one. For example, a ramp from 1 to 0 has a step of
// -1/256, so at position 64 the value is 0.75.
float BandModule::get_ramp_value(int k) const
{
	const int p = (k < RAMP_WET) ? _band_ramp_pos : _master_ramp_pos;
	return _ramp_start_arr[k] + float(p) * _ramp_step_arr[k];
}

void BandModule::tick(long n)
{
	update_param();
	_dynamic.tick(n);
	_disto.tick(n);
}

// Each flag is reset before its values are read. A change that arrives during the update raises
// the flag again and is picked up next time; resetting afterwards would lose it.
void BandModule::update_param()
{
	// One pointer stands for all of them, as init creates and restore clears them together. Flags
	// are left raised on this early return, so the changes are applied once the parameters exist.
	if (_param_disto_gain_ptr == nullptr) {
		return;  // not initialised, or restored
	}
	if (_flag_gate()) {
		_flag_gate.reset();
		update_gate();
	}
	if (_flag_disto()) {
		_flag_disto.reset();
		update_disto();
	}
	if (_flag_band_mix()) {
		_flag_band_mix.reset();
		update_band_mix();
	}
	if (_flag_master_mix()) {
		_flag_master_mix.reset();
		update_master_mix();
	}
	if (_flag_solo_mute()) {
		_flag_solo_mute.reset();
		// Switch parameters are stored as numbers, so the value is rounded and compared with 1
		// instead of being tested as a bool.
		_solo_flag = (basic::round_int(_param_solo_ptr->get_val()) == 1);
		_mute_flag = (basic::round_int(_param_mute_ptr->get_val()) == 1);
		_mid_side_flag = (basic::round_int(_param_mid_side_ptr->get_val()) == 1);
	}
}

void BandModule::update_gate()
{
	_gate.configure(float(_param_gate_thr_ptr->get_val()), float(_param_gate_atk_ptr->get_val()),
	                float(_param_gate_rls_ptr->get_val()), float(_param_gate_amount_ptr->get_val()));
}

void BandModule::update_disto()
{
	const float gain = float(_param_disto_gain_ptr->get_val());
	const float bias = float(_param_disto_bias_ptr->get_val());
	const float alteration = float(_param_disto_alteration_ptr->get_val());
	// The parameter holds a slot number, not the type the distortion expects. It is rounded to an
	// integer first, then translated by DistTypeMap.
	const int slot = basic::round_int(_param_disto_type_ptr->get_val());
	const int type = DistTypeMap::convert_slot_to_type(slot);
	_disto.set_pre_gain(gain);
	_disto.set_dist_type(type);
	_disto.set_bias(bias);
	_disto.set_additional_param(alteration);
}

// Starts a new 256-sample ramp from wherever the old one has got to, so a change in the middle of
// a ramp causes no jump in gain. The three gains share one position and must be restarted
// together.
void BandModule::update_band_mix()
{
	// Moves each start to the gain reached so far. This has to come before the steps are
	// overwritten and the position is reset, as it needs the old values of both.
	for (int k = RAMP_L; k <= RAMP_VOL; ++k) {
		_ramp_start_arr[k] += float(_band_ramp_pos) * _ramp_step_arr[k];
	}
	const float v = float(_param_volume_ptr->get_val());
	const float p = float(_param_pan_ptr->get_val());
	// Pan only lowers the opposite side and never boosts: in the centre both channels get the full
	// volume. With v = 0.8 and p = 0.5, left becomes 0.8 * 0.5 = 0.4 and right 0.8 * min(1, 1.5) =
	// 0.8.
	_ramp_target_arr[RAMP_L] = v * std::min(1.0f, 1.0f - p);
	_ramp_target_arr[RAMP_R] = v * std::min(1.0f, 1.0f + p);
	_ramp_target_arr[RAMP_VOL] = v;
	for (int k = RAMP_L; k <= RAMP_VOL; ++k) {
		// The factor is 1/256, the inverse of RAMP_LEN; the two must be changed together or the
		// ramp ends away from its target.
		_ramp_step_arr[k] = (_ramp_target_arr[k] - _ramp_start_arr[k]) * 0.00390625f;
	}
	_band_ramp_pos = 0;
	if (_dsp_ptr != nullptr) {
		// Reports the volume without pan, and the final value rather than the one the ramp has
		// reached.
		_dsp_ptr->notify_band_vol(v, _band_index);
	}
}

void BandModule::update_master_mix()
{
	const double x = _param_dry_wet_ptr->get_val();
	// An S-shaped curve that is flat at both ends and gives exactly 0, 0.5 and 1 at x = 0, 0.5 and
	// 1. For x = 0.25 it yields 0.0625 * 2.5 = 0.15625.
	const float s = float(x * x * (3.0 - 2.0 * x));
	for (int k = RAMP_WET; k <= RAMP_DRY; ++k) {
		_ramp_start_arr[k] += float(_master_ramp_pos) * _ramp_step_arr[k];
	}
	// Wet and dry always add up to the master volume. With s = 0.15625 and a volume of 0.8, the
	// targets are 0.125 and 0.675.
	_ramp_target_arr[RAMP_WET] = s * _master_vol;
	_ramp_target_arr[RAMP_DRY] = (1.0f - s) * _master_vol;
	for (int k = RAMP_WET; k <= RAMP_DRY; ++k) {
		_ramp_step_arr[k] = (_ramp_target_arr[k] - _ramp_start_arr[k]) / float(RAMP_LEN);
	}
	_master_ramp_pos = 0;
}

// Adds a tiny constant, around -200 dB, so that recursive filters fed with silence settle at a
// normal number. Without it their state decays into denormals, which many processors handle very
// slowly.
void BandModule::add_denormal(float* buf, long n) const
{
	for (long i = 0; i < n; ++i) {
		buf[i] += 1e-10f;
	}
}

// Used by the mono path; stereo goes through downsample_stereo, which works on the same filter
// memories. Those memories carry on from piece to piece, so the split leaves no seam in the
// output.
void BandModule::process_disto_4x(float* work, int chn, long n)
{
	// Back from four times the rate, in pieces of at most 512 output samples.
	ResamplerChn& r = _resampler_arr[chn];
	const float* src_4x = _up_buf_arr[chn];
	long q = 0;
	while (q < n) {
		// 512 output samples need 1024 at twice the rate, which is exactly the size of _buf_2x.
		const long m = std::min(n - q, 512L);
		const float* s = src_4x + 4 * q;
		// Each call takes two input samples and returns one, so 4m samples become 2m here and m in
		// the next loop.
		for (long i = 0; i < 2 * m; ++i) {
			r._buf_2x[i] = r._downsampler_4x.process_sample(s + 2 * i);
		}
		for (long i = 0; i < m; ++i) {
			work[q + i] = r._downsampler_2x.process_sample(r._buf_2x + 2 * i);
		}
		q += m;
	}
}

// Cell states are loaded into lanes, run for the block and written back, so the stereo and mono
// paths can alternate on the same resamplers. It writes 4n samples per channel into buffers of
// MAX_WORK_LEN, which limits n to 128.
void BandModule::upsample_stereo(const float* work_l, const float* work_r, long n)
{
	// Upsampler4x on both channels: the first stage's two paths of both channels in the
	// four lanes (four cells each), then the second stage, whose path 0 has two cells and
	// path 1 one, on the earlier and then the later of each pair.
	using dsp::simd::F4;
	typedef dsp::Upsampler4x<3, 8> Up;
	Up& ul = _resampler_arr[0]._upsampler;
	Up& ur = _resampler_arr[1]._upsampler;
	dsp::AllPass1pLanes s1[4];
	dsp::AllPassZ1p* s1_ptr[4][4];
	for (int k = 0; k < 4; ++k) {
		// Lane order is left path 0, left path 1, right path 0, right path 1. s1[k] holds the k-th
		// cell of all four chains, so stepping k from 0 to 3 runs them side by side.
		s1_ptr[k][0] = &ul.stage_1x_2x.path0[k];
		s1_ptr[k][1] = &ul.stage_1x_2x.path1[k];
		s1_ptr[k][2] = &ur.stage_1x_2x.path0[k];
		s1_ptr[k][3] = &ur.stage_1x_2x.path1[k];
		s1[k].load(s1_ptr[k]);
	}
	dsp::AllPassZ1p* const s2a_ptr[4] = {&ul.stage_2x_4x.path0[0], &ul.stage_2x_4x.path1[0], &ur.stage_2x_4x.path0[0],
	                                     &ur.stage_2x_4x.path1[0]};
	// Only path 0 has a second cell, which leaves two lanes without work. They repeat the left and
	// right cells, get the same input and so stay equal to lanes 0 and 1.
	dsp::AllPassZ1p* const s2b_ptr[4] = {&ul.stage_2x_4x.path0[1], &ur.stage_2x_4x.path0[1], &ul.stage_2x_4x.path0[1],
	                                     &ur.stage_2x_4x.path0[1]};
	dsp::AllPass1pLanes s2a;
	dsp::AllPass1pLanes s2b;
	s2a.load(s2a_ptr);
	s2b.load(s2b_ptr);
	float* up_l = _up_buf_arr[0];
	float* up_r = _up_buf_arr[1];
	alignas(16) float t[4];
	alignas(16) float p0[4];
	for (long i = 0; i < n; ++i) {
		// Both paths of a channel receive the same input sample; the doubled rate comes from using
		// their two outputs as successive samples.
		F4 u = F4::set(work_l[i], work_l[i], work_r[i], work_r[i]);
		for (int k = 0; k < 4; ++k) {
			u = s1[k].step(u);
		}
		// u: earlier (path 0) and later (path 1) sample of each channel at twice the rate.
		for (int h = 0; h < 2; ++h) {
			// Copies one sample per channel into both of its path lanes: the earlier one for h =
			// 0, the later one for h = 1. The order matters because the second stage's state
			// advances with each pass.
			const F4 x = (h == 0) ? F4(_mm_shuffle_ps(u.v, u.v, _MM_SHUFFLE(2, 2, 0, 0)))
			                      : F4(_mm_shuffle_ps(u.v, u.v, _MM_SHUFFLE(3, 3, 1, 1)));
			const F4 a = s2a.step(x);
			// Gathers the path 0 results, lanes 0 and 2, for the second cell. Path 1 is already
			// finished in lanes 1 and 3 and is read straight from the first result.
			const F4 b = s2b.step(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 0, 2, 0)));
			a.store_a(t);
			b.store_a(p0);
			// Path 0 gives the earlier and path 1 the later sample of each pair. For i = 3 and h =
			// 1 they land at indices 14 and 15.
			up_l[4 * i + 2 * h] = p0[0];
			up_l[4 * i + 2 * h + 1] = t[1];
			up_r[4 * i + 2 * h] = p0[1];
			up_r[4 * i + 2 * h + 1] = t[3];
		}
	}
	for (int k = 0; k < 4; ++k) {
		s1[k].store(s1_ptr[k], 0xFu);
	}
	s2a.store(s2a_ptr, 0xFu);
	// The mask selects lanes 0 and 1, which is enough as lanes 2 and 3 are copies pointing at the
	// same cells.
	s2b.store(s2b_ptr, 0x3u);
}

// Reads 4n samples per channel from the upsampling buffers and writes n to the work buffers. As in
// upsample_stereo, the filter states are copied in before the loop and must be written back after
// it, or the next block would continue from old memories.
void BandModule::downsample_stereo(float* work_l, float* work_r, long n)
{
	// process_disto_4x on both channels: per output sample the 4x-to-2x stage twice, then
	// the 2x-to-1x stage, each stage's two paths of both channels in the four lanes.
	using dsp::simd::F4;
	dsp::Downsampler2x<3>& dl4 = _resampler_arr[0]._downsampler_4x;
	dsp::Downsampler2x<3>& dr4 = _resampler_arr[1]._downsampler_4x;
	dsp::Downsampler2x<8>& dl2 = _resampler_arr[0]._downsampler_2x;
	dsp::Downsampler2x<8>& dr2 = _resampler_arr[1]._downsampler_2x;
	// Cells 0 (path a) and 1 (path b), then cell 2 (path a) of the 4x stage.
	const float* const c4a_c[4] = {&dl4.coef[0], &dl4.coef[1], &dr4.coef[0], &dr4.coef[1]};
	float* const c4a_x[4] = {&dl4.x[0], &dl4.x[1], &dr4.x[0], &dr4.x[1]};
	float* const c4a_y[4] = {&dl4.y[0], &dl4.y[1], &dr4.y[0], &dr4.y[1]};
	// Path a alone has this extra cell, so the left and right cells are listed twice to fill the
	// four lanes.
	const float* const c4b_c[4] = {&dl4.coef[2], &dr4.coef[2], &dl4.coef[2], &dr4.coef[2]};
	float* const c4b_x[4] = {&dl4.x[2], &dr4.x[2], &dl4.x[2], &dr4.x[2]};
	float* const c4b_y[4] = {&dl4.y[2], &dr4.y[2], &dl4.y[2], &dr4.y[2]};
	dsp::AllPass1pLanes d4a;
	dsp::AllPass1pLanes d4b;
	d4a.load(c4a_c, c4a_x, c4a_y);
	d4b.load(c4b_c, c4b_x, c4b_y);
	// Cells 2k (path a) and 2k + 1 (path b) of the 2x stage.
	dsp::AllPass1pLanes d2[4];
	const float* c2_c[4][4];
	float* c2_x[4][4];
	float* c2_y[4][4];
	for (int k = 0; k < 4; ++k) {
		const int ca = 2 * k;
		const int cb = 2 * k + 1;
		const float* cc[4] = {&dl2.coef[ca], &dl2.coef[cb], &dr2.coef[ca], &dr2.coef[cb]};
		float* cx[4] = {&dl2.x[ca], &dl2.x[cb], &dr2.x[ca], &dr2.x[cb]};
		float* cy[4] = {&dl2.y[ca], &dl2.y[cb], &dr2.y[ca], &dr2.y[cb]};
		for (int j = 0; j < 4; ++j) {
			c2_c[k][j] = cc[j];
			c2_x[k][j] = cx[j];
			c2_y[k][j] = cy[j];
		}
		d2[k].load(c2_c[k], c2_x[k], c2_y[k]);
	}
	const float* up_l = _up_buf_arr[0];
	const float* up_r = _up_buf_arr[1];
	const F4 half = F4::set1(0.5f);
	alignas(16) float t[4];
	for (long j = 0; j < n; ++j) {
		F4 h2[2];
		for (int h = 0; h < 2; ++h) {
			// Downsampler2x::process_sample on in[0], in[1]: path a takes in[1], path b in[0].
			const long p = 4 * j + 2 * h;
			// With j = 5 and h = 1, p is 22: path a gets sample 23 and path b sample 22.
			const F4 ab = d4a.step(F4::set(up_l[p + 1], up_l[p], up_r[p + 1], up_r[p]));
			const F4 a = d4b.step(_mm_shuffle_ps(ab.v, ab.v, _MM_SHUFFLE(2, 0, 2, 0)));
			const F4 b = _mm_shuffle_ps(ab.v, ab.v, _MM_SHUFFLE(3, 1, 3, 1));
			// Each all-pass path passes a constant signal at unit gain, so averaging the two keeps
			// the level, while content in the upper half of the band cancels.
			h2[h] = half * (a + b);  // lanes 0 and 1: left and right
		}
		// 2x stage on (earlier, later) = (h2[0], h2[1]): path a takes the later.
		F4 ab = _mm_unpacklo_ps(h2[1].v, h2[0].v);  // later L, earlier L, later R, earlier R
		for (int k = 0; k < 4; ++k) {
			ab = d2[k].step(ab);
		}
		const F4 a = _mm_shuffle_ps(ab.v, ab.v, _MM_SHUFFLE(2, 0, 2, 0));
		const F4 b = _mm_shuffle_ps(ab.v, ab.v, _MM_SHUFFLE(3, 1, 3, 1));
		(half * (a + b)).store_a(t);
		work_l[j] = t[0];
		work_r[j] = t[1];
	}
	d4a.store(c4a_x, c4a_y, 0xFu);
	d4b.store(c4b_x, c4b_y, 0x3u);
	for (int k = 0; k < 4; ++k) {
		d2[k].store(c2_x[k], c2_y[k], 0xFu);
	}
}

// Left and right share one ramp position, which is therefore advanced once, after both channels
// have been processed from the same starting point.
void BandModule::process_band_gain_stereo(float* l, float* r, long n)
{
	const int p = _band_ramp_pos;
	if (p > RAMP_LEN - 1) {
		BasicMixingAlign::scale_1_v(l, int32_t(n), _ramp_target_arr[RAMP_L]);
		BasicMixingAlign::scale_1_v(r, int32_t(n), _ramp_target_arr[RAMP_R]);
		return;
	}
	// A block can outlast the ramp. At p = 200 and n = 100, m is 56: those samples finish the ramp
	// and the other 44 use the target gain.
	const long m = std::min(n, long(RAMP_LEN - p));
	float* buf_arr[2] = {l, r};
	for (int c = 0; c < 2; ++c) {
		const int k = RAMP_L + c;
		const float g0 = _ramp_start_arr[k] + float(p) * _ramp_step_arr[k];
		const float g1 = _ramp_start_arr[k] + float(p + m) * _ramp_step_arr[k];
		BasicMixingAlign::scale_1_vlr(buf_arr[c], int32_t(m), g0, g1);
		if (m < n) {
			// The tail begins m samples into the buffer, which need not be a 16-byte boundary, so
			// it uses BasicMixing instead of the aligned variant. It takes the stored target, free
			// of the rounding gathered in the ramp.
			BasicMixing::scale_1_v(buf_arr[c] + m, int32_t(n - m), _ramp_target_arr[k]);
		}
	}
	_band_ramp_pos = p + int(m);
}

// Uses the plain volume, since pan has no meaning for a single channel. It advances the same
// position as the stereo version, so one block must go through only one of the two.
void BandModule::process_band_gain_mono(float* buf, long n)
{
	const int p = _band_ramp_pos;
	const int k = RAMP_VOL;
	if (p > RAMP_LEN - 1) {
		BasicMixingAlign::scale_1_v(buf, int32_t(n), _ramp_target_arr[k]);
		return;
	}
	const long m = std::min(n, long(RAMP_LEN - p));
	const float g0 = _ramp_start_arr[k] + float(p) * _ramp_step_arr[k];
	const float g1 = _ramp_start_arr[k] + float(p + m) * _ramp_step_arr[k];
	BasicMixingAlign::scale_1_vlr(buf, int32_t(m), g0, g1);
	if (m < n) {
		BasicMixing::scale_1_v(buf + m, int32_t(n - m), _ramp_target_arr[k]);
	}
	_band_ramp_pos = p + int(m);
}

// The dry buffers are both input and output: they are scaled first and the wet signal is added on
// top. In the opposite order the dry gain would also act on the wet part.
void BandModule::process_master_stereo(float* dry_l, float* dry_r, const float* work_l, const float* work_r, long n)
{
	const int p = _master_ramp_pos;
	const float dry_t = _ramp_target_arr[RAMP_DRY];
	const float wet_t = _ramp_target_arr[RAMP_WET];
	if (p > RAMP_LEN - 1) {
		BasicMixingAlign::scale_2_v(dry_l, dry_r, int32_t(n), dry_t);
		BasicMixingAlign::mix_2_2_v(dry_l, dry_r, work_l, work_r, int32_t(n), wet_t);
		return;
	}
	const long m = std::min(n, long(RAMP_LEN - p));
	const float d0 = _ramp_start_arr[RAMP_DRY] + float(p) * _ramp_step_arr[RAMP_DRY];
	const float d1 = _ramp_start_arr[RAMP_DRY] + float(p + m) * _ramp_step_arr[RAMP_DRY];
	const float w0 = _ramp_start_arr[RAMP_WET] + float(p) * _ramp_step_arr[RAMP_WET];
	const float w1 = _ramp_start_arr[RAMP_WET] + float(p + m) * _ramp_step_arr[RAMP_WET];
	BasicMixingAlign::scale_2_vlr(dry_l, dry_r, int32_t(m), d0, d1);
	BasicMixingAlign::mix_2_2_vlr(dry_l, dry_r, work_l, work_r, int32_t(m), w0, w1);
	// Stored once for wet and dry together, as both gains run on the master position.
	_master_ramp_pos = p + int(m);
	if (m < n) {
		const int32_t rest = int32_t(n - m);
		BasicMixing::scale_2_v(dry_l + m, dry_r + m, rest, dry_t);
		BasicMixing::mix_2_2_v(dry_l + m, dry_r + m, work_l + m, work_r + m, rest, wet_t);
	}
}

// Same sequence as the stereo version, scaling before adding, and on the same master ramp
// position.
void BandModule::process_master_mono(float* dry, const float* work, long n)
{
	const int p = _master_ramp_pos;
	const float dry_t = _ramp_target_arr[RAMP_DRY];
	const float wet_t = _ramp_target_arr[RAMP_WET];
	if (p > RAMP_LEN - 1) {
		BasicMixingAlign::scale_1_v(dry, int32_t(n), dry_t);
		BasicMixingAlign::mix_1_1_v(dry, work, int32_t(n), wet_t);
		return;
	}
	const long m = std::min(n, long(RAMP_LEN - p));
	const float d0 = _ramp_start_arr[RAMP_DRY] + float(p) * _ramp_step_arr[RAMP_DRY];
	const float d1 = _ramp_start_arr[RAMP_DRY] + float(p + m) * _ramp_step_arr[RAMP_DRY];
	const float w0 = _ramp_start_arr[RAMP_WET] + float(p) * _ramp_step_arr[RAMP_WET];
	const float w1 = _ramp_start_arr[RAMP_WET] + float(p + m) * _ramp_step_arr[RAMP_WET];
	BasicMixingAlign::scale_1_vlr(dry, int32_t(m), d0, d1);
	BasicMixingAlign::mix_1_1_vlr(dry, work, int32_t(m), w0, w1);
	_master_ramp_pos = p + int(m);
	if (m < n) {
		const int32_t rest = int32_t(n - m);
		BasicMixing::scale_1_v(dry + m, rest, dry_t);
		BasicMixing::mix_1_1_v(dry + m, work + m, rest, wet_t);
	}
}

// The distortion's buffer and length come from the band, so the same call covers both rates: the
// work buffer with n samples, or the four-times-rate buffer with 4n.
void BandModule::process_block_stereo(float* dry_l, float* dry_r, float* work_l, float* work_r, const float* key_l,
                                      const float* key_r, long n)
{
	process_pre_stereo(work_l, work_r, key_l, key_r, n);
	_disto.process_block_stereo(use_disto_buf(0, work_l), use_disto_buf(1, work_r), get_disto_len(n));
	process_post_stereo(dry_l, dry_r, work_l, work_r, n);
}

void BandModule::process_pre_stereo(float* work_l, float* work_r, const float* key_l, const float* key_r, long n)
{
	process_gate_stereo(work_l, work_r, key_l, key_r, n);
	_dynamic.process_dynamics_stereo(work_l, work_r, n);
	process_to_disto_stereo(work_l, work_r, n);
}

void BandModule::process_post_stereo(float* dry_l, float* dry_r, float* work_l, float* work_r, long n)
{
	process_from_disto_stereo(work_l, work_r, n);
	_dynamic.process_limiter_stereo(work_l, work_r, n);
	process_mix_stereo(dry_l, dry_r, work_l, work_r, n);
}

// Has to be the first step of a stereo block, because it alone applies pending parameter changes.
// The mid/side flag then stays the same for the encoding before the distortion and the decoding
// after it.
void BandModule::process_gate_stereo(float* work_l, float* work_r, const float* key_l, const float* key_r, long n)
{
	update_param();
	if (_gate.is_active()) {
		_gate.process_block_stereo(work_l, work_r, key_l, key_r, n);
		add_denormal(work_l, n);
		add_denormal(work_r, n);
	}
}

// The conversion comes before upsampling, so the distortion works on mid and side rather than left
// and right whenever that mode is on.
void BandModule::process_to_disto_stereo(float* work_l, float* work_r, long n)
{
	if (_mid_side_flag) {
		_mid_side.process_block_lr_to_ms(work_l, work_r, n);
	}
	if (_oversampling_flag) {
		upsample_stereo(work_l, work_r, n);
	}
}

void BandModule::process_from_disto_stereo(float* work_l, float* work_r, long n)
{
	if (_oversampling_flag) {
		// Only the first n of the 4n samples get the offset.
		add_denormal(_up_buf_arr[0], n);
		add_denormal(_up_buf_arr[1], n);
		downsample_stereo(work_l, work_r, n);
	}
	// Gain is applied before decoding, so in mid/side mode the pan weights mid against side. A pan
	// of 0.5 then halves the mid signal and leaves the side at full volume.
	process_band_gain_stereo(work_l, work_r, n);
	if (_mid_side_flag) {
		_mid_side.process_block_ms_to_lr(work_l, work_r, n);
	}
	add_denormal(work_l, n);
	add_denormal(work_r, n);
}

// The meter reads the signal after the limiter but before the blend, so the dry/wet setting and
// the master volume don't affect its reading.
void BandModule::process_mix_stereo(float* dry_l, float* dry_r, float* work_l, float* work_r, long n)
{
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_level.process_stereo(work_l, work_r, int(n));
	}
	process_master_stereo(dry_l, dry_r, work_l, work_r, n);
}

// Runs the same chain on channel 0's resamplers and buffer, without the mid/side step. The key is
// passed only to the gate. With oversampling on, n is limited to 128 here too, as the upsampled
// block must fit in MAX_WORK_LEN samples.
void BandModule::process_block_mono(float* dry, float* work, const float* key, long n)
{
	update_param();
	if (_gate.is_active()) {
		_gate.process_block(work, key, n);
		add_denormal(work, n);
	}
	_dynamic.process_dynamics(work, n);
	if (_oversampling_flag) {
		float* up = _up_buf_arr[0];
		_resampler_arr[0]._upsampler.process_block(up, work, int32_t(n));
		_disto.process_block_mono(up, 4 * n);
		process_disto_4x(work, 0, n);
	} else {
		_disto.process_block_mono(work, n);
	}
	process_band_gain_mono(work, n);
	add_denormal(work, n);
	_dynamic.process_limiter(work, n);
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_level.process_mono(work, int(n));
	}
	process_master_mono(dry, work, n);
}

// Touches no audio: it only feeds the band meter with silence and lets the dynamics module account
// for n samples. Pending parameter changes aren't applied here; their flags wait for the next tick
// or processed block.
void BandModule::process_block_bypass(long n)
{
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_level.process_zero(int(n));
		_dynamic.process_bypass(n);
	}
}
