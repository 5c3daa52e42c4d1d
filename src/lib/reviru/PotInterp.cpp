#include "lib/reviru/PotInterp.h"

#include "lib/basic/fnc.h"
#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaPicData8.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/HighlightInfo.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"
#include "lib/reviru/RenderingBufferInterface.h"
#include "lib/reviru/SideClick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace reviru {

namespace {

// A value outside [0, 1] (or NaN) would pick a frame outside the strip.
double clamp_unit(double v)
{
	if (!(v >= 0)) {
		return 0;
	}
	return (v > 1) ? 1 : v;
}

// Period of the last-fixed-shot timer, seconds.
const float LAST_SHOT_DELAY = 0.03f;

}  // namespace

PotInterp::PotInterp() = default;

PotInterp::~PotInterp()
{
	try {
		// The listeners may be gone already (they are often destroyed before their control):
		// none of them may spy on what is sent from here.
		set_listener(nullptr);
		_behaviour.stop();
		clear_last_fixed_shot();
	} catch (...) {
		// A destructor lets nothing out; the base still clears what the window holds.
	}
}

// Film strip -------------------------------------------------------------------------------

void PotInterp::set_nbr_button_frames(int n)
{
	if (n < 0) {
		return;
	}
	_frame_arr.resize(n);
	_nbr_button_frames = n;
}

int PotInterp::find_kind(const PicDataInterface* data_ptr)
{
	if (dynamic_cast<const AlphaPicData8*>(data_ptr) != nullptr) {
		return FrameKind_ALPHA_8;
	}
	if (dynamic_cast<const AlphaPicData24*>(data_ptr) != nullptr) {
		return FrameKind_ALPHA_24;
	}
	if (dynamic_cast<const PicData8*>(data_ptr) != nullptr) {
		return FrameKind_OPAQUE_8;
	}
	if (dynamic_cast<const PicData24*>(data_ptr) != nullptr) {
		return FrameKind_OPAQUE_24;
	}
	return FrameKind_UNKNOWN;
}

void PotInterp::set_button_pic(int i, const Picture& picture)
{
	if (i < 0 || i >= _frame_arr.size()) {
		return;
	}
	_frame_arr[i].picture = picture;
	_frame_arr[i].set = true;

	const PicDataInterface* data_ptr = picture.get_data();
	if (_frame_size == Coord2D(0, 0) && data_ptr != nullptr) {
		const Coord2D size = data_ptr->get_size();
		if (size.x > 0 && size.y > 0) {
			_frame_size = size;
			const size_t nbr_pix = size_t(size.x) * size_t(size.y);
			_frame_buf.assign(nbr_pix, AlphaRGB());
			// The blur's sums wait for the first fast turn (calc_moved_val): most knobs never
			// have one, and an editor has a few hundred of them to build.
			_acc_buf.clear();
		}
	}

	const int kind = find_kind(data_ptr);
	if (_frame_kind == FrameKind_UNKNOWN && kind != FrameKind_UNKNOWN && !_frame_buf.empty()) {
		_frame_kind = kind;
		if (kind == FrameKind_ALPHA_8 || kind == FrameKind_ALPHA_24) {
			_output_data = std::make_unique<AlphaPicData24>(_frame_size, _frame_buf.data());
		} else {
			_output_data = std::make_unique<PicData24>(_frame_size, _frame_buf.data());
		}
		_output_pic.set_data(*_output_data);
		_output_pic.set_hot(picture.get_hot());
	}
}

void PotInterp::set_button_pics(const std::list<Picture>& picture_list)
{
	_nbr_button_frames = int(picture_list.size());
	_frame_arr.resize(long(picture_list.size()));
	int i = 0;
	for (const Picture& picture : picture_list) {
		set_button_pic(i, picture);
		++i;
	}
}

void PotInterp::remove_button_pic(int i)
{
	if (i >= 0 && i < _frame_arr.size()) {
		_frame_arr[i].set = false;
	}
}

