// Plays a multi-channel sample at an arbitrary, linearly gliding rate, forwards or
// backwards, with an optional loop (plain or ping-pong) and optional linear fades.
//
// The voice owns no sample data: block by block it pulls the samples it needs from a
// SplDataRetrievalInterface into a caller-provided scratch buffer, in playing order
// (following loops, silence outside the sample), and lets an interpolator compute the
// output. The playback position callers see and set is the sample actually heard: the
// interpolator's delay is compensated.
//
// Calling order: set_interpolator, set_sample_freq, set_tmp_buf, activate, then as
// needed set_loop_info, set_rate, set_direction, set_playback_pos, set_fade_duration;
// start; process_block once per block; stop; process_block until is_active() is false.
// The block mixing tables must be set up (BasicMixingAlign::setup()).
#pragma once

#include "lib/quarnel/math/FixedPoint.h"

#include <cstdint>

namespace quarnel {
namespace dsp {

class SplDataRetrievalInterface;

namespace rspl {

class InterpolatorInterface;

class Voice {
public:
	enum { MAX_NBR_CHN = 32 };

	enum LoopMode : int {
		LoopMode_NONE = 0,
		LoopMode_NORMAL = 1,  // jump back to the loop start
		LoopMode_PINGPONG = 2  // reverse at each loop end; other non-zero values act as NORMAL
	};

	Voice() = default;
	virtual ~Voice() = default;

	void set_interpolator(InterpolatorInterface& interp);
	InterpolatorInterface& use_interpolator() const;
	void set_sample_freq(double sample_freq, int ovrspl_l2);
	void set_fade_duration(double duration);
	void set_tmp_buf(float* buf, int32_t len);
	void update_tmp_buf_info();

	void activate(SplDataRetrievalInterface& src, int64_t len, int nbr_chn, double sample_freq);
	void deactivate();
	bool is_active() const;

	void set_loop_info(LoopMode mode, int64_t loop_pos, int64_t loop_len);
	void set_rate(double rate, double rate_step);
	void set_direction(bool backward_flag);
	bool is_running_backward() const;
	void set_playback_pos(int64_t pos, uint32_t frac);
	void get_playback_pos(int64_t& pos, uint32_t& frac) const;
	static void conv_pos_flt_to_fix(int64_t& pos, uint32_t& frac, double pos_flt);

	void start(bool fade_flag);
	void stop(bool fade_flag);

	// Renders nbr_spl samples into out_ptr_arr[0 .. channels - 1], replacing them.
	void process_block(float** out_ptr_arr, int32_t nbr_spl);
	// When the position has left the sample: clears the output from pos to nbr_spl
	// (and sets pos to nbr_spl) and marks the voice as stopping.
	void check_finished(float** out_ptr_arr, int32_t& pos, int32_t nbr_spl);

	double get_sample_freq_of_sample() const { return _spl_freq; }

private:
	void compensate_pos_for_group_delay(int64_t& pos, uint32_t& frac, int dir) const;
	bool compute_next_stop(int64_t& stop_pos, int64_t pos, int dir) const;
	int32_t collect_source_spl(int32_t dest_pos, int32_t nbr_spl, int dir, int64_t pos, int64_t stop_pos);
	void linearise_sample(int32_t nbr_spl);
	void advance_cursor_pos(int64_t& pos, int& dir, int32_t nbr_spl) const;

	bool has_left_sample() const;
	void clear_output(float** out_ptr_arr, int32_t beg, int32_t end) const;
	int compute_fade_len() const;
	bool is_looping() const { return _loop_mode != LoopMode_NONE; }

	InterpolatorInterface* _interp_ptr = nullptr;
	int _impulse_len = 1;
	math::FixedPoint _group_delay;
	SplDataRetrievalInterface* _src_ptr = nullptr;  // the voice is active while not null
	int _ovrspl_l2 = 0;
	double _sample_freq = 44100.0;  // of the output, for the fades
	double _fade_duration = 0.005;  // s
	float* _tmp_buf_ptr = nullptr;
	int32_t _tmp_buf_len = 0;
	int32_t _tmp_len_per_chn = -1;
	double _spl_freq = 44100.0;  // the sample's own rate
	int64_t _spl_len = 0;
	int _nbr_chn = 1;
	math::FixedPoint _rate{1, 0};
	math::FixedPoint _rate_step;
	LoopMode _loop_mode = LoopMode_NONE;
	int64_t _loop_beg = 0;
	int64_t _loop_end = 0;  // one past the last loop sample
	int64_t _pos = 0;  // internal: first sample of the window
	uint32_t _pos_frac = 0;
	int _dir = 1;
	bool _started_flag = false;
	bool _stopping_flag = false;
	int _fade_cnt = 0;
	float _fade_level = 0;
	float _fade_step = 0;
};

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
