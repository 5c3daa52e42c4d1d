/*
 * Keeps one current port for the process and answers coordinate and text calls against it, while
 * window code creates ports and supplies their pixels and present hooks. A port becomes drawable
 * once set_port_pixels has run; QDBeginCGContext then lays a bitmap context over that memory, and
 * flushing the context passes the drawn rectangle through flush_to_port to the port's present
 * hook. With no port set, a built-in screen port stands in, its bounds taken from the main
 * display. The current port sits in one shared state behind a recursive lock.
 */
#include "platform/quickdraw/QuickDraw.h"

#include <algorithm>
#include <mutex>

struct OpaqueGrafPtr {
	void* owner = nullptr;
	unsigned char* pixels = nullptr;
	int width = 0;
	int height = 0;
	Rect bounds{0, 0, 0, 0};  // local coordinates
	Point global_origin{0, 0};  // global position of the top-left pixel
	SInt16 text_font = systemFont;
	Style text_face = normal;
	SInt16 text_mode = srcOr;
	SInt16 text_size = 0;
	standin::qd::PresentHook present = nullptr;
	void* present_data = nullptr;
};

namespace {

struct State {
	// Recursive, so a thread already holding it can enter another function here without
	// deadlocking.
	std::recursive_mutex lock;
	// Null stands for the screen port; SetPort turns the screen port's address back into null, so
	// that case has a single form.
	GrafPtr current = nullptr;
	OpaqueGrafPtr screen;
	GDevice main_device{0, 0, 0, {0, 0, 0, 0}};
	// A GDHandle is a pointer to a pointer, so GetMainDevice needs this lasting pointer to give
	// out its address.
	GDPtr main_device_ptr = &main_device;
};

State& state()
{
	static State* s = new State;  // never destroyed: usable from exit-time destructors
	return *s;
}

GrafPtr current_port(State& s) { return s.current != nullptr ? s.current : &s.screen; }

// The caller holds the lock. Rect lists top, left, bottom, right, so a 1920 by 1080 display gives
// {0, 0, 1080, 1920}.
void update_screen_port(State& s)
{
	const CGRect d = CGDisplayBounds(CGMainDisplayID());
	s.screen.bounds = Rect{0, 0, SInt16(d.size.height), SInt16(d.size.width)};
	s.screen.width = int(d.size.width);
	s.screen.height = int(d.size.height);
}

// Reads the hook at flush time, so one installed after the context began still takes effect. The
// data is the port itself, which must outlive the context.
void flush_to_port(void* data, int x0, int y0, int x1, int y1)
{
	auto* port = static_cast<OpaqueGrafPtr*>(data);
	if (port->present != nullptr) port->present(port->present_data, x0, y0, x1, y1);
}

// Scales the measured width from size 12 to the port's size, and adding 6 rounds to the nearest
// pixel: a width of 10 at size 9 gives (90 + 6) / 12 = 8.
int text_pixels(const OpaqueGrafPtr* port, const unsigned char* text, size_t n)
{
	const int size = port->text_size > 0 ? port->text_size : 12;
	const int w = standin::cg::text_width(reinterpret_cast<const char*>(text), n);
	return (w * size + 6) / 12;
}

}  // namespace

void GetPort(GrafPtr* port)
{
	if (port == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// The display may have changed size since the last call, so the screen port is refreshed
	// before it is handed out.
	if (s.current == nullptr) update_screen_port(s);
	*port = current_port(s);
}

void SetPort(GrafPtr port)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	s.current = (port == &s.screen) ? nullptr : port;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect)
{
	if (port == nullptr || rect == nullptr) return rect;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	if (port == &s.screen) update_screen_port(s);
	*rect = port->bounds;
	return rect;
}

