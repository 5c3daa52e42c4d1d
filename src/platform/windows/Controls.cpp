/*
 * Keeps each window's views as a tree under one content view, draws them into the window's pixels
 * and reports changes to their handlers as Carbon events. Frames are stored relative to the
 * parent; view_window_rect turns them into window coordinates and into the part that shows, which
 * drawing and invalidation build on. The window holds both the root and the focused view, so
 * destroying a view also has to clear a focus that points to it. Handlers run inside these calls
 * and may change the tree.
 */
#include "platform/windows/Controls.h"

#include "platform/windows/WindowsInternal.h"

#include <algorithm>
#include <cmath>

const HIViewID kHIViewWindowContentID = {make_fcc("wind"), 1};

namespace {

using standin::windows::detail::is_window;

// A view counts only while it can be reached from its window's content view, so the test costs a
// walk over the whole tree.
bool is_view(ControlRef v)
{
	if (v == nullptr || !is_window(v->window)) return false;
	const std::vector<HIViewRef> all = standin::windows::views_of(v->window);
	return std::find(all.begin(), all.end(), v) != all.end();
}

// Depth first, each view before its children and siblings in list order. Drawing relies on this:
// children paint over their parent and later siblings over earlier ones.
void collect(HIViewRef v, std::vector<HIViewRef>& out)
{
	out.push_back(v);
	for (HIViewRef c : v->children) collect(c, out);
}

// Frees v and everything below it but leaves v in its parent's child list, so the caller must
// detach it first or drop the root pointer, as dispose_views does.
void destroy(HIViewRef v)
{
	for (HIViewRef c : v->children) destroy(c);
	if (v->window != nullptr && v->window->focus == v) v->window->focus = nullptr;
	standin::events::dispose_target(v->target);
	delete v;
}

void detach(HIViewRef v)
{
	if (v->parent == nullptr) return;
	auto& siblings = v->parent->children;
	siblings.erase(std::remove(siblings.begin(), siblings.end(), v), siblings.end());
	v->parent = nullptr;
}

// Rounds the edges rather than the size, so views that share an edge still meet. With x 10.4 and
// width 20.3 the edges 10.4 and 30.7 become 10 and 31, a width of 21.
Rect to_qd(const HIRect& r)
{
	return Rect{SInt16(std::lround(r.origin.y)), SInt16(std::lround(r.origin.x)),
	            SInt16(std::lround(r.origin.y + r.size.height)), SInt16(std::lround(r.origin.x + r.size.width))};
}

// Sends the event synchronously, so the handler has finished when this returns.
OSStatus send_focus_part(ControlRef v, ControlFocusPart part)
{
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassControl, kEventControlSetFocusPart, 0, kEventAttributeNone, &e);
	SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(v), &v);
	const ControlPartCode p = part;
	SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof(p), &p);
	const OSStatus st = SendEventToEventTarget(e, v->target);
	ReleaseEvent(e);
	return st;
}

}  // namespace

