/*
 * Turns messages into calls of typed handlers, and value changes into rounds over the listeners.
 * send_message shows a message to the listeners before and after dispatch, which picks the handler
 * and keeps the shown and capture flags in step with what passes. Requests for the window climb
 * through pass_to_group, and accepted timers and captures are noted on the way.
 * release_window_links hands them back, which works only while _group_ptr is still set.
 * ListenerWalk counts the rounds in progress, and the calls that edit the list refuse to run
 * during one.
 */
#include "lib/reviru/ControlInterface.h"

#include "lib/reviru/EventListenerInterface.h"
#include "lib/reviru/OutlineRect.h"
#include "lib/reviru/RenderingBufferInterface.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

namespace reviru {

ControlInterface::ControlInterface() = default;

ControlInterface::ControlInterface(const Coord2D& rel_coord, EventListenerInterface* listener_ptr,
                                   double val, const Coord2D& size)
: BoundingBoxDefaultChecker(size)
, _val(val)
, _rel_coord(rel_coord)
{
	// set_ci runs before the derived part of the control exists, so a virtual call the listener
	// makes on the control from there reaches this class's version.
	set_listener(listener_ptr);
}

ControlInterface::~ControlInterface()
{
	// Normally the control has left its group (and so cleared its timers and let go of the
	// mouse) by now. If it has not, the group is still the way to the window. The listeners
	// may be gone already: none of them may see what the window answers.
	if (_group_ptr != nullptr
	    && (!_owned_timer_arr.empty() || _capture_held_flag || _direct_capture_held_flag)) {
		_listener_arr.clear();
		release_window_links();
	}
}

bool ControlInterface::check_point(const Coord2D& p) const
{
	// The box starts at the control's own origin: with _coord (100, 40), window point (110, 45) is
	// tested as (10, 5).
	return BoundingBoxDefaultChecker::check_point(p - _coord);
}

void ControlInterface::refresh_display()
{
	invalidate_all();
}

void ControlInterface::stop_user_action()
{
}

int ControlInterface::send_message(MessageInterface& msg)
{
	// The walk also covers dispatch, so a handler that edits the list gets an exception instead of
	// breaking the loops' iterators.
	ListenerWalk walk(*this);
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		listener_ptr->spy_message_pre(msg);
	}
	const int ret = dispatch(msg);
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		listener_ptr->spy_message_post(msg);
	}
	return ret;
}

