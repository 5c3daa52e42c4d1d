/*
 * Runs a pair of delay lines and the band mixes that feed from them, one piece at a time.
 * start_block settles the piece length and the gain shared by the bands, the mix methods subtract
 * the delayed signal, the read_feedback methods store new samples, and end_block closes the piece.
 * The notify methods store values and raise flags, which the mixes act on later.
 */
#include "effect/dsp/FeedbackLine2.h"

#include <algorithm>
#include <cmath>

// In seconds, so 16 Hz is the lowest pitch whose period fits. At 384 kHz it spans 24000 samples,
// within the 32768 reserved below.
const float FeedbackLine2::MAX_DELAY_TIME = 0.0625f;

FeedbackLine2::FeedbackLine2()
: _stereo_flag(false)
, _norm_gain(1.0f)
{
	for (FeedbackDelayLine& line : _delay_line_arr) {
		line.init(MAX_DELAY_TIME, MAX_BLOCK_LEN);
		// Room for rates up to 384 kHz, so that a later rate change does not
		// allocate, whichever thread it runs on.
		line.use_data().buffer.reserve(32768 + FeedbackDelayLine::MARGIN_TOTAL);
	}
	set_sample_freq(44100.0f);
}

void FeedbackLine2::restore()
{
	_delay_line_arr[0].restore();
	_delay_line_arr[1].restore();
	for (FeedbackBandMix& m : _band_mix_arr) {
		m.restore();
	}
}

void FeedbackLine2::set_default_state()
{
	for (FeedbackBandMix& m : _band_mix_arr) {
		m.set_default_state();
	}
	clear_buffers();
}

void FeedbackLine2::clear_buffers()
{
	_delay_line_arr[0].clear_buffers();
	_delay_line_arr[1].clear_buffers();
	for (FeedbackBandMix& m : _band_mix_arr) {
		m.clear_buffers();
	}
}

// The closing clear drops samples stored at the old rate and marks the mixes' delay times to be
// sent again.
void FeedbackLine2::set_sample_freq(float fs)
{
	for (FeedbackBandMix& m : _band_mix_arr) {
		m.set_sample_freq(fs);
	}
	_delay_line_arr[0].set_sample_freq(fs);
	_delay_line_arr[1].set_sample_freq(fs);
	clear_buffers();
}

void FeedbackLine2::tick()
{
	for (FeedbackBandMix& m : _band_mix_arr) {
		m.tick();
	}
	for (FeedbackDelayLine& line : _delay_line_arr) {
		for (int t = 0; t < NBR_BANDS; ++t) {
			auto& tap = line.use_tap(t);
			if (tap.is_dirty()) {
				tap.update_delay();
			}
		}
	}
}

// The result can be shorter than n, so the caller must process that many samples and call again
// for the rest.
long FeedbackLine2::start_block(long n)
{
	const long len = std::min(n, long(MAX_BLOCK_LEN));
	long piece = len;
	if (is_active()) {
		// The second line gets the length the first one granted, which keeps the two in step.
		piece = _delay_line_arr[0].start_block(len);
		_delay_line_arr[1].start_block(piece);
	}
	float sum = 0.0f;
	for (int b = 0; b < NBR_BANDS; ++b) {
		FeedbackBandMix& m = _band_mix_arr[b];
		if (is_active(b)) {
			// The step is read before tick advances the glide, so a piece in which the glide ends
			// still sends its new time.
			if (m._delay_time_inertia.step != 0.0) {
				m._delay_dirty_flag = true;
			}
			m._delay_time_inertia.tick(piece);
		}
		sum += m._amount;
	}
	// Amounts that sum to 4 give r = 2 and a gain of 0.5; sums up to 1 leave the gain at 1.
	const float r = std::sqrt(sum);
	_norm_gain = (r <= 1.0f) ? 1.0f : 1.0f / r;
	return piece;
}