bool PotInterp::is_frame_usable(long k) const
{
	if (k < 0 || k >= _frame_arr.size() || _frame_buf.empty()) {
		return false;
	}
	const ButtonFrame& frame = _frame_arr[k];
	const PicDataInterface* data_ptr = frame.picture.get_data();
	return frame.set && data_ptr != nullptr && data_ptr->get_size() == _frame_size
	       && find_kind(data_ptr) == _frame_kind;
}

// Other pictures ---------------------------------------------------------------------------

void PotInterp::set_selection_pic(const Picture& picture)
{
	_selection_pic = picture;
	_opt_pics |= OptPic_SELECTION;
}

void PotInterp::remove_selection_pic()
{
	_opt_pics &= ~OptPic_SELECTION;
}

void PotInterp::set_arrow_pic(const Picture& picture)
{
	_arrow_pic = picture;
	_opt_pics |= OptPic_ARROW;
}

void PotInterp::remove_arrow_pic()
{
	_opt_pics &= ~OptPic_ARROW;
}

void PotInterp::set_graduation_pic(const Picture& /*picture*/) {}
void PotInterp::remove_graduation_pic() {}
void PotInterp::set_mask_pic(const Picture& /*picture*/) {}
void PotInterp::remove_mask_pic() {}

// Settings ---------------------------------------------------------------------------------

void PotInterp::set_notch_list(std::vector<double>& notches)
{
	_behaviour.set_notch_list(notches);
}

void PotInterp::remove_notch_list()
{
	_behaviour.remove_notch_list();
}

void PotInterp::set_notch_hardness(double rate)
{
	_behaviour.set_notch_hardness(rate);
}

void PotInterp::set_transparency(float transparency)
{
	if (transparency == _transparency) {
		return;
	}
	_transparency = transparency;
	invalidate_all();
}

void PotInterp::enable_cursor_checker(int band_top, int band_bottom, int handle_height)
{
	_band_top = band_top;
	_band_bottom = band_bottom;
	_handle_height = handle_height;
	_cursor_checker_flag = true;
}

void PotInterp::compute_band(double v, int& lo, int& hi) const
{
	v = clamp_unit(v);
	const double t = _band_top;
	const double b = _band_bottom;
	const double h = _handle_height;
	// Rounded to the nearest, halves to even.
	lo = int(std::nearbyint(t * v + (b - h) * (1 - v)));
	hi = int(std::nearbyint(b * (1 - v) + (t + h) * v));
}

void PotInterp::bind(SideClick& side_click)
{
	_side_click_ptr = &side_click;
	side_click.set_side_click_listener(*this);
}

// Frame computation ------------------------------------------------------------------------

void PotInterp::show_frame_alone(long k)
{
	if (is_frame_usable(k)) {
		const PicDataInterface& data = *_frame_arr[k].picture.get_data();
		data.interpolate(_frame_buf.data(), data, 0.0f);
	}
}

void PotInterp::calc_fixed_val(double v)
{
	const long n = _frame_arr.size();
	if (n < 1 || _frame_buf.empty()) {
		return;
	}
	const double f = double(n - 1) * clamp_unit(v);
	const long i = basic::floor_int(f);
	const float t = float(f - double(i));
	if (t < 1.0f / 255) {
		show_frame_alone(i);
	} else if (t >= 254.0f / 255) {
		show_frame_alone(i + 1);
	} else {
		const long j = (i == n - 1) ? 0 : i + 1;
		if (is_frame_usable(i) && is_frame_usable(j)) {
			_frame_arr[i].picture.get_data()->interpolate(_frame_buf.data(), *_frame_arr[j].picture.get_data(), t);
		}
	}
}

