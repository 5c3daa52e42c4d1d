#include "effect/disto/DistoInputModule.h"

#include "effect/disto/DistoMixing.h"
#include "lib/dsp/SimdF4.h"

#include <algorithm>
#include <cmath>

namespace {

// RmsDetector::analyse_block on the detectors of the lanes, one per double lane: each lane's
// steps are those of the detector's own, so the levels are the same bits, and the recursions
// overlap instead of running one after the other. Lanes 0 and 1 read src_l and src_r, lanes
// 2 and 3 (when nbr_lanes is 4) src_2 and src_3.
void analyse_block_lanes(dsp::RmsDetector* const* det, const float* const* src, int nbr_lanes, long n,
                         float* level)
{
	using dsp::simd::D2;
	const int nbr_pairs = nbr_lanes / 2;
	D2 b[2];
	D2 a[2];
	D2 prev[2];
	D2 ms[2];
	for (int p = 0; p < nbr_pairs; ++p) {
		const dsp::RmsDetector& d0 = *det[2 * p];
		const dsp::RmsDetector& d1 = *det[2 * p + 1];
		b[p] = D2::set(double(d0.b), double(d1.b));
		a[p] = D2::set(double(d0.a), double(d1.a));
		prev[p] = D2::set(d0.prev_x2, d1.prev_x2);
		ms[p] = D2::set(d0.mean_sq, d1.mean_sq);
	}
	if (nbr_pairs == 2) {
		const float* const s0 = src[0];
		const float* const s1 = src[1];
		const float* const s2 = src[2];
		const float* const s3 = src[3];
		for (long i = 0; i < n; ++i) {
			const D2 x = D2::set(double(s0[i]), double(s1[i]));
			const D2 y = D2::set(double(s2[i]), double(s3[i]));
			const D2 x2 = x * x;
			const D2 y2 = y * y;
			ms[0] = b[0] * (x2 + prev[0]) - a[0] * ms[0];
			ms[1] = b[1] * (y2 + prev[1]) - a[1] * ms[1];
			prev[0] = x2;
			prev[1] = y2;
		}
	} else {
		const float* const s0 = src[0];
		const float* const s1 = src[1];
		for (long i = 0; i < n; ++i) {
			const D2 x = D2::set(double(s0[i]), double(s1[i]));
			const D2 x2 = x * x;
			ms[0] = b[0] * (x2 + prev[0]) - a[0] * ms[0];
			prev[0] = x2;
		}
	}
	for (int p = 0; p < nbr_pairs; ++p) {
		dsp::RmsDetector& d0 = *det[2 * p];
		dsp::RmsDetector& d1 = *det[2 * p + 1];
		d0.prev_x2 = prev[p].lane0();
		d1.prev_x2 = prev[p].lane1();
		d0.mean_sq = ms[p].lane0();
		d1.mean_sq = ms[p].lane1();
		level[2 * p] = float(std::sqrt(d0.mean_sq));
		level[2 * p + 1] = float(std::sqrt(d1.mean_sq));
	}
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
	// distort_block on each channel. The waveshapers write beside their input, so that the
	// four level detectors (in and out, left and right) run side by side in one pass.
	MonoDspTools& tl = _tools_arr[0];
	MonoDspTools& tr = _tools_arr[1];
	tl._prev_gain = tl._cur_gain;
	tr._prev_gain = tr._cur_gain;
	float level[4];  // in left, in right, out left, out right
	if (n >= 1 && n <= MAX_BLOCK_LEN) {
		float* const out_l = _shaped[0].data();
		float* const out_r = _shaped[1].data();
		_disto_arr[0]->do_process_block(out_l, buf_l, n);
		_disto_arr[1]->do_process_block(out_r, buf_r, n);
		dsp::RmsDetector* const det[4] = {&tl._rms_in, &tr._rms_in, &tl._rms_out, &tr._rms_out};
		const float* const src[4] = {buf_l, buf_r, out_l, out_r};
		analyse_block_lanes(det, src, 4, n, level);
		std::copy(out_l, out_l + n, buf_l);
		std::copy(out_r, out_r + n, buf_r);
	} else {
		dsp::RmsDetector* const det_in[2] = {&tl._rms_in, &tr._rms_in};
		dsp::RmsDetector* const det_out[2] = {&tl._rms_out, &tr._rms_out};
		const float* const src[2] = {buf_l, buf_r};
		analyse_block_lanes(det_in, src, 2, n, level);
		_disto_arr[0]->do_process_block(buf_l, n);
		_disto_arr[1]->do_process_block(buf_r, n);
		analyse_block_lanes(det_out, src, 2, n, level + 2);
	}
	tl._cur_gain = (std::fabs(level[2]) < 1e-9f) ? 0.0f : level[0] / level[2];
	tr._cur_gain = (std::fabs(level[3]) < 1e-9f) ? 0.0f : level[1] / level[3];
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
