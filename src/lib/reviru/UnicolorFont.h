// One-colour font over a coverage mask (one byte per pixel, 0 to 255), drawn in the text's
// colour.
#pragma once

#include "lib/reviru/FontInterface.h"

namespace reviru {

class UnicolorFont : public FontInterface {
public:
	UnicolorFont(const Coord2D& size, const uint8_t* mask);

	void blit_char(const Rect& src, const Coord2D& dst, RenderingBufferInterface& rb, long colour) const override;

private:
	const uint8_t* _mask;
};

}  // namespace reviru
