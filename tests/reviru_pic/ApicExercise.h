// Reads bytes as an apic2 resource and, when the reader accepts them, builds the objects the
// factories would build and draws them every way into a small buffer. Shared by the random
// test and the fuzz target: a read must end in one of the reader's own errors or in
// drawable objects, never in a crash or a read outside the bytes.
#pragma once

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaPicData8.h"
#include "lib/reviru/ApicFile.h"
#include "lib/reviru/MulticolorFont.h"
#include "lib/reviru/PicData24.h"
#include "lib/reviru/PicData8.h"
#include "lib/reviru/Picture.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/reviru/TextFrame.h"
#include "lib/reviru/UnicolorFont.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pic_test {

// The reader's texts for a resource named "fuzz".
inline bool is_reader_error(const std::string& text)
{
	static const char* const texts[] = {
		"Wrong apic platform endian. Name = fuzz : 0",
		"Wrong apic header size. Name = fuzz",
		"Wrong apic depth. Name = fuzz",
		"Apic width is negative. Name = fuzz",
		"Apic height is negative. Name = fuzz",
		"Apic nbr pal color out of range. Name = fuzz",
		"Wrong apic type. Name = fuzz",
		"Apic opaque type imcompatible with depht. Name = fuzz",
		"Apic alpha type imcompatible with depht. Name = fuzz",
		"Apic mask type imcompatible with depht. Name = fuzz",
		"Apic picture index out of range. Name = fuzz",
		"Apic palette index out of range. Name = fuzz",
		"Apic pixel color index out of range. Name = fuzz",
	};
	for (const char* t : texts) {
		if (text == t) return true;
	}
	return false;
}

inline void draw_picture(reviru::PicDataInterface& data, reviru::RenderingBufferInterface& rb)
{
	using reviru::Coord2D;
	using reviru::Rect;
	const Coord2D size = data.get_size();
	reviru::Picture pic;
	pic.set_data(data);
	pic.set_hot(Coord2D(size.x / 2, size.y / 2));
	pic.set_src_clipper(Rect(1, 0, size.x, size.y - 1));
	const Coord2D area = rb.get_size();
	pic.blit(Rect(-3, -2, -3 + area.x, -2 + area.y), rb);
	pic.add(Rect(-1, -1, -1 + area.x, -1 + area.y), rb);
	pic.multiply(Rect(0, 0, area.x, area.y), rb);
	pic.blit_alpha(Rect(-2, 0, -2 + area.x, area.y), rb, 0.6f);
	pic.blit_subpix(-2.25f, -1.5f, area, rb);
	pic.blit_subpix_alpha(-0.5f, -3.75f, area, rb, 0.3f);
	pic.blit_rotate(-4.0f, -4.0f, area, 0.8f, rb);
	pic.blit_rotate_alpha(-1.0f, -6.0f, area, -2.1f, rb, 0.9f);
	// Whole-picture helpers write width x height elements: the pixel block bounds them.
	const size_t n = size_t(size.x) * size_t(size.y);
	std::vector<reviru::AlphaRGB> out(n);
	std::vector<reviru::AlphaRGBInt> acc(n);
	data.copy(out.data());
	data.accumulate(acc.data());
	data.interpolate(out.data(), data, 0.5f);
}

inline void draw_font(const reviru::FontInterface& font, reviru::RenderingBufferInterface& rb)
{
	std::string text;
	for (int c = 1; c < 256; c += 7) text += char(c);
	reviru::TextFrame tf;
	tf.set_text(text.c_str());
	for (const int j : {0, 1, 2}) {
		tf.set_justification(reviru::TextFrame::Justification(j));
		tf.set_size(reviru::Coord2D(12 + 5 * j, 9));
		font.print(reviru::Rect(-2, -1, rb.get_size().x - 2, rb.get_size().y - 1), rb, tf);
		font.print(reviru::Rect(3, 2, rb.get_size().x + 3, rb.get_size().y + 2), rb, tf);
	}
}

// "" when the bytes were accepted and drawn, else the reader's error text. Aborts on any
// other outcome.
inline std::string exercise_apic(const uint8_t* data, size_t size)
{
	using namespace reviru;
	if (size > 0x7FFFFFFF) return "too large";
	try {
		const ApicFile apic(data, int32_t(size), "fuzz");
		const Coord2D sz = apic.get_size();
		const uint8_t* pix = apic.get_image_ptr();
		const AlphaRGB* pal = apic.get_palette_ptr();
		// Pictures and fonts wider than the bytes hold are refused above, so these stay small.
		RenderingBufferMem rb(Coord2D(9, 7));
		std::unique_ptr<PicDataInterface> picture;
		std::unique_ptr<FontInterface> font;
		if (apic.get_type() == ApicFile::Type_OPAQUE && apic.get_depth() == 8) {
			picture.reset(new PicData8(sz, pix, pal));
		} else if (apic.get_type() == ApicFile::Type_OPAQUE) {
			picture.reset(new PicData24(sz, reinterpret_cast<const AlphaRGB*>(pix)));
		} else if (apic.get_type() == ApicFile::Type_ALPHA && apic.get_depth() == 8) {
			picture.reset(new AlphaPicData8(sz, reinterpret_cast<const AlphaP*>(pix), pal));
			font.reset(new MulticolorFont(sz, reinterpret_cast<const AlphaP*>(pix), pal));
		} else if (apic.get_type() == ApicFile::Type_ALPHA) {
			picture.reset(new AlphaPicData24(sz, reinterpret_cast<const AlphaRGB*>(pix)));
		} else {
			font.reset(new UnicolorFont(sz, pix));
		}
		if (picture) draw_picture(*picture, rb);
		if (font) draw_font(*font, rb);
		return std::string();
	} catch (const std::runtime_error& e) {
		if (!is_reader_error(e.what())) std::abort();
		return e.what();
	}
}

}  // namespace pic_test
