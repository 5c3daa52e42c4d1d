// The toolkit's window as the toolkit sees it: the top of both layout trees and the receiver
// of every up message. It holds the size, the two roots (background and controls), the tile
// buffer everything is drawn through, the mouse capture, the controls that follow every mouse
// move, the running timers, and the line editor and pop-up menu it lends to its controls.
//
// This class does the platform-neutral work: opening and closing the trees, the tiled redraw,
// capture bookkeeping, direct moves, the timer map and the hand-back of an edited text. A
// platform window derives from it, turns native events into down messages, answers the up
// messages in send_message and reaches the screen (do_open, do_close, the buffer's blit).
//
// The window owns none of the nodes, controls, handlers, buffer, editor or menu it points to.
// Main thread only (a platform window may accept Invalidate from other threads).
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/Rect.h"

#include <map>
#include <vector>

namespace reviru {

class BackgroundNodeInterface;
class ControlInterface;
class CtrlGroupNodeInterface;
class Menu;
class RenderingBufferInterface;
class TextLineEditorInterface;

class WindowInterface : public MessageHandlerInterface {
public:
	typedef std::map<int, MessageHandlerInterface*> TimerMap;

	// Size and maximum size both take size.
	explicit WindowInterface(const Coord2D& size);
	~WindowInterface() override = default;
	WindowInterface(const WindowInterface&) = delete;
	WindowInterface& operator=(const WindowInterface&) = delete;

	// The platform window's answer to the up messages; -1 to anything else.
	int send_message(MessageInterface& msg) override = 0;

	void set_resize_flag(bool flag) { _resize_flag = flag; }
	bool can_resize() const { return _resize_flag; }
	const Coord2D& get_size() const { return _size; }
	// Stores the size, then resize().
	void set_size(const Coord2D& size);
	const Coord2D& get_max_size() const { return _max_size; }
	void set_max_size(const Coord2D& size) { _max_size = size; }

	// The window becomes the root's father, so up messages leaving the root reach it.
	void set_background_root(BackgroundNodeInterface& root);
	void set_ctrl_group_root(CtrlGroupNodeInterface& root);
	BackgroundNodeInterface* get_background_root() const { return _background_root_ptr; }
	CtrlGroupNodeInterface* get_ctrl_group_root() const { return _ctrl_group_root_ptr; }

	void set_rd_buf(RenderingBufferInterface* rd_buf_ptr) { _rd_buf_ptr = rd_buf_ptr; }
	RenderingBufferInterface* get_rd_buf() const { return _rd_buf_ptr; }
	void set_text_line_editor(TextLineEditorInterface* editor_ptr) { _line_editor_ptr = editor_ptr; }
	TextLineEditorInterface* use_text_line_editor() const { return _line_editor_ptr; }
	void set_menu(Menu* menu_ptr) { _menu_ptr = menu_ptr; }
	Menu* use_menu() const { return _menu_ptr; }

	MessageHandlerInterface* get_mouse_capturer() const { return _capturer_ptr; }
	MouseCapture::TrackingType get_capture_type() const { return _capture_type; }
	// Where the mouse was when a relative capture began; (0, 0) for the other types.
	const Coord2D& get_org_mouse_pos() const { return _org_mouse_pos; }
	const TimerMap& get_timer_list() const { return _timer_map; }

	// do_open, then shows the background tree and the control tree. A failure of do_open is
	// returned at once and shows nothing.
	int open(void* native_window_ptr);
	// Tells both trees the window disconnects, hides them, then do_close; returns its result.
	int close();

	// Redraws area (window coordinates, already clipped) tile by tile, column by column: for
	// each tile the background tree draws, the control tree draws over it, and the buffer is
	// blitted. RedrawBegin and RedrawEnd bracket the tiles, also when there is none.
	void split_redraw(const Rect& area);

	// A new capturer first ends the current capture (its holder is told). pos is read for a
	// relative capture only.
	void capture_mouse(MessageHandlerInterface& handler, MouseCapture::TrackingType type, const Coord2D* pos_ptr);
	// The field is cleared before the former capturer receives MouseCaptureLost.
	void release_mouse();

	void capture_direct_mouse(ControlInterface& control);
	void release_direct_mouse(ControlInterface& control);
	// Every control of the direct-move set receives the position relative to itself.
	void mouse_direct_move(const Coord2D& pos);
	bool is_direct_mouse_captured(const ControlInterface& control) const;

	// Replaces an earlier target of the same id.
	void set_timer(int id, MessageHandlerInterface& target);
	// 0, or -1 when the id has no timer.
	int clear_timer(int id);
	// Null when the id has no timer.
	MessageHandlerInterface* get_component_with_timer_id(int id) const;

	// Called by the line editor when an edit ends: hands the text to the handler that asked.
	void text_line_editor_finished();

protected:
	// Attaches the window to a native window; 0 on success.
	virtual int do_open(void* native_window_ptr) = 0;
	virtual int do_close() = 0;
	// Called after every set_size.
	virtual void resize() {}

	// The platform-neutral answers of send_message to the text and menu requests.
	// A running edit is stopped first; -1 without a line editor.
	int begin_text_input(const TextInputRequest& msg);
	// -1 when no edit runs.
	int stop_text_input(const TextInputStop& msg);
	// begin, then stop once the menu has closed; -1 without a menu.
	int run_menu(const MenuRequest& msg);

private:
	void send_to_roots(MessageInterface& msg_background, MessageInterface& msg_ctrl);
	int send_to_background_root(MessageInterface& msg);
	int send_to_ctrl_root(MessageInterface& msg);

	bool _resize_flag = false;
	Coord2D _size;
	Coord2D _max_size;
	RenderingBufferInterface* _rd_buf_ptr = nullptr;
	BackgroundNodeInterface* _background_root_ptr = nullptr;
	CtrlGroupNodeInterface* _ctrl_group_root_ptr = nullptr;
	TimerMap _timer_map;
	MessageHandlerInterface* _capturer_ptr = nullptr;
	MouseCapture::TrackingType _capture_type = MouseCapture::TrackingType_PLAIN;
	Coord2D _org_mouse_pos;
	TextLineEditorInterface* _line_editor_ptr = nullptr;
	Menu* _menu_ptr = nullptr;
	// Each control at most once, in the order they came.
	std::vector<ControlInterface*> _direct_move_arr;
};

}  // namespace reviru
