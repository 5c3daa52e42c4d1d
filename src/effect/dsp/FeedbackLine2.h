// Feedback paths of the four bands. The processed band sum is written into
// two delay lines (left or mono, right) piece by piece; each band's mixer
// reads its tap one feedback period later and subtracts the filtered result
// from the band input. Pieces are shortened so that a tap never reads
// samples of the piece before they are written.
//
// Per piece: start_block, the mixes of the bands whose feedback is on, then
// (if is_active) read_feedback_stereo or read_feedback_mono, then end_block.
#pragma once

#include "effect/dsp/FeedbackBandMix.h"
#include "effect/dsp/FeedbackTypes.h"
#include "effect/dsp/ScratchArea.h"
#include "lib/basic/Array.h"
#include "lib/rizi/PluginInternal.h"

class FeedbackLine2 {
public:
	enum {
		NBR_BANDS = 4,
		MAX_BLOCK_LEN = 512
	};
	static const float MAX_DELAY_TIME;

	FeedbackLine2();
	virtual ~FeedbackLine2() = default;
	FeedbackLine2(const FeedbackLine2&) = delete;
	FeedbackLine2& operator=(const FeedbackLine2&) = delete;

	// Main thread: registers the feedback parameters of bands 0 to 3 (see
	// FeedbackBandMix::init for what the registry must offer).
	template <class REG>
	int init(REG& reg, ScratchArea& scratch);
	int init(rizi::PluginInternal& pi, ScratchArea& scratch) { return init<rizi::PluginInternal>(pi, scratch); }
	virtual void restore();

	void set_default_state();
	void clear_buffers();
	// Resizes the rings when the rate needs it: not on the audio thread.
	void set_sample_freq(float fs);

	void tick();
	void set_next_process_state(bool stereo) { _stereo_flag = stereo; }
	long start_block(long len);
	long get_next_block_max_len() const;
	bool is_active(int band) const;
	bool is_active() const;
	void mix_feedback_stereo(float** buf, long len, int band);
	void mix_feedback_mono(float* buf, long len, int band);
	// mix_feedback_stereo on the bands band_arr[k] (k < nbr, each active) at once.
	void mix_feedback_stereo_group(float* const* l_arr, float* const* r_arr, const int* band_arr, int nbr, long len);
	void read_feedback_stereo(const float** src, long len);
	void read_feedback_mono(const float* src, long len);
	void end_block(long len);

	void notify_band_vol(float vol, int band);
	void notify_band_cutoff(float lo, float hi, int band);
	void notify_tone_filter_color(float color);
	void notify_stereo_link(bool link);
	void notify_master_vol(float vol);

	float get_norm_gain() const { return _norm_gain; }
	bool is_stereo() const { return _stereo_flag; }
	FeedbackBandMix& use_band_mix(int band) { return _band_mix_arr[band]; }
	FeedbackDelayLine& use_delay_line(int chn) { return _delay_line_arr[chn]; }

private:
	static float inverse_or_zero(float v);

	FeedbackDelayLineArr _delay_line_arr;
	FeedbackBandMix _band_mix_arr[NBR_BANDS];
	bool _stereo_flag;
	float _norm_gain;
};

template <class REG>
int FeedbackLine2::init(REG& reg, ScratchArea& scratch)
{
	for (int b = 0; b < NBR_BANDS; ++b) {
		_band_mix_arr[b].init(reg, scratch, _delay_line_arr, b);
	}
	return 0;
}
