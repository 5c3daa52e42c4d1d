#include "platform/coregraphics/CoreGraphics.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct GlyphInfo {
	int code;
	int advance;
	int left;
	int top;
	unsigned width;
	unsigned rows;
	size_t offset;
};

#include "platform/coregraphics/GlyphTable.inc"

const GlyphInfo* glyph_of(unsigned char c)
{
	if (c < 32) return nullptr;
	return &kGlyphs[c - 32];
}

unsigned char to_byte(CGFloat v)
{
	if (!(v > 0)) return 0;
	if (v >= 1) return 255;
	return static_cast<unsigned char>(std::lround(v * 255.0));
}

}  // namespace

const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

struct CGContext {
	unsigned char* pixels;
	int width;
	int height;
	size_t stride;
	unsigned char fill[4] = {0, 0, 0, 255};
	CGFloat font_size = 12;
	bool antialias = true;
	CGTextDrawingMode text_mode = kCGTextFill;
	CGAffineTransform text_matrix = CGAffineTransformIdentity;

	// Source-over blending of the fill colour with coverage cov (0..255) at pixel (x, row).
	void blend(int x, int row, const unsigned char src[4], unsigned cov)
	{
		if (x < 0 || row < 0 || x >= width || row >= height || cov == 0) return;
		unsigned char* p = pixels + size_t(row) * stride + size_t(x) * 4;
		const unsigned a = src[3] * cov / 255;
		if (a == 0) return;
		const unsigned da = p[3];
		const unsigned out_a = a + da * (255 - a) / 255;
		for (int k = 0; k < 3; ++k) {
			const unsigned num = src[k] * a + p[k] * da * (255 - a) / 255;
			p[k] = static_cast<unsigned char>(out_a > 0 ? num / out_a : 0);
		}
		p[3] = static_cast<unsigned char>(out_a);
	}
};

struct CGDataProvider {
	void* info;
	const unsigned char* data;
	size_t size;
	CGDataProviderReleaseDataCallback release;
};

struct CGImage {
	int width;
	int height;
	std::vector<unsigned char> rgba;
};

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef, UInt32)
{
	if (data == nullptr || width == 0 || height == 0 || bitsPerComponent != 8 || bytesPerRow < width * 4) return nullptr;
	auto* c = new CGContext;
	c->pixels = static_cast<unsigned char*>(data);
	c->width = int(width);
	c->height = int(height);
	c->stride = bytesPerRow;
	return c;
}

void CGContextRelease(CGContextRef c) { delete c; }
void CGContextFlush(CGContextRef) {}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
	if (c == nullptr) return;
	c->fill[0] = to_byte(r);
	c->fill[1] = to_byte(g);
	c->fill[2] = to_byte(b);
	c->fill[3] = to_byte(a);
}

namespace {

// The pixel span a rectangle covers: columns [x0, x1), rows [r0, r1) from the top.
void span_of(const CGContext* c, CGRect r, int& x0, int& x1, int& r0, int& r1)
{
	x0 = int(std::lround(r.origin.x));
	x1 = int(std::lround(r.origin.x + r.size.width));
	r0 = c->height - int(std::lround(r.origin.y + r.size.height));
	r1 = c->height - int(std::lround(r.origin.y));
}

}  // namespace

void CGContextFillRect(CGContextRef c, CGRect rect)
{
	if (c == nullptr) return;
	int x0, x1, r0, r1;
	span_of(c, rect, x0, x1, r0, r1);
	for (int row = std::max(r0, 0); row < std::min(r1, c->height); ++row)
		for (int x = std::max(x0, 0); x < std::min(x1, c->width); ++x) c->blend(x, row, c->fill, 255);
}

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
	if (c == nullptr || image == nullptr || image->width <= 0 || image->height <= 0) return;
	int x0, x1, r0, r1;
	span_of(c, rect, x0, x1, r0, r1);
	const int w = x1 - x0;
	const int h = r1 - r0;
	if (w <= 0 || h <= 0) return;
	for (int row = std::max(r0, 0); row < std::min(r1, c->height); ++row) {
		const int sy = int((int64_t(row - r0) * image->height) / h);
		for (int x = std::max(x0, 0); x < std::min(x1, c->width); ++x) {
			const int sx = int((int64_t(x - x0) * image->width) / w);
			const unsigned char* s = &image->rgba[(size_t(sy) * size_t(image->width) + size_t(sx)) * 4];
			c->blend(x, row, s, 255);
		}
	}
}

