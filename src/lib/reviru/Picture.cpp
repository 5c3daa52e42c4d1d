/*
 * Turns drawing and hit requests in the owner's coordinates into picture pixels by subtracting the
 * box's top-left corner, then passes them to the borrowed data together with the source clipper.
 * Without data, drawing returns 0 at once. Call set_data before set_hot and set_src_clipper: both
 * measure against the data's size, and set_data resets the box and the clipper.
 */
#include "lib/reviru/Picture.h"

#include "lib/reviru/PicDataInterface.h"

#include <algorithm>
#include <cmath>

namespace reviru {

namespace {

// Only angles next to 0 count: a full turn of 2 pi still goes through the rotation.
bool is_no_angle(float angle)
{
	return std::fabs(double(angle)) < 1e-9;
}

}  // namespace

Coord2D Picture::get_data_size() const
{
	return (_data != nullptr) ? _data->get_size() : Coord2D();
}

void Picture::set_data(PicDataInterface& data)
{
	_data = &data;
	const Coord2D size = data.get_size();
	set_box(Rect(0, 0, size.x, size.y));
	set_src_clipper(Rect(0, 0, size.x, size.y));
}

void Picture::set_hot(const Coord2D& hot)
{
	const Coord2D size = get_data_size();
	// A 64 x 64 picture with hot (32, 32) gets the box (-32, -32, 32, 32), so its pixel (32, 32)
	// lands on the owner's (0, 0).
	set_box(Rect(-hot.x, -hot.y, size.x - hot.x, size.y - hot.y));
}

void Picture::set_src_clipper(const Rect& r)
{
	const Coord2D size = get_data_size();
	_src_clipper = Rect(std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, size.x), std::min(r.y2, size.y));
	// An area wholly outside the picture comes out reversed: x from 100 to 120 on a width of 64
	// leaves x1 = 100 and x2 = 64.
	if (_src_clipper.x2 < _src_clipper.x1 || _src_clipper.y2 < _src_clipper.y1) {
		_src_clipper = Rect(0, 0, 0, 0);
	}
}

bool Picture::check_point(const Coord2D& p) const
{
	if (!BoundingBoxDefaultChecker::check_point(p)) {
		return false;
	}
	// The clipper is in picture pixels, so the point is moved there before the second test.
	const Coord2D q = p - get_box().get_top_left();
	return _src_clipper.contains(q);
}

int Picture::blit(const Rect& r, RenderingBufferInterface& rb) const
{
	return (_data != nullptr) ? _data->blit(r - get_box().get_top_left(), rb, _src_clipper) : 0;
}

int Picture::multiply(const Rect& r, RenderingBufferInterface& rb) const
{
	return (_data != nullptr) ? _data->multiply(r - get_box().get_top_left(), rb, _src_clipper) : 0;
}

int Picture::add(const Rect& r, RenderingBufferInterface& rb) const
{
	return (_data != nullptr) ? _data->add(r - get_box().get_top_left(), rb, _src_clipper) : 0;
}

int Picture::blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb) const
{
	return (_data != nullptr) ? _data->blit_subpix(to_pic_x(x), to_pic_y(y), size, rb, _src_clipper) : 0;
}

int Picture::multiply_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb) const
{
	return (_data != nullptr) ? _data->multiply_subpix(to_pic_x(x), to_pic_y(y), size, rb, _src_clipper) : 0;
}

int Picture::add_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb) const
{
	return (_data != nullptr) ? _data->add_subpix(to_pic_x(x), to_pic_y(y), size, rb, _src_clipper) : 0;
}

int Picture::blit_alpha(const Rect& r, RenderingBufferInterface& rb, float alpha) const
{
	if (_data == nullptr) {
		return 0;
	}
	const Rect& box = get_box();
	// Whole-pixel drawing shares the fractional routine: the origin is a difference of integers,
	// and the size is that of r.
	return _data->do_blit_subpix_alpha(float(r.x1 - box.x1), float(r.y1 - box.y1), Coord2D(r.x2 - r.x1, r.y2 - r.y1),
	                                   rb, _src_clipper, alpha);
}

int Picture::blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb, float alpha) const
{
	if (_data == nullptr) {
		return 0;
	}
	return _data->do_blit_subpix_alpha(to_pic_x(x), to_pic_y(y), size, rb, _src_clipper, alpha);
}

// Rotating (x + u, y + v) equals rotating (x, y) and (u, v) separately and adding them. This gives
// the first part, the same for the whole buffer; the pixel loop steps through the second. For a
// quarter turn, (10, 0) becomes about (0, 10), and a box corner of (-32, -32) makes that (32, 42).
void Picture::rotate_origin(float& px, float& py, float x, float y, float angle) const
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	px = float(double(c) * x - double(s) * y) - float(get_box().x1);
	py = float(double(s) * x + double(c) * y) - float(get_box().y1);
}

int Picture::blit_rotate(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb) const
{
	if (_data == nullptr) {
		return 0;
	}
	if (is_no_angle(angle)) {
		return blit_subpix(x, y, size, rb);
	}
	float px;
	float py;
	rotate_origin(px, py, x, y, angle);
	return _data->blit_rotate(px, py, size, angle, rb, _src_clipper);
}

int Picture::blit_rotate_alpha(float x, float y, const Coord2D& size, float angle, RenderingBufferInterface& rb,
                               float alpha) const
{
	if (_data == nullptr) {
		return 0;
	}
	if (is_no_angle(angle)) {
		return blit_subpix_alpha(x, y, size, rb, alpha);
	}
	float px;
	float py;
	rotate_origin(px, py, x, y, angle);
	return _data->blit_rotate_alpha(px, py, size, angle, rb, _src_clipper, alpha);
}

}  // namespace reviru
