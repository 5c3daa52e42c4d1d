// The three meter listeners: each tick of their meter (custom event 0) reads a level detector,
// maps its level in dB to 0..1 on the meter's own scale and sets the meter when the value moved
// by more than the step (one 120th of the range unless set otherwise).
//   ListenerVuMeter: -47 dB .. +13 dB (band level meters, output meter)
//   ListenerVuDyn:   -54 dB .. +54 dB, 0 dB in the middle (band dynamics meters)
//   ListenerVuLim:   0 dB .. -10 dB (band limiter LEDs: lit as the limiter pulls down)
#pragma once

#include "lib/reviru/DefaultEventListener.h"

class LevelDetector;

namespace vu_meter {

// Shared by the three: reads the level, sets the control, updates last_val. Returns whether
// the control was set.
bool refresh(reviru::ControlInterface* ctrl_ptr, const LevelDetector* detector_ptr, double (*scale)(double db),
             float& last_val, float step);
// The level in dB, floored at -120 dB (a level of 1e-6).
double level_to_db(float level);

}  // namespace vu_meter

class ListenerVuMeter : public reviru::DefaultEventListener {
public:
	ListenerVuMeter() = default;
	ListenerVuMeter(const ListenerVuMeter&) = delete;
	ListenerVuMeter& operator=(const ListenerVuMeter&) = delete;

	void set_detector(const LevelDetector& detector) { _detector_ptr = &detector; }
	// step = 1 / p; p <= 0 makes every change count.
	void set_precision(float p) { _step = (p > 0) ? 1.0f / p : 1e-9f; }
	void send_custom_event(long id, void* data_ptr) override;
	void refresh_val();

	static double scale(double db) { return (2 * db + 94) / 120; }
	float get_last_val() const { return _last_val; }
	float get_step() const { return _step; }

private:
	const LevelDetector* _detector_ptr = nullptr;
	float _last_val = -1;
	float _step = 1.0f / 120;
};

class ListenerVuDyn : public reviru::DefaultEventListener {
public:
	ListenerVuDyn() = default;
	ListenerVuDyn(const ListenerVuDyn&) = delete;
	ListenerVuDyn& operator=(const ListenerVuDyn&) = delete;

	void set_detector(const LevelDetector& detector) { _detector_ptr = &detector; }
	void set_precision(float p) { _step = (p > 0) ? 1.0f / p : 1e-9f; }
	void send_custom_event(long id, void* data_ptr) override;
	void refresh_val();

	static double scale(double db) { return db / 108 + 0.5; }
	float get_last_val() const { return _last_val; }
	float get_step() const { return _step; }

private:
	const LevelDetector* _detector_ptr = nullptr;
	float _last_val = -1;
	float _step = 1.0f / 120;
};

class ListenerVuLim : public reviru::DefaultEventListener {
public:
	ListenerVuLim() = default;
	ListenerVuLim(const ListenerVuLim&) = delete;
	ListenerVuLim& operator=(const ListenerVuLim&) = delete;

	void set_detector(const LevelDetector& detector) { _detector_ptr = &detector; }
	void set_precision(float p) { _step = (p > 0) ? 1.0f / p : 1e-9f; }
	void send_custom_event(long id, void* data_ptr) override;
	void refresh_val();

	static double scale(double db) { return db / -10; }
	float get_last_val() const { return _last_val; }
	float get_step() const { return _step; }

private:
	const LevelDetector* _detector_ptr = nullptr;
	float _last_val = -1;
	float _step = 1.0f / 120;
};