namespace standin {
namespace windows {

std::vector<HIViewRef> views_of(WindowRef window)
{
	std::vector<HIViewRef> out;
	if (window != nullptr && window->content != nullptr) collect(window->content, out);
	return out;
}

namespace detail {

void create_content_view(WindowRef w)
{
	auto* v = new OpaqueControlRef;
	v->window = w;
	v->frame = CGRectMake(0, 0, w->width(), w->height());
	// Without this flag HIViewAddSubview would refuse the content view as a parent.
	v->features = kControlSupportsEmbedding;
	v->target = standin::events::create_target(w->target);
	v->id = kHIViewWindowContentID;
	w->content = v;
}

// Changes only the root's size; subviews keep their frames and no bounds event is sent.
void resize_content_view(WindowRef w)
{
	if (w->content != nullptr) w->content->frame.size = CGSizeMake(w->width(), w->height());
}

void dispose_views(WindowRef w)
{
	if (w->content != nullptr) destroy(w->content);
	w->content = nullptr;
	w->focus = nullptr;
}

// Returns the view's full rectangle in window coordinates, even when it is hidden or cut off. The
// optional visible output is that rectangle cut to all ancestors and the window, and empty when
// the view or an ancestor is hidden. A view at (10, 5) in a pane at (100, 50) starts at left 110,
// top 55.
Rect view_window_rect(ControlRef view, Rect* visible)
{
	double x = 0, y = 0;
	bool shown = true;
	for (ControlRef v = view; v != nullptr; v = v->parent) {
		x += v->frame.origin.x;
		y += v->frame.origin.y;
		shown = shown && v->visible;
	}
	const HIRect fr = CGRectMake(x, y, view->frame.size.width, view->frame.size.height);
	const Rect r = to_qd(fr);
	if (visible != nullptr) {
		Rect vis = r;
		// Taking off the view's own origin leaves the window position of its parent; each turn of
		// the loop takes off one more origin to reach the next ancestor.
		double px = x - view->frame.origin.x, py = y - view->frame.origin.y;
		for (ControlRef p = view->parent; p != nullptr && !EmptyRect(&vis); p = p->parent) {
			const Rect pr = to_qd(CGRectMake(px, py, p->frame.size.width, p->frame.size.height));
			SectRect(&vis, &pr, &vis);
			px -= p->frame.origin.x;
			py -= p->frame.origin.y;
		}
		const Rect win{0, 0, SInt16(view->window->height()), SInt16(view->window->width())};
		if (!shown || !SectRect(&vis, &win, &vis)) vis = Rect{0, 0, 0, 0};
		*visible = vis;
	}
	return r;
}

void draw_views(WindowRef w, const Rect& area)
{
	// A copy of the list, since a draw handler may add or remove views while the loop runs.
	const std::vector<HIViewRef> views = views_of(w);
	for (HIViewRef v : views) {
		if (!is_window(w) || !is_view(v)) return;  // a handler closed the window or removed views
		if (standin::events::count_handlers(v->target, kEventClassControl, kEventControlDraw) == 0) continue;
		Rect vis;
		const Rect frame = view_window_rect(v, &vis);
		Rect clip;
		if (!SectRect(&vis, &area, &clip)) continue;
		// Size and pixels are read anew for each view, because a handler that ran before may have
		// changed the window.
		const int H = w->height();
		CGContextRef ctx = CGBitmapContextCreate(w->pixels.data(), size_t(w->width()), size_t(H), 8,
		                                         size_t(w->width()) * 4, nullptr, kCGImageAlphaLast);
		if (ctx == nullptr) continue;
		// The view's top-left is the origin and y points down.
		standin::cg::set_base_state(ctx, CGAffineTransform{1, 0, 0, -1, double(frame.left), double(H - frame.top)},
		                            CGRectMake(clip.left, H - clip.bottom, clip.right - clip.left, clip.bottom - clip.top));
		EventRef e = nullptr;
		CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, kEventAttributeNone, &e);
		SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(v), &v);
		SetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, sizeof(ctx), &ctx);
		SendEventToEventTarget(e, v->target);
		ReleaseEvent(e);
		CGContextRelease(ctx);
	}
}

}  // namespace detail
}  // namespace windows
}  // namespace standin

OSStatus CreateUserPaneControl(WindowRef window, const Rect* boundsRect, UInt32 features, ControlRef* outControl)
{
	if (!is_window(window) || boundsRect == nullptr || outControl == nullptr) return paramErr;
	auto* v = new OpaqueControlRef;
	v->window = window;
	v->frame = CGRectMake(boundsRect->left, boundsRect->top, boundsRect->right - boundsRect->left,
	                      boundsRect->bottom - boundsRect->top);
	v->features = features;
	// The content view sits at (0, 0), so window coordinates serve unchanged as a frame inside it.
	// Being last in the list, the new pane is drawn over its siblings.
	v->parent = window->content;
	window->content->children.push_back(v);
	v->target = standin::events::create_target(window->target);
	*outControl = v;
	return noErr;
}

