// The toolkit's window on Mac OS X, over Carbon events, HIToolbox windows and views, QuickDraw
// ports and CoreGraphics (our stand-ins on Linux; a real X11 window when a display is open).
//
// The host adapter creates it, installs a Carbon handler on the host's window for the events of
// get_handled_event_arr and hands each to handle_event, calls idle from its idle task and tells
// it where the plug-in area lies in the port (set_offset). The editor opens it on the native
// window and closes it.
//
// In a composited window it paints into an HIView user pane when the pane receives its draw
// event; in a non-composited one it paints into the window's port. It owns the 256 by 256 tile
// buffer, the line editor, the pop-up menu, the dirty rectangles, the cursor manager and one
// Carbon event-loop timer per toolkit timer.
//
// Threads: everything runs on the thread that made the window (the host's main thread), except
// Invalidate, which another thread may send: it goes through a lock-free ring that idle drains.
// One such thread at a time.
#pragma once

#include "lib/basic/LockFreeRingFifo.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"
#include "lib/reviru/RectCatManager.h"
#include "lib/reviru/WindowInterface.h"
#include "lib/reviru/reviru_mac/CursorManager.h"

#include "platform/carbon_events/CarbonEvents.h"
#include "platform/carboncore/Multiprocessing.h"
#include "platform/windows/Controls.h"
#include "platform/windows/MacWindows.h"

#include <list>

namespace reviru {

class MenuMachO;
class RenderingBufferMachO;
class TextLineEditorMachO;

class WindowMachO : public WindowInterface {
public:
	enum { RING_SIZE = 1024 };
	enum { TILE_SIZE = 256 };

	explicit WindowMachO(const Coord2D& size);
	~WindowMachO() override;

	// Host adapter ---------------------------------------------------------------------------

	// The Carbon events the host's handler on the native window must pass to handle_event: 11
	// for a composited window (no raw keys: they come as text input), 13 otherwise. Follows the
	// window opened last (non-composited until the first open).
	const EventTypeSpec* get_handled_event_arr(int& count) const;
	// True when the event was used and the host should not handle it.
	bool handle_event(EventRef event_ref);
	// Redraws a non-composited window and takes in the zones invalidated by other threads.
	void idle();
	// Position of the plug-in area in the native window's port.
	void set_offset(int x, int y);
	void get_offset(int& x, int& y) const
	{
		x = _offset_x;
		y = _offset_y;
	}
	RenderingBufferMachO* get_rd_ptr() const { return _rd_buf_ptr; }

	// Editor and toolkit ---------------------------------------------------------------------

	int send_message(MessageInterface& msg) override;

	// Marks the whole plug-in area for redrawing.
	void invalidate_all();
	bool is_composited() const { return _composited_flag; }
	WindowRef get_mac_window_ref() const { return _win_ref; }
	HIViewRef get_hi_view_ref() const { return _view_ref; }
	// The drawing view is added to this view at open (instead of the window's content).
	void set_parent_view(HIViewRef view_ref) { _parent_view_ref = view_ref; }
	// (0, 0, maximum width, maximum height).
	Rect get_plugin_aera() const;
	// As a draw-content event: repaints everything.
	void redraw();
	// Set by the line editor while an edit runs: mouse and keys then go to it.
	void set_current_text_line_editor(TextLineEditorMachO* editor_ptr) { _cur_editor_ptr = editor_ptr; }
	TextLineEditorMachO* get_current_text_line_editor() const { return _cur_editor_ptr; }
	const CursorManager& use_cursor_manager() const { return _cursor_mgr; }
	MenuMachO& use_menu_macho() { return *_menu_ptr; }
	TextLineEditorMachO& use_text_line_editor_macho() { return *_editor_ptr; }
	// Rectangles waiting in the invalidation ring.
	long get_nbr_pending_invalidations() const { return _inval_ring.get_nbr_elt(); }

protected:
	int do_open(void* native_window_ptr) override;
	int do_close() override;
	void resize() override;

private:
	struct TimerEntry {
		WindowMachO* window_ptr;
		int id;
		EventLoopTimerRef timer_ref;
	};
	typedef std::list<TimerEntry> TimerList;

	// Saves the current port and makes the window's current; the destructor restores it.
	class PortSaver {
	public:
		explicit PortSaver(WindowRef win_ref);
		~PortSaver();
		PortSaver(const PortSaver&) = delete;
		PortSaver& operator=(const PortSaver&) = delete;

	private:
		GrafPtr _old_port = nullptr;
	};

	static OSStatus handle_view_event_proc(EventHandlerCallRef call_ref, EventRef event_ref, void* user_data);
	static void timer_proc(EventLoopTimerRef timer_ref, void* user_data);

	bool dispatch_event(EventRef event_ref);
	bool handle_mouse_event(EventRef event_ref);
	bool handle_keyboard_event(EventRef event_ref);
	void handle_window_event(EventRef event_ref);
	void handle_view_event(EventRef event_ref);
	void tick(TimerEntry& entry);

	void window_update();
	void activate(bool active_flag);
	void press(const CGPoint& pos, bool down_flag, EventMouseButton button, UInt32 modifiers, bool multi_flag);
	void move(const CGPoint& pos, bool dragged_flag);
	void wheel(const CGPoint& pos, EventMouseWheelAxis axis, SInt32 delta, UInt32 modifiers);
	// The capturer or the control root; null for none.
	MessageHandlerInterface* choose_target() const;
	// The position handed to the target: the motion since the last event during a relative
	// capture.
	Coord2D delivered_pos(const Coord2D& pos);
	// The port's global top-left plus the offset: where window position (0, 0) lies on screen.
	Coord2D get_global_origin() const;
	bool is_inside(const CGPoint& pos) const;

	void run_zone(const Rect& zone);
	void delayed_redraw();
	void delayed_redraw_non_composited();
	void drain_ring();
	int content_height() const;

	int set_timer_native(SetTimer& msg);
	int clear_timer_native(ClearTimer& msg);
	void remove_draw_handler();

	RectCatManager _dirty;
	CursorManager _cursor_mgr;
	TimerList _timer_list;
	WindowRef _win_ref = nullptr;
	bool _composited_flag = false;
	HIViewRef _parent_view_ref = nullptr;
	HIViewRef _view_ref = nullptr;
	EventHandlerRef _draw_handler_ref = nullptr;
	TextLineEditorMachO* _cur_editor_ptr = nullptr;
	int _offset_x = 0;
	int _offset_y = 0;
	const MPTaskID _creating_task;
	basic::LockFreeRingFifo<Rect> _inval_ring;

	RenderingBufferMachO* _rd_buf_ptr = nullptr;
	TextLineEditorMachO* _editor_ptr = nullptr;
	MenuMachO* _menu_ptr = nullptr;
};

}  // namespace reviru
