// The X11 display back end of the window, menu and cursor stand-ins.
//
// Once open, every window is also a real X11 window of the same size at the same global position
// (X root coordinates are the Mac's global coordinates), showing the window's pixels as they are
// drawn (an alert or modal window names the window it comes over in WM_TRANSIENT_FOR, and is
// raised again when a window manager puts that window over it); pop-up menus are real small
// windows the user clicks, with sub-menus, raised again when anything covers them; while a menu
// or a modal window shows, no other window is raised. The cursor is really hidden and warped. The display's input becomes Carbon events through standin::input: mouse
// buttons 1, 3, 2 are the primary, secondary and tertiary buttons, buttons 4 and 5 the vertical
// wheel (+1 up, -1 down), 6 and 7 the horizontal one (+1 left, -1 right); Shift, Lock, Control,
// Mod1 (Alt) and Mod4 (Super) are shiftKey, alphaLock, controlKey, optionKey and cmdKey; keys give
// their Mac Roman character and Mac virtual key code.
//
// The connection is watched by the event loop of the thread that opened it: running that loop
// (RunCurrentEventLoop, EventLoop::run) delivers the input. Everything runs on that thread.
#pragma once

#include "platform/windows/MacWindows.h"
#include "platform/windows/Menus.h"

#include <functional>
#include <vector>

struct _XDisplay;

namespace platform {
namespace x11 {

// Opens the display (name null: $DISPLAY) and installs it as the back end; windows that exist
// already appear on it. False when no display can be opened (off-screen goes on).
bool open_display(const char* name = nullptr);
// Closes the windows' X11 twins and the connection; the windows stay, off-screen.
void close_display();
bool is_open();
// True once the display was closed because its connection broke (the server went away, the
// connection was killed), until a display is opened again. Its windows were closed then as by
// their close boxes (all but the one a waiting modal loop serves, which gets its answer
// off-screen); they go on off-screen when the application keeps them.
bool is_lost();
_XDisplay* get_display();
// The X11 window showing a window, 0 for none.
unsigned long get_x_window(WindowRef window);
// Waits until the server has handled every request made so far and delivers every event it sent
// before that, without waiting for new input. The number of events handled.
int dispatch_pending();
// One turn of a modal wait (a dialog of the application's own, or a dialog program it waits for):
// waits at most timeout seconds for the display, then handles what came as far as it keeps the
// other windows intact (exposures, moves, mapping, destruction); input reaches only the window
// `modal` (null: none), which takes the keyboard focus once it shows; other input is dropped.
// Another window's close box ends the wait (see session_ending) and closes that window at the
// event loop's next turn. While the session ends, `modal` is closed as by its close box. The
// number of events read; -1 (after the timeout) when no display is open or its connection broke.
int dispatch_modal(WindowRef modal, double timeout);

// Asked by every modal wait (a dialog program's, the prompt window's, a message box's) at each
// turn: true when the application's session must end (a signal, a time limit), and the waits are
// to end as cancelled. A message box waiting in GetNextEvent gets its default answer (Return).
// Called on the display's thread; null: never.
void set_session_end_check(std::function<bool()> check);
// True while the check says so, or while a close box clicked during a modal wait is pending.
bool session_ending();

// A pop-up menu or sub-menu as it is shown: its place on the screen and each item's rectangle
// (global coordinates, item n at items[n - 1]).
struct MenuShown {
	MenuID id;
	Rect bounds;
	std::vector<Rect> items;
};
// Called each time a menu or sub-menu window has been shown and drawn, inside the pop-up's modal
// loop; tests drive the menu from here (through another connection).
void set_menu_shown_hook(std::function<void(const MenuShown&)> hook);
// A pop-up with no answer after this many seconds is dismissed (0: never, the default).
void set_menu_timeout(double seconds);

}  // namespace x11
}  // namespace platform