void DisposeControl(ControlRef control)
{
	// The content view is left alone: it belongs to the window and goes only with dispose_views.
	if (!is_view(control) || control == control->window->content) return;
	detach(control);
	destroy(control);
}

EventTargetRef GetControlEventTarget(ControlRef control) { return is_view(control) ? control->target : nullptr; }
WindowRef GetControlOwner(ControlRef control) { return is_view(control) ? control->window : nullptr; }

HIViewRef HIViewGetRoot(WindowRef window) { return is_window(window) ? window->content : nullptr; }

// Searches startView itself and all its descendants; with duplicate IDs the first in drawing order
// wins. outControl is not written when nothing matches.
OSStatus HIViewFindByID(HIViewRef startView, HIViewID id, HIViewRef* outControl)
{
	if (!is_view(startView) || outControl == nullptr) return paramErr;
	std::vector<HIViewRef> all;
	collect(startView, all);
	for (HIViewRef v : all)
		if (v->id.signature == id.signature && v->id.id == id.id) {
			*outControl = v;
			return noErr;
		}
	return errUnknownControl;
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef newChild)
{
	if (!is_view(parent) || !is_view(newChild) || newChild == newChild->window->content) return paramErr;
	if ((parent->features & kControlSupportsEmbedding) == 0) return errControlIsNotEmbedder;
	if (parent->window != newChild->window) return paramErr;
	// Starting at parent also catches newChild == parent. A cycle would make collect and destroy
	// recurse without end.
	for (HIViewRef p = parent; p != nullptr; p = p->parent)
		if (p == newChild) return paramErr;  // no view inside itself
	// Comes after all checks, so a refused call leaves the tree as it was. The frame is kept but
	// now counts from the new parent, so the view may shift in the window. Adding a view to its
	// current parent again moves it to the end, on top of its siblings.
	detach(newChild);
	newChild->parent = parent;
	parent->children.push_back(newChild);
	standin::events::set_target_parent(newChild->target, parent->target);
	return noErr;
}

HIViewRef HIViewGetSuperview(HIViewRef view) { return is_view(view) ? view->parent : nullptr; }

OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect)
{
	if (!is_view(view) || outRect == nullptr) return paramErr;
	*outRect = view->frame;
	return noErr;
}

OSStatus HIViewSetFrame(HIViewRef view, const HIRect* rect)
{
	if (!is_view(view) || rect == nullptr) return paramErr;
	const HIRect previous = view->frame;
	// Turns negative sizes into positive ones: x 10 with width -4 becomes x 6 with width 4. An
	// equal frame then ends the call without an event or redraw.
	const HIRect next = CGRectStandardize(*rect);
	if (CGRectEqualToRect(previous, next)) return noErr;
	Rect before;
	// Has to be measured before the frame changes, or the area the view leaves could not be found
	// any more.
	standin::windows::detail::view_window_rect(view, &before);
	view->frame = next;
	Rect after;
	standin::windows::detail::view_window_rect(view, &after);
	EventRef e = nullptr;
	CreateEvent(nullptr, kEventClassControl, kEventControlBoundsChanged, 0, kEventAttributeNone, &e);
	SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(view), &view);
	const Rect cur = to_qd(next);
	const Rect prev = to_qd(previous);
	SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof(cur), &cur);
	SetEventParameter(e, kEventParamPreviousBounds, typeQDRectangle, sizeof(prev), &prev);
	SetEventParameter(e, kEventParamOriginalBounds, typeQDRectangle, sizeof(prev), &prev);
	const UInt32 attributes = 0;
	SetEventParameter(e, kEventParamAttributes, typeUInt32, sizeof(attributes), &attributes);
	SendEventToEventTarget(e, view->target);
	ReleaseEvent(e);
	if (is_view(view)) {
		// What the view left and where it went are drawn again.
		standin::windows::detail::invalidate_pixels(view->window, before);
		standin::windows::detail::invalidate_pixels(view->window, after);
	}
	return noErr;
}

