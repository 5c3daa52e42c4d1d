// CoreGraphics stand-in: bitmap contexts over 32-bit pixels with a transformation matrix, a
// rectangular clip and saved graphics states; images over data providers (raw pixels or PNG,
// decoded with libpng), filled and stroked paths, and text in one built-in face (DejaVu Sans
// rendered at 12 px, Mac Roman characters 32 to 255, scaled to the selected size).
// Coordinates count y upwards from the bottom of the context, as on the Mac; a context whose
// matrix flips y (scale 1, -1) draws images and text upside down, as there.
// Edges are rounded to whole pixels (halves upwards) and nothing is anti-aliased except the
// glyphs' own coverage.
// Also the display's cursor (warp, hide and show) and the main display's bounds, recorded here
// and passed to a display back end when one is installed.
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <string>
#include <vector>

typedef double CGFloat;

struct CGPoint {
	CGFloat x;
	CGFloat y;
};
struct CGSize {
	CGFloat width;
	CGFloat height;
};
struct CGRect {
	CGPoint origin;
	CGSize size;
};
inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return CGSize{w, h}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }
extern const CGRect CGRectNull;
extern const CGRect CGRectZero;
CGFloat CGRectGetMinX(CGRect r);
CGFloat CGRectGetMaxX(CGRect r);
CGFloat CGRectGetMinY(CGRect r);
CGFloat CGRectGetMaxY(CGRect r);
CGFloat CGRectGetWidth(CGRect r);
CGFloat CGRectGetHeight(CGRect r);
CGRect CGRectStandardize(CGRect r);
bool CGRectIsEmpty(CGRect r);
bool CGRectIsNull(CGRect r);
bool CGRectEqualToRect(CGRect a, CGRect b);
// Minimum edges inside, maximum edges outside.
bool CGRectContainsPoint(CGRect r, CGPoint p);
CGRect CGRectIntersection(CGRect a, CGRect b);
CGRect CGRectUnion(CGRect a, CGRect b);

struct CGAffineTransform {
	CGFloat a, b, c, d, tx, ty;
};
extern const CGAffineTransform CGAffineTransformIdentity;
CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty);
// t1 applied first, then t2.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t);

struct CGContext;
typedef CGContext* CGContextRef;
struct CGImage;
typedef CGImage* CGImageRef;
struct CGDataProvider;
typedef CGDataProvider* CGDataProviderRef;
struct CGColorSpace;
typedef CGColorSpace* CGColorSpaceRef;
typedef SInt32 CGError;
typedef UInt32 CGDirectDisplayID;
typedef UInt32 CGBitmapInfo;

typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

enum : CGError { kCGErrorSuccess = 0,
	             kCGErrorFailure = 1000,
	             kCGErrorIllegalArgument = 1001 };
enum CGColorRenderingIntent { kCGRenderingIntentDefault = 0 };
enum CGTextEncoding { kCGEncodingFontSpecific = 0,
	                  kCGEncodingMacRoman = 1 };
enum CGTextDrawingMode { kCGTextFill = 0,
	                     kCGTextStroke,
	                     kCGTextFillStroke,
	                     kCGTextInvisible };
enum CGLineCap { kCGLineCapButt = 0,
	             kCGLineCapRound,
	             kCGLineCapSquare };

// Pixel layouts: the alpha info in the low bits, the byte order in bits 12 to 14.
enum : CGBitmapInfo {
	kCGImageAlphaNone = 0,
	kCGImageAlphaPremultipliedLast = 1,  // R, G, B, A in memory
	kCGImageAlphaPremultipliedFirst = 2,
	kCGImageAlphaLast = 3,  // R, G, B, A in memory, not premultiplied
	kCGImageAlphaFirst = 4,
	kCGImageAlphaNoneSkipLast = 5,  // R, G, B, ignored byte
	kCGImageAlphaNoneSkipFirst = 6,
	kCGBitmapAlphaInfoMask = 0x1F,
	kCGBitmapByteOrderDefault = 0,
	kCGBitmapByteOrder32Little = 2 << 12,  // the 32-bit word stored low byte first
	kCGBitmapByteOrder32Big = 4 << 12,
	kCGBitmapByteOrderMask = 0x7000
};

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);