// The order of the tests is fixed: a message class derived from two of these goes to the
// handler of the first.
int ControlInterface::dispatch(MessageInterface& msg)
{
	if (auto* m = dynamic_cast<Invalidate*>(&msg)) {
		return invalidate(*m);
	}
	if (auto* m = dynamic_cast<Redraw*>(&msg)) {
		// A hidden control answers 0 to the three redraw messages without its handler being
		// called.
		return is_shown() ? redraw(*m) : 0;
	}
	if (auto* m = dynamic_cast<RedrawBegin*>(&msg)) {
		return is_shown() ? redraw_begin(*m) : 0;
	}
	if (auto* m = dynamic_cast<RedrawEnd*>(&msg)) {
		return is_shown() ? redraw_end(*m) : 0;
	}
	if (auto* m = dynamic_cast<MouseCapture*>(&msg)) {
		const int ret = mouse_capture(*m);
		// Noted only when the capture was accepted and is for this control; one for another target
		// is not this control's to release. Noting it here keeps it working when a subclass
		// overrides mouse_capture, but a direct call of that handler goes unnoticed.
		if (ret == 0 && m->get_target() == static_cast<MessageHandlerInterface*>(this)) {
			_capture_held_flag = true;
		}
		return ret;
	}
	if (auto* m = dynamic_cast<MouseRelease*>(&msg)) {
		// The window ends the current capture whoever sends the release.
		_capture_held_flag = false;
		return mouse_release(*m);
	}
	if (auto* m = dynamic_cast<MouseCaptureLost*>(&msg)) {
		// Cleared before the handler runs, so a handler that leaves the group sends no release for
		// a capture already lost.
		_capture_held_flag = false;
		return mouse_capture_lost(*m);
	}
	if (auto* m = dynamic_cast<MouseMove*>(&msg)) {
		return mouse_move(*m);
	}
	if (auto* m = dynamic_cast<MouseClick*>(&msg)) {
		// A press activates an enabled control; a disabled one still sees the click.
		if (m->get_state() != MouseMessage::MouseState_NONE && _enabled_flag) {
			activate();
		}
		return mouse_click(*m);
	}
	if (auto* m = dynamic_cast<SetTimer*>(&msg)) {
		return set_timer(*m);
	}
	if (auto* m = dynamic_cast<ClearTimer*>(&msg)) {
		return clear_timer(*m);
	}
	if (auto* m = dynamic_cast<Notify*>(&msg)) {
		return notify(*m);
	}
	if (auto* m = dynamic_cast<KeyPressed*>(&msg)) {
		return key_pressed(*m);
	}
	if (auto* m = dynamic_cast<TextInputFinished*>(&msg)) {
		return text_input_finished(*m);
	}
	if (auto* m = dynamic_cast<ShowObject*>(&msg)) {
		const bool shown_flag = m->is_shown();
		// Stored before the handler, which can then rely on is_shown(). On hiding,
		// stop_user_action runs last, when invalidate_all already does nothing.
		_shown_flag.store(shown_flag, std::memory_order_release);
		const int ret = show_object(*m);
		if (!shown_flag) {
			stop_user_action();
		}
		return ret;
	}
	if (auto* m = dynamic_cast<Disconnecting*>(&msg)) {
		return disconnecting(*m);
	}
	if (auto* m = dynamic_cast<MouseDirectCapture*>(&msg)) {
		const int ret = mouse_direct_capture(*m);
		if (ret == 0 && m->get_target() == this) {
			_direct_capture_held_flag = true;
		}
		return ret;
	}
	if (auto* m = dynamic_cast<MouseDirectRelease*>(&msg)) {
		// Unlike MouseRelease, this names whose capture ends, so a release for another target
		// leaves the flag alone.
		if (m->get_target() == this) {
			_direct_capture_held_flag = false;
		}
		return mouse_direct_release(*m);
	}
	if (auto* m = dynamic_cast<MouseDirectMove*>(&msg)) {
		return mouse_direct_move(*m);
	}
	if (auto* m = dynamic_cast<MouseWheelMove*>(&msg)) {
		return mouse_wheel_move(*m);
	}
	// Text input and menu requests, and any other up message, climb on.
	if (dynamic_cast<MessageUp*>(&msg) != nullptr) {
		return pass_to_group(msg);
	}
	return -1;
}

// Value ------------------------------------------------------------------------------------

bool ControlInterface::change_val(double val, int tag, bool user_flag)
{
	ListenerWalk walk(*this);
	// All are asked before any is told: a refusal by the last listener leaves the first without a
	// change call, and the value as it was.
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		if (!listener_ptr->can_num_val_be_changed(tag)) {
			return false;
		}
	}
	if (user_flag) {
		for (EventListenerInterface* listener_ptr : _listener_arr) {
			// The value is handed along the list: if the first listener turns 0.5 into 0.6, the
			// second receives 0.6. The change_num_val round below goes on from that result.
			val = listener_ptr->change_num_val_user(val, tag);
		}
	} else {
		for (EventListenerInterface* listener_ptr : _listener_arr) {
			val = listener_ptr->change_num_val_auto(val, tag);
		}
	}
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		val = listener_ptr->change_num_val(val, tag);
	}
	// Stored after the last round, so get_val() still gives the old value inside the callbacks.
	_val.store(val, std::memory_order_release);
	// Only a user change with auto update off skips the refresh; an unchanged value still redraws.
	// The walk is still open here, so refresh_display must not edit the listener list.
	if (_auto_update_flag || !user_flag) {
		refresh_display();
	}
	return true;
}

bool ControlInterface::set_val_user(double val, int tag)
{
	return change_val(val, tag, true);
}

bool ControlInterface::set_val_auto(double val, int tag)
{
	return change_val(val, tag, false);
}

bool ControlInterface::reserve_val(int tag)
{
	// The first round reserves nothing, so a refusal there leaves no listener holding a
	// reservation. Without listeners the answer is true.
	ListenerWalk walk(*this);
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		if (!listener_ptr->can_num_val_be_changed(tag)) {
			return false;
		}
	}
	// Every listener reserves, whatever the others answered; the last one has the say.
	bool ret = true;
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		ret = listener_ptr->reserve_num_val(tag);
	}
	return ret;
}

