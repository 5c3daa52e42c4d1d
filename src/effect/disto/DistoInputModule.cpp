/*
 * Shapes one or two channels in place, then scales them by the ratio of the RMS levels measured
 * before and after shaping. init() has to come first, because processing, clearing and
 * set_sample_freq() use the shaper pair without a null test. A new drive waits behind a flag until
 * tick() hands it to both shapers. Each channel has its own detectors and gains, and the gain that
 * ends one block starts the next block's ramp.
 */
#include "effect/disto/DistoInputModule.h"

#include "effect/disto/DistoMixing.h"
#include "lib/dsp/RmsDetectorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>


DistoInputModule::MonoDspTools::MonoDspTools()
{
	_rms_in.set_analysis_time(0.05f);
	_rms_out.set_analysis_time(0.05f);
}

DistoInputModule::~DistoInputModule()
{
	_disto_arr[1] = basic::SharedPtr<DistoDspInterface>();
	_disto_arr[0] = basic::SharedPtr<DistoDspInterface>();
}

int DistoInputModule::init()
{
	const int ret = DistoFactory::use_instance().create_input_disto(_disto_arr);
	for (long c = 0; c < 2; ++c) {
		_disto_arr[c]->do_set_additional_parameter(0.5f);
		_disto_arr[c]->do_update();
	}
	return ret;
}

void DistoInputModule::restore()
{
	// Leaves both pointers null, so init() must run again before the next processing call.
	for (long c = 0; c < 2; ++c) {
		_disto_arr[c] = basic::SharedPtr<DistoDspInterface>();
		_tools_arr[c]._prev_gain = 0.0f;
		_tools_arr[c]._cur_gain = 0.0f;
	}
}

void DistoInputModule::set_sample_freq(float fs)
{
	_sample_freq = fs;
	for (long c = 0; c < 2; ++c) {
		_disto_arr[c]->do_set_sample_freq(fs);
		_disto_arr[c]->do_update();
		_tools_arr[c]._rms_in.set_sample_freq(fs);
		_tools_arr[c]._rms_out.set_sample_freq(fs);
	}
}

void DistoInputModule::clear_buffers()
{
	for (long c = 0; c < 2; ++c) {
		_disto_arr[c]->do_clear_buffers();
		// With the gain at zero, the next block's ramp starts from silence and fades in.
		_tools_arr[c]._prev_gain = 0.0f;
		_tools_arr[c]._cur_gain = 0.0f;
		_tools_arr[c]._rms_in.clear_buffers();
		_tools_arr[c]._rms_out.clear_buffers();
	}
}

void DistoInputModule::set_pre_gain(float gain)
{
	// Only stores the value; several calls before a tick() cost one shaper update, with the last
	// gain.
	_pre_gain = gain;
	_pre_gain_change_flag = true;
}

void DistoInputModule::tick()
{
	if (_pre_gain_change_flag) {
		_pre_gain_change_flag = false;
		update_param();
	}
}

void DistoInputModule::update_param()
{
	for (long c = 0; c < 2; ++c) {
		_disto_arr[c]->do_set_pre_gain(_pre_gain);
		_disto_arr[c]->do_update();
	}
}

void DistoInputModule::process_block_mono(float* buf, long n)
{
	distort_block(buf, *_disto_arr[0], _tools_arr[0], n);
}

void DistoInputModule::process_block_stereo(float* buf_l, float* buf_r, long n)
{
	// One buffer for both channels, or two that overlap: the right channel takes what the left
	// one left there, which only the channel-by-channel road gives.
	const auto at_l = reinterpret_cast<std::uintptr_t>(buf_l);
	const auto at_r = reinterpret_cast<std::uintptr_t>(buf_r);
	const std::uintptr_t bytes = std::uintptr_t(n) * sizeof(float);
	// Half-open ranges: buffers that merely touch, one ending where the other begins, do not count
	// as overlapping.
	const bool overlap = at_l < at_r + bytes && at_r < at_l + bytes;
	// The length test also protects _shaped, which holds MAX_BLOCK_LEN samples per channel.
	if (n < 1 || n > MAX_BLOCK_LEN || overlap) {
		distort_block(buf_l, *_disto_arr[0], _tools_arr[0], n);
		distort_block(buf_r, *_disto_arr[1], _tools_arr[1], n);
		return;
	}
	// distort_block on each channel. The waveshapers write beside their input, so that the
	// four level detectors (in and out, left and right) step side by side in one pass, each
	// lane as its own detector would.
	MonoDspTools& tl = _tools_arr[0];
	MonoDspTools& tr = _tools_arr[1];
	tl._prev_gain = tl._cur_gain;
	tr._prev_gain = tr._cur_gain;
	float* const out_l = _shaped[0].data();
	float* const out_r = _shaped[1].data();
	_disto_arr[0]->do_process_block(out_l, buf_l, n);
	_disto_arr[1]->do_process_block(out_r, buf_r, n);
	// This order must match the lanes set in the loop below: input left, input right, output left,
	// output right. A mismatch would feed a detector another signal's history.
	dsp::RmsDetector* const det[4] = {&tl._rms_in, &tr._rms_in, &tl._rms_out, &tr._rms_out};
	dsp::RmsDetectorLanes lanes;
	lanes.load(det);
	for (long i = 0; i < n; ++i) {
		lanes.step(dsp::simd::F4::set(buf_l[i], buf_r[i], out_l[i], out_r[i]));
	}
	lanes.store(det, 0xFu);
	const float in_lev_l = float(std::sqrt(tl._rms_in.mean_sq));
	const float in_lev_r = float(std::sqrt(tr._rms_in.mean_sq));
	const float out_lev_l = float(std::sqrt(tl._rms_out.mean_sq));
	const float out_lev_r = float(std::sqrt(tr._rms_out.mean_sq));
	// An input level of 0.2 and an output level of 0.1 give a gain of 2. An output below 1e-9
	// gives 0, so the block ramps down to silence.
	tl._cur_gain = (std::fabs(out_lev_l) < 1e-9f) ? 0.0f : in_lev_l / out_lev_l;
	tr._cur_gain = (std::fabs(out_lev_r) < 1e-9f) ? 0.0f : in_lev_r / out_lev_r;
	// The input can be overwritten only now, after the detectors have read it.
	std::copy(out_l, out_l + n, buf_l);
	std::copy(out_r, out_r + n, buf_r);
	DistoMixing::scale_1_vlrauto(buf_l, n, tl._prev_gain, tl._cur_gain);
	DistoMixing::scale_1_vlrauto(buf_r, n, tr._prev_gain, tr._cur_gain);
}

void DistoInputModule::distort_block(float* buf, DistoDspInterface& shaper, MonoDspTools& tools,
                                     long n)
{
	tools._prev_gain = tools._cur_gain;
	// The input level must be taken before the shaper runs, since it overwrites buf.
	const float r_in = tools._rms_in.analyse_block(buf, static_cast<int32_t>(n));
	shaper.do_process_block(buf, n);
	const float r_out = tools._rms_out.analyse_block(buf, static_cast<int32_t>(n));
	// A vanishing output level silences the block instead of dividing by it.
	tools._cur_gain = (std::fabs(r_out) < 1e-9f) ? 0.0f : r_in / r_out;
	DistoMixing::scale_1_vlrauto(buf, n, tools._prev_gain, tools._cur_gain);
}