// 8 bits per component, 32 bits per pixel. The layouts taken: kCGImageAlphaLast and
// kCGImageAlphaPremultipliedLast (R, G, B, A), kCGImageAlphaNoneSkipLast (R, G, B, x), and with
// kCGBitmapByteOrder32Little kCGImageAlphaNoneSkipFirst (B, G, R, x) and
// kCGImageAlphaPremultipliedFirst (B, G, R, A). Null for anything else.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
size_t CGBitmapContextGetWidth(CGContextRef c);
size_t CGBitmapContextGetHeight(CGContextRef c);
void* CGBitmapContextGetData(CGContextRef c);
CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);
void CGContextFlush(CGContextRef c);
void CGContextSynchronize(CGContextRef c);

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
CGAffineTransform CGContextGetCTM(CGContextRef c);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
// The clip is one rectangle: a new one is intersected with it (its bounds when the matrix rotates).
void CGContextClipToRect(CGContextRef c, CGRect rect);
CGRect CGContextGetClipBoundingBox(CGContextRef c);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextSetLineCap(CGContextRef c, CGLineCap cap);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextStrokeRect(CGContextRef c, CGRect rect);
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width);
void CGContextClearRect(CGContextRef c, CGRect rect);

void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddRect(CGContextRef c, CGRect rect);
void CGContextClosePath(CGContextRef c);
bool CGContextIsPathEmpty(CGContextRef c);
// Both consume the path. Filling uses the non-zero winding rule.
void CGContextStrokePath(CGContextRef c);
void CGContextFillPath(CGContextRef c);

// The image's top row goes to the rectangle's maximum y in user space.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);

void CGContextSelectFont(CGContextRef c, const char* name, CGFloat size, CGTextEncoding encoding);
void CGContextSetFontSize(CGContextRef c, CGFloat size);
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);
void CGContextSetShouldAntialias(CGContextRef c, bool antialias);
// The text matrix holds the text position (tx, ty); it is not part of the graphics state.
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
CGAffineTransform CGContextGetTextMatrix(CGContextRef c);
void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(CGContextRef c);
// Draws the bytes (in the selected encoding) with the baseline's left end at the text position
// and moves the position past them; kCGTextInvisible only moves it.
void CGContextShowText(CGContextRef c, const char* string, size_t length);
void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* string, size_t length);

// The provider refers to the bytes; release (if any) runs when the last reference goes.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
// Null when the bytes are not a PNG image.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat decode[], bool shouldInterpolate,
                                            CGColorRenderingIntent intent);
// An image over the provider's bytes, which it keeps (no copy): 8 bits per component, 32 bits per
// pixel, the layouts of CGBitmapContextCreate. Null when the provider holds too few bytes.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat decode[], bool shouldInterpolate,
                         CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);

// The cursor, in global coordinates (top-left of the main display, y downwards).
CGError CGWarpMouseCursorPosition(CGPoint position);
CGError CGSetLocalEventsSuppressionInterval(CFTimeInterval seconds);
CGError CGAssociateMouseAndMouseCursorPosition(Boolean connected);
CGDirectDisplayID CGMainDisplayID();
CGRect CGDisplayBounds(CGDirectDisplayID display);
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);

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

// Called by CGContextFlush and by the last CGContextRelease with the pixel rectangle drawn into
// since the previous call (columns x0 to x1, rows y0 to y1 from the top, ends excluded), when
// something was drawn. Lets a window show what was drawn into its memory.
typedef void (*FlushHook)(void* data, int x0, int y0, int x1, int y1);
void set_flush_hook(CGContextRef c, FlushHook hook, void* data);
// The context's matrix and clip as they were at creation: used by windows that lend a context
// whose user space is not the bitmap's.
void set_base_state(CGContextRef c, CGAffineTransform ctm, CGRect device_clip);

// What the display does with the cursor. Without a back end the calls are only recorded.
class DisplayBackEnd {
public:
	virtual ~DisplayBackEnd() = default;
	virtual void warp_cursor(int x, int y) = 0;
	virtual void show_cursor(bool visible) = 0;
};
void set_display_back_end(DisplayBackEnd* back_end);
DisplayBackEnd* get_display_back_end();

struct CursorState {
	CGPoint position;  // global
	int hide_level;  // > 0: hidden
	std::vector<CGPoint> warps;  // every warp since the last reset
	double suppression_interval;  // the last value set, -1 until set
	bool associated;
};
CursorState get_cursor_state();
void reset_cursor_state();
// The cursor moved by itself (the user's mouse): no warp is recorded.
void set_cursor_position(CGPoint position);
void hide_cursor();
void show_cursor();
// The main display, (0, 0) at its top-left: 1440 by 900 unless a back end sets its own.
void set_main_display_size(int width, int height);

}  // namespace cg
}  // namespace standin