void ControlInterface::release_val(int tag)
{
	// Reaches every listener, whatever each of them answered to the reservation.
	ListenerWalk walk(*this);
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		listener_ptr->release_num_val(tag);
	}
}

void ControlInterface::send_custom_event(long id, void* data_ptr)
{
	ListenerWalk walk(*this);
	for (EventListenerInterface* listener_ptr : _listener_arr) {
		listener_ptr->send_custom_event(id, data_ptr);
	}
}

// Listeners --------------------------------------------------------------------------------

void ControlInterface::check_not_walking(const char* method_0) const
{
	// The count does not tell threads apart: an edit also throws while set_val_auto walks the list
	// on another thread.
	if (_walk_depth.load(std::memory_order_acquire) > 0) {
		throw std::runtime_error(
			std::string("reviru::ControlInterface::") + method_0 + "() : Recursive call.");
	}
}

void ControlInterface::set_listener(EventListenerInterface* listener_ptr)
{
	// Checked before the list is touched, so a refused call leaves it as it was. Listeners dropped
	// here are not told.
	check_not_walking("set_listener");
	_listener_arr.clear();
	if (listener_ptr != nullptr) {
		_listener_arr.push_back(listener_ptr);
		listener_ptr->set_ci(*this);
	}
}

void ControlInterface::push_back_listener(EventListenerInterface* listener_ptr)
{
	check_not_walking("push_back_listener");
	if (listener_ptr != nullptr) {
		// Duplicates are accepted: a listener added twice is called twice in every round. It is
		// already in the list when set_ci runs.
		_listener_arr.push_back(listener_ptr);
		listener_ptr->set_ci(*this);
	}
}

void ControlInterface::push_back_listener_unique(EventListenerInterface* listener_ptr)
{
	// A listener already present moves behind the others and gets set_ci again; null changes
	// nothing.
	remove_listener(listener_ptr);
	push_back_listener(listener_ptr);
}

void ControlInterface::remove_listener(EventListenerInterface* listener_ptr)
{
	check_not_walking("remove_listener");
	_listener_arr.erase(
		std::remove(_listener_arr.begin(), _listener_arr.end(), listener_ptr),
		_listener_arr.end());
}

EventListenerInterface* ControlInterface::get_listener() const
{
	return _listener_arr.empty() ? nullptr : _listener_arr.front();
}

EventListenerInterface* ControlInterface::get_listener(int index) const
{
	assert(index >= 0 && index < int(_listener_arr.size()));
	return _listener_arr[size_t(index)];
}

// State ------------------------------------------------------------------------------------

// Runs on every press, also when the control is already active.
void ControlInterface::activate()
{
	// Set before the round, so the listeners already find is_activated() true.
	_activated_flag = true;
	{
		// The block closes this walk before do_activate, so the hook may edit the list when
		// activate() is called on its own. During a MouseClick the walk of send_message still
		// forbids it.
		ListenerWalk walk(*this);
		for (EventListenerInterface* listener_ptr : _listener_arr) {
			listener_ptr->activate();
		}
	}
	do_activate(true);
}

void ControlInterface::deactivate()
{
	_activated_flag = false;
	{
		ListenerWalk walk(*this);
		for (EventListenerInterface* listener_ptr : _listener_arr) {
			listener_ptr->deactivate();
		}
	}
	do_activate(false);
}

void ControlInterface::enable()
{
	// The hook runs before the flag changes, the reverse of activate(), so is_enable() still gives
	// the old state inside it.
	do_enable(true);
	_enabled_flag = true;
}

void ControlInterface::disable()
{
	do_enable(false);
	// Ends a drag or edit while the control still counts as enabled.
	stop_user_action();
	_enabled_flag = false;
}

void ControlInterface::highlight(int index, bool on)
{
	assert(index >= 0 && index < HighlightInfo::NBR_HIGHLIGHTS);
	// Keeps a wrong index off the array in builds where NDEBUG removes the assert.
	if (index >= 0 && index < HighlightInfo::NBR_HIGHLIGHTS) {
		_highlight_info.flag_arr[index] = on;
	}
	do_highlight(index, on);
}

bool ControlInterface::is_highlighted(int index) const
{
	assert(index >= 0 && index < HighlightInfo::NBR_HIGHLIGHTS);
	return index >= 0 && index < HighlightInfo::NBR_HIGHLIGHTS && _highlight_info.flag_arr[index];
}

// Position ---------------------------------------------------------------------------------

