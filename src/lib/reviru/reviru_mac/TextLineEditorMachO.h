// The window's one-line text editor on the Mac: a white field drawn with CoreGraphics over the
// window's own drawing, with the text in "Arial", a selection in the system's highlight colour
// or a caret. The window diverts every key, press, release and drag to it while an edit runs.
//
// Text is single bytes in Mac OS Roman, as the keyboard events deliver it. Return or enter
// validates, escape cancels, a press outside the field validates.
// Main thread only.
#pragma once

#include "lib/reviru/TextLineEditorInterface.h"

#include "platform/coregraphics/CoreGraphics.h"

#include <string>

namespace reviru {

class WindowInterface;
class WindowMachO;

class TextLineEditorMachO : public TextLineEditorInterface {
public:
	enum Key : unsigned char {
		Key_ENTER = 3,
		Key_BACKSPACE = 8,
		Key_RETURN = 13,
		Key_ESCAPE = 27,
		Key_LEFT = 28,
		Key_RIGHT = 29,
		Key_UP = 30,
		Key_DOWN = 31
	};

	explicit TextLineEditorMachO(WindowInterface& window);
	~TextLineEditorMachO() override = default;

	// A key while editing; only the character is used. Returns the result of stop() when the
	// key ended the edit, else 0.
	int key(char character, unsigned long key_code, unsigned long modifiers);
	// A press, release or drag while editing; point in window coordinates.
	void mouse(const CGPoint& point, bool down_flag);
	// Draws the field into the paint's context.
	void update(CGContextRef context_ref);
	void idle() {}
	void activate(bool /*active_flag*/) {}

	bool is_editing() const { return _editing_flag; }
	const std::string& get_edit_text() const { return _edit_text; }
	unsigned int get_sel_start() const { return _sel_start; }
	unsigned int get_sel_end() const { return _sel_end; }
	// Selects from start to end (a caret when equal), both kept inside the text.
	void set_selection(unsigned int start, unsigned int end);
	// The field, window coordinates.
	CGRect get_zone() const { return CGRectMake(_zone_x, _zone_y, _zone_w, _zone_h); }

protected:
	int do_begin(const TextInputRequest& request) override;
	int do_stop() override;

private:
	WindowMachO* use_window_macho() const;
	void redraw(CGContextRef context_ref);
	CGFloat get_text_offset(CGContextRef context_ref, unsigned int pos) const;
	void set_caret(unsigned int pos);
	void delete_selection();
	int validate_and_stop();

	bool _editing_flag = false;
	std::string _edit_text;
	float _zone_x = 0;
	float _zone_y = 0;
	float _zone_w = 0;
	float _zone_h = 0;
	unsigned int _sel_start = 0;
	unsigned int _sel_end = 0;
};

}  // namespace reviru
