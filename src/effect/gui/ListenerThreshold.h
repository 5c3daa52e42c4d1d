// Lights an LED in proportion to where a level detector stands between two bounds: 0 at the
// low bound, 1 at the high one. The LED's meter ticks (custom event 0) make it poll.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

class LevelDetector;

class ListenerThreshold : public reviru::DefaultEventListener {
public:
	ListenerThreshold() = default;
	ListenerThreshold(const ListenerThreshold&) = delete;
	ListenerThreshold& operator=(const ListenerThreshold&) = delete;

	void init(const LevelDetector& detector, float low, float high);
	// Forgets the detector; ticks do nothing afterwards.
	void restore();

	void send_custom_event(long id, void* data_ptr) override;
	void refresh_led_state();

	const LevelDetector* use_detector() const { return _detector_ptr; }
	float get_last_val() const { return _last_val; }

private:
	const LevelDetector* _detector_ptr = nullptr;
	float _low = 0;
	float _high = 0;
	float _inv_span = 0;
	float _last_val = 0;
};
