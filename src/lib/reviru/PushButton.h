// A momentary button drawn from pictures. A press tells the listeners (custom event 0 with the
// click) without touching the value, and plays the button frames up to the last one and back
// down to the rest frame over the transition time, on a 30 ms window timer.
//
// Drawing order: graduation, the current frame (at the disabled transparency while disabled),
// selection, top picture (while show_top_pic is on), then the top layer.
#pragma once

#include "lib/reviru/ButtonPics.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Picture.h"

namespace reviru {

class PushButton : public ControlInterface {
public:
	class ButtonFrame {
	public:
		Picture picture;
		// A frame that is not set is never drawn.
		bool set = false;
	};

	PushButton();
	// Clears a running animation timer, so the window never ticks a button that is gone.
	~PushButton() override;

	// Setting up; none of these redraws.
	// A new count (n >= 0) rebuilds the frames, none set; the same count keeps them. A
	// negative count is ignored.
	void set_nbr_button_frames(int n) { _pics.set_nbr_frames(n); }
	int get_nbr_button_frames() const { return _pics.get_nbr_frames(); }
	// i outside 0 .. n - 1 is ignored.
	void set_button_pic(int i, const Picture& picture) { _pics.set_frame_pic(i, picture); }
	void remove_button_pic(int i) { _pics.remove_frame_pic(i); }
	void set_graduation_pic(const Picture& picture) { _pics.set_graduation_pic(picture); }
	void remove_graduation_pic() { _pics.remove_graduation_pic(); }
	void set_selection_pic(const Picture& picture) { _pics.set_selection_pic(picture); }
	void remove_selection_pic() { _pics.remove_selection_pic(); }
	void set_top_pic(const Picture& picture) { _pics.set_top_pic(picture); }
	void remove_top_pic() { _pics.remove_top_pic(); }
	// Seconds; below 1e-9 a press plays no animation.
	void set_transition_time(double seconds) { _transition_time = seconds; }
	double get_transition_time() const { return _transition_time; }
	// Opacity of the frame while the button is disabled.
	void set_disabled_transparency(float alpha) { _disabled_transparency = alpha; }

	// Redraws.
	void show_top_pic(bool flag);

	// The frame that is drawn now, -1 for none.
	int get_cur_frame_index() const;
	// 0 rest, 1 last frame.
	double get_anim_pos() const { return _anim_pos; }
	// -1 when no animation runs.
	int get_timer_id() const { return _timer_id; }

	void stop_user_action() override;
	int redraw(Redraw& msg) override;
	int mouse_click(MouseClick& msg) override;
	int notify(Notify& msg) override;

protected:
	void do_activate(bool flag) override;

private:
	ButtonPics<ButtonFrame> _pics;
	double _transition_time = 0.1;
	bool _show_top_flag = false;
	double _anim_start_time = 0.0;
	double _anim_pos = 0.0;
	int _timer_id = -1;
	float _disabled_transparency = 0.7f;
};

}  // namespace reviru
