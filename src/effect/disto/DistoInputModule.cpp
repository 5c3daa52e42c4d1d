#include "effect/disto/DistoInputModule.h"

#include "effect/disto/DistoMixing.h"

#include <cmath>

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
	distort_block(buf_l, *_disto_arr[0], _tools_arr[0], n);
	distort_block(buf_r, *_disto_arr[1], _tools_arr[1], n);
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
