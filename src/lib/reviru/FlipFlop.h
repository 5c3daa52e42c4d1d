// A two-state toggle drawn from pictures. A press sets the value to 0 or 1, the other state,
// as a user change (tag 200), and plays the frames from the old state to the new one over the
// transition time, on a 30 ms window timer. At rest it shows frame 0 for a value below 0.5 and
// the last frame from 0.5 up. With the undirect flag on, changes that did not come from a
// click (automation, preset loads) animate as well.
//
// Every picture is drawn at the control's transparency: graduation, the current frame, the
// top picture (times its own top alpha, 0 by default), the highlight pictures of the set
// highlight flags, the selection picture, then the top layer.
#pragma once

#include "lib/reviru/ButtonPics.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/HighlightInterface.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/Picture.h"

namespace reviru {

class FlipFlop : public ControlInterface, public virtual HighlightInterface, public virtual HighlightMixin {
public:
	class ButtonFrame {
	public:
		Picture picture;
		// A frame that is not set is never drawn.
		bool set = false;
	};

	FlipFlop();
	// Clears a running animation timer.
	~FlipFlop() override;

	// Setting up; none of these redraws.
	// A new count (n >= 0) rebuilds the frames, none set; the same count keeps them. A
	// negative count is ignored; with no frame only the other pictures are drawn.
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
	void remove_top_pic() { _pics.drop_top_pic(); }
	// Seconds; below 1e-9 the frame follows the value at once.
	void set_transition_time(double seconds) { _transition_time = seconds; }
	double get_transition_time() const { return _transition_time; }
	void set_top_alpha(float alpha) { _top_alpha = alpha; }
	// Redraws when the value changes.
	void set_transparency(float t);
	float get_transparency() const { return _transparency; }
	void set_undirect_anim_flag(bool flag) { _undirect_anim_flag = flag; }

	// Starts the animation timer from now (a running one is cleared first).
	void start_anim();

	// The frame that is drawn now, -1 for none.
	int get_cur_frame_index() const;
	double get_anim_pos() const { return _anim_pos; }
	// -1 when no animation runs.
	int get_timer_id() const { return _timer_id; }

	void stop_user_action() override;
	int redraw(Redraw& msg) override;
	int mouse_click(MouseClick& msg) override;
	int notify(Notify& msg) override;

protected:
	void do_activate(bool flag) override;
	void do_highlight(int index, bool on) override;

private:
	bool has_transition() const;

	ButtonPics<ButtonFrame> _pics;
	double _transition_time = 0.0;
	float _top_alpha = 0.0f;
	float _transparency = 1.0f;
	double _anim_start_time = 0.0;
	double _anim_pos = 0.0;
	int _timer_id = -1;
	float _last_val = 0.0f;
	bool _undirect_anim_flag = false;
};

}  // namespace reviru
