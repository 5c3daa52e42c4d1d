// 24-bit picture with alpha: AlphaRGB pixels whose fourth byte is the opacity.
#pragma once

#include "lib/reviru/PicDataInterface.h"

namespace reviru {

// Implements the picture interface for pixels that need no palette. The public drawing calls
// either loop over clipped pixels directly or, for rotation and sub-pixel placement, funnel into
// two private methods where the plain forms are the alpha forms with alpha 1.0.
class AlphaPicData24 : public PicDataInterface {
public:
	AlphaPicData24(const Coord2D& size, const AlphaRGB* pixels);

	int blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	int add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const override;
	// The size argument is ignored here and in blit_rotate_alpha; the size given at construction
	// is used.
	int blit_rotate(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
	                const Rect& clip) const override;
	int blit_rotate_alpha(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
	                      const Rect& clip, float alpha) const override;
	// Throws std::invalid_argument unless other is an AlphaPicData24 of equal size; out needs room
	// for width times height pixels.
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

	// Borrowed, not copied or freed: the array must hold width times height pixels and outlive
	// this object.
	const AlphaRGB* _pixels;
};

}  // namespace reviru