void PotInterp::calc_moved_val(double from, double to)
{
	const long n = _frame_arr.size();
	if (n < 1 || _frame_buf.empty()) {
		return;
	}
	const long a = basic::floor_int(double(n - 1) * clamp_unit(from));
	const long b = basic::floor_int(double(n - 1) * clamp_unit(to));
	if (std::labs(b - a) <= 2) {
		calc_fixed_val(to);
		return;
	}
	const long lo = std::min(a, b);
	const long hi = std::max(a, b);
	if (_acc_buf.size() != _frame_buf.size()) {
		_acc_buf.assign(_frame_buf.size(), AlphaRGBInt());
	}
	clear_interp_data_int();
	uint32_t count = 0;
	for (long k = lo; k <= hi; ++k) {
		if (is_frame_usable(k)) {
			_frame_arr[k].picture.get_data()->accumulate(_acc_buf.data());
			++count;
		}
	}
	if (count == 0) {
		calc_fixed_val(to);
		return;
	}
	// The average in 14-bit fixed point: one multiply and shift per byte.
	const uint32_t s = 16384 / count;
	const size_t nbr_pix = _frame_buf.size();
	for (size_t p = 0; p < nbr_pix; ++p) {
		const AlphaRGBInt& sum = _acc_buf[p];
		AlphaRGB& out = _frame_buf[p];
		out.b = uint8_t((uint32_t(sum.b) * s) >> 14);
		out.g = uint8_t((uint32_t(sum.g) * s) >> 14);
		out.r = uint8_t((uint32_t(sum.r) * s) >> 14);
		out.a = uint8_t((uint32_t(sum.a) * s) >> 14);
	}
}

void PotInterp::clear_interp_data_int()
{
	for (AlphaRGBInt& sum : _acc_buf) {
		sum = AlphaRGBInt();
	}
}

// A washed-out look; the fourth byte is left alone.
void PotInterp::apply_brightness()
{
	if (_transparency == 0.25f) {
		for (AlphaRGB& pix : _frame_buf) {
			pix.b = uint8_t((pix.b >> 2) + 160);
			pix.g = uint8_t((pix.g >> 2) + 160);
			pix.r = uint8_t((pix.r >> 2) + 160);
		}
	} else if (_transparency == 0.5f) {
		for (AlphaRGB& pix : _frame_buf) {
			pix.b = uint8_t((pix.b >> 1) + 128);
			pix.g = uint8_t((pix.g >> 1) + 128);
			pix.r = uint8_t((pix.r >> 1) + 128);
		}
	}
}

void PotInterp::create_last_fixed_shot()
{
	if (_last_shot_timer_id != -1) {
		// An id the window no longer runs for us (dropped when the knob left its group)
		// must not block the sharp frame for ever.
		if (is_timer_owned(_last_shot_timer_id)) {
			return;
		}
		_last_shot_timer_id = -1;
	}
	SetTimer msg(*this, LAST_SHOT_DELAY, _last_shot_timer_id);
	if (send_message(msg) != 0) {
		_last_shot_timer_id = -1;
	}
}

void PotInterp::clear_last_fixed_shot()
{
	if (_last_shot_timer_id != -1) {
		ClearTimer msg(_last_shot_timer_id);
		_last_shot_timer_id = -1;
		send_message(msg);
	}
}

// Drawing ----------------------------------------------------------------------------------

int PotInterp::redraw_begin(RedrawBegin& /*msg*/)
{
	if (_nbr_button_frames < 1) {
		return 0;
	}
	const double v = get_val();
	if (_first_redraw_flag) {
		_last_drawn_val = v;
		_first_redraw_flag = false;
	}
	_cur_val = v;
	if (std::fabs(v - _last_drawn_val) >= 0.01 && _motion_blur_flag) {
		calc_moved_val(_last_drawn_val, v);
		create_last_fixed_shot();
	} else {
		calc_fixed_val(v);
	}
	if (_transparency < 1.0f) {
		apply_brightness();
	}
	return 0;
}

