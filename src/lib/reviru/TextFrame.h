// One line of text as a text box shows it: frame size, justification, colour and text.
#pragma once

#include "lib/reviru/Coord2D.h"

#include <string>

namespace reviru {

class TextFrame {
public:
	// Values other than these are drawn right-aligned.
	enum Justification : int {
		Justification_LEFT = 0,
		Justification_CENTER = 1,
		Justification_RIGHT = 2
	};

	TextFrame();

	void set_size(const Coord2D& size) { _size = size; }
	const Coord2D& get_size() const { return _size; }
	void set_justification(Justification j) { _justification = j; }
	Justification get_justification() const { return _justification; }
	// 0xRRGGBB.
	void set_font_color(long color) { _font_color = color; }
	void set_font_color(int r, int g, int b) { _font_color = (long(r) << 16) + (long(g) << 8) + long(b); }
	long get_font_color() const { return _font_color; }
	// A null text is the empty text.
	void set_text(const char* text);
	const std::string& get_text() const { return _text; }
	// The text with each character mapped to its glyph code; rebuilt after each set_text.
	const std::string& get_mapped_text() const;

private:
	Coord2D _size;
	Justification _justification = Justification_LEFT;
	long _font_color = 0x808080;
	std::string _text;
	mutable std::string _mapped_text;
	mutable bool _mapped_flag = false;
};

}  // namespace reviru
