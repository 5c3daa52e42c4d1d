// Window Manager, QuickDraw port and classic event stand-in. A window is a pixel buffer that
// CoreGraphics draws into; there is no display. Events come from a script that tests post; when
// a shown window waits for events and none are left, the installed responder may post more, and
// failing that the stand-in presses Return (the default answer of a modal window), so a modal
// loop never blocks. What happens is written to the debug log.
#pragma once

#include "platform/carboncore/MacTypes.h"
#include "platform/coregraphics/CoreGraphics.h"

#include <functional>
#include <string>
#include <vector>

struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;
struct OpaqueGrafPtr;
typedef OpaqueGrafPtr* CGrafPtr;
typedef CGrafPtr GrafPtr;

typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt32 WindowPositionMethod;
typedef UInt16 EventKind;
typedef UInt16 EventMask;
typedef UInt16 EventModifiers;

enum : WindowClass { kAlertWindowClass = 1, kMovableAlertWindowClass = 2, kModalWindowClass = 3,
                     kMovableModalWindowClass = 4, kDocumentWindowClass = 6 };
enum : WindowAttributes { kWindowNoAttributes = 0 };
enum : WindowPositionMethod { kWindowCenterOnMainScreen = 1, kWindowAlertPositionOnMainScreen = 7 };
enum : EventKind { nullEvent = 0, mouseDown = 1, mouseUp = 2, keyDown = 3, keyUp = 4, autoKey = 5, updateEvt = 6,
                   activateEvt = 8, osEvt = 15 };
enum : EventMask { everyEvent = 0xFFFF };
enum : UInt32 { charCodeMask = 0x000000FF };

struct EventRecord {
	EventKind what;
	UInt32 message;   // keys: the character code; updates: the window's number
	UInt32 when;      // ticks
	Point where;      // global
	EventModifiers modifiers;
};

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method);
void SetWTitle(WindowRef window, ConstStr255Param title);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void DisposeWindow(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);

Boolean GetNextEvent(EventMask eventMask, EventRecord* event);
Boolean Button();
// The mouse in the current port's coordinates.
void GetMouse(Point* mouseLoc);
void InitCursor();
// Ticks of 1/60 s since start-up.
UInt32 TickCount();

namespace standin {
namespace windows {

struct ScreenSize {
	static const int WIDTH = 1440;
	static const int HEIGHT = 900;
};

// Scripted input, in the coordinates of the front window.
void post_mouse_move(Point local);
void post_mouse_down(Point local);
void post_mouse_up(Point local);
void post_key(char c);
// Down and up at the same place.
void post_click(Point local);
void clear_events();

// Called with the front window whenever it waits for an event and none is left.
typedef std::function<void(WindowRef front)> Responder;
void set_responder(Responder responder);

WindowRef front_window();
std::string window_title(WindowRef window);
Rect window_bounds(WindowRef window);  // global content rectangle
bool window_visible(WindowRef window);
int window_count();
// The window's pixels, 8-bit RGBA, the top row first.
const std::vector<unsigned char>& window_pixels(WindowRef window);
bool save_window_png(WindowRef window, const std::string& path);

}  // namespace windows
}  // namespace standin
