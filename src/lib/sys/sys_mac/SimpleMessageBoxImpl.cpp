/*
 * Shows a question window with one or two picture buttons and returns the index of the chosen one,
 * 0 or 1. do_ask opens the window, loads the pictures, draws, then polls events until a handler
 * yields an answer that is not negative. The mouse handlers change the state of a button and call
 * redraw, which paints the whole window from those states. Rectangles are written top, left,
 * bottom, right and measured from the top; they are flipped for Core Graphics, which measures from
 * the bottom.
 */
#include "lib/sys/sys_mac/SimpleMessageBoxImpl.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"

#include <stdexcept>

namespace sys {

const Rect SimpleMessageBoxImpl::BUTTON_1_RECT = {201, 356, 232, 400};
const Rect SimpleMessageBoxImpl::BUTTON_2_RECT = {201, 242, 232, 312};
const Rect SimpleMessageBoxImpl::WINDOW_RECT = {0, 0, 240, 450};
const Rect SimpleMessageBoxImpl::TEXT_RECT = {24, 134, 185, 433};

namespace {

// The bottom and right edges lie outside: for BUTTON_1_RECT, v = 231 hits and v = 232 misses.
bool contains(const Rect& r, const Point& p)
{
	return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

enum ButtonState { ButtonState_OFF = 0,
	               ButtonState_OVER = 1,
	               ButtonState_ON = 2 };

}  // namespace

int SimpleMessageBox::ask(const std::string& title, const std::string& text, Type type, int default_button)
{
	// The window and pictures last for this one question; the destructor frees them, also when
	// do_ask throws.
	SimpleMessageBoxImpl impl;
	const int answer = impl.do_ask(title, text, type, default_button);
	QLOG_INFO("SimpleMessageBox::ask '%1%' answered %2%", title, answer);
	return answer;
}

SimpleMessageBoxImpl::SimpleMessageBoxImpl()
: _type(SimpleMessageBox::Type_OK)
, _text()
, _window(nullptr)
, _background(nullptr)
, _off{nullptr, nullptr}
, _over{nullptr, nullptr}
, _on{nullptr, nullptr}
, _button_rect{BUTTON_1_RECT, BUTTON_2_RECT}
, _window_rect(WINDOW_RECT)
, _text_rect(TEXT_RECT)
, _state{ButtonState_OFF, ButtonState_OFF}
{
}

SimpleMessageBoxImpl::~SimpleMessageBoxImpl()
{
	if (_window != nullptr) DisposeWindow(_window);
	// CGImageRelease accepts null, so pictures that were not loaded need no test.
	CGImageRelease(_background);
	for (int i = 0; i < 2; ++i) {
		CGImageRelease(_off[i]);
		CGImageRelease(_over[i]);
		CGImageRelease(_on[i]);
	}
}

int SimpleMessageBoxImpl::nbr_buttons() const
{
	return _type == SimpleMessageBox::Type_OK ? 1 : 2;
}

int SimpleMessageBoxImpl::do_ask(const std::string& title, const std::string& text, SimpleMessageBox::Type type,
                                 int default_button)
{
	QLOG_INFO("SimpleMessageBoxImpl::do_ask '%1%' | '%2%'", title, text);
	create_window(title);
	GrafPtr saved_port = nullptr;
	GetPort(&saved_port);
	SetPortWindowPort(_window);
	// The remembered port comes back also when a picture is missing.
	struct PortRestorer {
		GrafPtr port;
		~PortRestorer() { SetPort(port); }
	} restorer{saved_port};
	// Gets the type as an argument because _type is set only after the pictures are there.
	load_resource(type);
	_type = type;
	_text = text;
	redraw();
	// Only the answers the box can give: the default of a one-button box is its button.
	const int def = (default_button == 1 && nbr_buttons() == 2) ? 1 : 0;
	// A mouse button already held as the box opens counts as down. Its release then goes to
	// mouse_up, which gives -1 while both states are OFF, and the loop goes on.
	bool was_down = Button();
	int answer = -1;
	while (answer < 0) {
		// GetMouse answers in the local coordinates of the current port, so the hit tests need
		// this window's port.
		SetPortWindowPort(_window);
		EventRecord ev;
		GetNextEvent(everyEvent, &ev);
		InitCursor();
		Point mouse;
		GetMouse(&mouse);
		switch (ev.what) {
		case nullEvent:
			// With no event waiting the mouse is polled: hover is followed only while its button
			// is up, and was_down catches a release that brought no mouseUp event.
			if (!Button() && !was_down) {
				mouse_over(mouse);
				was_down = false;
			} else if (!Button() && was_down) {
				answer = mouse_up(mouse);
				if (answer < 0) was_down = false;
			}
			break;
		case mouseDown:
			mouse_down(mouse);
			was_down = true;
			break;
		case mouseUp:
			answer = mouse_up(mouse);
			if (answer < 0) was_down = false;
			break;
		case keyDown: {
			const UInt32 c = ev.message & charCodeMask;
			// Character codes 3 and 13 answer with the default button; the waits keep its pressed
			// and released pictures visible before the window goes.
			if (c == 3 || c == 13) {
				_state[def] = ButtonState_ON;
				redraw();
				wait(5);
				_state[def] = ButtonState_OFF;
				redraw();
				wait(5);
				answer = def;
			}
			break;
		}
		case updateEvt:
			// BeginUpdate clears the update region; without it the same updateEvt would keep
			// coming back.
			BeginUpdate(_window);
			redraw();
			EndUpdate(_window);
			break;
		default:
			break;
		}
	}
	QLOG_INFO("SimpleMessageBoxImpl::do_ask OK.");
	return answer;
}

void SimpleMessageBoxImpl::create_window(const std::string& title)
{
	CreateNewWindow(3, kWindowNoAttributes, &_window_rect, &_window);
	if (_window == nullptr) throw std::runtime_error("SimpleMessageBoxImpl::create_window : no window");
	RepositionWindow(_window, nullptr, kWindowAlertPositionOnMainScreen);
	Str255 ptitle;
	sys_mac_fnc::convert_str_2_p(ptitle, 255, title);
	SetWTitle(_window, ptitle);
	ShowWindow(_window);
}

void SimpleMessageBoxImpl::load_resource(SimpleMessageBox::Type type)
{
	load_png_resource(_background, "background");
	const char* first = type == SimpleMessageBox::Type_YES_NO ? "Yes" : "OK";
	const char* second = type == SimpleMessageBox::Type_YES_NO ? "No" : "Cancel";
	const std::string names[2] = {first, second};
	const int n = type == SimpleMessageBox::Type_OK ? 1 : 2;
	for (int i = 0; i < n; ++i) {
		load_png_resource(_off[i], names[i] + "_off");
		load_png_resource(_over[i], names[i] + "_over");
		load_png_resource(_on[i], names[i] + "_on");
	}
}

void SimpleMessageBoxImpl::load_png_resource(CGImageRef& image, const std::string& name)
{
	void* data = nullptr;
	int32_t size = 0;
	ResourceManager::use_instance().get_resource(data, size, "png", name);
	// No release callback is given because the bytes belong to ResourceManager. The image holds
	// its own reference to the provider, so this one can be released at once.
	CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, data, size_t(size), nullptr);
	image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
	CGDataProviderRelease(provider);
	if (image == nullptr) throw std::runtime_error("Resource is not a PNG picture. Type = png Name = " + name);
}

void SimpleMessageBoxImpl::redraw()
{
	SetPortWindowPort(_window);
	CGContextRef ctx = nullptr;
	if (QDBeginCGContext(GetWindowPort(_window), &ctx) != noErr) return;
	draw_cg_picture(ctx, _background, _window_rect);
	for (int i = 0; i < nbr_buttons(); ++i) {
		CGImageRef pic = _state[i] == ButtonState_ON ? _on[i] : _state[i] == ButtonState_OVER ? _over[i]
		                                                                                      : _off[i];
		draw_cg_picture(ctx, pic, _button_rect[i]);
	}
	CGContextSelectFont(ctx, "Arial", FONT_SIZE, kCGEncodingMacRoman);
	CGContextSetTextDrawingMode(ctx, kCGTextFill);
	CGContextSetShouldAntialias(ctx, true);
	CGContextSetTextMatrix(ctx, CGAffineTransformIdentity);
	CGContextSetRGBFillColor(ctx, 0, 0, 0, 1);
	const int height = _window_rect.bottom - _window_rect.top;
	size_t start = 0;
	for (int line = 0;; ++line) {
		const size_t end = _text.find('\n', start);
		const std::string part = _text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		const int baseline = _text_rect.top + FONT_SIZE + LINE_HEIGHT * line;
		CGContextShowTextAtPoint(ctx, _text_rect.left, height - baseline, part.data(), part.size());
		if (end == std::string::npos) break;
		start = end + 1;
	}
	CGContextFlush(ctx);
	QDEndCGContext(GetWindowPort(_window), &ctx);
}

void SimpleMessageBoxImpl::mouse_down(const Point& pt)
{
	for (int i = 0; i < nbr_buttons(); ++i) {
		if (contains(_button_rect[i], pt) && _state[i] != ButtonState_ON) {
			_state[i] = ButtonState_ON;
			redraw();
		}
	}
}

void SimpleMessageBoxImpl::mouse_over(const Point& pt)
{
	for (int i = 0; i < nbr_buttons(); ++i) {
		const bool inside = contains(_button_rect[i], pt);
		if (inside && _state[i] != ButtonState_OVER) {
			_state[i] = ButtonState_OVER;
			redraw();
		} else if (!inside && _state[i] == ButtonState_OVER) {
			_state[i] = ButtonState_OFF;
			redraw();
		}
	}
}

int SimpleMessageBoxImpl::mouse_up(const Point& pt)
{
	int chosen = -1;
	for (int i = 0; i < nbr_buttons(); ++i) {
		// A release over a button still in the OFF state is ignored. The two button rectangles do
		// not overlap, so at most one is chosen.
		if (contains(_button_rect[i], pt) && _state[i] != ButtonState_OFF) {
			_state[i] = ButtonState_OFF;
			redraw();
			chosen = i;
		}
	}
	return chosen;
}

void SimpleMessageBoxImpl::draw_cg_picture(CGContextRef ctx, CGImageRef image, const Rect& r)
{
	if (image == nullptr) return;
	const int height = _window_rect.bottom - _window_rect.top;
	// For BUTTON_1_RECT this gives x = 356, y = 240 - 232 = 8, width 44 and height 31.
	const CGRect cr = CGRectMake(r.left, height - r.bottom, r.right - r.left, r.bottom - r.top);
	CGContextDrawImage(ctx, cr, image);
}

void SimpleMessageBoxImpl::wait(int ticks)
{
	const UInt32 until = TickCount() + UInt32(ticks);
	// With <= the full time passes: wait(5) begun at tick 100 ends once tick 106 is seen.
	while (TickCount() <= until) {
		struct timespec ts = {0, 2000000};
		nanosleep(&ts, nullptr);
	}
}

}  // namespace sys
