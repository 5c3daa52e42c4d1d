// The prompt window and the display side of the system dialogs, without the Navigation
// stand-in's types (its header and the window stand-in's do not go into one translation unit).
#pragma once

#include <cstddef>
#include <string>

namespace standin {
namespace nav {
namespace dialogs {

// True when the X11 display is open (and the prompt window can show).
bool display_is_open();
// Waits at most timeout seconds, serving the display modally meanwhile (no input delivered).
void serve_display(double timeout);
// True when the application's session must end: a dialog that waits gives up, as cancelled.
bool session_ending();

struct PromptQuestion {
	std::string title;
	std::string text;  // the line editor's text at the start (UTF-8)
	std::string filter;  // the filter's description shown under it, empty for none
};
// The prompt window's line editor: the text, the cursor and the anchor, the selection lying
// between the two (none where they meet). Apart from the window, so that it can be tried alone.
class LineField {
public:
	enum class Outcome { NONE,  // nothing changed
		                 CHANGED,  // the text, cursor or selection changed
		                 OK,
		                 CANCEL };

	// The text suggested, all of it selected (typing replaces it), the cursor at its end.
	explicit LineField(std::u32string text);
	// The same from a path's bytes: a byte that is not UTF-8 is one character of its own, and
	// utf8() gives it back as it came.
	explicit LineField(const std::string& utf8);

	const std::u32string& text() const { return _text; }
	std::string utf8() const;
	size_t cursor() const { return _cursor; }
	size_t anchor() const { return _anchor; }
	bool has_selection() const { return _cursor != _anchor; }
	size_t selection_start() const { return _cursor < _anchor ? _cursor : _anchor; }
	size_t selection_end() const { return _cursor < _anchor ? _anchor : _cursor; }

	// A key as the window gets it: its Mac Roman character, its Mac virtual key code (Home and
	// Ctrl+A give the same character) and whether Shift and Control were held.
	Outcome key(unsigned char mac_char, unsigned key_code, bool shift, bool control);
	// A press of the mouse: `boundary` is the character boundary nearest to it, `under` the
	// character under it (the text's length past its end); `clicks` the press's click count.
	// One click puts the cursor there, two select the word under it, three the whole line.
	void click(size_t boundary, size_t under, unsigned clicks);
	void select_all();

private:
	void move(size_t to, bool extend);
	void erase_selection();

	std::u32string _text;
	size_t _cursor;
	size_t _anchor;
};

// Shows the prompt window until the person answers; true for OK, with the text (UTF-8).
bool run_prompt(const PromptQuestion& question, std::string& text);

}  // namespace dialogs
}  // namespace nav
}  // namespace standin
