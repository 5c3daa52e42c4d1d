// Bitmap font: one picture holds every glyph side by side; its last row marks the cells
// (each run of equal marker values is one glyph, cell n showing character code n) and is
// never drawn.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

#include <cstdint>
#include <vector>

namespace reviru {

class RenderingBufferInterface;
class TextFrame;

class FontInterface {
public:
	class CharDim {
	public:
		int32_t width = 0;
		int32_t start = 0;  // first column in the picture
	};
	typedef std::vector<CharDim> CharList;

	explicit FontInterface(const Coord2D& pic_size);
	virtual ~FontInterface() = default;

	// Draws the picture rectangle src (glyph rows only) with its top-left at buffer pixel dst,
	// in colour (0xRRGGBB) where the font has one. Parts outside the buffer are not drawn.
	virtual void blit_char(const Rect& src, const Coord2D& dst, RenderingBufferInterface& rb, long colour) const = 0;

	const Coord2D& get_pic_size() const { return _pic_size; }
	int get_glyph_height() const { return _glyph_height; }
	const CharList& get_char_list() const { return _char_list; }

	// Draws tf's text. r is the buffer's area in frame coordinates: buffer pixel (0, 0) shows
	// frame point (r.x1, r.y1).
	void print(const Rect& r, RenderingBufferInterface& rb, const TextFrame& tf) const;

protected:
	CharList& use_char_list() { return _char_list; }

	// Cuts the marker row into cells; marker(x) is the marker value of column x.
	template <class F>
	void build_char_list(F marker);

	// src and dst limited to the glyph rows and the buffer. False when nothing is left.
	bool clip_char(Rect& src, Coord2D& dst, const RenderingBufferInterface& rb) const;

private:
	CharList _char_list;
	Coord2D _pic_size;
	int _glyph_height;
};

template <class F>
void FontInterface::build_char_list(F marker)
{
	_char_list.clear();
	// Without a marker row there is nothing to cut (and nothing to read).
	if (_pic_size.x < 1 || _pic_size.y < 1) {
		_char_list.push_back(CharDim{0, 0});
		return;
	}
	int run_start = 0;
	int run_value = marker(0);
	for (int x = 1; x < _pic_size.x; ++x) {
		const int v = marker(x);
		if (v != run_value) {
			_char_list.push_back(CharDim{x - run_start, run_start});
			run_start = x;
			run_value = v;
		}
	}
	_char_list.push_back(CharDim{_pic_size.x - run_start, run_start});
}

}  // namespace reviru
