// A cairo drawing surface of one picture, with the helpers every drawing of the artwork shares:
// colours, rounded rectangles, gradients, text in DejaVu Sans read through FreeType.
#pragma once

#include "Image.h"

#include <cairo.h>

#include <string>

namespace artgen {

struct Rgb {
	double r, g, b;
};

Rgb rgb(unsigned hex);
Rgb mix(const Rgb& a, const Rgb& b, double t);
Rgb scale(const Rgb& a, double k);

enum class Face { REGULAR,
	              BOLD,
	              CONDENSED_BOLD };

// Loads the faces once; false when a file is missing.
bool load_faces(const std::string& dejavu_dir);

class Canvas {
public:
	Canvas(int w, int h);
	~Canvas();
	Canvas(const Canvas&) = delete;
	Canvas& operator=(const Canvas&) = delete;

	cairo_t* cr() { return _cr; }
	int width() const { return _w; }
	int height() const { return _h; }

	void set(const Rgb& c, double a = 1.0);
	void fill_rect(double x, double y, double w, double h, const Rgb& c, double a = 1.0);
	void round_rect_path(double x, double y, double w, double h, double r);
	void fill_round_rect(double x, double y, double w, double h, double r, const Rgb& c, double a = 1.0);
	// Vertical gradient from top colour to bottom colour over the rectangle.
	void fill_round_rect_vgrad(double x, double y, double w, double h, double r, const Rgb& top, const Rgb& bottom,
	                           double a = 1.0);
	void stroke_round_rect(double x, double y, double w, double h, double r, double lw, const Rgb& c, double a = 1.0);
	// A sunken panel: dark face, shadow along the top edge, light line along the bottom edge.
	void inset(double x, double y, double w, double h, double r, const Rgb& face);
	// A soft round glow (gaussian-like radial gradient).
	void glow(double cx, double cy, double radius, const Rgb& c, double a);

	void font(Face f, double px);
	double text_width(const std::string& s);
	// x is the left edge (align 0), the centre (align 1) or the right edge (align 2); y the baseline.
	void text(const std::string& s, double x, double y, const Rgb& c, int align = 0, double a = 1.0);

	// Straight-alpha pixels of the surface.
	Image image() const;

private:
	int _w;
	int _h;
	cairo_surface_t* _surface;
	cairo_t* _cr;
};

}  // namespace artgen
