// The prompt window: the file dialog of last resort, a window of the process's own on the open
// display. The title over a line editor that holds the suggested path (selected, so that typing
// replaces it), the filter below it, and Cancel and OK; Return answers OK, Escape Cancel.

#include "platform/navigation/dialogs/PromptWindow.h"

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/files/Utf8Names.h"
#include "platform/logging/Logging.h"
#include "platform/windows/MacWindows.h"
#include "platform/x11/X11Display.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <poll.h>

namespace standin {
namespace nav {
namespace dialogs {

namespace {

const int WIDTH = 560;
const int HEIGHT = 124;
const Rect FIELD = {38, 12, 62, 548};  // top, left, bottom, right
const Rect CANCEL_BUTTON = {88, 372, 112, 452};
const Rect OK_BUTTON = {88, 468, 112, 548};

// What the built-in face can show: Mac Roman, '?' for the rest.
std::string to_mac_roman(const std::u32string& s)
{
	std::string out;
	for (const char32_t u : s) {
		char c = '?';
		if (u < 0x80) {
			c = char(u);
		} else {
			for (int k = 0x80; k < 0x100; ++k)
				if (standin::cf::mac_roman_to_unicode(static_cast<unsigned char>(k)) == u) {
					c = char(k);
					break;
				}
		}
		out += c;
	}
	return out;
}

// What a double click takes together: a run of letters and digits (any character beyond ASCII
// counts as one), or a run of blanks; any other character stands alone, so that a click in a
// path takes one folder's or file's name.
enum class CharClass { WORD,
	                   BLANK,
	                   OTHER };

CharClass class_of(char32_t u)
{
	if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_')
		return CharClass::WORD;
	if (u == ' ' || u == '\t') return CharClass::BLANK;
	return CharClass::OTHER;
}

const unsigned KEY_CODE_HOME = 0x73;

CGRect inset(CGRect r, CGFloat d) { return CGRectMake(r.origin.x + d, r.origin.y + d, r.size.width - 2 * d, r.size.height - 2 * d); }

bool contains(const Rect& r, int h, int v) { return v >= r.top && v < r.bottom && h >= r.left && h < r.right; }

class Prompt {
public:
	explicit Prompt(const PromptQuestion& q)
	: _q(q)
	, _field(q.text)
	{
	}

	~Prompt()
	{
		if (_handler != nullptr) RemoveEventHandler(_handler);
		if (_window != nullptr) DisposeWindow(_window);
	}

	bool run(std::string& answer)
	{
		Rect bounds = {0, 0, HEIGHT, WIDTH};
		if (CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds, &_window) != noErr
		    || _window == nullptr) {
			_window = nullptr;
			return false;
		}
		RepositionWindow(_window, nullptr, kWindowAlertPositionOnMainScreen);
		Str255 ptitle;
		const size_t n = std::min<size_t>(_q.title.size(), 255);
		ptitle[0] = static_cast<unsigned char>(n);
		std::memcpy(ptitle + 1, _q.title.data(), n);
		SetWTitle(_window, ptitle);
		static const EventTypeSpec types[] = {{kEventClassKeyboard, kEventRawKeyDown},
		                                      {kEventClassKeyboard, kEventRawKeyRepeat},
		                                      {kEventClassMouse, kEventMouseDown},
		                                      {kEventClassWindow, kEventWindowClose}};
		InstallEventHandler(GetWindowEventTarget(_window), &Prompt::on_event, 4, types, this, &_handler);
		const WindowRef focus_before = GetUserFocusWindow();
		ShowWindow(_window);
		// Keys go to the front window unless a window holds the focus: the prompt takes it then,
		// and gives it back.
		const bool pinned = GetUserFocusWindow() != _window;
		if (pinned) SetUserFocusWindow(_window);
		redraw();
		PLATFORM_LOG_INFO("Navigation: prompt window '%s' open", _q.title.c_str());
		while (_state == OPEN) {
			if (platform::x11::dispatch_modal(_window, 0.05) < 0) {
				PLATFORM_LOG_WARNING("Navigation: the display went away under the prompt window; cancelled");
				_state = CANCELLED;
			}
		}
		if (pinned) SetUserFocusWindow(focus_before);
		HideWindow(_window);
		answer = _field.utf8();
		return _state == CHOSEN;
	}

private:
	enum State { OPEN,
		         CHOSEN,
		         CANCELLED };

