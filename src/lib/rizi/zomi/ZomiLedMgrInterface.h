// The key LEDs of the preset panel: one brightness, 0 to 1, per Cordovan key.
//
// ZomiLedMgrInterface is the editor's side (read the values, switch the LEDs on and off, post
// a reset from any thread); ZomiLedMgrDspInterface adds the audio side that the key
// algorithms drive and the audio object ticks.
#pragma once

#include <cstdint>

namespace rizi {

class ZomiLedMgrInterface {
public:
	// One entry of an LED pattern.
	struct LedValue {
		int32_t _key;
		float _val;
	};

	virtual ~ZomiLedMgrInterface() = default;

	virtual int get_nbr_key() const = 0;
	// key 0 to get_nbr_key() - 1. Any thread: the value is read without waiting.
	virtual float get_key_led_value(int key) const = 0;
	virtual void activate(bool flag) = 0;
	virtual bool is_active() const = 0;
	// Asks the audio thread to light key (all dark for a negative key) at its next active tick.
	// Safe from any thread; a request not yet taken is replaced by the newest.
	virtual void reset_async(int key) = 0;
};

class ZomiLedMgrDspInterface : public ZomiLedMgrInterface {
public:
	virtual void init() = 0;
	virtual void restore() = 0;
	// Audio thread: key at 1 and every other at 0, reached over t seconds.
	virtual void morph_to(int key, float t) = 0;
	// Audio thread: the listed values, every other key at 0, reached over t seconds.
	virtual void morph_to(const LedValue* val_arr, float t, int nbr_val) = 0;
	// Audio thread: back to where the last morph started.
	virtual void morph_back(float t) = 0;
	// Audio thread: the values freeze where they are.
	virtual void stop() = 0;
	virtual void reset(int key) = 0;
	virtual void set_sample_freq(float fs) = 0;
	virtual void tick(int nbr_spl) = 0;
};

}  // namespace rizi