int PotInterp::redraw(Redraw& msg)
{
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (_nbr_button_frames < 1 || rb_ptr == nullptr) {
		return 0;
	}
	RenderingBufferInterface& rb = *rb_ptr;
	const Rect r = msg.get_dest_rect() - get_coord();
	_output_pic.blit(r, rb);
	for (int k = 0; k < HighlightInfo::NBR_HIGHLIGHTS; ++k) {
		if (is_highlighted(k) && has_highlight_pic(k)) {
			use_highlight_pic(k).blit(r, rb);
		}
	}
	if (is_activated() && (_opt_pics & OptPic_SELECTION) != 0) {
		_selection_pic.blit(r, rb);
	}
	if (!_released_flag && _behaviour.get_mode() == PotBehaviour::Mode_DRAGGING
	    && (_opt_pics & OptPic_ARROW) != 0) {
		_arrow_pic.blit(r, rb);
	}
	return redraw_top_layer(msg, 0, 0);
}

int PotInterp::redraw_end(RedrawEnd& /*msg*/)
{
	return 0;
}

// Mouse ------------------------------------------------------------------------------------

int PotInterp::mouse_click(MouseClick& msg)
{
	const bool down_flag = (msg.get_state() != MouseMessage::MouseState_NONE);
	// A second press, or a release without a press.
	if (down_flag == _mouse_down_flag) {
		return 0;
	}
	_mouse_down_flag = down_flag;

	if (down_flag) {
		if (_cursor_checker_flag) {
			const Coord2D p = msg.get_pos() - get_coord();
			_press_x = p.x;
			int lo = 0;
			int hi = 0;
			compute_band(get_val(), lo, hi);
			if (p.y < lo || p.y > hi) {
				// Off the handle: another control may take the press.
				_mouse_down_flag = false;
				return 0;
			}
		}
		if (msg.get_dbl_click() != MouseMessage::MouseState_NONE) {
			// A gesture: written at the user's priority, which the host takes even right after
			// the drag of the first click (a lower tag would be refused for half a second).
			reset_to_neutral(200);
			_mouse_down_flag = false;
			return 1;
		}
		if (_behaviour.get_mode() != PotBehaviour::Mode_IDLE && !_released_flag) {
			return 1;
		}
		if (is_enable()) {
			stop_user_action();
			_behaviour.start_dragging(get_val());
		}
		return 1;
	}

	release_val(200);
	const int mode = _behaviour.get_mode();
	if (_cursor_checker_flag && mode == PotBehaviour::Mode_DRAGGING) {
		// The cursor reappears on the middle of the handle, in the column of the press.
		int lo = 0;
		int hi = 0;
		compute_band(get_val(), lo, hi);
		const float y = std::nearbyint(float(lo + hi) * 0.5f);
		_behaviour.set_mouse_release_pos(Coord2D(_press_x, int(y)));
	}
	// The timer keeps running: the value glides on to the target.
	_behaviour.stop_mouse_capture();
	_released_flag = true;
	if (mode == PotBehaviour::Mode_DRAGGING) {
		invalidate_all();
	}
	return 1;
}

int PotInterp::mouse_move(MouseMove& msg)
{
	if (_released_flag) {
		return 0;
	}
	const Coord2D& p = msg.get_pos();
	const int mode = _behaviour.get_mode();
	if (mode == PotBehaviour::Mode_DRAGGING) {
		// Upward motion drives the value; horizontal motion is the cross axis.
		_behaviour.drag_record_mouse_move(-p.y, p.x, _height, _xy_rate);
		double v = get_val();
		const double old = v;
		_behaviour.drag(v, Clock::get_time_stamp());
		if (v != old && !set_val_user(v, 200)) {
			stop_user_action();
		}
		return 1;
	}
	if (mode == PotBehaviour::Mode_ATTRACTING) {
		// Pulling away from the press point sets the glide speed to the signed square of
		// the distance, at once.
		int d = p.x - _side_click_press_pos.x;
		if (_cursor_checker_flag) {
			d = _side_click_press_pos.y - p.y;
		}
		if (std::abs(d) > 4) {
			_attraction_speed = float(double(d) * (double(std::abs(d)) * _side_click_speed) * 1.52587890625e-05);
			_behaviour.attract_set_uniform_mvt();
		}
		return 1;
	}
	return 0;
}

