// QuickDraw stand-in: graphics ports, their bounds and origin, their text settings, points
// between local and global coordinates, the main screen device, and CoreGraphics contexts on a
// port. A window's port shows the window's pixels (8-bit R, G, B, A, the top row first); the
// port's bounds are its local coordinates, (0, 0) at the top-left until SetOrigin moves them.
// Global coordinates are the display's: (0, 0) at the top-left of the main screen, y downwards.
#pragma once

#include "platform/carboncore/MacTypes.h"
#include "platform/coregraphics/CoreGraphics.h"

struct OpaqueGrafPtr;
typedef OpaqueGrafPtr* CGrafPtr;
typedef CGrafPtr GrafPtr;
typedef void* RgnHandle;

struct RGBColor {
	UInt16 red;
	UInt16 green;
	UInt16 blue;
};

struct GDevice {
	SInt16 gdRefNum;
	SInt16 gdID;
	SInt16 gdType;
	Rect gdRect;  // the screen's bounds, global
};
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;

typedef SInt16 StyleParameter;
typedef UInt8 Style;
enum : Style { normal = 0,
	           bold = 1,
	           italic = 2,
	           underline = 4,
	           outline = 8,
	           shadow = 16,
	           condense = 32,
	           extend = 64 };
enum : SInt16 { systemFont = 0,
	            applFont = 1 };
enum : SInt16 { srcCopy = 0,
	            srcOr = 1,
	            srcXor = 2,
	            srcBic = 3 };

void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
// Moves the current port's local coordinates so that its top-left is (h, v); the pixels stay.
void SetOrigin(SInt16 h, SInt16 v);
// Between the current port's local coordinates and global ones.
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
// The mouse in the current port's coordinates.
void GetMouse(Point* mouseLoc);

// A context over the port's pixels: origin at the bottom-left of the port, y upwards, in pixels.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);
// Shows what was drawn into the port on the display (a no-op off-screen).
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);
Boolean QDIsPortBuffered(CGrafPtr port);

SInt16 GetPortTextFont(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
SInt16 GetPortTextMode(CGrafPtr port);
SInt16 GetPortTextSize(CGrafPtr port);
// Text settings of the current port.
void TextFont(SInt16 font);
void TextFace(StyleParameter face);
void TextMode(SInt16 mode);
void TextSize(SInt16 size);
// Widths in pixels in the current port's text settings (size 0: 12).
SInt16 StringWidth(ConstStr255Param s);
SInt16 CharWidth(SInt16 ch);
SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount);

GDHandle GetMainDevice();

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void OffsetRect(Rect* r, SInt16 dh, SInt16 dv);
Boolean SectRect(const Rect* a, const Rect* b, Rect* out);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EmptyRect(const Rect* r);

namespace standin {
namespace qd {

// Ports of other stand-ins (windows). The owner is handed back by get_port_owner.
CGrafPtr create_port(void* owner);
// Ports that are current are reset to the screen's.
void dispose_port(CGrafPtr port);
void* get_port_owner(CGrafPtr port);
// The port's pixels (R, G, B, A, the top row first) and the global position of its top-left pixel.
void set_port_pixels(CGrafPtr port, unsigned char* pixels, int width, int height);
void set_port_global_origin(CGrafPtr port, Point global);
Point get_port_global_origin(CGrafPtr port);
// Called with the pixel rectangle (columns x0 to x1, rows y0 to y1 from the top) drawn through a
// context of the port, when it is flushed or ended.
typedef void (*PresentHook)(void* data, int x0, int y0, int x1, int y1);
void set_present_hook(CGrafPtr port, PresentHook hook, void* data);

}  // namespace qd
}  // namespace standin
