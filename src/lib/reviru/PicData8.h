// Opaque paletted picture: one byte per pixel, the index of its palette entry.
#pragma once

#include "lib/reviru/PicDataInterface.h"

#include <cstdint>

namespace reviru {

class PicData8 : public PicDataInterface {
public:
	// Every pixel must index an existing palette entry.
	PicData8(const Coord2D& size, const uint8_t* pixels, const AlphaRGB* palette);

	int blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const override;
	int accumulate(AlphaRGBInt* acc) const override;
	int copy(AlphaRGB* out) const override;

private:
	const uint8_t* _pixels;
	const AlphaRGB* _palette;
};

}  // namespace reviru
