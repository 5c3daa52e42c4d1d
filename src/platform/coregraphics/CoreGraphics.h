// CoreGraphics stand-in: bitmap contexts over RGBA pixels, PNG images (libpng), image drawing and
// text in one built-in face (DejaVu Sans rendered at 12 px, Mac Roman characters 32 to 255).
// Coordinates count y upwards from the bottom of the context, as on the Mac.
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <string>
#include <vector>

typedef double CGFloat;

struct CGPoint { CGFloat x; CGFloat y; };
struct CGSize { CGFloat width; CGFloat height; };
struct CGRect { CGPoint origin; CGSize size; };
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }

struct CGAffineTransform { CGFloat a, b, c, d, tx, ty; };
extern const CGAffineTransform CGAffineTransformIdentity;

struct CGContext;
typedef CGContext* CGContextRef;
struct CGImage;
typedef CGImage* CGImageRef;
struct CGDataProvider;
typedef CGDataProvider* CGDataProviderRef;
typedef void* CGColorSpaceRef;

typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

enum CGColorRenderingIntent { kCGRenderingIntentDefault = 0 };
enum CGTextEncoding { kCGEncodingFontSpecific = 0, kCGEncodingMacRoman = 1 };
enum CGTextDrawingMode { kCGTextFill = 0, kCGTextStroke, kCGTextFillStroke, kCGTextInvisible };
enum : UInt32 { kCGImageAlphaLast = 3 };

// Pixels are 8-bit R, G, B, A (not premultiplied), the top row first.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, UInt32 bitmapInfo);
void CGContextRelease(CGContextRef c);
void CGContextFlush(CGContextRef c);
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
void CGContextSelectFont(CGContextRef c, const char* name, CGFloat size, CGTextEncoding encoding);
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);
void CGContextSetShouldAntialias(CGContextRef c, bool antialias);
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
// Draws the bytes (in the selected encoding) with the baseline's left end at (x, y).
void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* string, size_t length);

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release);
void CGDataProviderRelease(CGDataProviderRef provider);
// Null when the bytes are not a PNG image.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat decode[], bool shouldInterpolate,
                                            CGColorRenderingIntent intent);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);

namespace standin {
namespace cg {

// Decodes PNG bytes into RGBA pixels, the top row first.
bool decode_png(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height);
bool write_png(const std::string& path, const unsigned char* rgba, int width, int height);
// Width in pixels of the text in the built-in face at 12 px.
int text_width(const char* text, size_t length);
// The face's ascent and descent at 12 px (pixels above and below the baseline).
int text_ascent();
int text_descent();

}  // namespace cg
}  // namespace standin
