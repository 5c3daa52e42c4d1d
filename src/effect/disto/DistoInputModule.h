#pragma once

#include "effect/disto/DistoFactory.h"
#include "lib/basic/Array.h"
#include "lib/dsp/RmsDetector.h"

// "Pre Disto": a soft saturation of the full-band input that keeps the
// input's level. Each channel passes a bare x/(|x| + 1) waveshaper; the RMS
// levels before and after it (50 ms analysis) give a gain that restores the
// level, ramped over each block from the previous block's value.
class DistoInputModule {
public:
	class MonoDspTools {
	public:
		MonoDspTools();

		float _prev_gain = 0.0f;
		float _cur_gain = 0.0f;
		dsp::RmsDetector _rms_in;
		dsp::RmsDetector _rms_out;
	};

	DistoInputModule() = default;
	virtual ~DistoInputModule();

	// Builds the waveshaper pair (main thread, before processing). Returns 0.
	int init();
	void restore();

	void set_sample_freq(float fs);
	void clear_buffers();
	void set_pre_gain(float gain);
	void tick();
	void update_param();

	void process_block_mono(float* buf, long n);
	void process_block_stereo(float* buf_l, float* buf_r, long n);
	void distort_block(float* buf, DistoDspInterface& shaper, MonoDspTools& tools, long n);

	const MonoDspTools& use_tools(int chn) const { return _tools_arr[chn]; }
	const DistoDspPair& use_disto_arr() const { return _disto_arr; }

	// The longest block the stereo form takes in one pass (the processor's scratch length);
	// a longer one goes through distort_block, channel by channel.
	static constexpr long MAX_BLOCK_LEN = 512;

private:
	float _pre_gain = 1.0f;
	bool _pre_gain_change_flag = true;
	float _sample_freq = 44100.0f;
	DistoDspPair _disto_arr;
	MonoDspTools _tools_arr[2];
	// The waveshapers' output of a stereo block, before it replaces the input.
	basic::Array<basic::Array<float, MAX_BLOCK_LEN>, 2l> _shaped;
};
