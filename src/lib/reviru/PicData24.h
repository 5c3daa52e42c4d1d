// Opaque 24-bit picture: AlphaRGB pixels whose fourth byte is carried along but is no opacity.
#pragma once

#include "lib/reviru/PicDataInterface.h"

namespace reviru {

class PicData24 : public PicDataInterface {
public:
	PicData24(const Coord2D& size, const AlphaRGB* pixels);

	int blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const override;
	int accumulate(AlphaRGBInt* acc) const override;
	int copy(AlphaRGB* out) const override;

private:
	const AlphaRGB* _pixels;
};

}  // namespace reviru
