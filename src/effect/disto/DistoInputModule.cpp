#include "effect/disto/DistoInputModule.h"

#include "effect/disto/DistoMixing.h"
#include "lib/dsp/SimdF4.h"

#include <cmath>

namespace {

// RmsDetector::analyse_block on the left and right detectors at once, one per double lane:
// each lane's steps are those of the detector's own, so the levels are the same bits, and
// the two recursions overlap instead of running one after the other.
void analyse_block_pair(dsp::RmsDetector& det_l, dsp::RmsDetector& det_r, const float* src_l, const float* src_r,
                        long n, float& level_l, float& level_r)
{
	using dsp::simd::D2;
	const D2 b = D2::set(double(det_l.b), double(det_r.b));
	const D2 a = D2::set(double(det_l.a), double(det_r.a));
	D2 prev = D2::set(det_l.prev_x2, det_r.prev_x2);
	D2 ms = D2::set(det_l.mean_sq, det_r.mean_sq);
	for (long i = 0; i < n; ++i) {
		const D2 x = D2::set(double(src_l[i]), double(src_r[i]));
		const D2 x2 = x * x;
		ms = b * (x2 + prev) - a * ms;
		prev = x2;
	}
	det_l.prev_x2 = prev.lane0();
	det_r.prev_x2 = prev.lane1();
	det_l.mean_sq = ms.lane0();
	det_r.mean_sq = ms.lane1();
	level_l = float(std::sqrt(det_l.mean_sq));
	level_r = float(std::sqrt(det_r.mean_sq));
}

}  // namespace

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
		_tools_arr[c]._prev_gain = 0.0f;
		_tools_arr[c]._cur_gain = 0.0f;
		_tools_arr[c]._rms_in.clear_buffers();
		_tools_arr[c]._rms_out.clear_buffers();
	}
}

void DistoInputModule::set_pre_gain(float gain)
{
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
	// distort_block on each channel, their level detectors side by side.
	MonoDspTools& tl = _tools_arr[0];
	MonoDspTools& tr = _tools_arr[1];
	tl._prev_gain = tl._cur_gain;
	tr._prev_gain = tr._cur_gain;
	float in_l;
	float in_r;
	analyse_block_pair(tl._rms_in, tr._rms_in, buf_l, buf_r, n, in_l, in_r);
	_disto_arr[0]->do_process_block(buf_l, n);
	_disto_arr[1]->do_process_block(buf_r, n);
	float out_l;
	float out_r;
	analyse_block_pair(tl._rms_out, tr._rms_out, buf_l, buf_r, n, out_l, out_r);
	tl._cur_gain = (std::fabs(out_l) < 1e-9f) ? 0.0f : in_l / out_l;
	tr._cur_gain = (std::fabs(out_r) < 1e-9f) ? 0.0f : in_r / out_r;
	DistoMixing::scale_1_vlrauto(buf_l, n, tl._prev_gain, tl._cur_gain);
	DistoMixing::scale_1_vlrauto(buf_r, n, tr._prev_gain, tr._cur_gain);
}

void DistoInputModule::distort_block(float* buf, DistoDspInterface& shaper, MonoDspTools& tools,
                                     long n)
{
	tools._prev_gain = tools._cur_gain;
	const float r_in = tools._rms_in.analyse_block(buf, static_cast<int32_t>(n));
	shaper.do_process_block(buf, n);
	const float r_out = tools._rms_out.analyse_block(buf, static_cast<int32_t>(n));
	// A vanishing output level silences the block instead of dividing by it.
	tools._cur_gain = (std::fabs(r_out) < 1e-9f) ? 0.0f : r_in / r_out;
	DistoMixing::scale_1_vlrauto(buf, n, tools._prev_gain, tools._cur_gain);
}
