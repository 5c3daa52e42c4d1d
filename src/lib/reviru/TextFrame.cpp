/*
 * Keeps one line of text and rebuilds its glyph-code copy lazily, on the first read after a
 * change.
 */
#include "lib/reviru/TextFrame.h"

#include "lib/reviru/SystemFnc.h"

namespace reviru {

TextFrame::TextFrame()
{
	_text.reserve(128);
}

void TextFrame::set_text(const char* text)
{
	_text = (text != nullptr) ? text : "";
	_mapped_flag = false;
}

const std::string& TextFrame::get_mapped_text() const
{
	if (!_mapped_flag) {
		_mapped_text.resize(_text.size());
		for (size_t i = 0; i < _text.size(); ++i) {
			// Bytes from 0x80 up turn negative here: 0xE9 becomes -23.
			const int c = static_cast<signed char>(_text[i]);
			_mapped_text[i] = char(SystemFnc::map_char_for_disp(c));
		}
		_mapped_flag = true;
	}
	return _mapped_text;
}

}  // namespace reviru