void ControlInterface::set_rel_coord(const Coord2D& rel_coord)
{
	_rel_coord = rel_coord;
	// Hidden or without a group, only the relative position is kept, and the absolute one waits
	// for refresh_coord. Otherwise group origin (100, 40) and rel_coord (10, 5) give (110, 45).
	// set_group sets both group pointers together, so the function is valid here.
	if (_group_ptr != nullptr && is_shown()) {
		_coord = _group_origin_fnc(*_group_ptr) + rel_coord;
	}
}

void ControlInterface::remove_from_group()
{
	if (_group_ptr != nullptr) {
		// Must come before the pointer is cleared, since the releases travel through it. A second
		// call finds no group and does nothing.
		release_window_links();
	}
	_group_ptr = nullptr;
	_group_origin_fnc = nullptr;
}

// Straight to the group: the control's own handlers are not needed to reach the window.
void ControlInterface::release_window_links()
{
	// Needs a group; both callers test for one.
	clear_owned_timers();
	if (_capture_held_flag) {
		// Dropped before the message goes out, so a call that comes back in here has nothing left
		// to release.
		_capture_held_flag = false;
		MouseRelease msg(*this);
		_group_ptr->send_message(msg);
	}
	if (_direct_capture_held_flag) {
		_direct_capture_held_flag = false;
		MouseDirectRelease msg(*this);
		_group_ptr->send_message(msg);
	}
}

// Timers -----------------------------------------------------------------------------------

bool ControlInterface::is_timer_owned(int id) const
{
	return std::find(_owned_timer_arr.begin(), _owned_timer_arr.end(), id)
	       != _owned_timer_arr.end();
}

// Straight to the group: the listeners may be gone when this runs from the destructor.
void ControlInterface::clear_owned_timers()
{
	std::vector<int> id_arr;
	// Takes the list over before sending, so a ClearTimer that comes back to this control cannot
	// disturb the loop.
	id_arr.swap(_owned_timer_arr);
	for (int id : id_arr) {
		ClearTimer msg(id);
		_group_ptr->send_message(msg);
	}
}

// Handlers ---------------------------------------------------------------------------------

int ControlInterface::pass_to_group(MessageInterface& msg)
{
	if (_group_ptr == nullptr) {
		return -1;
	}
	return _group_ptr->send_message(msg);
}

// In the base handlers a passed-on message returns the group's answer, or -1 without a group; the
// others return 0 and do nothing.
int ControlInterface::invalidate(Invalidate& msg) { return pass_to_group(msg); }
int ControlInterface::redraw_begin(RedrawBegin& /*msg*/) { return 0; }
int ControlInterface::redraw(Redraw& /*msg*/) { return 0; }
int ControlInterface::redraw_end(RedrawEnd& /*msg*/) { return 0; }
int ControlInterface::mouse_capture(MouseCapture& msg) { return pass_to_group(msg); }
int ControlInterface::mouse_release(MouseRelease& msg) { return pass_to_group(msg); }
int ControlInterface::mouse_capture_lost(MouseCaptureLost& /*msg*/) { return 0; }
int ControlInterface::mouse_move(MouseMove& /*msg*/) { return 0; }
int ControlInterface::mouse_click(MouseClick& /*msg*/) { return 0; }

int ControlInterface::set_timer(SetTimer& msg)
{
	const int ret = pass_to_group(msg);
	const MessageHandlerInterface* self_ptr = this;
	// The window answers first, and only an accepted timer for this control is noted. An id set
	// again is listed once, because one ClearTimer ends it.
	if (ret == 0 && msg.get_target() == self_ptr && !is_timer_owned(msg.get_id())) {
		_owned_timer_arr.push_back(msg.get_id());
	}
	return ret;
}

int ControlInterface::clear_timer(ClearTimer& msg)
{
	const int ret = pass_to_group(msg);
	// Forgotten whatever the group answered, so an id whose clearing failed is not sent again on
	// leaving.
	_owned_timer_arr.erase(
		std::remove(_owned_timer_arr.begin(), _owned_timer_arr.end(), msg.get_id()),
		_owned_timer_arr.end());
	return ret;
}

