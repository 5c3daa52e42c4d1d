// The knob: a film strip of pre-rendered frames (frame 0 = value 0) whose value, in [0, 1],
// follows mouse drags through its drag engine (PotBehaviour). Between two frames it shows a
// blend of the neighbours; when the value jumps by more than two frames between two redraws
// it shows, for one 30 ms tick, the average of every frame passed over (motion blur), then
// the sharp frame. A bound SideClick fades in while the knob is selected and makes it glide
// (or, on a double-click, jump) to a zone's value. With the cursor checker on the knob is a
// vertical fader that takes presses only on its handle's band.
//
// The frame shown is computed once per redraw cycle (redraw_begin) into a buffer allocated
// with the first frame picture; redraw only copies it into each tile.
//
// Values produced by the glide that goes on after the mouse is released carry tag 50 (a
// uniform side-click glide keeps 200); a double-click resets to the neutral value with tag 200,
// the user's priority, so the host takes it right after the first click's drag.
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/PotBehaviour.h"
#include "lib/reviru/PotInterface.h"
#include "lib/reviru/SideClickListenerInterface.h"

#include <list>
#include <memory>
#include <vector>

namespace reviru {

class PicDataInterface;
class SideClick;

class PotInterp : public PotInterface, public virtual HighlightMixin, public SideClickListenerInterface {
public:
	class ButtonFrame {
	public:
		Picture picture;
		// True once a picture was assigned.
		bool set = false;
	};

	// Pixel formats of the film strip.
	enum FrameKind : int {
		FrameKind_UNKNOWN = -1,
		FrameKind_ALPHA_8 = 0,
		FrameKind_ALPHA_24 = 1,
		FrameKind_OPAQUE_8 = 2,
		FrameKind_OPAQUE_24 = 3
	};

	PotInterp();
	// Stops a drag or glide (timer cleared, capture released).
	~PotInterp() override;

	// Film strip. Every frame must have the size and pixel format of the first one given; a
	// frame that differs, has no data or was never set is not drawn (the buffer keeps what
	// it showed).
	// A new count (n >= 0) rebuilds the frames, none set; the same count keeps them. A
	// negative count is ignored. Nothing is drawn while the count is below 1.
	void set_nbr_button_frames(int n);
	int get_nbr_button_frames() const { return _nbr_button_frames; }
	// i outside the frames is ignored.
	void set_button_pic(int i, const Picture& picture);
	void set_button_pics(const std::list<Picture>& picture_list);
	void remove_button_pic(int i);

	void set_selection_pic(const Picture& picture) override;
	void remove_selection_pic() override;
	// Drawn while a drag is held.
	void set_arrow_pic(const Picture& picture);
	void remove_arrow_pic();
	// Accepted and ignored.
	void set_graduation_pic(const Picture& picture) override;
	void remove_graduation_pic() override;
	void set_mask_pic(const Picture& picture) override;
	void remove_mask_pic() override;

	void set_notch_list(std::vector<double>& notches) override;
	void remove_notch_list() override;
	void set_notch_hardness(double rate) override;
	// 0.25 and 0.5 wash the knob out toward white; any other value below 1 changes nothing.
	// Redraws when the value changes.
	void set_transparency(float transparency) override;
	float get_transparency() const { return _transparency; }

	// None of these redraws.
	void set_motion_blur(bool flag) { _motion_blur_flag = flag; }
	// Pixels of vertical motion for the whole range.
	void set_height(int height) { _height = height; }
	// Weight of horizontal motion once it takes over.
	void set_xy_rate(float rate) { _xy_rate = rate; }
	// Value units per second of a side-click glide.
	void set_side_click_speed(float speed) { _side_click_speed = speed; }
	// Fader mode (cannot be switched off): presses count only on the handle's band, which
	// spans band_bottom - handle_height .. band_bottom at value 0 and band_top .. band_top +
	// handle_height at value 1 (rows, in the control's own coordinates).
	void enable_cursor_checker(int band_top, int band_bottom, int handle_height);
	// The handle's rows lo .. hi (inclusive) at value v.
	void compute_band(double v, int& lo, int& hi) const;