// The limit is the smallest of the line's own block limit, the room left before the end of its
// storage, and the limits of its taps.
long FeedbackLine2::get_next_block_max_len() const
{
	const FeedbackDelayLine& line = _delay_line_arr[0];
	long m = std::min(line.get_max_block_len(), line.get_length() - line.get_write_pos());
	for (int t = 0; t < NBR_BANDS; ++t) {
		m = std::min(m, line.use_tap(t).get_max_block_len());
	}
	return m;
}

bool FeedbackLine2::is_active(int band) const
{
	return double(_band_mix_arr[band]._amount) > 1e-9;
}

bool FeedbackLine2::is_active() const
{
	for (int b = 0; b < NBR_BANDS; ++b) {
		if (is_active(b)) {
			return true;
		}
	}
	return false;
}

void FeedbackLine2::mix_feedback_stereo(float** buf, long len, int band)
{
	_band_mix_arr[band].mix_feedback_stereo(buf, _norm_gain, len);
}

// Entry k of l_arr and r_arr belongs to band band_arr[k]. Entries past NBR_BANDS are ignored, as
// mix_arr has no room for them.
void FeedbackLine2::mix_feedback_stereo_group(float* const* l_arr, float* const* r_arr, const int* band_arr, int nbr,
                                              long len)
{
	FeedbackBandMix* mix_arr[NBR_BANDS];
	const int m = (nbr < NBR_BANDS) ? nbr : NBR_BANDS;
	for (int k = 0; k < m; ++k) {
		mix_arr[k] = &_band_mix_arr[band_arr[k]];
	}
	FeedbackBandMix::mix_group_stereo(mix_arr, l_arr, r_arr, _norm_gain, m, len);
}

void FeedbackLine2::mix_feedback_mono(float* buf, long len, int band)
{
	_band_mix_arr[band].mix_feedback_mono(buf, _norm_gain, len);
}

// Feeds the delay lines: src is written into them for later taps to read.
void FeedbackLine2::read_feedback_stereo(const float** src, long /*len*/)
{
	_delay_line_arr[0].write_block(src[0]);
	_delay_line_arr[1].write_block(src[1]);
}

void FeedbackLine2::read_feedback_mono(const float* src, long /*len*/)
{
	_delay_line_arr[0].write_block(src);
}

// Must see the same activity as start_block did, so tick, which can change the amounts, belongs
// outside the piece.
void FeedbackLine2::end_block(long /*len*/)
{
	if (!is_active()) {
		return;
	}
	_delay_line_arr[0].end_block();
	_delay_line_arr[1].end_block();
}

// A volume near zero gives 0 and not a huge gain, which silences the feedback because the value
// multiplies the filter gain.
float FeedbackLine2::inverse_or_zero(float v)
{
	return (std::fabs(double(v)) < 1e-9) ? 0.0f : 1.0f / v;
}

void FeedbackLine2::notify_band_vol(float vol, int band)
{
	FeedbackBandMix& m = _band_mix_arr[band];
	m._inv_band_vol = inverse_or_zero(vol);
	m._filter_dirty_flag = true;
}

void FeedbackLine2::notify_band_cutoff(float lo, float hi, int band)
{
	FeedbackBandMix& m = _band_mix_arr[band];
	m._cutoff_lo = lo;
	m._cutoff_hi = hi;
	m._filter_dirty_flag = true;
}

void FeedbackLine2::notify_tone_filter_color(float color)
{
	for (FeedbackBandMix& m : _band_mix_arr) {
		m._tone_color = color;
		m._filter_dirty_flag = true;
	}
}

void FeedbackLine2::notify_stereo_link(bool link)
{
	for (FeedbackBandMix& m : _band_mix_arr) {
		m._stereo_link_flag = link;
		// Makes the next update_param rebuild the link matrix from the new setting.
		m._flag_amount.set();
	}
}

void FeedbackLine2::notify_master_vol(float vol)
{
	for (FeedbackBandMix& m : _band_mix_arr) {
		m._inv_master_vol = inverse_or_zero(vol);
		m._filter_dirty_flag = true;
	}
}
