// A light: a graduation picture with an LED picture blended over it, the LED's opacity
// following the value (0 .. 1) on a logarithmic curve, ln(1 + 15 v) / ln 16, so that low
// levels already show.
//
// The control reads no level itself: on every tick it sends custom event 0 (no data) and its
// listeners store the level as its value. Ticks come from its own window timer while it is
// shown (the built-in timer, selected at construction, polling at the refresh period), or
// from whoever else sends it Notify messages (a TimerMultiClient) once the built-in timer is
// deselected.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/MeterTimer.h"
#include "lib/reviru/Picture.h"

namespace reviru {

class VuMeterLed : public ControlInterface {
public:
	VuMeterLed() = default;
	// Clears the built-in timer, so the window never ticks a meter that is gone.
	~VuMeterLed() override;

	// None of these redraws.
	void set_graduation_pic(const Picture& picture);
	void remove_graduation_pic();
	void set_led_pic(const Picture& picture);
	void remove_led_pic();

	// Seconds. A running timer keeps its period; the new one is for the next start. The
	// built-in timer never runs while the period is not positive (it is -1 until set); a
	// meter that is waiting for a period starts polling as soon as it gets one.
	void set_time_refresh(double seconds) { _timer.set_time_refresh(*this, seconds); }
	float get_time_refresh() const { return _timer.get_time_refresh(); }
	// Off stops the built-in timer; on starts it when the meter is shown.
	void select_built_in_timer(bool flag) { _timer.select_built_in_timer(*this, flag); }
	bool is_built_in_timer_selected() const { return _timer.is_built_in_timer_selected(); }
	// -1 when the built-in timer is not running.
	int get_timer_id() const { return _timer.get_timer_id(); }

	// The LED's opacity for a value: the value clamped to 0 .. 1 (NaN counts as 1).
	static float compute_led_alpha(double val);

	int redraw(Redraw& msg) override;
	int notify(Notify& msg) override;
	int show_object(ShowObject& msg) override;

protected:
	void do_activate(bool flag) override;

private:
	enum Presence : int {
		Presence_GRADUATION = 1 << 0,
		Presence_LED = 1 << 1
	};

	bool has(int bit) const { return (_presence_flags & bit) != 0; }

	Picture _graduation_pic;
	Picture _led_pic;
	int _presence_flags = 0;
	MeterTimer _timer;
};

}  // namespace reviru