void SetOrigin(SInt16 h, SInt16 v)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	GrafPtr p = current_port(s);
	// The screen port keeps its origin at (0, 0), so its local and global coordinates stay the
	// same.
	if (p == &s.screen) return;
	// The size is taken before the move and kept: bounds {0, 0, 100, 200} after SetOrigin(10, 20)
	// become {20, 10, 120, 210}.
	const SInt16 w = SInt16(p->bounds.right - p->bounds.left);
	const SInt16 ht = SInt16(p->bounds.bottom - p->bounds.top);
	p->bounds = Rect{v, h, SInt16(v + ht), SInt16(h + w)};
}

void LocalToGlobal(Point* pt)
{
	if (pt == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	const GrafPtr p = current_port(s);
	// Subtracting the bounds' corner gives the offset from the top-left pixel, which the global
	// origin then places: h 15 with left 10 and origin 300 becomes 305.
	pt->h = SInt16(pt->h - p->bounds.left + p->global_origin.h);
	pt->v = SInt16(pt->v - p->bounds.top + p->global_origin.v);
}

void GlobalToLocal(Point* pt)
{
	if (pt == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	const GrafPtr p = current_port(s);
	// The exact inverse of LocalToGlobal: 305 with origin 300 and left 10 returns to 15.
	pt->h = SInt16(pt->h - p->global_origin.h + p->bounds.left);
	pt->v = SInt16(pt->v - p->global_origin.v + p->bounds.top);
}

void GetMouse(Point* mouseLoc)
{
	if (mouseLoc == nullptr) return;
	const CGPoint c = standin::cg::get_cursor_state().position;
	*mouseLoc = Point{SInt16(c.y), SInt16(c.x)};
	// The cursor position is global, and this call takes the lock itself to convert it.
	GlobalToLocal(mouseLoc);
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context)
{
	if (port == nullptr || context == nullptr) return paramErr;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// A port without pixels has nothing to draw into. Rows are packed at 4 bytes a pixel, so a
	// port 640 wide has rows of 2560 bytes.
	if (port->pixels == nullptr) return paramErr;
	*context = CGBitmapContextCreate(port->pixels, size_t(port->width), size_t(port->height), 8,
	                                 size_t(port->width) * 4, nullptr, kCGImageAlphaLast);
	if (*context == nullptr) return paramErr;
	standin::cg::set_flush_hook(*context, flush_to_port, port);
	return noErr;
}

OSStatus QDEndCGContext(CGrafPtr, CGContextRef* context)
{
	if (context == nullptr) return paramErr;
	CGContextRelease(*context);  // shows what is left unflushed
	*context = nullptr;
	return noErr;
}

void QDFlushPortBuffer(CGrafPtr port, RgnHandle)
{
	// The region is ignored: the whole port is presented, whatever part was drawn.
	if (port == nullptr || port->present == nullptr) return;
	port->present(port->present_data, 0, 0, port->width, port->height);
}

Boolean QDIsPortBuffered(CGrafPtr port) { return port != nullptr && port->pixels != nullptr; }

SInt16 GetPortTextFont(CGrafPtr port) { return port == nullptr ? SInt16(0) : port->text_font; }
Style GetPortTextFace(CGrafPtr port) { return port == nullptr ? Style(0) : port->text_face; }
SInt16 GetPortTextMode(CGrafPtr port) { return port == nullptr ? SInt16(0) : port->text_mode; }
SInt16 GetPortTextSize(CGrafPtr port) { return port == nullptr ? SInt16(0) : port->text_size; }

void TextFont(SInt16 font)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	current_port(s)->text_font = font;
}

void TextFace(StyleParameter face)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	current_port(s)->text_face = Style(face);
}

void TextMode(SInt16 mode)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	current_port(s)->text_mode = mode;
}

void TextSize(SInt16 size)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	current_port(s)->text_size = size;
}

SInt16 StringWidth(ConstStr255Param str)
{
	if (str == nullptr) return 0;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// The first byte of a Pascal string is its length, so the text starts at str + 1 and may be
	// empty.
	return SInt16(text_pixels(current_port(s), str + 1, str[0]));
}

