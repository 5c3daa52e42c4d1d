/*
 * Turns raw mouse and keyboard input into Carbon events and dispatches them synchronously. The
 * press state behind input_state() ties a press to the drags and the release that follow, and
 * feeds the click counter. The mouse calls first settle target and buttons under the lock, then
 * publish cursor, modifiers and, for presses and releases, the button state, and only then
 * dispatch: to a waiting classic loop if there is one, otherwise to a window's or the
 * application's target. Handlers run with the lock released, so they may call back in here.
 */
#include "platform/windows/Input.h"

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/windows/WindowsInternal.h"

#include <cmath>
#include <mutex>

namespace {

using standin::windows::detail::is_window;

struct InputState {
	// Not recursive. mouse_up and mouse_move take the window state's lock while holding this one,
	// so taking the two in the opposite order on another thread could deadlock.
	std::mutex lock;
	std::function<double()> clock;
	WindowRef press_window = nullptr;
	// Says whether press_window counts. The pointer itself is not cleared on release and may
	// outlive its window, so the senders pass it through is_window first.
	bool press_has_window = false;
	UInt32 buttons = 0;  // bit 0: primary, bit 1: secondary, ...
	UInt32 press_clicks = 1;
	EventMouseButton last_button = 0;
	// Far in the past, and the position far away, so that a first press counts as a single click.
	double last_press_time = -1e9;
	CGPoint last_press_pos{-1e9, -1e9};
	UInt32 last_clicks = 0;
	CGPoint last_pos{0, 0};
};

InputState& input_state()
{
	static InputState* s = new InputState;  // never destroyed
	return *s;
}

// Copies the clock under the lock and calls it outside, so a clock may itself use this state.
// Callers must not hold the lock either, as it is taken here.
double now()
{
	InputState& s = input_state();
	std::function<double()> clock;
	{
		std::lock_guard<std::mutex> g(s.lock);
		clock = s.clock;
	}
	return clock ? clock() : GetCurrentEventTime();
}

EventTargetRef target_of(WindowRef w) { return w != nullptr ? GetWindowEventTarget(w) : GetApplicationEventTarget(); }

// Without a window only the global position and the modifiers are set. With content at left 100,
// top 50, a global (130, 70) gives the local point (30, 20).
void set_mouse_params(EventRef e, WindowRef w, CGPoint global, UInt32 modifiers)
{
	const HIPoint where = global;
	SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof(where), &where);
	SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
	if (w != nullptr) {
		SetEventParameter(e, kEventParamWindowRef, typeWindowRef, sizeof(w), &w);
		const HIPoint local{global.x - w->bounds.left, global.y - w->bounds.top};
		SetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, sizeof(local), &local);
	}
}

// Uses up the caller's reference: the event must not be touched after this.
OSStatus send(EventRef e, WindowRef w)
{
	const OSStatus st = SendEventToEventTarget(e, target_of(w));
	ReleaseEvent(e);
	return st;
}

// Point holds the vertical part first, hence y before x. Halves round away from zero: (10.5, 20.4)
// becomes h 11, v 20.
Point qd_point(CGPoint p) { return Point{SInt16(std::lround(p.y)), SInt16(std::lround(p.x))}; }

// While a classic modal loop waits, the input is its own, as a classic event in its queue
// (whatever window it is over: the loop takes every event); true when it went there.
bool classic(EventKind what, CGPoint global, char key = 0)
{
	if (!standin::windows::classic_loop_waiting()) return false;
	standin::windows::post_classic(nullptr, what, qd_point(global), key);
	return true;
}

}  // namespace

