// Paletted picture with alpha: each AlphaP pixel takes its colour from the palette (whose own
// alpha byte is ignored) and its opacity from its own alpha byte.
#pragma once

#include "lib/reviru/PicDataInterface.h"

namespace reviru {

// Implements the picture interface for two-byte pixels that are resolved through a palette at the
// moment of use. Upright drawing works pixel by pixel, while rotation and sub-pixel placement meet
// in two private methods that take an extra overall alpha. The exporting methods write or add
// full-colour pixels, so their results no longer depend on the palette.
class AlphaPicData8 : public PicDataInterface {
public:
	AlphaPicData8(const Coord2D& size, const AlphaP* pixels, const AlphaRGB* palette);

	int blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	// The size argument has no effect in either rotation call.
	int blit_rotate(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
	                const Rect& clip) const override;
	int blit_rotate_alpha(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
	                      const Rect& clip, float alpha) const override;
	// Throws std::invalid_argument unless other is also an AlphaPicData8 of equal size; the
	// palettes may differ.
	int interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const override;
	int accumulate(AlphaRGBInt* acc) const override;
	int copy(AlphaRGB* out) const override;
	int do_blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
	                   const Rect& clip) const override;
	int do_blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb, const Rect& clip,
	                         float alpha) const override;

private:
	int blit_subpix_alpha_common(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
	                             const Rect& clip, float alpha) const;
	int blit_rotate_alpha_common(float x, float y, float angle, RenderingBufferInterface& rb, const Rect& clip,
	                             float alpha) const;

	const AlphaP* _pixels;
	// Borrowed like the pixels, and both must outlive this object. It needs an entry for the
	// highest index in use, at most 256 entries.
	const AlphaRGB* _palette;
};

}  // namespace reviru