void CGContextSelectFont(CGContextRef c, const char*, CGFloat size, CGTextEncoding)
{
	if (c != nullptr && size > 0) c->font_size = size;
}

void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode)
{
	if (c != nullptr) c->text_mode = mode;
}

void CGContextSetShouldAntialias(CGContextRef c, bool antialias)
{
	if (c != nullptr) c->antialias = antialias;
}

void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t)
{
	if (c != nullptr) c->text_matrix = t;
}

void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* string, size_t length)
{
	if (c == nullptr || string == nullptr || c->text_mode == kCGTextInvisible) return;
	const double scale = c->font_size / 12.0;
	double pen = x;
	const int baseline = c->height - int(std::lround(y));
	for (size_t i = 0; i < length; ++i) {
		const GlyphInfo* g = glyph_of(static_cast<unsigned char>(string[i]));
		if (g == nullptr) continue;
		const int gw = int(std::lround(g->width * scale));
		const int gh = int(std::lround(g->rows * scale));
		const int ox = int(std::lround(pen + g->left * scale));
		const int oy = baseline - int(std::lround(g->top * scale));
		for (int gy = 0; gy < gh; ++gy) {
			const unsigned sy = unsigned(gy / scale);
			for (int gx = 0; gx < gw; ++gx) {
				const unsigned sx = unsigned(gx / scale);
				if (sx >= g->width || sy >= g->rows) continue;
				unsigned cov = kGlyphBits[g->offset + sy * g->width + sx];
				if (!c->antialias) cov = cov >= 128 ? 255 : 0;
				c->blend(ox + gx, oy + gy, c->fill, cov);
			}
		}
		pen += g->advance * scale;
	}
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release)
{
	if (data == nullptr && size > 0) return nullptr;
	return new CGDataProvider{info, static_cast<const unsigned char*>(data), size, release};
}

void CGDataProviderRelease(CGDataProviderRef p)
{
	if (p == nullptr) return;
	if (p->release != nullptr) p->release(p->info, p->data, p->size);
	delete p;
}

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent)
{
	if (source == nullptr) return nullptr;
	auto* img = new CGImage;
	if (!standin::cg::decode_png(source->data, source->size, img->rgba, img->width, img->height)) {
		delete img;
		return nullptr;
	}
	return img;
}

void CGImageRelease(CGImageRef image) { delete image; }
size_t CGImageGetWidth(CGImageRef image) { return image == nullptr ? 0 : size_t(image->width); }
size_t CGImageGetHeight(CGImageRef image) { return image == nullptr ? 0 : size_t(image->height); }

namespace standin {
namespace cg {

bool decode_png(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height)
{
	if (data == nullptr || size < 8) return false;
	png_image image;
	std::memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&image, data, size)) return false;
	// Pictures are small; a header claiming a huge one is refused before allocating.
	if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
		png_image_free(&image);
		return false;
	}
	image.format = PNG_FORMAT_RGBA;
	std::vector<unsigned char> buf(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
		png_image_free(&image);
		return false;
	}
	width = int(image.width);
	height = int(image.height);
	rgba.swap(buf);
	return true;
}

bool write_png(const std::string& path, const unsigned char* rgba, int width, int height)
{
	png_image image;
	std::memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = png_uint_32(width);
	image.height = png_uint_32(height);
	image.format = PNG_FORMAT_RGBA;
	return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

int text_width(const char* text, size_t length)
{
	int w = 0;
	for (size_t i = 0; i < length; ++i) {
		if (const GlyphInfo* g = glyph_of(static_cast<unsigned char>(text[i]))) w += g->advance;
	}
	return w;
}

int text_ascent() { return kGlyphs['H' - 32].top; }
int text_descent() { return int(kGlyphs['g' - 32].rows) - kGlyphs['g' - 32].top; }

}  // namespace cg
}  // namespace standin