namespace standin {
namespace input {

CGPoint to_global(WindowRef window, CGPoint local)
{
	// Without a window the point is taken as global already.
	if (window == nullptr) return local;
	return CGPointMake(local.x + window->bounds.left, local.y + window->bounds.top);
}

OSStatus mouse_down(CGPoint global, EventMouseButton button, UInt32 modifiers, UInt32 click_count)
{
	InputState& s = input_state();
	WindowRef w = standin::windows::window_at(global);
	const double t = now();
	UInt32 buttons;
	{
		std::lock_guard<std::mutex> g(s.lock);
		// GetDblTime() is 30 ticks, so the limit is 0.5 s since the previous press. After a single
		// press at 10.0 s on (100, 100), one at 10.4 s on (103, 98) counts 2, while one at 10.6 s
		// would count 1. A count given by the caller is stored too, and the next counted press
		// goes on from it.
		if (click_count == 0) {
			const bool near = std::fabs(global.x - s.last_press_pos.x) <= 4 && std::fabs(global.y - s.last_press_pos.y) <= 4;
			const bool soon = t - s.last_press_time <= GetDblTime() / 60.0;
			click_count = (near && soon && button == s.last_button) ? s.last_clicks + 1 : 1;
		}
		s.last_clicks = click_count;
		s.last_button = button;
		s.last_press_time = t;
		s.last_press_pos = global;
		s.last_pos = global;
		// Only the first button down picks the window that holds the mouse; further buttons join
		// that press without moving it.
		if (s.buttons == 0) {
			s.press_window = w;
			s.press_has_window = w != nullptr;
		}
		// Button 1 is bit 0, button 2 is bit 1; button 0 shares bit 0, which keeps the shift from
		// going negative. The mask has room for buttons 1 to 32.
		s.buttons |= 1u << (button > 0 ? button - 1 : 0);
		s.press_clicks = click_count;
		buttons = s.buttons;
	}
	// Published before the dispatch, so that code run by the event already finds the new state
	// when it asks for it.
	standin::cg::set_cursor_position(global);
	standin::events::set_current_key_modifiers(modifiers);
	standin::events::set_current_button_state(buttons);
	if (classic(mouseDown, global)) return noErr;
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, t, kEventAttributeUserEvent, &e);
	set_mouse_params(e, w, global, modifiers);
	SetEventParameter(e, kEventParamMouseButton, typeMouseButton, sizeof(button), &button);
	SetEventParameter(e, kEventParamClickCount, typeUInt32, sizeof(click_count), &click_count);
	SetEventParameter(e, kEventParamMouseChord, typeUInt32, sizeof(buttons), &buttons);
	return send(e, w);
}

OSStatus mouse_up(CGPoint global, EventMouseButton button, UInt32 modifiers)
{
	InputState& s = input_state();
	WindowRef w;
	UInt32 clicks;
	UInt32 buttons;
	{
		std::lock_guard<std::mutex> g(s.lock);
		w = s.press_has_window ? s.press_window : nullptr;
		// Tested before the bit is cleared below: a release with no press on record goes to the
		// window under the mouse instead.
		if (s.buttons == 0) w = standin::windows::window_at(global);
		// The window may have been disposed of since the press; the event then goes to the
		// application target.
		if (w != nullptr && !is_window(w)) w = nullptr;
		s.buttons &= ~(1u << (button > 0 ? button - 1 : 0));
		if (s.buttons == 0) s.press_has_window = false;
		// The release repeats the count of its press, so both halves of a double click carry 2.
		clicks = s.press_clicks;
		buttons = s.buttons;
		s.last_pos = global;
	}
	standin::cg::set_cursor_position(global);
	standin::events::set_current_key_modifiers(modifiers);
	standin::events::set_current_button_state(buttons);
	if (classic(mouseUp, global)) return noErr;
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassMouse, kEventMouseUp, now(), kEventAttributeUserEvent, &e);
	set_mouse_params(e, w, global, modifiers);
	SetEventParameter(e, kEventParamMouseButton, typeMouseButton, sizeof(button), &button);
	SetEventParameter(e, kEventParamClickCount, typeUInt32, sizeof(clicks), &clicks);
	SetEventParameter(e, kEventParamMouseChord, typeUInt32, sizeof(buttons), &buttons);
	return send(e, w);
}

