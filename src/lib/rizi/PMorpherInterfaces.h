// Contracts of the preset morpher.
#pragma once

#include <atomic>

namespace rizi {

class ProgramSlot;

// Starts and stops morphs (audio thread).
class PMorpherCmdInterface {
public:
	virtual ~PMorpherCmdInterface() = default;
	// Morphs from the current values towards target over time seconds.
	virtual void do_start(const ProgramSlot& target, float time) = 0;
	virtual void do_stop() = 0;
};

// The audio object's per-sub-block side.
class PMorpherDspInterface {
public:
	virtual ~PMorpherDspInterface() = default;
	virtual bool is_morphing() const = 0;
	// Advances the morph by one sub-block of nbr_spl samples.
	virtual void do_tick(int nbr_spl) = 0;

	// Written on the main thread, read on the audio thread at its next tick.
	void set_sample_freq(float fs) { _sample_freq.store(fs, std::memory_order_relaxed); }
	float get_sample_freq() const { return _sample_freq.load(std::memory_order_relaxed); }

private:
	std::atomic<float> _sample_freq{0.0f};
};

// The parameter change frequency: parameter writes per second of a morph.
class PMorpherCfInterface {
public:
	virtual ~PMorpherCfInterface() = default;
	void set_param_change_freq(float freq) { do_set_param_change_freq(freq); }
	float get_param_change_freq() const { return do_get_param_change_freq(); }

protected:
	virtual void do_set_param_change_freq(float freq) = 0;
	virtual float do_get_param_change_freq() const = 0;
};

// Where the change frequency is kept between sessions.
class PMorpherSettingInterface {
public:
	virtual ~PMorpherSettingInterface() = default;
	// 0 when a stored value was found.
	virtual int do_load_morpher_param_freq(float& freq) = 0;
	virtual void do_save_morpher_param_freq(float freq) = 0;
};

}  // namespace rizi
