// Font drawn in its own colours: AlphaP pixels over a palette. Here the alpha byte is a
// transparency (0 draws the palette colour, 255 leaves the buffer), unlike in pictures.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/FontInterface.h"

namespace reviru {

class MulticolorFont : public FontInterface {
public:
	// Every pixel must index an existing palette entry.
	MulticolorFont(const Coord2D& size, const AlphaP* pixels, const AlphaRGB* palette);

	// colour is not used.
	void blit_char(const Rect& src, const Coord2D& dst, RenderingBufferInterface& rb, long colour) const override;

private:
	const AlphaP* _pixels;
	const AlphaRGB* _palette;
};

}  // namespace reviru
