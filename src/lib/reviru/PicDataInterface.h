// Picture data: pixels of one of four formats that know how to copy, blend, add or multiply
// themselves into a rendering buffer. The pixels are borrowed (from the resource manager or
// from the object's creator) and never copied or freed.
//
// Whole-pixel operations take buf_rect, the rendering buffer's area in picture coordinates
// (buffer pixel (0, 0) shows picture pixel (buf_rect.x1, buf_rect.y1)), and clip, the part of
// the picture to draw, inside (0, 0, width, height). Every drawing operation returns 0.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

namespace reviru {

class RenderingBufferInterface;

class PicDataInterface {
public:
	PicDataInterface() = default;
	explicit PicDataInterface(const Coord2D& size)
	: _size(size)
	{}
	virtual ~PicDataInterface() = default;

	virtual int blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const = 0;
	virtual int multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const = 0;
	virtual int add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const = 0;
	// Rotated drawing; pictures without alpha draw nothing.
	virtual int blit_rotate(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
	                        const Rect& clip) const;
	virtual int blit_rotate_alpha(float x, float y, const Coord2D& size, float angle,
	                              RenderingBufferInterface& rb, const Rect& clip, float alpha) const;
	// Whole-picture helpers into caller-owned arrays of width x height elements.
	// interpolate: other must be of the same class and size (std::invalid_argument otherwise).
	virtual int interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const = 0;
	virtual int accumulate(AlphaRGBInt* acc) const = 0;
	virtual int copy(AlphaRGB* out) const = 0;
	// Fractional positions. The defaults snap to whole pixels (floor) and ignore the opacity.
	virtual int do_blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
	                           const Rect& clip) const;
	virtual int do_add_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
	                          const Rect& clip) const;
	virtual int do_multiply_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
	                               const Rect& clip) const;
	virtual int do_blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
	                                 const Rect& clip, float alpha) const;

	const Coord2D& get_size() const { return _size; }
	void set_size(const Coord2D& size) { _size = size; }

	// x and y are the picture coordinates of buffer pixel (0, 0), size the buffer area to
	// cover. Whole-number positions go to the whole-pixel operations, others to the do_ forms.
	int blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb, const Rect& clip) const;
	int multiply_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb, const Rect& clip) const;
	int add_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb, const Rect& clip) const;

protected:
	// Intersection of a whole-pixel operation.
	class ClippingVar {
	public:
		// Inputs.
		Rect buf_rect;
		Rect clip;
		int pic_width = 0;
		int buf_width = 0;
		int buf_height = 0;
		// Outputs.
		int width = 0;
		int height = 0;
		long src_pos = 0;  // first source pixel
		long dst_pos = 0;  // first buffer pixel
	};

	class ClipperSubpix {
	public:
		// Inputs.
		Rect clip;
		float x = 0;
		float y = 0;
		Coord2D size;
		int pic_width = 0;
		int buf_width = 0;
		int buf_height = 0;
		// Outputs.
		int width = 0;
		int height = 0;
		float xs = 0;  // source position of the first buffer pixel drawn
		float ys = 0;
		float fx = 0;  // fractional parts of xs, ys
		float fy = 0;
		int ix = 0;  // whole parts of xs, ys
		int iy = 0;
		int dx = 0;  // first buffer pixel drawn
		int dy = 0;
		long src_pos = 0;  // first source pixel, (ix, iy); may lie left of or above the picture
		long dst_pos = 0;  // first buffer pixel, (dx, dy)
	};

	class ClipperRotation {
	public:
		class DestCoord {
		public:
			int min_x = 1073741823;
			int min_y = 1073741823;
			int max_x = -1073741824;
			int max_y = -1073741824;
		};
		// Inputs.
		Rect clip;
		float x = 0;
		float y = 0;
		float cos_a = 1;
		float sin_a = 0;
		int buf_width = 0;
		int buf_height = 0;
		// Outputs: buffer columns [x_beg, x_end), rows [y_beg, y_end).
		int x_beg = 0;
		int x_end = 0;
		int y_beg = 0;
		int y_end = 0;
		long dst_pos = 0;  // first buffer pixel
		long dst_skip = 0;  // from the end of a drawn row to the start of the next
	};

	// Each returns false when nothing is to be drawn.
	bool clip(ClippingVar& cv) const;
	// Fills cv's inputs from the arguments of a whole-pixel operation, then clips.
	bool clip(ClippingVar& cv, const Rect& buf_rect, const RenderingBufferInterface& rb, const Rect& clip_rect) const;
	static bool clip_subpix(ClipperSubpix& cs);
	static bool clip_rotation(ClipperRotation& cr);
	static void clip_rot_limit_dest_coord(ClipperRotation::DestCoord& dc, float ddx, float ddy, float c, float s);

private:
	Coord2D _size;
};

}  // namespace reviru
