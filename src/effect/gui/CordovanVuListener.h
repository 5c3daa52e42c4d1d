// The listener of one key LED of the preset panel: at each tick of the editor's shared timer
// (custom event 0 from the LED) it reads the key's value from the audio object's LED manager
// and sets the LED only when the value moved by more than 1e-9. Editor thread only; the value
// is read without waiting.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

#include <cstdint>

namespace rizi {
class ZomiLedMgrInterface;
}

class CordovanVuListener : public reviru::DefaultEventListener {
public:
	void init(rizi::ZomiLedMgrInterface& led_mgr, int key);
	// Event 0: refresh_led_state; others are ignored.
	void send_custom_event(long id, void* data_ptr) override;
	void refresh_led_state();

	int get_key() const { return _key; }
	float get_last_val() const { return _last_val; }

private:
	int32_t _key = -1;
	rizi::ZomiLedMgrInterface* _led_mgr_ptr = nullptr;
	float _last_val = 0;
};