	// The side click is not owned; the knob becomes its listener.
	void bind(SideClick& side_click);

	// SideClickListenerInterface.
	void start_side_click(double target, const Coord2D& pos) override;
	void end_side_click() override;
	void instant_side_click(double value) override;

	// Frame helpers (redraw_begin uses them).
	void calc_fixed_val(double v);
	void calc_moved_val(double from, double to);
	void apply_brightness();
	void clear_interp_data_int();
	void create_last_fixed_shot();
	void clear_last_fixed_shot();

	// State, for the editor and tests.
	PotBehaviour& use_behaviour() { return _behaviour; }
	const PotBehaviour& use_behaviour() const { return _behaviour; }
	bool is_released() const { return _released_flag; }
	bool is_mouse_down() const { return _mouse_down_flag; }
	int get_last_shot_timer_id() const { return _last_shot_timer_id; }
	double get_last_drawn_val() const { return _last_drawn_val; }
	float get_attraction_speed() const { return _attraction_speed; }
	int get_frame_kind() const { return _frame_kind; }
	const Coord2D& get_frame_size() const { return _frame_size; }
	// The computed frame (width x height pixels), null before the first frame picture.
	const AlphaRGB* get_frame_buffer() const { return _frame_buf.empty() ? nullptr : _frame_buf.data(); }
	const Picture& use_output_pic() const { return _output_pic; }

	void stop_user_action() override;
	int redraw_begin(RedrawBegin& msg) override;
	int redraw(Redraw& msg) override;
	int redraw_end(RedrawEnd& msg) override;
	int mouse_capture_lost(MouseCaptureLost& msg) override;
	int mouse_move(MouseMove& msg) override;
	int mouse_click(MouseClick& msg) override;
	int notify(Notify& msg) override;
	int show_object(ShowObject& msg) override;
	int disconnecting(Disconnecting& msg) override;

protected:
	void do_activate(bool flag) override;
	void do_highlight(int index, bool on) override;

private:
	enum OptPic : int {
		OptPic_SELECTION = 1 << 0,
		OptPic_ARROW = 1 << 1
	};

	static int find_kind(const PicDataInterface* data_ptr);
	// Frame k can be drawn into the frame buffer: set, with data of the first frame's size
	// and format.
	bool is_frame_usable(long k) const;
	void show_frame_alone(long k);

	Picture _selection_pic;
	Picture _arrow_pic;
	basic::DynArray<ButtonFrame> _frame_arr{1};
	Picture _output_pic;
	std::unique_ptr<PicDataInterface> _output_data;
	std::vector<AlphaRGB> _frame_buf;
	std::vector<AlphaRGBInt> _acc_buf;
	Coord2D _frame_size;
	int _frame_kind = FrameKind_UNKNOWN;
	int _nbr_button_frames = 0;
	float _xy_rate = 0.0f;
	float _side_click_speed = 1.0f;
	int _height = 200;
	PotBehaviour _behaviour{*this};
	// Window coordinates of the last side-click press.
	Coord2D _side_click_press_pos;
	int _opt_pics = 0;
	float _attraction_speed = 0.0f;
	bool _released_flag = false;
	bool _mouse_down_flag = false;
	int _last_shot_timer_id = -1;
	bool _motion_blur_flag = true;
	double _last_drawn_val = 0.0;
	// Time stamp of the last timer tick that moved the knob or found it at rest; a tick with no
	// time gone since then cannot tell that a glide has ended.
	double _last_tick_time = -1.0e300;
	double _cur_val = 0.0;
	bool _first_redraw_flag = true;
	float _transparency = 1.0f;
	SideClick* _side_click_ptr = nullptr;
	bool _cursor_checker_flag = false;
	int _band_top = 0;
	int _band_bottom = 0;
	int _handle_height = 0;
	// In the control's own coordinates.
	int _press_x = 0;
};

}  // namespace reviru
