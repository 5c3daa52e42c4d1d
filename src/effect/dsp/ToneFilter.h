// Global tone control on the band sum: colour 0 is flat, rising colour bends
// the response into an eighth-order Butterworth low-pass at the frequency
// (colour 0.5), and above 0.5 the low-pass grows resonant while its level is
// lowered to compensate. Four second-order sections per channel.
#pragma once

#include "lib/dsp/Biquad.h"

class ToneFilter {
public:
	enum {
		NBR_SECTIONS = 4
	};

	ToneFilter() = default;
	virtual ~ToneFilter() = default;

	void set_color(float c) { _color = c; }
	void set_freq(float f) { _freq = f; }
	void set_sample_freq(float fs) { _sample_freq = fs; }
	void update();

	void process_block_mono(float* buf, int n);
	void process_block_stereo(float** bufs, int n);
	void clear_buffers();
	bool check_denormal() const;

	bool is_active() const { return _active_flag; }
	const dsp::BiquadS& use_section(int chn, int k) const { return _biq_arr[chn * NBR_SECTIONS + k]; }

private:
	dsp::BiquadS _biq_arr[NBR_SECTIONS * 2];
	float _color = 0.0f;
	float _freq = 8000.0f;
	float _sample_freq = 44100.0f;
	bool _active_flag = false;
};