int PotInterp::mouse_capture_lost(MouseCaptureLost& /*msg*/)
{
	_behaviour.mouse_capture_lost();
	return 1;
}

// Timer ------------------------------------------------------------------------------------

int PotInterp::notify(Notify& msg)
{
	const bool last_shot_tick = _last_shot_timer_id != -1 && msg.get_id() == _last_shot_timer_id;
	if (_last_shot_timer_id != -1) {
		_last_drawn_val = _cur_val;
		invalidate_all();
		clear_last_fixed_shot();
	}
	// The last shot's tick only brings the sharp frame back. While the drag engine runs its own
	// timer, that timer moves the knob: a last-shot tick with the same time stamp as the glide's
	// would see no motion and end the glide early.
	if (last_shot_tick && _behaviour.get_timer_id() >= 0 && msg.get_id() != _behaviour.get_timer_id()) {
		return 0;
	}
	const double now = msg.get_time_stamp();
	double v = get_val();
	const double old = v;
	if (_mouse_down_flag) {
		reserve_val(200);
	}
	bool moving_flag = false;
	const int mode = _behaviour.get_mode();
	if (mode == PotBehaviour::Mode_DRAGGING) {
		moving_flag = _behaviour.drag(v, now);
	} else if (mode == PotBehaviour::Mode_ATTRACTING) {
		moving_flag = _behaviour.attract(v, now, _released_flag ? 0.0 : double(_attraction_speed));
	}
	const bool time_went_on = now > _last_tick_time;
	_last_tick_time = now;
	if (v == old) {
		if (!_released_flag || moving_flag || !time_went_on) {
			invalidate_all();
		} else {
			// The glide has come to rest after the release.
			stop_user_action();
			invalidate_all();
		}
		return 0;
	}
	int tag = 50;
	if (_mouse_down_flag || _behaviour.is_attract_mvt_uniform()) {
		tag = 200;
	}
	if (!set_val_user(v, tag)) {
		stop_user_action();
	}
	return 0;
}

// Side click -------------------------------------------------------------------------------

void PotInterp::start_side_click(double target, const Coord2D& pos)
{
	_mouse_down_flag = true;
	if (_behaviour.get_mode() != PotBehaviour::Mode_IDLE && !_released_flag) {
		return;
	}
	if (!is_enable()) {
		return;
	}
	stop_user_action();
	const Coord2D origin = (_side_click_ptr != nullptr) ? _side_click_ptr->get_coord() : Coord2D();
	_side_click_press_pos = origin + pos;
	const double v = get_val();
	const double dir = (target > v) ? 1.0 : ((target < v) ? -1.0 : 0.0);
	_attraction_speed = float(dir * _side_click_speed);
	_behaviour.start_attracting_with_target_val(v, target);
}

void PotInterp::end_side_click()
{
	_mouse_down_flag = false;
	_behaviour.stop_mouse_capture();
	_released_flag = true;
}

void PotInterp::instant_side_click(double value)
{
	stop_user_action();
	set_val_user(value, 200);
}

// Other handlers ---------------------------------------------------------------------------

void PotInterp::stop_user_action()
{
	_behaviour.stop();
	_released_flag = false;
	if (is_shown()) {
		create_last_fixed_shot();
	}
	invalidate_all();
}

void PotInterp::do_activate(bool flag)
{
	if (_side_click_ptr != nullptr) {
		if (flag) {
			_side_click_ptr->fade_in();
		} else {
			_side_click_ptr->fade_out();
		}
	}
}

void PotInterp::do_highlight(int /*index*/, bool /*on*/)
{
	invalidate_all();
}

int PotInterp::show_object(ShowObject& /*msg*/)
{
	invalidate_all();
	return 0;
}

int PotInterp::disconnecting(Disconnecting& /*msg*/)
{
	clear_last_fixed_shot();
	return 0;
}

}  // namespace reviru
