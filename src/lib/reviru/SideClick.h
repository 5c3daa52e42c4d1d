// Invisible click zones beside a knob, each with a value. While the knob is the selected
// control the zones fade in (frame pictures, 0.15 s nominal) and take clicks; when another
// control is selected they fade out (0.35 s nominal) and stop taking clicks at once. A press
// in a zone tells the bound knob to glide to the zone's value, a double-click to jump there;
// the knob does all the value work (SideClickListenerInterface).
//
// The control's hit test is its zone checker: point-addressed mouse messages reach it only
// inside a zone, and only once the zones are fully shown.
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/HighlightInterface.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/Rect.h"

#include <list>
#include <vector>

namespace reviru {

class SideClickListenerInterface;

class SideClick : public ControlInterface, public virtual HighlightInterface, public virtual HighlightMixin {
public:
	enum State : int {
		State_HIDDEN = 0,
		State_FADING_IN = 1,
		State_SHOWN = 2,
		State_FADING_OUT = 3
	};

	class ButtonFrame {
	public:
		Picture picture;
		// A frame that is not set is not drawn.
		bool set = false;
	};

	class SideClickBundle {
	public:
		// In the control's own coordinates.
		Rect zone;
		double value = 0;
	};

	// Hit test over the zones, in the control's own coordinates; answers no while inactive.
	class MultiZoneChecker : public BoundingBoxCustomChecker {
	public:
		void activate(bool flag) { _active_flag = flag; }
		bool is_active() const { return _active_flag; }
		void add_zone(const Rect& zone) { _zone_arr.push_back(zone); }
		bool check_point(const Coord2D& p) override;

	private:
		bool _active_flag = false;
		std::vector<Rect> _zone_arr;
	};

	SideClick();
	~SideClick() override = default;

	// Called by the knob's bind(); the listener is not owned.
	void set_side_click_listener(SideClickListenerInterface& listener) { _listener_ptr = &listener; }
	void add_zone(const Rect& zone, double value);

	// A new count (n >= 0) rebuilds the frames, none set; the same count keeps them. A
	// negative count is ignored. First frame: hidden look, last: fully shown.
	void set_nbr_button_frames(int n);
	int get_nbr_button_frames() const { return int(_frame_arr.size()); }
	// i outside the frames is ignored.
	void set_button_pic(int i, const Picture& picture);
	void set_button_pics(const std::list<Picture>& picture_list);
	void remove_button_pic(int i);

	// Called by the bound knob when it is selected / deselected.
	void fade_in();
	void fade_out();
	// The 30 ms fade timer; set_timer() does nothing while the window runs one for us.
	using ControlInterface::clear_timer;
	using ControlInterface::set_timer;
	void set_timer();
	void clear_timer();

	int get_state() const { return _state; }
	int get_wanted_state() const { return _wanted_state; }
	// 0 hidden, 1 fully shown.
	float get_fade_pos() const { return _fade_pos; }
	int get_timer_id() const { return _timer_id; }
	MultiZoneChecker& use_zone_checker() { return _zone_checker; }
	// The frame drawn now, -1 for none.
	int get_cur_frame_index() const;

	int redraw(Redraw& msg) override;
	int mouse_click(MouseClick& msg) override;
	int notify(Notify& msg) override;
	int disconnecting(Disconnecting& msg) override;

private:
	SideClickListenerInterface* _listener_ptr = nullptr;
	basic::DynArray<ButtonFrame> _frame_arr;
	MultiZoneChecker _zone_checker;
	std::vector<SideClickBundle> _bundle_arr;
	float _fade_in_time = 0.15f;
	float _fade_out_time = 0.35f;
	int _state = State_HIDDEN;
	int _wanted_state = State_HIDDEN;
	// Seconds, toolkit clock. Kept in double: as a float, a clock that has run for days
	// could no longer tell 30 ms apart.
	double _fade_start = 0;
	float _fade_pos = 0;
	int _timer_id = -1;
};

}  // namespace reviru
