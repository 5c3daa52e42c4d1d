// Window Manager (HIToolbox windows) and classic event stand-in. A window is a pixel buffer the
// size of its content, which its QuickDraw port and CoreGraphics draw into; off-screen nothing else
// shows it, with a display back end (the X11 one) it is also a real window.
//
// Carbon side: every window is an event target (parent: the application) that receives the
// window events (shown, activated, deactivated, draw content, bounds changed) and the mouse and
// keyboard events that standin::input (tests, or the display) injects. Invalid areas are redrawn
// at the next turn of the event loop of the thread that made the window, or at once through
// standin::windows::update_window: a compositing window sends its views a draw event with a
// context (Controls.h); another window gets a draw-content event.
//
// Classic side, for modal loops written with GetNextEvent: events come from a script that tests
// post; when a shown window waits for events and none are left, the installed responder may post
// more, and failing that (and without a display) the stand-in presses Return (the default answer of
// a modal window), so a modal loop never blocks. What happens is written to the debug log.
#pragma once

#include "platform/carbon_events/CarbonEvents.h"
#include "platform/carboncore/MacTypes.h"
#include "platform/coregraphics/CoreGraphics.h"
#include "platform/quickdraw/QuickDraw.h"

#include <functional>
#include <string>
#include <vector>

struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;
struct OpaqueMenuRef;
typedef WindowRef WindowPtr;

typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt32 WindowPositionMethod;
typedef UInt16 WindowRegionCode;
typedef UInt16 EventKind;
typedef UInt16 EventMask;
typedef UInt16 EventModifiers;
typedef SInt16 ThemeBrush;

enum : WindowClass { kAlertWindowClass = 1,
	                 kMovableAlertWindowClass = 2,
	                 kModalWindowClass = 3,
	                 kMovableModalWindowClass = 4,
	                 kFloatingWindowClass = 5,
	                 kDocumentWindowClass = 6,
	                 kPlainWindowClass = 13 };
enum : WindowAttributes {
	kWindowNoAttributes = 0,
	kWindowCloseBoxAttribute = 1u << 0,
	kWindowCollapseBoxAttribute = 1u << 3,
	kWindowStandardHandlerAttribute = 1u << 25,
	kWindowCompositingAttribute = 1u << 19
};
enum : WindowPositionMethod { kWindowCenterOnMainScreen = 1,
	                          kWindowAlertPositionOnMainScreen = 7 };
enum : WindowRegionCode { kWindowTitleBarRgn = 0,
	                      kWindowStructureRgn = 32,
	                      kWindowContentRgn = 33,
	                      kWindowGlobalPortRgn = 40 };
enum : EventKind { nullEvent = 0,
	               mouseDown = 1,
	               mouseUp = 2,
	               keyDown = 3,
	               keyUp = 4,
	               autoKey = 5,
	               updateEvt = 6,
	               activateEvt = 8,
	               osEvt = 15 };
enum : EventMask { everyEvent = 0xFFFF };
enum : UInt32 { charCodeMask = 0x000000FF };
enum : OSStatus { errInvalidWindowRef = -5600,
	              errWindowDoesNotHaveProxy = -5602 };
enum : ThemeBrush { kThemeBrushDialogBackgroundActive = 1,
	                kThemeBrushPrimaryHighlightColor = -3,
	                kThemeBrushSecondaryHighlightColor = -4,
	                kThemeBrushBlack = -5,
	                kThemeBrushWhite = -6 };

// The "automatic" user focus: the front window.
#define kUserFocusAuto (reinterpret_cast<WindowRef>(-1))

