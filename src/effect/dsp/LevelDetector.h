// RMS level meter with attack, hold and release, fed block by block on the
// audio thread; the editor reads the last level with get_cur_level.
#pragma once

#include "effect/dsp/ScratchArea.h"
#include "lib/dsp/EnvFollowerRms.h"

#include <atomic>

class LevelDetector {
public:
	LevelDetector();
	virtual ~LevelDetector() = default;

	int init(ScratchArea& scratch);
	void restore() { _scratch_ptr = nullptr; }

	void set_sample_freq(float fs) { _env.set_sample_freq(fs); }
	void set_attack_time(float t) { _env.set_attack_time(t); }
	void set_hold_time(float t) { _env.set_hold_time(t); }
	void set_release_time(float t) { _env.set_release_time(t); }

	void process_mono(const float* buf, int len);
	void process_mono(const float* buf, int len, float gain);
	// Measures the mean of the two channels; needs the scratch area (array 10).
	void process_stereo(const float* l, const float* r, int len);
	void process_stereo(const float* l, const float* r, int len, float gain);
	void process_constant(float val, int len);
	void process_zero(int len) { process_constant(0.0f, len); }

	float analyse_mono(const float* buf, int len);
	float analyse_stereo(const float* l, const float* r, int len);

	// Scales the follower's mean square (by the factor itself, not its square).
	void apply_volume(float vol) { _env.envelope *= vol; }
	void clear_buffers();

	// Any thread.
	float get_cur_level() const { return _cur_level.load(std::memory_order_acquire); }

private:
	const float* mix_to_mono(const float* l, const float* r, int len);
	void set_level(float lvl) { _cur_level.store(lvl, std::memory_order_release); }

	ScratchArea* _scratch_ptr;
	std::atomic<float> _cur_level;
	dsp::EnvFollowerRms _env;
};
