/*
 * Connects a Carbon window to the layout tree: native events become messages for the tree, and the
 * tree's requests come back through send_message(). Input goes to the mouse capturer or else to
 * the root, but a running text edit takes keys, presses and drags for itself. Areas to repaint
 * gather in _dirty; a composited window paints them when its view gets a draw event, a
 * non-composited one from window_update() or idle(). Invalidations from other threads wait in a
 * ring that idle() empties. handle_event(), redraw(), idle() and timer ticks do nothing while the
 * window reference is null, that is before do_open() and after do_close().
 */
#include "lib/reviru/reviru_mac/WindowMachO.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/SPTreeNodeInterface.h"
#include "lib/reviru/reviru_mac/MenuMachO.h"
#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"
#include "lib/reviru/reviru_mac/TextLineEditorMachO.h"

#include "platform/quickdraw/QuickDraw.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace reviru {

namespace {

// In the order the host adapter installs them; the composited list leaves out the raw keys,
// which reach a composited window as text input.
const EventTypeSpec EVENT_ARR_COMPOSITED[] = {
	{kEventClassMouse, kEventMouseDown},
	{kEventClassMouse, kEventMouseUp},
	{kEventClassMouse, kEventMouseMoved},
	{kEventClassMouse, kEventMouseDragged},
	{kEventClassMouse, kEventMouseWheelMoved},
	{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
	{kEventClassWindow, kEventWindowDrawContent},
	{kEventClassWindow, kEventWindowBoundsChanged},
	{kEventClassWindow, kEventWindowActivated},
	{kEventClassWindow, kEventWindowDeactivated},
	{kEventClassWindow, kEventWindowShown}};

// Text input is listed beside the raw keys, but dispatch_event() turns it down in a non-composited
// window, so one key press is not handled twice.
const EventTypeSpec EVENT_ARR_NON_COMPOSITED[] = {
	{kEventClassMouse, kEventMouseDown},
	{kEventClassMouse, kEventMouseUp},
	{kEventClassMouse, kEventMouseMoved},
	{kEventClassMouse, kEventMouseDragged},
	{kEventClassMouse, kEventMouseWheelMoved},
	{kEventClassKeyboard, kEventRawKeyDown},
	{kEventClassKeyboard, kEventRawKeyRepeat},
	{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
	{kEventClassWindow, kEventWindowDrawContent},
	{kEventClassWindow, kEventWindowBoundsChanged},
	{kEventClassWindow, kEventWindowActivated},
	{kEventClassWindow, kEventWindowDeactivated},
	{kEventClassWindow, kEventWindowShown}};

// Installed by do_open() on the drawing view itself: the draw event brings the context to paint
// with, the bounds event the view's position.
const EventTypeSpec VIEW_EVENT_ARR[] = {
	{kEventClassControl, kEventControlDraw},
	{kEventClassControl, kEventControlBoundsChanged}};

// Falls back to def when the event lacks the parameter, which lets handle_mouse_event() read wheel
// and button values from every kind of mouse event. T must have the size that the given type
// delivers.
template <class T>
T get_param(EventRef event_ref, EventParamName name, EventParamType type, T def)
{
	T val = def;
	if (GetEventParameter(event_ref, name, type, nullptr, sizeof(val), nullptr, &val) != noErr) {
		val = def;
	}
	return val;
}

// The command key is not carried over; press() uses it to choose the button state instead.
MouseMessage::AltKeys make_alt_keys(UInt32 modifiers)
{
	int alt = MouseMessage::AltKeys_NONE;
	if ((modifiers & controlKey) != 0) {
		alt |= MouseMessage::AltKeys_CONTROL;
	}
	if ((modifiers & shiftKey) != 0) {
		alt |= MouseMessage::AltKeys_SHIFT;
	}
	if ((modifiers & optionKey) != 0) {
		alt |= MouseMessage::AltKeys_OPTION;
	}
	return MouseMessage::AltKeys(alt);
}

// Towards zero, bounded to the 32-bit range.
int32_t cut_to_int(CGFloat v)
{
	// Only NaN differs from itself, and converting it to an integer is undefined.
	if (!(v == v)) {
		return 0;
	}
	v = std::max<CGFloat>(std::min<CGFloat>(v, 2147483647.0), -2147483648.0);
	return int32_t(v);
}

Coord2D cut_to_int(const CGPoint& p)
{
	return Coord2D(cut_to_int(p.x), cut_to_int(p.y));
}

}  // namespace

// Port saving ------------------------------------------------------------------------------

WindowMachO::PortSaver::PortSaver(WindowRef win_ref)
{
	// The current port is global to QuickDraw, so it is fetched before the switch and put back by
	// the destructor, also when an exception leaves the scope.
	GetPort(&_old_port);
	SetPortWindowPort(win_ref);
}

WindowMachO::PortSaver::~PortSaver()
{
	SetPort(_old_port);
}

// Construction -----------------------------------------------------------------------------

WindowMachO::WindowMachO(const Coord2D& size)
: WindowInterface(size)
, _creating_task(MPCurrentTaskID())
, _inval_ring(RING_SIZE)
{
	// This class owns the three objects; the base only gets pointers to them, which the destructor
	// clears before deleting.
	_rd_buf_ptr = new RenderingBufferMachO(Coord2D(TILE_SIZE, TILE_SIZE));
	_editor_ptr = new TextLineEditorMachO(*this);
	_menu_ptr = new MenuMachO(*this);
	set_rd_buf(_rd_buf_ptr);
	set_text_line_editor(_editor_ptr);
	set_menu(_menu_ptr);
	QLOG_INFO("WindowMachO::WindowMachO () : using NATIVE HIViewSetNeedsDisplayInRect");
}

WindowMachO::~WindowMachO()
{
	QLOG_INFO("WindowMachO::~WindowMachO entry...");
	// An exception leaving a destructor would end the program, so each is logged and stopped here.
	try {
		// A window destroyed while open must not leave its view calling back into it.
		remove_draw_handler();

		// Each pointer held by the base is cleared before its object dies. _cur_editor_ptr goes
		// too, as it may point to the same editor.
		set_menu(nullptr);
		delete _menu_ptr;
		_menu_ptr = nullptr;
		set_text_line_editor(nullptr);
		_cur_editor_ptr = nullptr;
		delete _editor_ptr;
		_editor_ptr = nullptr;
		set_rd_buf(nullptr);
		delete _rd_buf_ptr;
		_rd_buf_ptr = nullptr;

		if (!_timer_list.empty()) {
			QLOG_ERROR("### ERROR WindowMachO::~WindowMachO : Found %1% remaining timers !!! Deleting...",
			           int(_timer_list.size()));
			for (TimerEntry& entry : _timer_list) {
				QLOG_INFO("### Deleting timer id = %1%...", entry.id);
				// The native timer holds the entry's address; left installed, it would call
				// timer_proc() with an entry that no longer exists.
				RemoveEventLoopTimer(entry.timer_ref);
			}
			_timer_list.clear();
		}
		QLOG_INFO("WindowMachO::~WindowMachO OK");
	} catch (const std::runtime_error& e) {
		QLOG_ERROR("runtime_error catched in WindowMachO::~WindowMachO : '%1%'", e.what());
	} catch (const std::bad_alloc&) {
		QLOG_ERROR("bad_alloc catched in WindowMachO::~WindowMachO.");
	} catch (...) {
		QLOG_ERROR("Unknow exception catched in WindowMachO::~WindowMachO.");
	}
}

// Host adapter -------------------------------------------------------------------------------

const EventTypeSpec* WindowMachO::get_handled_event_arr(int& count) const
{
	// The flag is settled in do_open(), so the list matches the window only once it is open.
	if (_composited_flag) {
		count = int(sizeof(EVENT_ARR_COMPOSITED) / sizeof(EVENT_ARR_COMPOSITED[0]));
		return EVENT_ARR_COMPOSITED;
	}
	count = int(sizeof(EVENT_ARR_NON_COMPOSITED) / sizeof(EVENT_ARR_NON_COMPOSITED[0]));
	return EVENT_ARR_NON_COMPOSITED;
}

void WindowMachO::set_offset(int x, int y)
{
	// Shifts the origin that mouse positions are measured from. The tile buffer keeps an offset of
	// its own, which this does not touch.
	QLOG_INFO("WindowMachO::set_offset %1%, %2%", x, y);
	_offset_x = x;
	_offset_y = y;
}

Rect WindowMachO::get_plugin_aera() const
{
	// Uses the largest size, not the current one, so invalidating this area covers whatever the
	// window can show.
	return Rect(0, 0, get_max_size().x, get_max_size().y);
}

// Open and close -----------------------------------------------------------------------------

int WindowMachO::do_open(void* native_window_ptr)
{
	_win_ref = static_cast<WindowRef>(native_window_ptr);
	WindowAttributes attributes = 0;
	const OSStatus attr_err = GetWindowAttributes(_win_ref, &attributes);
	if (attr_err != noErr) {
		QLOG_ERROR("WindowMachO::is_composited GetWindowAttributes failed with error %1%", int(attr_err));
		// When the attributes can't be read, the window is treated as non-composited.
		attributes = 0;
	}
	_composited_flag = ((attributes & kWindowCompositingAttribute) != 0);
	_rd_buf_ptr->set_composited(_composited_flag);

	const Coord2D& max_size = get_max_size();
	if (_composited_flag) {
		_rd_buf_ptr->set_bounds(max_size.x, max_size.y);
	} else {
		// The content height may differ from the plug-in's, and it can change:
		// delayed_redraw_non_composited() measures it again before each paint.
		_rd_buf_ptr->set_bounds(max_size.x, content_height());
	}

	if (_composited_flag) {
		QLOG_INFO("WindowMachO::do_open window is composited");
		// QuickDraw's order is top, left, bottom, right, so y comes before x: 640 by 480 gives {0,
		// 0, 480, 640}.
		const ::Rect bounds{0, 0, SInt16(max_size.y), SInt16(max_size.x)};
		OSStatus err = CreateUserPaneControl(_win_ref, &bounds, kControlSupportsEmbedding, &_view_ref);
		if (err != noErr) {
			QLOG_ERROR("WindowMachO::do_open CreateUserPaneControl failed with error %1%", int(err));
			_view_ref = nullptr;
		}
		// Without a parent view the pane stays where its creation put it.
		if (_view_ref != nullptr && _parent_view_ref != nullptr) {
			err = HIViewAddSubview(_parent_view_ref, _view_ref);
			if (err != noErr) {
				QLOG_ERROR("WindowMachO::do_open HIViewAddSubview failed with error %1%", int(err));
			}
		}
		// The handler receives this object as a bare pointer, so it must be removed before the
		// object dies; do_close() and the destructor both see to that. A null reference tells them
		// there is nothing to remove.
		err = InstallEventHandler(GetControlEventTarget(_view_ref), handle_view_event_proc,
		                          sizeof(VIEW_EVENT_ARR) / sizeof(VIEW_EVENT_ARR[0]), VIEW_EVENT_ARR, this,
		                          &_draw_handler_ref);
		if (err != noErr) {
			QLOG_ERROR("WindowMachO::do_open InstallEventHandler failed with error %1%", int(err));
			_draw_handler_ref = nullptr;
		}
	} else {
		QLOG_INFO("WindowMachO::do_open window is NOT composited");
	}

	// Must follow the creation of the view: in a composited window run_zone() can ask the system
	// for a draw event only through _view_ref.
	resize();

	if (!_composited_flag) {
		const ::Rect r{0, 0, SInt16(max_size.y), SInt16(max_size.x)};
		// Invalidation alone only fills _dirty in a non-composited window; this makes the system
		// send an update event as well.
		InvalWindowRect(_win_ref, &r);
	}
	return 0;
}

int WindowMachO::do_close()
{
	int ret = 0;
	if (_draw_handler_ref != nullptr) {
		QLOG_INFO("WindowMachO::do_close removing HIView handler");
		ret = RemoveEventHandler(_draw_handler_ref);
		_draw_handler_ref = nullptr;
	}
	// With the window reference null, timers still installed may go on firing, but tick() returns
	// at once.
	_view_ref = nullptr;
	_win_ref = nullptr;
	return ret;
}

// Does what do_close() does for the handler but drops the error, since the destructor has nobody
// to return it to. After do_close() it finds a null reference and does nothing.
void WindowMachO::remove_draw_handler()
{
	if (_draw_handler_ref != nullptr) {
		RemoveEventHandler(_draw_handler_ref);
		_draw_handler_ref = nullptr;
	}
}

// Goes through send_message() and not straight to run_zone(), so that a call from another thread
// is queued.
void WindowMachO::resize()
{
	if (_win_ref != nullptr) {
		Invalidate msg(0, 0, get_max_size().x, get_max_size().y);
		send_message(msg);
	}
}

// Gives 0 while no window is open.
int WindowMachO::content_height() const
{
	::Rect content{0, 0, 0, 0};
	if (_win_ref != nullptr) {
		GetWindowBounds(_win_ref, kWindowContentRgn, &content);
	}
	return content.bottom - content.top;
}

// Events ---------------------------------------------------------------------------------

bool WindowMachO::handle_event(EventRef event_ref)
{
	if (_win_ref == nullptr || event_ref == nullptr) {
		return false;
	}
	// Comes after the null check because switching the port needs a window. It lasts for the whole
	// dispatch, so the handlers run with this window's port current.
	PortSaver port_saver(_win_ref);
	return dispatch_event(event_ref);
}

bool WindowMachO::dispatch_event(EventRef event_ref)
{
	switch (GetEventClass(event_ref)) {
	case kEventClassKeyboard:
		return handle_keyboard_event(event_ref);
	case kEventClassMouse:
		return handle_mouse_event(event_ref);
	case kEventClassTextInput:
		// In a non-composited window the same key has already come as a raw key event.
		return _composited_flag && handle_keyboard_event(event_ref);
	case kEventClassWindow:
		handle_window_event(event_ref);
		// Window events are reported as not handled even though they were acted on, so that others
		// still get them.
		return false;
	default:
		return false;
	}
}

void WindowMachO::handle_window_event(EventRef event_ref)
{
	switch (GetEventKind(event_ref)) {
	case kEventWindowDrawContent:
	case kEventWindowShown:
	case kEventWindowBoundsChanged:
		window_update();
		break;
	case kEventWindowActivated:
		activate(true);
		break;
	case kEventWindowDeactivated:
		activate(false);
		break;
	default:
		break;
	}
}

void WindowMachO::redraw()
{
	if (_win_ref == nullptr) {
		return;
	}
	// This call does not come through handle_event(), so it has to switch the port itself.
	PortSaver port_saver(_win_ref);
	window_update();
}

void WindowMachO::window_update()
{
	// A composited window is only marked here and painted when the system sends the draw event;
	// the other kind is painted before this returns.
	if (_composited_flag) {
		invalidate_all();
	} else {
		_dirty.push_back_rect(get_plugin_aera());
		delayed_redraw_non_composited();
	}
}

void WindowMachO::activate(bool active_flag)
{
	if (_cur_editor_ptr != nullptr) {
		_cur_editor_ptr->activate(active_flag);
	}
	if (active_flag) {
		Invalidate msg(0, 0, get_max_size().x, get_max_size().y);
		send_message(msg);
	}
}

// Skips the thread check of send_message(), so it belongs on the creating thread only.
void WindowMachO::invalidate_all()
{
	run_zone(get_plugin_aera());
}

// Mouse ------------------------------------------------------------------------------------

Coord2D WindowMachO::get_global_origin() const
{
	::Rect port_bounds{0, 0, 0, 0};
	if (_win_ref != nullptr) {
		GetWindowBounds(_win_ref, kWindowGlobalPortRgn, &port_bounds);
	}
	// A port at 100, 50 with an offset of 8, 4 has its origin at 108, 54; a mouse at 118, 64 on
	// the screen is then on window pixel 10, 10.
	return Coord2D(port_bounds.left + _offset_x, port_bounds.top + _offset_y);
}

bool WindowMachO::is_inside(const CGPoint& pos) const
{
	const Coord2D& size = get_size();
	// The far edges are outside: with a width of 300, x 299.5 is in and 300 is not.
	return 0 <= pos.x && pos.x < size.x && 0 <= pos.y && pos.y < size.y;
}

bool WindowMachO::handle_mouse_event(EventRef event_ref)
{
	const HIPoint global = get_param<HIPoint>(event_ref, kEventParamMouseLocation, typeHIPoint, HIPoint{0, 0});
	const UInt32 modifiers = get_param<UInt32>(event_ref, kEventParamKeyModifiers, typeUInt32, 0);
	const EventMouseButton button =
		get_param<EventMouseButton>(event_ref, kEventParamMouseButton, typeMouseButton, 0);
	const UInt32 click_count = get_param<UInt32>(event_ref, kEventParamClickCount, typeUInt32, 0);
	const EventMouseWheelAxis axis =
		get_param<EventMouseWheelAxis>(event_ref, kEventParamMouseWheelAxis, typeMouseWheelAxis, 0);
	const SInt32 delta = get_param<SInt32>(event_ref, kEventParamMouseWheelDelta, typeSInt32, 0);

	// Comes before the dispatch, because delivered_pos() and the capture branch of send_message()
	// ask the cursor manager about the mouse.
	_cursor_mgr.set_mouse_location(cut_to_int(global));

	const Coord2D origin = get_global_origin();
	const CGPoint pos = CGPointMake(global.x - origin.x, global.y - origin.y);
	const bool inside_flag = is_inside(pos);

	switch (GetEventKind(event_ref)) {
	case kEventMouseDown: {
		if (inside_flag) {
			SelectWindow(_win_ref);
		}
		// A press with command, option and control all held is left to others: the tree never sees
		// it, though the window has been selected by then.
		const UInt32 all_three = cmdKey | optionKey | controlKey;
		if ((modifiers & all_three) == all_three) {
			return false;
		}
		press(pos, true, button, modifiers, click_count != 1);
		break;
	}
	case kEventMouseUp:
		press(pos, false, button, modifiers, false);
		break;
	case kEventMouseMoved:
		move(pos, false);
		break;
	case kEventMouseDragged:
		move(pos, true);
		break;
	case kEventMouseWheelMoved:
		wheel(pos, axis, delta, modifiers);
		break;
	default:
		return false;
	}
	// Positions outside are still delivered, which a capturer needs when a drag leaves the window,
	// but the event is claimed only when it happened inside.
	return inside_flag;
}

// A capturer gets the mouse wherever it is. The result may be null when there is neither capturer
// nor root, and callers check for that.
MessageHandlerInterface* WindowMachO::choose_target() const
{
	MessageHandlerInterface* capturer_ptr = get_mouse_capturer();
	if (capturer_ptr != nullptr) {
		return capturer_ptr;
	}
	return get_ctrl_group_root();
}

// Under a relative capture the target gets the movement in place of the position. Callers
// therefore use the real position for anything else before asking for this one.
Coord2D WindowMachO::delivered_pos(const Coord2D& pos)
{
	if (get_mouse_capturer() != nullptr && get_capture_type() == MouseCapture::TrackingType_RELATIVE) {
		return _cursor_mgr.get_delta_mouse_move();
	}
	return pos;
}

void WindowMachO::press(const CGPoint& pos, bool down_flag, EventMouseButton button, UInt32 modifiers,
                        bool multi_flag)
{
	// While an edit runs the tree gets neither presses nor releases, even with a capturer set.
	if (_cur_editor_ptr != nullptr) {
		_cur_editor_ptr->mouse(pos, down_flag);
		return;
	}
	MessageHandlerInterface* target_ptr = choose_target();
	if (target_ptr == nullptr) {
		return;
	}
	int state = MouseMessage::MouseState_NONE;
	// Command turns a primary press into a secondary one, and a button beyond the first two passes
	// its own number as the state: button 3 gives 3. A release keeps MouseState_NONE.
	if (down_flag) {
		if (button == kEventMouseButtonPrimary) {
			state = ((modifiers & cmdKey) != 0) ? MouseMessage::MouseState_SECONDARY : MouseMessage::MouseState_MAIN;
		} else if (button == kEventMouseButtonSecondary) {
			state = MouseMessage::MouseState_SECONDARY;
		} else {
			state = int(button);
		}
	}
	const Coord2D p = delivered_pos(cut_to_int(pos));
	// The last argument carries the multiple click. A double click of the primary button with
	// command and shift held is sent as SECONDARY, with SHIFT in the keys and MAIN at the end.
	MouseClick msg(Rect::make_point(p), p, MouseMessage::MouseState(state), make_alt_keys(modifiers),
	               multi_flag ? MouseMessage::MouseState_MAIN : MouseMessage::MouseState_NONE);
	target_ptr->send_message(msg);
}

void WindowMachO::move(const CGPoint& pos, bool dragged_flag)
{
	// Only drags go to the editor; plain moves still reach the tree during an edit. The editor
	// gets true for the button because a drag means it is held.
	if (_cur_editor_ptr != nullptr && dragged_flag) {
		_cur_editor_ptr->mouse(pos, true);
		return;
	}
	const Coord2D p = cut_to_int(pos);
	// Sent with the true window position whether or not the mouse is captured; the MouseMove
	// message below exists only for a capture.
	mouse_direct_move(p);
	if (!_cursor_mgr.is_mouse_captured()) {
		return;
	}
	MessageHandlerInterface* target_ptr = choose_target();
	if (target_ptr == nullptr) {
		return;
	}
	const Coord2D d = delivered_pos(p);
	MouseMove msg(Rect::make_point(d), d);
	target_ptr->send_message(msg);
}

void WindowMachO::wheel(const CGPoint& pos, EventMouseWheelAxis axis, SInt32 delta, UInt32 modifiers)
{
	// The wheel is ignored during an edit, so the controls beneath the field can't change
	// meanwhile.
	if (_cur_editor_ptr != nullptr) {
		return;
	}
	MessageHandlerInterface* target_ptr = choose_target();
	if (target_ptr == nullptr) {
		return;
	}
	const Coord2D p = delivered_pos(cut_to_int(pos));
	// One event carries one axis, so the other delta is 0: -3 on the Y axis becomes 0, -3.
	const float delta_x = (axis == kEventMouseWheelAxisX) ? float(delta) : 0.0f;
	const float delta_y = (axis == kEventMouseWheelAxisY) ? float(delta) : 0.0f;
	MouseWheelMove msg(Rect::make_point(p), p, delta_x, delta_y, make_alt_keys(modifiers));
	target_ptr->send_message(msg);
}

// Keyboard ---------------------------------------------------------------------------------

bool WindowMachO::handle_keyboard_event(EventRef event_ref)
{
	const UInt32 kind = GetEventKind(event_ref);
	EventRef key_event_ref = event_ref;
	// A text input event wraps the raw key event, which holds the Mac character, key code and
	// modifiers. If it can't be fetched, the outer event is read instead and absent values come
	// out as 0.
	if (GetEventClass(event_ref) == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
		EventRef raw_ref = nullptr;
		if (GetEventParameter(event_ref, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
		                      sizeof(raw_ref), nullptr, &raw_ref)
		        == noErr
		    && raw_ref != nullptr) {
			key_event_ref = raw_ref;
		}
	}
	const unsigned char character =
		get_param<unsigned char>(key_event_ref, kEventParamKeyMacCharCodes, typeChar, 0);
	const UInt32 modifiers = get_param<UInt32>(key_event_ref, kEventParamKeyModifiers, typeUInt32, 0);
	const UInt32 key_code = get_param<UInt32>(key_event_ref, kEventParamKeyCode, typeUInt32, 0);

	// Raw key down and repeat, or text input for a key event (both kinds 1 and 2).
	if (kind != 1 && kind != 2) {
		return false;
	}
	// Without an edit the key is not claimed, so it stays available to others. During one it is
	// claimed whatever key() returns.
	if (_cur_editor_ptr == nullptr) {
		return false;
	}
	_cur_editor_ptr->key(char(character), key_code, modifiers);
	return true;
}

// Up messages ------------------------------------------------------------------------------

int WindowMachO::send_message(MessageInterface& msg)
{
	// -1 means that the message was not handled: it is no upward message, or no branch below knows
	// its type.
	if (dynamic_cast<MessageUp*>(&msg) == nullptr) {
		return -1;
	}
	if (auto* m = dynamic_cast<Invalidate*>(&msg)) {
		// _dirty and the view are used without a lock, so only the creating task touches them.
		// Other tasks queue the rectangle, which takes effect in a later idle().
		if (MPCurrentTaskID() == _creating_task) {
			run_zone(m->get_zone());
		} else {
			// A full ring drops the rectangle.
			_inval_ring.push(m->get_zone());
		}
		return 0;
	}
	if (auto* m = dynamic_cast<MouseCapture*>(&msg)) {
		// The cursor manager works in screen coordinates, the capture in window ones, hence the
		// subtraction of the origin.
		const Coord2D pos = _cursor_mgr.get_mouse_location() - get_global_origin();
		capture_mouse(*m->get_target(), m->get_tracking_type(), &pos);
		_cursor_mgr.capture(m->get_tracking_type());
		return 0;
	}
	if (auto* m = dynamic_cast<MouseRelease*>(&msg)) {
		// A release without a capture is ignored, so the cursor is not released for a capture that
		// never took place.
		if (get_mouse_capturer() != nullptr) {
			release_mouse();
			if (m->has_new_pos()) {
				// The new position is in window coordinates and goes back to screen ones: 10, 10
				// with the origin at 108, 54 gives 118, 64.
				_cursor_mgr.release(get_global_origin() + m->get_new_pos());
			} else {
				_cursor_mgr.release();
			}
		}
		return 0;
	}
	if (auto* m = dynamic_cast<MouseDirectCapture*>(&msg)) {
		capture_direct_mouse(*m->get_target());
		return 0;
	}
	if (auto* m = dynamic_cast<MouseDirectRelease*>(&msg)) {
		release_direct_mouse(*m->get_target());
		return 0;
	}
	if (auto* m = dynamic_cast<SetTimer*>(&msg)) {
		return set_timer_native(*m);
	}
	if (auto* m = dynamic_cast<ClearTimer*>(&msg)) {
		return clear_timer_native(*m);
	}
	if (auto* m = dynamic_cast<TextInputRequest*>(&msg)) {
		return begin_text_input(*m);
	}
	if (auto* m = dynamic_cast<TextInputStop*>(&msg)) {
		return stop_text_input(*m);
	}
	if (auto* m = dynamic_cast<MenuRequest*>(&msg)) {
		return run_menu(*m);
	}
	return -1;
}

void WindowMachO::run_zone(const Rect& zone)
{
	if (_win_ref == nullptr) {
		return;
	}
	const Coord2D& max_size = get_max_size();
	// With a largest size of 300 by 200, a zone from -10, -10 to 50, 250 is cut to 0, 0 to 50,
	// 200.
	const Rect clipped(std::max(zone.x1, 0), std::max(zone.y1, 0), std::min(zone.x2, max_size.x),
	                   std::min(zone.y2, max_size.y));
	_dirty.push_back_rect(clipped);
	// Both steps are needed in a composited window: the system's mark brings the draw event, and
	// delayed_redraw() then takes the areas from _dirty. In the other kind, idle() finds them
	// there.
	if (_composited_flag && _view_ref != nullptr && !clipped.is_empty()) {
		const HIRect r = CGRectMake(clipped.x1, clipped.y1, clipped.get_width(), clipped.get_height());
		HIViewSetNeedsDisplayInRect(_view_ref, &r, true);
	}
}

// Timers -----------------------------------------------------------------------------------

int WindowMachO::set_timer_native(SetTimer& msg)
{
	// The target is registered before the native timer starts, so that the first tick can find it
	// by its id.
	set_timer(msg.get_id(), *msg.get_target());
	_timer_list.push_back(TimerEntry{this, msg.get_id(), nullptr});
	TimerEntry& entry = _timer_list.back();
	// The first tick is due at once, then one every get_delay() seconds. The timer keeps the
	// entry's address, so the entry must not move in memory while others come and go.
	const OSStatus err = InstallEventLoopTimer(GetCurrentEventLoop(), 0, double(msg.get_delay()), timer_proc,
	                                           &entry, &entry.timer_ref);
	if (err != noErr) {
		// The control keeps no timer it was refused, so it would never clear this one.
		_timer_list.pop_back();
		clear_timer(msg.get_id());
	}
	return err;
}

int WindowMachO::clear_timer_native(ClearTimer& msg)
{
	const auto it = std::find_if(_timer_list.begin(), _timer_list.end(),
	                             [&msg](const TimerEntry& e) { return e.id == msg.get_id(); });
	if (it != _timer_list.end()) {
		// The timer goes first, because it still points to the entry that the next line destroys.
		RemoveEventLoopTimer(it->timer_ref);
		_timer_list.erase(it);
	}
	// Done even when the list has no such entry, so the base's record of the timer is cleared too.
	return clear_timer(msg.get_id());
}

void WindowMachO::timer_proc(EventLoopTimerRef /*timer_ref*/, void* user_data)
{
	// The system hands back the entry given at installation, which leads to the window and the
	// timer's id.
	TimerEntry* entry_ptr = static_cast<TimerEntry*>(user_data);
	entry_ptr->window_ptr->tick(*entry_ptr);
}

void WindowMachO::tick(TimerEntry& entry)
{
	if (_win_ref == nullptr) {
		return;
	}
	// The entry may leave the list while its target handles the tick.
	const int id = entry.id;
	PortSaver port_saver(_win_ref);
	MessageHandlerInterface* target_ptr = get_component_with_timer_id(id);
	// No component may own the id any more; the tick is then dropped.
	if (target_ptr != nullptr) {
		Notify msg(id, Clock::get_time_stamp());
		target_ptr->send_message(msg);
	}
}

// Idle and painting --------------------------------------------------------------------------

void WindowMachO::idle()
{
	if (_win_ref == nullptr) {
		return;
	}
	PortSaver port_saver(_win_ref);
	if (_cur_editor_ptr != nullptr) {
		_cur_editor_ptr->idle();
	}
	// A composited window is left out because it paints only when the system sends a draw event.
	if (!_composited_flag && _dirty.is_update_needed()) {
		delayed_redraw_non_composited();
	}
	// Comes after the repaint, so in a non-composited window what the ring brings is painted by
	// the next idle().
	drain_ring();
}

// Takes what the ring holds on entry, no more: a thread that keeps invalidating must not hold
// the idle call for ever (what it adds meanwhile waits for the next idle).
void WindowMachO::drain_ring()
{
	long nbr_left = _inval_ring.get_nbr_elt();
	Rect zone;
	// The count is tested before pop(), so no rectangle is taken out and then lost. If 5 were
	// waiting and 3 more arrive meanwhile, 5 are run now.
	while (nbr_left > 0 && _win_ref != nullptr && _inval_ring.pop(zone)) {
		run_zone(zone);
		--nbr_left;
	}
}

void WindowMachO::delayed_redraw()
{
	const int32_t nbr_rect = _dirty.get_nbr_rect();
	const Coord2D& max_size = get_max_size();
	for (int32_t i = 0; i < nbr_rect; ++i) {
		const Rect& r = _dirty.get_rect(i);
		const Rect clipped(std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, max_size.x),
		                   std::min(r.y2, max_size.y));
		// Needed although run_zone() has already clipped: it also stores rectangles that clipping
		// left empty, and window_update() adds to _dirty directly.
		if (clipped.get_width() > 0 && clipped.get_height() > 0) {
			split_redraw(clipped);
		}
	}
}

OSStatus WindowMachO::handle_view_event_proc(EventHandlerCallRef /*call_ref*/, EventRef event_ref, void* user_data)
{
	// No exception may unwind through the system's event dispatcher, which called this function.
	try {
		static_cast<WindowMachO*>(user_data)->handle_view_event(event_ref);
	} catch (...) {
		// The system's own handling goes on whatever happened here.
	}
	return eventNotHandledErr;
}

void WindowMachO::handle_view_event(EventRef event_ref)
{
	if (GetEventClass(event_ref) != kEventClassControl) {
		return;
	}
	switch (GetEventKind(event_ref)) {
	case kEventControlDraw: {
		CGContextRef context_ref =
			get_param<CGContextRef>(event_ref, kEventParamCGContextRef, typeCGContextRef, nullptr);
		// The context belongs to this draw event, so the buffer gives it up on the normal path and
		// on the exception path alike.
		_rd_buf_ptr->set_context(context_ref);
		try {
			if (_dirty.is_update_needed()) {
				delayed_redraw();
			}
			// Drawn after the tiles so that the field lies on top, and also when nothing was
			// dirty, since the system may have asked for the draw itself.
			if (_cur_editor_ptr != nullptr) {
				_cur_editor_ptr->update(context_ref);
			}
		} catch (...) {
			_rd_buf_ptr->set_context(nullptr);
			throw;
		}
		_rd_buf_ptr->set_context(nullptr);
		break;
	}
	case kEventControlBoundsChanged: {
		::Rect bounds{0, 0, 0, 0};
		if (GetEventParameter(event_ref, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof(bounds), nullptr,
		                      &bounds)
		    == noErr) {
			// The window's offset serves the mouse, the buffer's the drawing, so both change
			// together.
			set_offset(bounds.left, bounds.top);
			_rd_buf_ptr->set_offset(bounds.left, bounds.top);
		}
		break;
	}
	default:
		break;
	}
}

void WindowMachO::delayed_redraw_non_composited()
{
	if (_win_ref == nullptr) {
		return;
	}
	CGrafPtr port = GetWindowPort(_win_ref);
	::Rect port_bounds{0, 0, 0, 0};
	if (port != nullptr) {
		GetPortBounds(port, &port_bounds);
	}
	// Painting needs the port's top and the offset to cancel out: an offset of 20 goes with a port
	// top of -20. Otherwise _dirty keeps its areas for a later call.
	if (port == nullptr || port_bounds.top + _offset_y != 0) {
		QLOG_WARNING("WindowMachO::delayed_redraw_non_composited () graf_ptr == 0");
		return;
	}
	CGContextRef context_ref = nullptr;
	// Each context obtained here must be given back with QDEndCGContext(), which is why the catch
	// block calls it too.
	QDBeginCGContext(port, &context_ref);
	if (context_ref == nullptr) {
		QLOG_ERROR("### ERROR : WindowMachO::delayed_redraw_non_composited () context_ref == 0");
	}
	_rd_buf_ptr->set_bounds(get_max_size().x, content_height());
	_rd_buf_ptr->set_context(context_ref);
	try {
		if (_dirty.is_update_needed()) {
			delayed_redraw();
		}
	} catch (...) {
		_rd_buf_ptr->set_context(nullptr);
		if (context_ref != nullptr) {
			QDEndCGContext(port, &context_ref);
		}
		throw;
	}
	_rd_buf_ptr->set_context(nullptr);
	if (context_ref != nullptr) {
		// The editor draws straight into the context after the tiles, so its field covers them.
		if (_cur_editor_ptr != nullptr) {
			_cur_editor_ptr->update(context_ref);
		}
		// Pushes the queued drawing to the window before the context is given back.
		CGContextFlush(context_ref);
		QDEndCGContext(port, &context_ref);
	}
}

}  // namespace reviru
