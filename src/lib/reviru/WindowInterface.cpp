/*
 * Sends down messages into the background and control trees and keeps the pointers that say who
 * holds the mouse, the direct moves and the timers. A tree that is not set answers 0, so a window
 * works with one root or with none. Handlers can call back into the window while they are served,
 * so capture, direct moves and the redraw loop are written to stand changes made in the middle of
 * a message. Capturers, direct-move controls and timer targets are kept as plain pointers, so they
 * must be taken out before they are destroyed.
 */
#include "lib/reviru/WindowInterface.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Menu.h"
#include "lib/reviru/RenderingBufferInterface.h"
#include "lib/reviru/SPTreeNodeInterface.h"
#include "lib/reviru/TextLineEditorInterface.h"

#include <algorithm>

namespace reviru {

WindowInterface::WindowInterface(const Coord2D& size)
: _size(size)
, _max_size(size)
{
}

void WindowInterface::set_size(const Coord2D& size)
{
	// Stored first, so that an override of resize already reads the new size. The maximum size is
	// left as it is.
	_size = size;
	resize();
}

void WindowInterface::set_background_root(BackgroundNodeInterface& root)
{
	_background_root_ptr = &root;
	root.set_father(this);
}

void WindowInterface::set_ctrl_group_root(CtrlGroupNodeInterface& root)
{
	_ctrl_group_root_ptr = &root;
	root.set_father(this);
}

int WindowInterface::send_to_background_root(MessageInterface& msg)
{
	return (_background_root_ptr != nullptr) ? _background_root_ptr->send_message(msg) : 0;
}

int WindowInterface::send_to_ctrl_root(MessageInterface& msg)
{
	return (_ctrl_group_root_ptr != nullptr) ? _ctrl_group_root_ptr->send_message(msg) : 0;
}

// Background first, then the controls; the answers do not matter.
void WindowInterface::send_to_roots(MessageInterface& msg_background, MessageInterface& msg_ctrl)
{
	send_to_background_root(msg_background);
	send_to_ctrl_root(msg_ctrl);
}

// Open and close -----------------------------------------------------------------------------

int WindowInterface::open(void* native_window_ptr)
{
	const int ret = do_open(native_window_ptr);
	if (ret != 0) {
		return ret;
	}
	// Each tree gets a message object of its own, so nothing a handler of the background tree
	// changes in its message reaches the controls.
	ShowObject show_background(MessageDown::BROADCAST, true);
	ShowObject show_ctrl(MessageDown::BROADCAST, true);
	send_to_roots(show_background, show_ctrl);
	return 0;
}

int WindowInterface::close()
{
	// The reverse order of open: controls leave before the background. do_close comes last, so
	// both trees hear of the disconnection and the hiding while the native window is still
	// attached.
	Disconnecting disc_ctrl;
	send_to_ctrl_root(disc_ctrl);
	Disconnecting disc_background;
	send_to_background_root(disc_background);
	ShowObject hide_ctrl(MessageDown::BROADCAST, false);
	send_to_ctrl_root(hide_ctrl);
	ShowObject hide_background(MessageDown::BROADCAST, false);
	send_to_background_root(hide_background);
	return do_close();
}

// Tiled redraw -------------------------------------------------------------------------------

void WindowInterface::split_redraw(const Rect& area)
{
	RedrawBegin begin_background(area);
	RedrawBegin begin_ctrl(area);
	send_to_roots(begin_background, begin_ctrl);

	// 64-bit steps: an area near the end of the coordinate range must not wrap around.
	for (int64_t x = area.x1; x < area.x2;) {
		// The tile size is read again after every tile; without a usable buffer nothing is
		// drawn (a tile of width or height 0 would never advance).
		if (_rd_buf_ptr == nullptr || _rd_buf_ptr->get_size().x <= 0 || _rd_buf_ptr->get_size().y <= 0) {
			break;
		}
		const int64_t w = _rd_buf_ptr->get_size().x;
		for (int64_t y = area.y1; y < area.y2;) {
			// A handler of the last tile may have removed the buffer. This break leaves only the
			// column; the test in the outer loop then ends the walk.
			if (_rd_buf_ptr == nullptr || _rd_buf_ptr->get_size().x <= 0 || _rd_buf_ptr->get_size().y <= 0) {
				break;
			}
			const int64_t h = _rd_buf_ptr->get_size().y;
			// The last tile of a row or column is cut to the area while the step stays whole: an
			// area from 0 to 250 with a buffer 100 wide gives 0-100, 100-200 and 200-250, then x
			// reaches 300 and the loop ends.
			const Rect tile(int32_t(x), int32_t(y), int32_t(std::min<int64_t>(area.x2, x + w)),
			                int32_t(std::min<int64_t>(area.y2, y + h)));
			Redraw redraw_background(*_rd_buf_ptr, tile);
			send_to_background_root(redraw_background);
			// Read again, as a background node may have called set_rd_buf while it drew.
			if (_rd_buf_ptr != nullptr) {
				Redraw redraw_ctrl(*_rd_buf_ptr, tile);
				send_to_ctrl_root(redraw_ctrl);
			}
			if (_rd_buf_ptr != nullptr) {
				_rd_buf_ptr->blit(tile.get_top_left(), Coord2D(tile.get_width(), tile.get_height()));
			}
			y += h;
		}
		x += w;
	}

	RedrawEnd end_background(area);
	RedrawEnd end_ctrl(area);
	send_to_roots(end_background, end_ctrl);
}

// Mouse capture ----------------------------------------------------------------------------

void WindowInterface::capture_mouse(MessageHandlerInterface& handler, MouseCapture::TrackingType type,
                                    const Coord2D* pos_ptr)
{
	// A second capture by the holder changes nothing: it keeps its first type and origin and
	// receives no MouseCaptureLost.
	if (_capturer_ptr == &handler) {
		return;
	}
	release_mouse();
	_capturer_ptr = &handler;
	_capture_type = type;
	// A relative capture without a position also starts from (0, 0).
	_org_mouse_pos = (type == MouseCapture::TrackingType_RELATIVE && pos_ptr != nullptr) ? *pos_ptr : Coord2D();
}

void WindowInterface::release_mouse()
{
	if (_capturer_ptr == nullptr) {
		return;
	}
	// With the field already null, a handler that calls release_mouse while it serves the message
	// returns at once instead of being told again without end.
	MessageHandlerInterface* former_ptr = _capturer_ptr;
	_capturer_ptr = nullptr;
	MouseCaptureLost msg(Rect(0, 0, 0, 0));
	former_ptr->send_message(msg);
}

void WindowInterface::capture_direct_mouse(ControlInterface& control)
{
	if (!is_direct_mouse_captured(control)) {
		_direct_move_arr.push_back(&control);
	}
}

void WindowInterface::release_direct_mouse(ControlInterface& control)
{
	_direct_move_arr.erase(std::remove(_direct_move_arr.begin(), _direct_move_arr.end(), &control),
	                       _direct_move_arr.end());
}

bool WindowInterface::is_direct_mouse_captured(const ControlInterface& control) const
{
	return std::find(_direct_move_arr.begin(), _direct_move_arr.end(), &control) != _direct_move_arr.end();
}

void WindowInterface::mouse_direct_move(const Coord2D& pos)
{
	if (_direct_move_arr.empty()) {
		return;
	}
	// A control may leave the set (or make another leave) while it is served: walk a copy,
	// and skip those that have left by the time their turn comes.
	const std::vector<ControlInterface*> control_arr = _direct_move_arr;
	for (ControlInterface* control_ptr : control_arr) {
		// The lookup compares addresses only, so a control that was released and then destroyed
		// earlier in this walk is skipped without being read.
		if (!is_direct_mouse_captured(*control_ptr)) {
			continue;
		}
		const Coord2D rel = pos - control_ptr->get_coord();
		MouseDirectMove msg(Rect::make_point(rel), rel);
		control_ptr->send_message(msg);
	}
}

// Timers -----------------------------------------------------------------------------------

void WindowInterface::set_timer(int id, MessageHandlerInterface& target)
{
	// An id has one target at a time; the one it replaces is not told.
	_timer_map[id] = &target;
}

int WindowInterface::clear_timer(int id)
{
	return (_timer_map.erase(id) > 0) ? 0 : -1;
}

MessageHandlerInterface* WindowInterface::get_component_with_timer_id(int id) const
{
	const auto it = _timer_map.find(id);
	return (it != _timer_map.end()) ? it->second : nullptr;
}

// Line editor and menu ---------------------------------------------------------------------

void WindowInterface::text_line_editor_finished()
{
	// Without a control tree, an editor or a target, the text is dropped.
	if (_ctrl_group_root_ptr == nullptr || _line_editor_ptr == nullptr) {
		return;
	}
	MessageHandlerInterface* target_ptr = _line_editor_ptr->get_target();
	if (target_ptr == nullptr) {
		return;
	}
	// Sent for a cancelled edit too; the flag lets the target tell the two apart.
	TextInputFinished msg(_line_editor_ptr->get_text(), _line_editor_ptr->is_validated());
	target_ptr->send_message(msg);
}

int WindowInterface::begin_text_input(const TextInputRequest& msg)
{
	if (_line_editor_ptr == nullptr) {
		return -1;
	}
	if (_line_editor_ptr->is_running()) {
		_line_editor_ptr->stop();
	}
	return _line_editor_ptr->begin(msg);
}

int WindowInterface::stop_text_input(const TextInputStop& msg)
{
	if (_line_editor_ptr == nullptr || !_line_editor_ptr->is_running()) {
		return -1;
	}
	// The flag must be set before stop, because text_line_editor_finished reads it when the edit
	// ends.
	_line_editor_ptr->validate(msg.is_validated());
	return _line_editor_ptr->stop();
}

int WindowInterface::run_menu(const MenuRequest& msg)
{
	if (_menu_ptr == nullptr) {
		return -1;
	}
	// A begin that fails is not followed by stop, so the menu has to free what it had built by
	// itself, as MenuMachO does in do_begin.
	const int ret = _menu_ptr->begin(msg);
	if (ret != 0) {
		return ret;
	}
	return _menu_ptr->stop();
}

}  // namespace reviru