	static OSStatus on_event(EventHandlerCallRef, EventRef e, void* data)
	{
		Prompt& p = *static_cast<Prompt*>(data);
		if (GetEventClass(e) == kEventClassWindow) {
			p._state = CANCELLED;
			return noErr;
		}
		if (GetEventClass(e) == kEventClassMouse) {
			HIPoint at = {0, 0};
			UInt32 clicks = 1;
			GetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof(at), nullptr, &at);
			GetEventParameter(e, kEventParamClickCount, typeUInt32, nullptr, sizeof(clicks), nullptr, &clicks);
			p.click(int(at.x), int(at.y), clicks);
			return noErr;
		}
		unsigned char ch = 0;
		UInt32 code = 0;
		UInt32 modifiers = 0;
		GetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
		GetEventParameter(e, kEventParamKeyCode, typeUInt32, nullptr, sizeof(code), nullptr, &code);
		GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(modifiers), nullptr, &modifiers);
		switch (p._field.key(ch, code, (modifiers & shiftKey) != 0, (modifiers & controlKey) != 0)) {
		case LineField::Outcome::OK: p._state = CHOSEN; break;
		case LineField::Outcome::CANCEL: p._state = CANCELLED; break;
		case LineField::Outcome::CHANGED: p.redraw(); break;
		case LineField::Outcome::NONE: break;
		}
		return noErr;
	}

	void click(int h, int v, unsigned clicks)
	{
		if (contains(OK_BUTTON, h, v)) {
			_state = CHOSEN;
		} else if (contains(CANCEL_BUTTON, h, v)) {
			_state = CANCELLED;
		} else if (contains(FIELD, h, v)) {
			// The nearest character boundary, and the character whose extent holds the press.
			const std::string shown = to_mac_roman(_field.text());
			size_t boundary = _first;
			size_t under = _first;
			for (size_t i = _first; i <= shown.size(); ++i) {
				const int x = text_x(shown, i);
				if (x <= h + 3) boundary = i;
				if (x <= h) under = i;
				if (x > h + 3) break;
			}
			_field.click(boundary, under, clicks);
			redraw();
		}
	}

	// Where the boundary before character i of the shown text lies in the window.
	int text_x(const std::string& shown, size_t i) const
	{
		return FIELD.left + 5 + standin::cg::text_width(shown.data() + _first, i - _first);
	}

	void redraw()
	{
		SetPortWindowPort(_window);
		CGContextRef c = nullptr;
		if (QDBeginCGContext(GetWindowPort(_window), &c) != noErr) return;
		// Top-down coordinates, as the layout is given; text is turned back upright.
		CGContextTranslateCTM(c, 0, HEIGHT);
		CGContextScaleCTM(c, 1, -1);
		CGContextSetRGBFillColor(c, 0.93, 0.93, 0.93, 1);
		CGContextFillRect(c, CGRectMake(0, 0, WIDTH, HEIGHT));
		// Its own edge: without a window manager nothing else frames it.
		CGContextSetRGBStrokeColor(c, 0.55, 0.55, 0.55, 1);
		CGContextStrokeRectWithWidth(c, inset(CGRectMake(0, 0, WIDTH, HEIGHT), 0.5), 1);
		CGContextSelectFont(c, "Lucida Grande", 12, kCGEncodingMacRoman);
		CGContextSetRGBFillColor(c, 0, 0, 0, 1);
		text_at(c, FIELD.left, 26, _q.title);

		const CGRect field = CGRectMake(FIELD.left, FIELD.top, FIELD.right - FIELD.left, FIELD.bottom - FIELD.top);
		CGContextSetRGBFillColor(c, 1, 1, 1, 1);
		CGContextFillRect(c, field);
		CGContextSetRGBStrokeColor(c, 0.45, 0.55, 0.8, 1);
		CGContextStrokeRectWithWidth(c, inset(field, 0.5), 1);
		// The part of the text around the cursor that fits.
		const std::string shown = to_mac_roman(_field.text());
		const size_t cursor = _field.cursor();
		const int room = FIELD.right - FIELD.left - 10;
		if (_first > cursor) _first = cursor;
		while (_first < cursor && standin::cg::text_width(shown.data() + _first, cursor - _first) > room) ++_first;
		size_t last = _first;
		while (last < shown.size() && standin::cg::text_width(shown.data() + _first, last + 1 - _first) <= room) ++last;
		if (_field.has_selection()) {
			// The selection's shown part on the highlight, in place of the cursor.
			const size_t from = std::max(_field.selection_start(), _first);
			const size_t to = std::min(_field.selection_end(), last);
			if (from < to) {
				CGContextSetRGBFillColor(c, 0.64, 0.80, 1.0, 1);
				CGContextFillRect(c, CGRectMake(text_x(shown, from), FIELD.top + 4, text_x(shown, to) - text_x(shown, from),
				                                FIELD.bottom - FIELD.top - 8));
			}
		} else {
			CGContextSetRGBFillColor(c, 0, 0, 0, 1);
			CGContextFillRect(c, CGRectMake(text_x(shown, cursor), FIELD.top + 4, 1, FIELD.bottom - FIELD.top - 8));
		}
		CGContextSetRGBFillColor(c, 0, 0, 0, 1);
		text_at(c, FIELD.left + 5, FIELD.bottom - 7, shown.substr(_first, last - _first));

		if (!_q.filter.empty()) {
			CGContextSetRGBFillColor(c, 0.35, 0.35, 0.35, 1);
			text_at(c, FIELD.left, FIELD.bottom + 17, _q.filter);
		}
		button(c, CANCEL_BUTTON, "Cancel", false);
		button(c, OK_BUTTON, "OK", true);
		CGContextFlush(c);
		QDEndCGContext(GetWindowPort(_window), &c);
	}

