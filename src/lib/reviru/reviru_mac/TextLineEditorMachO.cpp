/*
 * Runs a one-line text edit inside a window. do_begin() registers the editor with the window,
 * takes a working copy of the text and selects all of it; key() and mouse() then change that copy
 * or end the edit, and redraw() paints it. The copy goes back through set_text() only when the
 * edit is validated, so cancelling never hands it over. The selection is a pair of byte positions,
 * start at or below end, where equal values mean a caret. Changes are not painted on the spot:
 * they invalidate the window, which calls update() during its own paint.
 */
#include "lib/reviru/reviru_mac/TextLineEditorMachO.h"

#include "lib/reviru/Messages.h"
#include "lib/reviru/reviru_mac/RenderingBufferMachO.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"

#include "platform/windows/Controls.h"
#include "platform/windows/MacWindows.h"

#include <algorithm>

namespace reviru {

namespace {

const char FONT_NAME[] = "Arial";

}  // namespace

TextLineEditorMachO::TextLineEditorMachO(WindowInterface& window)
{
	set_window(window);
}

WindowMachO* TextLineEditorMachO::use_window_macho() const
{
	// Null for a window of another class as well as for none, so callers test the result.
	return dynamic_cast<WindowMachO*>(use_window());
}

int TextLineEditorMachO::do_begin(const TextInputRequest& request)
{
	const Rect& zone = request.get_zone();
	_zone_x = float(zone.x1);
	_zone_y = float(zone.y1);
	_zone_w = float(zone.x2) - float(zone.x1);
	_zone_h = float(zone.y2) - float(zone.y1);

	WindowMachO* win_ptr = use_window_macho();
	if (win_ptr != nullptr) {
		win_ptr->set_current_text_line_editor(this);
	}
	_editing_flag = true;

	_edit_text = get_text();
	// With the whole text selected, the first character typed replaces it.
	_sel_start = 0;
	_sel_end = (unsigned int)(_edit_text.size());

	if (win_ptr != nullptr) {
		win_ptr->invalidate_all();
		WindowRef win_ref = win_ptr->get_mac_window_ref();
		if (win_ref != nullptr) {
			SetUserFocusWindow(win_ref);
			// In a composited window keys go to the focused control, so the drawing view has to
			// take the focus itself.
			if (win_ptr->is_composited() && win_ptr->get_hi_view_ref() != nullptr) {
				SetKeyboardFocus(win_ref, win_ptr->get_hi_view_ref(), kControlFocusNextPart);
			}
		}
	}
	return 0;
}

int TextLineEditorMachO::do_stop()
{
	// From here key(), mouse() and redraw() return at once.
	_editing_flag = false;
	WindowMachO* win_ptr = use_window_macho();
	if (win_ptr != nullptr) {
		// Another editor may have been registered meanwhile; its registration must survive this
		// stop.
		if (win_ptr->get_current_text_line_editor() == this) {
			win_ptr->set_current_text_line_editor(nullptr);
		}
		win_ptr->invalidate_all();
	}
	// Undoes the explicit choice of window made in do_begin().
	SetUserFocusWindow(kUserFocusAuto);
	return 0;
}

void TextLineEditorMachO::set_caret(unsigned int pos)
{
	_sel_start = pos;
	_sel_end = pos;
}

void TextLineEditorMachO::set_selection(unsigned int start, unsigned int end)
{
	const unsigned int len = (unsigned int)(_edit_text.size());
	// On a 5-byte text, (7, 2) becomes 2 to 5: the ends are put in order, then cut to the length.
	_sel_start = std::min(std::min(start, end), len);
	_sel_end = std::min(std::max(start, end), len);
}

void TextLineEditorMachO::delete_selection()
{
	if (_sel_end > _sel_start) {
		_edit_text.erase(_sel_start, _sel_end - _sel_start);
		// The caret lands where the selection began, which is where key() inserts next.
		set_caret(_sel_start);
	}
}

int TextLineEditorMachO::validate_and_stop()
{
	validate(true);
	set_text(_edit_text);
	return stop();
}

int TextLineEditorMachO::key(char character, unsigned long /*key_code*/, unsigned long /*modifiers*/)
{
	if (!_editing_flag) {
		return 0;
	}
	const unsigned int len = (unsigned int)(_edit_text.size());
	// A plain char may be signed; unsigned, bytes above 127 compare correctly with the Key values.
	switch ((unsigned char)(character)) {
	case Key_RETURN:
	case Key_ENTER:
		return validate_and_stop();
	case Key_ESCAPE:
		validate(false);
		return stop();
	case Key_BACKSPACE:
		// A selection goes as a whole; a caret removes the byte before it, and at position 0
		// nothing happens.
		if (_sel_end > _sel_start) {
			delete_selection();
		} else if (_sel_start > 0) {
			_edit_text.erase(_sel_start - 1, 1);
			set_caret(_sel_start - 1);
		}
		break;
	case Key_LEFT:
		// Left and right both count from the selection's start and drop the selection: from 2 to
		// 5, left gives a caret at 1 and right one at 3.
		set_caret((_sel_start > 0) ? _sel_start - 1 : 0);
		break;
	case Key_RIGHT:
		set_caret(std::min(_sel_start + 1, len));
		break;
	case Key_UP:
		set_caret(0);
		break;
	case Key_DOWN:
		set_caret(len);
		break;
	default:
		// In "abcd" with 1 to 3 selected, typing x gives "axd" and a caret at 2.
		delete_selection();
		_edit_text.insert(_edit_text.begin() + _sel_start, character);
		set_caret(_sel_start + 1);
		break;
	}
	if (WindowMachO* win_ptr = use_window_macho()) {
		win_ptr->invalidate_all();
	}
	return 0;
}

void TextLineEditorMachO::mouse(const CGPoint& point, bool down_flag)
{
	if (!_editing_flag) {
		return;
	}
	// Left and top edges count as inside, right and bottom do not: x 10 with width 100 covers 10
	// up to just below 110.
	const bool inside_flag = (_zone_x <= point.x && point.x < _zone_x + _zone_w && _zone_y <= point.y
	                          && point.y < _zone_y + _zone_h);
	if (inside_flag) {
		_sel_start = 0;
		_sel_end = (unsigned int)(_edit_text.size());
		if (WindowMachO* win_ptr = use_window_macho()) {
			win_ptr->invalidate_all();
		}
	} else if (down_flag) {
		validate_and_stop();
	}
}

void TextLineEditorMachO::update(CGContextRef context_ref)
{
	redraw(context_ref);
}

CGFloat TextLineEditorMachO::get_text_offset(CGContextRef context_ref, unsigned int pos) const
{
	// Keeps CGContextShowText() from reading beyond the text.
	pos = std::min(pos, (unsigned int)(_edit_text.size()));
	CGContextSelectFont(context_ref, FONT_NAME, _zone_h, kCGEncodingMacRoman);
	// Invisible text still advances the text position, which gives the width. The mode stays set
	// on return, so redraw() must choose fill again before showing text.
	CGContextSetTextDrawingMode(context_ref, kCGTextInvisible);
	CGContextSetTextPosition(context_ref, 0, 0);
	CGContextShowText(context_ref, _edit_text.data(), pos);
	return CGContextGetTextPosition(context_ref).x;
}

void TextLineEditorMachO::redraw(CGContextRef context_ref)
{
	if (!_editing_flag || context_ref == nullptr) {
		return;
	}
	WindowMachO* win_ptr = use_window_macho();
	if (win_ptr == nullptr) {
		return;
	}
	CGContextSaveGState(context_ref);

	CGFloat left = _zone_x;
	CGFloat bottom = 0;
	if (win_ptr->is_composited()) {
		// The view's context has y pointing down, which would draw letters upside down. After the
		// flip a field at y 20, height 15 has its bottom at -35.
		CGContextScaleCTM(context_ref, 1, -1);
		bottom = -_zone_y - _zone_h;
	} else {
		int off_x = 0;
		int off_y = 0;
		if (const RenderingBufferMachO* buf_ptr = win_ptr->get_rd_ptr()) {
			buf_ptr->get_offset(off_x, off_y);
		}
		::Rect content{0, 0, 0, 0};
		GetWindowBounds(win_ptr->get_mac_window_ref(), kWindowContentRgn, &content);
		const CGFloat content_h = content.bottom - content.top;
		left = off_x + _zone_x;
		// Here y points up from the bottom of the content: height 400, zone y 20, zone height 15
		// and offset 0 give 365.
		bottom = content_h - _zone_y - _zone_h - off_y;
	}
	const CGRect field = CGRectMake(left, bottom, _zone_w, _zone_h);

	CGContextClipToRect(context_ref, field);
	CGContextSetRGBFillColor(context_ref, 1, 1, 1, 1);
	CGContextFillRect(context_ref, field);
	CGContextSetRGBStrokeColor(context_ref, 0, 0, 0, 1);
	CGContextStrokeRect(context_ref, field);

	if (_sel_end != _sel_start) {
		const CGFloat x_start = get_text_offset(context_ref, _sel_start);
		const CGFloat x_end = get_text_offset(context_ref, _sel_end);
		RGBColor color{0, 0, 0};
		GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &color);
		// QuickDraw colour components run from 0 to 65535, CoreGraphics ones from 0 to 1.
		CGContextSetRGBFillColor(context_ref, color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0, 1);
		CGContextFillRect(context_ref, CGRectMake(left + x_start, bottom, x_end - x_start, _zone_h));
	}

	CGContextSelectFont(context_ref, FONT_NAME, _zone_h, kCGEncodingMacRoman);
	CGContextSetTextDrawingMode(context_ref, kCGTextFill);
	CGContextSetRGBFillColor(context_ref, 0, 0, 0, 1);
	CGContextShowTextAtPoint(context_ref, left, bottom + 1, _edit_text.data(), _edit_text.size());

	if (_sel_end == _sel_start) {
		const CGFloat x_caret = left + get_text_offset(context_ref, _sel_start) + 1;
		CGContextSetRGBStrokeColor(context_ref, 0, 0, 0, 1);
		CGContextSetLineWidth(context_ref, 1);
		CGContextBeginPath(context_ref);
		CGContextMoveToPoint(context_ref, x_caret, bottom);
		CGContextAddLineToPoint(context_ref, x_caret, bottom + _zone_h);
		CGContextStrokePath(context_ref);
	}

	CGContextRestoreGState(context_ref);
}

}  // namespace reviru
