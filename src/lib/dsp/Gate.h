#pragma once

#include "lib/dsp/EnvRCSection.h"
#include "lib/dsp/RmsDetector.h"

#include <cstdint>

namespace dsp {

// Noise gate: the RMS level of a detection signal is compared with an open
// and a close threshold (hysteresis); the gain moves exponentially toward the
// open gain while open and toward the close gain while closed. Decisions are
// taken per sample, the gain is rendered per stretch between two decisions.
class Gate {
public:
	enum Trigger {
		Trigger_NONE = 0,
		Trigger_OPEN,
		Trigger_CLOSE
	};

	Gate();
	virtual ~Gate() = default;

	RmsDetector detector;
	EnvRCSection attack_section;  // gain ramp while open
	EnvRCSection release_section;  // gain ramp while closed
	bool open = false;
	float sample_freq = 44100.0f;
	float cur_gain = 0.0f;
	float attack_time = 0.01f;
	float release_time = 0.01f;
	float threshold_open = 1.0f;
	float threshold_close = 0.0f;
	float gain_open = 1.0f;
	float gain_close = 0.0f;

	void set_attack_time(float t) { attack_time = t; }
	void set_release_time(float t) { release_time = t; }
	void set_threshold_open(float t) { threshold_open = t; }
	void set_threshold_close(float t) { threshold_close = t; }
	void set_gain_open(float g) { gain_open = g; }
	void set_gain_close(float g) { gain_close = g; }
	void set_analysis_time(float t) { detector.set_analysis_time(t); }
	void set_sample_freq(float fs);

	void update();
	long update_attack_section();
	long update_release_section();
	void clear_buffers();

	// The gain curve replaces the signal.
	void process_block(float* buf, int32_t n);
	// The signal is multiplied by the gain.
	void process_block_mul(float* buf, int32_t n);
	// Detection on key, the gain curve written into dst.
	void process_block_key(float* dst, const float* key, int32_t n);
	// Detection on key, dst multiplied by the gain.
	void process_block_key_mul(float* dst, const float* key, int32_t n);

	Trigger search_next_trig(const float* src, long& n);
	void process_cur_section(float* buf, int32_t n);
	void process_cur_section_mul(float* buf, int32_t n);
	void process_trig(Trigger t);

private:
	Trigger search(const float* src, int32_t& n, bool first_may_fire);
	template <bool MUL, bool KEY>
	void run(float* dst, const float* det, int32_t n);
};

}  // namespace dsp