OSStatus HIViewGetBounds(HIViewRef view, HIRect* outRect)
{
	if (!is_view(view) || outRect == nullptr) return paramErr;
	*outRect = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
	return noErr;
}

// An invalid control is ignored silently, as the status of HIViewSetFrame is dropped.
void SetControlBounds(ControlRef control, const Rect* bounds)
{
	if (bounds == nullptr) return;
	const HIRect r = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top);
	HIViewSetFrame(control, &r);
}

// Returns the caller's own pointer; the rectangle stays untouched when the control is not valid.
Rect* GetControlBounds(ControlRef control, Rect* bounds)
{
	if (is_view(control) && bounds != nullptr) *bounds = to_qd(control->frame);
	return bounds;
}

// Checks the flags of the view and all its ancestors, not whether anything cuts the view off.
Boolean HIViewIsVisible(HIViewRef view)
{
	if (!is_view(view)) return false;
	for (HIViewRef v = view; v != nullptr; v = v->parent)
		if (!v->visible) return false;
	return true;
}

OSStatus HIViewSetVisible(HIViewRef view, Boolean visible)
{
	if (!is_view(view)) return paramErr;
	if (view->visible == bool(visible)) return noErr;
	view->visible = visible;
	// Uses the full rectangle, because the visible part is already empty once the view is hidden,
	// yet the area it covered must be redrawn.
	const Rect r = standin::windows::detail::view_window_rect(view, nullptr);
	standin::windows::detail::invalidate_pixels(view->window, r);
	return noErr;
}

OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay)
{
	if (!is_view(view)) return paramErr;
	// Passing false is accepted but does not withdraw a redraw already asked for.
	if (!needsDisplay) return noErr;
	Rect vis;
	standin::windows::detail::view_window_rect(view, &vis);
	standin::windows::detail::invalidate_pixels(view->window, vis);
	return noErr;
}

OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay)
{
	if (!is_view(view) || rect == nullptr) return paramErr;
	if (!needsDisplay) return noErr;
	Rect vis;
	const Rect frame = standin::windows::detail::view_window_rect(view, &vis);
	// Whole pixels around the rectangle, moved into window coordinates and cut to what shows.
	const HIRect r = CGRectStandardize(*rect);
	// With frame.left 100, x 2.3 and width 4.1, the left edge is 2 + 100 = 102 and the right edge
	// is 7 + 100 = 107, so partly covered pixels are included.
	Rect px{SInt16(std::floor(r.origin.y) + frame.top), SInt16(std::floor(r.origin.x) + frame.left),
	        SInt16(std::ceil(r.origin.y + r.size.height) + frame.top),
	        SInt16(std::ceil(r.origin.x + r.size.width) + frame.left)};
	if (SectRect(&px, &vis, &px)) standin::windows::detail::invalidate_pixels(view->window, px);
	return noErr;
}

// The old view hears that it loses the focus while window->focus still names it; the new one is
// told after the change. A null control, or kControlFocusNoPart, leaves the window without focus.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (control != nullptr && (!is_view(control) || control->window != window)) return errUnknownControl;
	ControlRef previous = window->focus;
	// Skipped when the focus stays on the same view, so clearing it sends that view a single
	// event, the one below.
	if (previous != nullptr && previous != control) send_focus_part(previous, kControlFocusNoPart);
	window->focus = part == kControlFocusNoPart ? nullptr : control;
	if (control != nullptr && is_view(control)) send_focus_part(control, part);
	return noErr;
}

OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl)
{
	if (!is_window(window)) return errInvalidWindowRef;
	if (outControl == nullptr) return paramErr;
	*outControl = window->focus;
	return noErr;
}

// The null test keeps the argument from reading window->focus before SetKeyboardFocus can refuse a
// null window. Without a focused view no event is sent.
OSStatus ClearKeyboardFocus(WindowRef window) { return SetKeyboardFocus(window, window == nullptr ? nullptr : window->focus, kControlFocusNoPart); }