OSStatus mouse_move(CGPoint global, UInt32 modifiers)
{
	InputState& s = input_state();
	WindowRef w;
	bool dragged;
	CGPoint delta;
	UInt32 buttons;
	EventMouseButton button = 0;
	{
		std::lock_guard<std::mutex> g(s.lock);
		dragged = s.buttons != 0;
		// A press that began outside the windows keeps its drags outside too, even when the mouse
		// passes over one.
		w = dragged ? (s.press_has_window ? s.press_window : nullptr) : standin::windows::window_at(global);
		if (w != nullptr && !is_window(w)) w = nullptr;
		// Measured from the last press, release or move, whichever came later.
		delta = CGPointMake(global.x - s.last_pos.x, global.y - s.last_pos.y);
		s.last_pos = global;
		buttons = s.buttons;
		// With several buttons held the lowest one names the drag: a mask of binary 110 gives
		// button 2.
		for (EventMouseButton b = 1; b <= 32; ++b)
			if ((buttons & (1u << (b - 1))) != 0) {
				button = b;
				break;
			}
	}
	standin::cg::set_cursor_position(global);
	standin::events::set_current_key_modifiers(modifiers);
	if (classic(nullEvent, global)) return noErr;
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassMouse, dragged ? kEventMouseDragged : kEventMouseMoved, now(),
	            kEventAttributeUserEvent, &e);
	set_mouse_params(e, w, global, modifiers);
	SetEventParameter(e, kEventParamMouseDelta, typeHIPoint, sizeof(delta), &delta);
	if (dragged) {
		SetEventParameter(e, kEventParamMouseButton, typeMouseButton, sizeof(button), &button);
		const UInt32 clicks = 0;
		SetEventParameter(e, kEventParamClickCount, typeUInt32, sizeof(clicks), &clicks);
	}
	SetEventParameter(e, kEventParamMouseChord, typeUInt32, sizeof(buttons), &buttons);
	return send(e, w);
}

// Goes to the window under the mouse even during a drag; the press state is neither read nor
// changed.
OSStatus wheel(CGPoint global, EventMouseWheelAxis axis, SInt32 delta, UInt32 modifiers)
{
	WindowRef w = standin::windows::window_at(global);
	standin::cg::set_cursor_position(global);
	standin::events::set_current_key_modifiers(modifiers);
	if (standin::windows::classic_loop_waiting()) return noErr;  // no classic wheel
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassMouse, kEventMouseWheelMoved, now(), kEventAttributeUserEvent, &e);
	set_mouse_params(e, w, global, modifiers);
	SetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof(axis), &axis);
	SetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, sizeof(delta), &delta);
	return send(e, w);
}

