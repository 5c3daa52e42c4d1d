// A picture as its owner places it: borrowed picture data, a hit box whose top-left corner
// is where the picture's pixel (0, 0) lies in the owner's coordinates (the hot point is
// minus that corner), and a source clipper, the part of the picture that is drawn and hit.
// A value: copies share the data, and destroying one never touches the data.
#pragma once

#include "lib/reviru/BoundingBoxDefaultChecker.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

namespace reviru {

class PicDataInterface;
class RenderingBufferInterface;

class Picture : public BoundingBoxDefaultChecker {
public:
	Picture() = default;
	Picture(const Picture&) = default;
	Picture& operator=(const Picture&) = default;
	~Picture() override = default;

	// Hot point (0, 0), clipper the whole picture.
	void set_data(PicDataInterface& data);
	// Box and clipper are kept.
	void remove_data() { _data = nullptr; }
	bool has_data() const { return _data != nullptr; }
	PicDataInterface* get_data() const { return _data; }

	void set_hot(const Coord2D& hot);
	Coord2D get_hot() const { return Coord2D(-get_box().x1, -get_box().y1); }
	// Limited to the picture; a reversed result becomes (0, 0, 0, 0).
	void set_src_clipper(const Rect& r);
	const Rect& get_src_clipper() const { return _src_clipper; }

	// p in the owner's coordinates: inside the box (or the custom checker's zone) and the
	// clipper.
	bool check_point(const Coord2D& p) const override;

	// Drawing does nothing without data. r is the buffer's area in the owner's coordinates.
	int blit(const Rect& r, RenderingBufferInterface& rb) const;
	int multiply(const Rect& r, RenderingBufferInterface& rb) const;
	int add(const Rect& r, RenderingBufferInterface& rb) const;
	// x, y: the owner coordinates of buffer pixel (0, 0); size: the buffer area to cover.
	int blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb) const;
	int multiply_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb) const;
	int add_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb) const;
	// Opacity from 0 (invisible) to 1; opaque formats ignore it.
	int blit_alpha(const Rect& r, RenderingBufferInterface& rb, float alpha) const;
	int blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb, float alpha) const;
	// Turned by angle (radians) about the hot point; opaque formats draw nothing unless the
	// angle is (nearly) 0.
	int blit_rotate(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb) const;
	int blit_rotate_alpha(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
	                      float alpha) const;

private:
	Coord2D get_data_size() const;
	// x - box.x1 and y - box.y1 as the picture coordinates of buffer pixel (0, 0).
	float to_pic_x(float x) const { return x - float(get_box().x1); }
	float to_pic_y(float y) const { return y - float(get_box().y1); }
	// The rotated origin: R (x, y) minus the box corner.
	void rotate_origin(float& px, float& py, float x, float y, float angle) const;

	PicDataInterface* _data = nullptr;
	Rect _src_clipper;
};

}  // namespace reviru