struct EventRecord {
	EventKind what;
	UInt32 message;  // keys: the character code; updates: the window's number
	UInt32 when;  // ticks
	Point where;  // global
	EventModifiers modifiers;
};

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method);
void SetWTitle(WindowRef window, ConstStr255Param title);
// Shows the window in front, sends it kEventWindowShown and activates it.
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
void DisposeWindow(WindowRef window);
// Brings the window to the front and activates it (the previous front window is deactivated).
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
WindowRef FrontWindow();
WindowRef FrontNonFloatingWindow();
// Moves the window's content to the global position (h, v).
void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
// Resizes the content (its pixels are kept where they overlap) and sends kEventWindowBoundsChanged.
void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean fUpdate);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setThese, WindowAttributes clearThese);
// Global bounds of a region: the content and port regions are the content; the structure adds a
// 22-pixel title bar above it.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
// Marks a rectangle of the window (port coordinates) for redrawing.
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
EventTargetRef GetWindowEventTarget(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
void SetPortWindowPort(WindowRef window);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);

// Keyboard input goes to the user focus window: kUserFocusAuto (the default) means the front window.
OSStatus SetUserFocusWindow(WindowRef window);
WindowRef GetUserFocusWindow();
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, Boolean isColorDevice, RGBColor* outColor);

// The cursor: counted hides and shows; InitCursor makes it visible (and the arrow).
void HideCursor();
void ShowCursor();
void InitCursor();

Boolean GetNextEvent(EventMask eventMask, EventRecord* event);
Boolean Button();
// Ticks of 1/60 s since start-up.
UInt32 TickCount();
UInt32 GetDblTime();

namespace standin {
namespace windows {

struct ScreenSize {
	static const int WIDTH = 1440;
	static const int HEIGHT = 900;
};

// Scripted classic input, in the coordinates of the front window.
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
std::vector<WindowRef> windows_front_to_back();
bool is_composited(WindowRef window);
// The window's pixels, 8-bit RGBA, the top row first, the content's width by its height.
const std::vector<unsigned char>& window_pixels(WindowRef window);
bool save_window_png(WindowRef window, const std::string& path);
// Redraws what is invalid now (as the event loop would at its next turn); true when something was.
bool update_window(WindowRef window);
// The union of what is waiting to be redrawn, in pixel coordinates; empty when nothing.
Rect invalid_rect(WindowRef window);
// The window whose content holds the global point, the front one first; null for none.
WindowRef window_at(CGPoint global);
// True while a classic modal loop waits for an event in GetNextEvent: it takes every event of
// the process, so all mouse and key input goes to its queue, whatever window it is over.
bool classic_loop_waiting();
// True while such a loop waits and serves the window (its front window).
bool serves_classic_events(WindowRef window);
// Alert and modal windows: they stay in front of the process's other windows.
bool is_modal(WindowRef window);
// Queues classic input for the window (the display does, for modal loops).
void post_classic(WindowRef window, EventKind what, Point global, char key);
// The display moved the window (its frame was dragged): the content's new global position, with
// no call back to the display.
void display_moved(WindowRef window, SInt16 hGlobal, SInt16 vGlobal);

// A display that shows the windows and menus. Installed by the display's own library; every
// call comes from the thread that runs the windows.
class BackEnd {
public:
	virtual ~BackEnd() = default;
	virtual void window_created(WindowRef window) = 0;
	virtual void window_disposed(WindowRef window) = 0;
	virtual void window_visibility(WindowRef window, bool visible) = 0;
	// Position, size or title changed.
	virtual void window_changed(WindowRef window) = 0;
	virtual void window_to_front(WindowRef window) = 0;
	virtual void set_input_focus(WindowRef window) = 0;
	// Pixels of the window (columns x0 to x1, rows y0 to y1) changed.
	virtual void present(WindowRef window, int x0, int y0, int x1, int y1) = 0;
	// Waits at most timeout seconds for input and delivers it; for classic modal loops.
	virtual void pump(double timeout) = 0;
	// Runs a pop-up menu modally; the Menu Manager's answer (menu id << 16 | item, 0 for none).
	virtual SInt32 pop_up_menu(OpaqueMenuRef* menu, SInt16 top, SInt16 left, SInt16 item) = 0;
};
void set_back_end(BackEnd* back_end);
BackEnd* get_back_end();

}  // namespace windows
}  // namespace standin