OSStatus key(UInt32 kind, unsigned char mac_char, UInt32 key_code, UInt32 modifiers)
{
	// The focus set explicitly, or else the front window; with neither, the key goes to the
	// application target.
	WindowRef w = GetUserFocusWindow();
	if (w != nullptr && !is_window(w)) w = nullptr;
	standin::events::set_current_key_modifiers(modifiers);
	if (standin::windows::classic_loop_waiting()) {
		// Key ups and repeats are nothing to a classic loop: they go nowhere else either.
		if (kind == kEventRawKeyDown) classic(keyDown, standin::cg::get_cursor_state().position, char(mac_char));
		return noErr;
	}
	const UniChar u = standin::cf::mac_roman_to_unicode(mac_char);
	EventRef raw = nullptr;
	CreateEvent(nullptr, kEventClassKeyboard, kind, now(), kEventAttributeUserEvent, &raw);
	SetEventParameter(raw, kEventParamKeyMacCharCodes, typeChar, 1, &mac_char);
	SetEventParameter(raw, kEventParamKeyCode, typeUInt32, sizeof(key_code), &key_code);
	SetEventParameter(raw, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
	SetEventParameter(raw, kEventParamKeyUnicodes, typeUnicodeText, sizeof(u), &u);
	const UInt32 keyboard = 40;
	SetEventParameter(raw, kEventParamKeyboardType, typeUInt32, sizeof(keyboard), &keyboard);
	EventTargetRef target = target_of(w);
	OSStatus st = SendEventToEventTarget(raw, target);
	// Only eventNotHandledErr leads on to the text event; any other status ends the key here. When
	// text is sent, its status replaces that of the raw key.
	if (st == eventNotHandledErr && (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat)) {
		// The text input layer offers the same key as text.
		EventRef text = nullptr;
		CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, GetEventTime(raw),
		            kEventAttributeUserEvent, &text);
		SetEventParameter(text, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof(raw), &raw);
		SetEventParameter(text, kEventParamTextInputSendText, typeUnicodeText, sizeof(u), &u);
		st = SendEventToEventTarget(text, target);
		ReleaseEvent(text);
	}
	// Released last, because the text event carries it as a parameter and takes its time from it.
	ReleaseEvent(raw);
	return st;
}

// The up looks up its target afresh, so if the down moved the focus or closed a window, the up
// goes wherever the focus is then. Its status is dropped.
OSStatus press_key(unsigned char mac_char, UInt32 key_code, UInt32 modifiers)
{
	const OSStatus st = key(kEventRawKeyDown, mac_char, key_code, modifiers);
	key(kEventRawKeyUp, mac_char, key_code, modifiers);
	return st;
}

void type_text(const std::string& mac_roman)
{
	for (const char c : mac_roman) {
		const unsigned char b = static_cast<unsigned char>(c);
		UInt32 code = 0;
		// Control bytes get the code of their key, so "a" followed by byte 13 is sent as code 0
		// and then kVK_Return. Modifiers are 0 throughout, also for capitals.
		switch (b) {
		case 13: code = kVK_Return; break;
		case 3: code = kVK_ANSI_KeypadEnter; break;
		case 27: code = kVK_Escape; break;
		case 8: code = kVK_Delete; break;
		case 9: code = kVK_Tab; break;
		case ' ': code = kVK_Space; break;
		case 28: code = kVK_LeftArrow; break;
		case 29: code = kVK_RightArrow; break;
		case 30: code = kVK_UpArrow; break;
		case 31: code = kVK_DownArrow; break;
		default: break;
		}
		press_key(b, code, 0);
	}
}

// No mouse up is sent for a held button. The clock and the last position stay as they are.
void reset()
{
	InputState& s = input_state();
	std::lock_guard<std::mutex> g(s.lock);
	s.press_window = nullptr;
	s.press_has_window = false;
	s.buttons = 0;
	s.last_button = 0;
	s.last_press_time = -1e9;
	s.last_press_pos = CGPointMake(-1e9, -1e9);
	s.last_clicks = 0;
	standin::events::set_current_button_state(0);
	standin::events::set_current_key_modifiers(0);
}

// The bookkeeping of mouse_up without its event; the click counter is left alone.
void release_taken(EventMouseButton button)
{
	InputState& s = input_state();
	std::lock_guard<std::mutex> g(s.lock);
	s.buttons &= ~(1u << (button > 0 ? button - 1 : 0));
	if (s.buttons == 0) s.press_has_window = false;
	standin::events::set_current_button_state(s.buttons);
}

void set_clock(std::function<double()> clock)
{
	InputState& s = input_state();
	std::lock_guard<std::mutex> g(s.lock);
	s.clock = std::move(clock);
}

// Null also while a button is held, if the press began outside the windows.
WindowRef pressed_window()
{
	InputState& s = input_state();
	std::lock_guard<std::mutex> g(s.lock);
	return s.buttons != 0 && s.press_has_window ? s.press_window : nullptr;
}

}  // namespace input
}  // namespace standin