SInt16 CharWidth(SInt16 ch)
{
	// Just the low byte is measured: 0x0141 counts as 0x41.
	const unsigned char c = static_cast<unsigned char>(ch);
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return SInt16(text_pixels(current_port(s), &c, 1));
}

SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount)
{
	if (textBuf == nullptr || firstByte < 0 || byteCount <= 0) return 0;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	return SInt16(text_pixels(current_port(s), static_cast<const unsigned char*>(textBuf) + firstByte, size_t(byteCount)));
}

GDHandle GetMainDevice()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	const CGRect d = CGDisplayBounds(CGMainDisplayID());
	// Read again on each call into the same device record, so a handle obtained earlier sees the
	// new bounds too.
	s.main_device.gdRect = Rect{0, 0, SInt16(d.size.height), SInt16(d.size.width)};
	return &s.main_device_ptr;
}

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom)
{
	if (r != nullptr) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, SInt16 dh, SInt16 dv)
{
	if (r == nullptr) return;
	r->left = SInt16(r->left + dh);
	r->right = SInt16(r->right + dh);
	r->top = SInt16(r->top + dv);
	r->bottom = SInt16(r->bottom + dv);
}

Boolean EmptyRect(const Rect* r) { return r == nullptr || r->right <= r->left || r->bottom <= r->top; }

Boolean SectRect(const Rect* a, const Rect* b, Rect* out)
{
	if (a == nullptr || b == nullptr || out == nullptr) return false;
	// The overlap is built in a local first, so out may be the same Rect as a or b. {0, 0, 10, 10}
	// and {5, 5, 20, 20} give {5, 5, 10, 10}; rectangles that merely share an edge count as not
	// meeting.
	const Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
	             std::min(a->right, b->right)};
	if (EmptyRect(&r)) {
		*out = Rect{0, 0, 0, 0};
		return false;
	}
	*out = r;
	return true;
}

Boolean PtInRect(Point pt, const Rect* r)
{
	// The right and bottom edges lie outside: with left 0 and right 10, h 9 is in and h 10 is not.
	return r != nullptr && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

namespace standin {
namespace qd {

CGrafPtr create_port(void* owner)
{
	auto* p = new OpaqueGrafPtr;
	p->owner = owner;
	return p;
}

void dispose_port(CGrafPtr port)
{
	if (port == nullptr) return;
	State& s = state();
	{
		std::lock_guard<std::recursive_mutex> g(s.lock);
		// Cleared before the delete, so that later calls fall back to the screen port instead of a
		// freed one. Contexts begun on the port must have ended by then, since their flush hook
		// points to it.
		if (s.current == port) s.current = nullptr;
	}
	delete port;
}

void* get_port_owner(CGrafPtr port) { return port == nullptr ? nullptr : port->owner; }

void set_port_pixels(CGrafPtr port, unsigned char* pixels, int width, int height)
{
	if (port == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	// The memory is borrowed, neither copied nor freed here, so it must stay valid until other
	// pixels are set or the port is no longer used.
	port->pixels = pixels;
	port->width = width;
	port->height = height;
	// Left and top stay as SetOrigin put them, so a resize keeps the local origin: left 10 with
	// width 200 gives right 210.
	port->bounds.right = SInt16(port->bounds.left + width);
	port->bounds.bottom = SInt16(port->bounds.top + height);
}

void set_port_global_origin(CGrafPtr port, Point global)
{
	if (port == nullptr) return;
	State& s = state();
	std::lock_guard<std::recursive_mutex> g(s.lock);
	port->global_origin = global;
}

Point get_port_global_origin(CGrafPtr port) { return port == nullptr ? Point{0, 0} : port->global_origin; }

void set_present_hook(CGrafPtr port, PresentHook hook, void* data)
{
	if (port == nullptr) return;
	port->present = hook;
	port->present_data = data;
}

}  // namespace qd
}  // namespace standin
