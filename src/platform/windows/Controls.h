// HIView (Control Manager) stand-in: user panes embedded in a window's content view, with
// frames, visibility, keyboard focus and the two events a pane's owner handles: kEventControlDraw,
// with a CoreGraphics context whose origin is the view's top-left and whose y axis points down
// (the flip a compositing window's views have), clipped to what is redrawn; and
// kEventControlBoundsChanged, with the new and previous frames (in the parent's coordinates) as
// QuickDraw rectangles. Views are event targets whose parent is their window's target.
#pragma once

#include "platform/carbon_events/CarbonEvents.h"
#include "platform/windows/MacWindows.h"

struct OpaqueControlRef;
typedef OpaqueControlRef* ControlRef;
typedef ControlRef HIViewRef;
typedef SInt16 ControlFocusPart;

struct HIViewID {
	OSType signature;
	SInt32 id;
};
// The content view of a window (in this stand-in also its root).
extern const HIViewID kHIViewWindowContentID;

enum : UInt32 {
	kControlSupportsGhosting = 1u << 0,
	kControlSupportsEmbedding = 1u << 1,
	kControlSupportsFocus = 1u << 2,
	kControlWantsIdle = 1u << 3,
	kControlWantsActivate = 1u << 4
};
enum : ControlFocusPart { kControlFocusNoPart = 0,
	                      kControlFocusNextPart = -1,
	                      kControlFocusPrevPart = -2 };
enum : ControlPartCode { kControlNoPart = 0,
	                     kControlIndicatorPart = 129 };
enum : OSStatus { errUnknownControl = -30584,
	              errControlIsNotEmbedder = -30590,
	              errInvalidPartCode = -30585 };

// A pane in the window's content view, bounds in the window's coordinates.
OSStatus CreateUserPaneControl(WindowRef window, const Rect* boundsRect, UInt32 features, ControlRef* outControl);
void DisposeControl(ControlRef control);
EventTargetRef GetControlEventTarget(ControlRef control);
WindowRef GetControlOwner(ControlRef control);
HIViewRef HIViewGetRoot(WindowRef window);
OSStatus HIViewFindByID(HIViewRef startView, HIViewID id, HIViewRef* outControl);
// Moves the view (with its subviews) into parent; errControlIsNotEmbedder when parent does not embed.
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef newChild);
HIViewRef HIViewGetSuperview(HIViewRef view);
// Frame: in the parent's coordinates; bounds: the view's own, origin (0, 0).
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect);
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* rect);
OSStatus HIViewGetBounds(HIViewRef view, HIRect* outRect);
void SetControlBounds(ControlRef control, const Rect* bounds);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
Boolean HIViewIsVisible(HIViewRef view);
OSStatus HIViewSetVisible(HIViewRef view, Boolean visible);
// Marks all of the view (or a rectangle of it, in its own coordinates) to be drawn again.
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay);
OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay);
// Keyboard focus inside a window; the view receives kEventControlSetFocusPart with the part.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part);
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl);
OSStatus ClearKeyboardFocus(WindowRef window);

namespace standin {
namespace windows {

// The views of a window in drawing order (each before its subviews), the content view first.
std::vector<HIViewRef> views_of(WindowRef window);

}  // namespace windows
}  // namespace standin