int ControlInterface::notify(Notify& /*msg*/) { return 0; }
int ControlInterface::key_pressed(KeyPressed& /*msg*/) { return 0; }
int ControlInterface::text_input_finished(TextInputFinished& /*msg*/) { return 0; }
int ControlInterface::show_object(ShowObject& /*msg*/) { return 0; }
int ControlInterface::disconnecting(Disconnecting& /*msg*/) { return 0; }
int ControlInterface::mouse_direct_capture(MouseDirectCapture& msg) { return pass_to_group(msg); }
int ControlInterface::mouse_direct_release(MouseDirectRelease& msg) { return pass_to_group(msg); }
int ControlInterface::mouse_direct_move(MouseDirectMove& /*msg*/) { return 0; }
int ControlInterface::mouse_wheel_move(MouseWheelMove& /*msg*/) { return 0; }

int ControlInterface::invalidate_all()
{
	if (!is_shown()) {
		return 0;
	}
	// Moves the box to window coordinates: (0, 0, 20, 10) at (110, 45) becomes (110, 45, 130, 55).
	// Going through send_message lets the spies and an overridden invalidate() see the request.
	Invalidate msg(get_box() + _coord);
	return send_message(msg);
}

// Top layer --------------------------------------------------------------------------------

void ControlInterface::set_top_layer_nbr_pic(int n)
{
	assert(n >= 0);
	_top_layer_arr.resize(size_t(std::max(n, 0)));
	// Entries that survive the resize still hold their old picture; the flag alone keeps it from
	// being drawn. The current index is left as it is, even if it now lies past the end.
	for (TopLayerPicture& entry : _top_layer_arr) {
		entry.empty_flag = true;
	}
}

void ControlInterface::set_top_layer_pic(int index, const Picture& picture)
{
	assert(index >= 0 && index < get_top_layer_nbr_pic());
	if (index >= 0 && index < get_top_layer_nbr_pic()) {
		_top_layer_arr[size_t(index)].picture = picture;
		_top_layer_arr[size_t(index)].empty_flag = false;
	}
}

void ControlInterface::set_cur_top_layer_pic(int index)
{
	// Not checked here, so an entry may be selected before it exists; redraw_top_layer tests the
	// index each time.
	_cur_top_layer_pic = index;
	invalidate_all();
}

int ControlInterface::redraw_top_layer(Redraw& msg, int dx, int dy)
{
	// The area to repaint, in control coordinates. For a control at (110, 45) and an area starting
	// at (115, 50) it starts at (5, 5), so the picture is read from there, moved by the layer
	// offset and dx, dy, and a partial redraw lines up with a full one.
	const Rect r = msg.get_dest_rect() - _coord;
	if (!_top_layer_enabled_flag || _top_layer_arr.empty()) {
		return 0;
	}
	// An index that selects no entry draws nothing.
	if (_cur_top_layer_pic < 0 || _cur_top_layer_pic >= get_top_layer_nbr_pic()) {
		return 0;
	}
	const TopLayerPicture& entry = _top_layer_arr[size_t(_cur_top_layer_pic)];
	if (entry.empty_flag || msg.get_rend_buf_ref() == nullptr) {
		return 0;
	}
	entry.picture.blit_subpix(float(r.x1 + _top_layer_offset.x + dx), float(r.y1 + _top_layer_offset.y + dy),
	                          Coord2D(r.get_width(), r.get_height()), *msg.get_rend_buf_ref());
	return 0;
}

void ControlInterface::draw_bounding_rect(Redraw& msg)
{
	AlphaRGB color;
	color.a = 255;
	if (_outline_toggle_flag) {
		color.g = 255;
	} else {
		color.r = 255;
	}
	// Flips on every call, also when there is no buffer to draw into.
	_outline_toggle_flag = !_outline_toggle_flag;
	if (msg.get_rend_buf_ref() == nullptr) {
		return;
	}
	OutlineRect outline;
	outline.set_color(color);
	// The buffer starts at the top left of the redrawn area: a control at (110, 45) in an area
	// from (100, 40) gets its outline at (10, 5).
	outline.draw(*msg.get_rend_buf_ref(), get_box() + _coord - msg.get_dest_rect().get_top_left());
}

// ListenerWalk -----------------------------------------------------------------------------

ControlInterface::ListenerWalk::ListenerWalk(ControlInterface& control)
: _control(control)
{
	_control._walk_depth.fetch_add(1, std::memory_order_acq_rel);
}

ControlInterface::ListenerWalk::~ListenerWalk()
{
	// Being a destructor, this also runs when a callback throws, so the list does not stay locked.
	_control._walk_depth.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace reviru