	static void text_at(CGContextRef c, int x, int baseline, const std::string& t)
	{
		CGContextSaveGState(c);
		CGContextTranslateCTM(c, x, baseline);
		CGContextScaleCTM(c, 1, -1);
		CGContextShowTextAtPoint(c, 0, 0, t.data(), t.size());
		CGContextRestoreGState(c);
	}

	static void button(CGContextRef c, const Rect& r, const std::string& label, bool is_default)
	{
		const CGRect b = CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top);
		if (is_default)
			CGContextSetRGBFillColor(c, 0.22, 0.45, 0.86, 1);
		else
			CGContextSetRGBFillColor(c, 0.98, 0.98, 0.98, 1);
		CGContextFillRect(c, b);
		CGContextSetRGBStrokeColor(c, 0.5, 0.5, 0.5, 1);
		CGContextStrokeRectWithWidth(c, inset(b, 0.5), 1);
		const double ink = is_default ? 1.0 : 0.0;
		CGContextSetRGBFillColor(c, ink, ink, ink, 1);
		const int w = standin::cg::text_width(label.data(), label.size());
		text_at(c, (r.left + r.right - w) / 2, r.bottom - 8, label);
	}

	const PromptQuestion& _q;
	LineField _field;
	size_t _first = 0;  // the first character shown
	WindowRef _window = nullptr;
	EventHandlerRef _handler = nullptr;
	State _state = OPEN;
};

}  // namespace

LineField::LineField(std::u32string text)
: _text(std::move(text))
, _cursor(_text.size())
, _anchor(0)
{
}

LineField::LineField(const std::string& utf8)
: LineField(standin::files::decode_utf8_name(utf8))
{
}

std::string LineField::utf8() const { return standin::files::encode_utf8_name(_text); }

void LineField::select_all()
{
	_anchor = 0;
	_cursor = _text.size();
}

void LineField::move(size_t to, bool extend)
{
	_cursor = std::min(to, _text.size());
	if (!extend) _anchor = _cursor;
}

void LineField::erase_selection()
{
	const size_t from = selection_start();
	_text.erase(from, selection_end() - from);
	_cursor = _anchor = from;
}

LineField::Outcome LineField::key(unsigned char ch, unsigned key_code, bool shift, bool control)
{
	if (control && (ch == 'a' || ch == 'A' || (ch == 1 && key_code != KEY_CODE_HOME))) {
		select_all();
		return Outcome::CHANGED;
	}
	switch (ch) {
	case 3:
	case 13: return Outcome::OK;
	case 27: return Outcome::CANCEL;
	// BackSpace and Delete take the selection, else the character before or after the cursor.
	case 8:
		if (!has_selection()) {
			if (_cursor == 0) return Outcome::NONE;
			_anchor = _cursor - 1;
		}
		erase_selection();
		break;
	case 127:
		if (!has_selection()) {
			if (_cursor == _text.size()) return Outcome::NONE;
			_anchor = _cursor + 1;
		}
		erase_selection();
		break;
	// Without Shift an arrow ends a selection at its own side.
	case 28:
		if (has_selection() && !shift)
			move(selection_start(), false);
		else
			move(_cursor > 0 ? _cursor - 1 : 0, shift);
		break;
	case 29:
		if (has_selection() && !shift)
			move(selection_end(), false);
		else
			move(_cursor + 1, shift);
		break;
	case 1: move(0, shift); break;
	case 4: move(_text.size(), shift); break;
	default:
		if (ch < 32) return Outcome::NONE;
		erase_selection();
		_text.insert(_cursor, 1, char32_t(standin::cf::mac_roman_to_unicode(ch)));
		_anchor = ++_cursor;
		break;
	}
	return Outcome::CHANGED;
}

void LineField::click(size_t boundary, size_t under, unsigned clicks)
{
	if (clicks >= 3) {
		select_all();
		return;
	}
	if (clicks < 2 || _text.empty()) {
		move(boundary, false);
		return;
	}
	// Past the end the last character's word.
	const size_t at = std::min(under, _text.size() - 1);
	const CharClass c = class_of(_text[at]);
	size_t from = at;
	size_t to = at + 1;
	if (c != CharClass::OTHER) {
		while (from > 0 && class_of(_text[from - 1]) == c) --from;
		while (to < _text.size() && class_of(_text[to]) == c) ++to;
	}
	_anchor = from;
	_cursor = to;
}

bool display_is_open() { return platform::x11::is_open(); }

void serve_display(double timeout)
{
	if (platform::x11::is_open())
		platform::x11::dispatch_modal(nullptr, timeout);
	else
		::poll(nullptr, 0, int(timeout * 1000));
}

bool session_ending() { return platform::x11::session_ending(); }

bool run_prompt(const PromptQuestion& question, std::string& text)
{
	if (!platform::x11::is_open()) return false;
	Prompt prompt(question);
	return prompt.run(text);
}

}  // namespace dialogs
}  // namespace nav
}  // namespace standin
