// Draws the message box's pictures (background and the off, over and on states of its buttons)
// and writes them as PNG files into the given folder, the bundle's Contents/Resources/png.
#include "platform/coregraphics/CoreGraphics.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The context draws straight into px, so px must not be resized while ctx exists. The pixels start
// as zero, fully transparent.
struct Canvas {
	int w;
	int h;
	std::vector<unsigned char> px;
	CGContextRef ctx;

	Canvas(int width, int height)
	: w(width)
	, h(height)
	, px(size_t(width) * size_t(height) * 4, 0)
	{
		ctx = CGBitmapContextCreate(px.data(), size_t(w), size_t(h), 8, size_t(w) * 4, nullptr, kCGImageAlphaLast);
	}
	~Canvas() { CGContextRelease(ctx); }

	// Rectangles in top-down pixel coordinates.
	void fill(int x, int y, int rw, int rh, double r, double g, double b)
	{
		CGContextSetRGBFillColor(ctx, r, g, b, 1);
		// CoreGraphics counts y upwards from the bottom, so the rectangle's lower edge is what
		// gets converted: y = 30 with a height of 1 in a picture of 240 rows becomes 209.
		CGContextFillRect(ctx, CGRectMake(x, h - y - rh, rw, rh));
	}

	void frame(int x, int y, int rw, int rh, double r, double g, double b)
	{
		fill(x, y, rw, 1, r, g, b);
		fill(x, y + rh - 1, rw, 1, r, g, b);
		fill(x, y, 1, rh, r, g, b);
		fill(x + rw - 1, y, 1, rh, r, g, b);
	}

	void text(const char* s, int x, int baseline, double size, double r, double g, double b)
	{
		CGContextSelectFont(ctx, "Arial", size, kCGEncodingMacRoman);
		CGContextSetRGBFillColor(ctx, r, g, b, 1);
		CGContextShowTextAtPoint(ctx, x, h - baseline, s, std::strlen(s));
	}

	bool save(const std::string& path) const { return standin::cg::write_png(path, px.data(), w, h); }
};

bool make_background(const std::string& dir)
{
	Canvas c(450, 240);
	c.fill(0, 0, 450, 240, 0.93, 0.93, 0.93);
	c.frame(0, 0, 450, 240, 0.55, 0.55, 0.55);
	// The alert sign left of the text.
	for (int row = 0; row < 64; ++row) {
		// The triangle widens by two pixels every second row, centred on x = 67: 4 pixels wide in
		// row 0, 66 in row 63. The bar and dot below are 6 wide from x = 64, which puts them on
		// the same axis.
		const int half = row / 2 + 2;
		c.fill(67 - half, 30 + row, 2 * half, 1, 0.98, 0.75, 0.15);
	}
	c.frame(24, 24, 86, 86, 0.80, 0.80, 0.80);
	c.fill(64, 48, 6, 28, 0.15, 0.15, 0.15);
	c.fill(64, 82, 6, 6, 0.15, 0.15, 0.15);
	return c.save(dir + "/background.png");
}

// The label serves both as the drawn text and as the start of the file name, such as "OK_off.png",
// so changing it also renames the files.
bool make_button(const std::string& dir, const char* label, int w)
{
	const int h = 31;
	struct State {
		const char* name;
		double r, g, b;
		double tr, tg, tb;
	};
	const State states[] = {
		{"off", 0.98, 0.98, 0.98, 0, 0, 0},
		{"over", 0.84, 0.91, 1.00, 0, 0, 0},
		{"on", 0.30, 0.50, 0.88, 1, 1, 1},
	};
	for (const auto& s : states) {
		Canvas c(w, h);
		c.fill(1, 1, w - 2, h - 2, s.r, s.g, s.b);
		c.frame(0, 0, w, h, 0.40, 0.40, 0.40);
		const int tw = standin::cg::text_width(label, std::strlen(label));
		// Centres the text by its ascent alone: with an ascent of 11 the baseline is at (31 + 11)
		// / 2 = 21, which leaves 10 rows above and 10 below.
		const int baseline = (h + standin::cg::text_ascent()) / 2;
		c.text(label, (w - tw) / 2, baseline, 12, s.tr, s.tg, s.tb);
		if (!c.save(dir + "/" + label + "_" + s.name + ".png")) return false;
	}
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: mbox_pictures output-folder\n");
		return 2;
	}
	const std::string dir = argv[1];
	// The chain stops at the first picture that cannot be written; those before it stay in the
	// folder.
	const bool ok = make_background(dir) && make_button(dir, "OK", 44) && make_button(dir, "Cancel", 70)
	                && make_button(dir, "Yes", 44) && make_button(dir, "No", 70);
	if (!ok) std::fprintf(stderr, "mbox_pictures: cannot write into %s\n", dir.c_str());
	return ok ? 0 : 1;
}
