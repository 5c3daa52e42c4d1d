// A platform window without any display, for driving and drawing the toolkit in tests: tiles
// go through an in-memory buffer into a screen image the size of the window, invalidated
// zones are collected and painted on demand, timers tick when told to (stamped by the
// toolkit clock), and mouse events are injected in window coordinates. It answers the up
// messages as a platform window does. Also a line editor and a menu whose user is scripted.
#pragma once

#include "lib/reviru/Clock.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Menu.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/RectCatManager.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/reviru/SPTreeNodeInterface.h"
#include "lib/reviru/TextLineEditorInterface.h"
#include "lib/reviru/WindowInterface.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reviru_test {

// The tile buffer: remembers every blit (origin and size) before copying to the screen.
class CountingBuffer : public reviru::RenderingBufferMem {
public:
	explicit CountingBuffer(const reviru::Coord2D& size)
	: reviru::RenderingBufferMem(size)
	{}

	void blit(const reviru::Coord2D& pos, const reviru::Coord2D& size) override
	{
		blit_arr.push_back(reviru::Rect(pos, pos + size));
		reviru::RenderingBufferMem::blit(pos, size);
	}

	std::vector<reviru::Rect> blit_arr;
};

// Records its edits; ends them as the user would through finish().
class TestLineEditor : public reviru::TextLineEditorInterface {
public:
	// What the user typed, then return (true) or escape (false).
	int finish(const std::string& text, bool validated)
	{
		if (validated) {
			set_text(text);
		}
		validate(validated);
		return stop();
	}

	std::vector<std::string> begin_text_arr;
	std::vector<reviru::Rect> begin_zone_arr;
	int nbr_stop = 0;
	int begin_answer = 0;

protected:
	int do_begin(const reviru::TextInputRequest& request) override
	{
		begin_text_arr.push_back(request.get_text());
		begin_zone_arr.push_back(request.get_zone());
		return begin_answer;
	}
	int do_stop() override
	{
		++nbr_stop;
		return 0;
	}
};

// Runs the scripted choice (if any) while the pop-up is "open".
class TestMenu : public reviru::Menu {
public:
	std::function<void()> choice;
	int begin_answer = 0;
	int nbr_begin = 0;
	int nbr_stop = 0;
	std::vector<reviru::Coord2D> pos_arr;

protected:
	int do_begin(const reviru::MenuRequest& request) override
	{
		++nbr_begin;
		pos_arr.push_back(request.get_pos());
		set_menu_data(request.use_menu_data());
		if (begin_answer == 0 && choice) {
			choice();
		}
		return begin_answer;
	}
	int do_stop() override
	{
		++nbr_stop;
		return 0;
	}
};

class TestWindow : public reviru::WindowInterface {
public:
	explicit TestWindow(const reviru::Coord2D& size, const reviru::Coord2D& tile_size = reviru::Coord2D(256, 256))
	: reviru::WindowInterface(size)
	, _tile(tile_size)
	{
		set_rd_buf(&_tile);
		_line_editor.set_window(*this);
		set_text_line_editor(&_line_editor);
		_menu.set_window(*this);
		set_menu(&_menu);
	}
	~TestWindow() override { set_rd_buf(nullptr); }

	// Up messages ------------------------------------------------------------------------------

	int send_message(reviru::MessageInterface& msg) override
	{
		using namespace reviru;
		if (dynamic_cast<MessageUp*>(&msg) == nullptr) {
			return -1;
		}
		if (auto* m = dynamic_cast<Invalidate*>(&msg)) {
			zone_arr.push_back(m->get_zone());
			if (is_open()) {
				const Rect& z = m->get_zone();
				_dirty.push_back_rect(Rect(std::max(z.x1, 0), std::max(z.y1, 0),
				                           std::min(z.x2, get_max_size().x), std::min(z.y2, get_max_size().y)));
			}
			return 0;
		}
		if (auto* m = dynamic_cast<MouseCapture*>(&msg)) {
			capture_mouse(*m->get_target(), m->get_tracking_type(), &_mouse_pos);
			return 0;
		}
		if (auto* m = dynamic_cast<MouseRelease*>(&msg)) {
			if (get_mouse_capturer() != nullptr) {
				const bool relative_flag = (get_capture_type() == MouseCapture::TrackingType_RELATIVE);
				const Coord2D org = get_org_mouse_pos();
				release_mouse();
				if (m->has_new_pos()) {
					_mouse_pos = m->get_new_pos();
				} else if (relative_flag) {
					_mouse_pos = org;
				}
			}
			return 0;
		}
		if (auto* m = dynamic_cast<MouseDirectCapture*>(&msg)) {
			capture_direct_mouse(*m->get_target());
			return 0;
		}
		if (auto* m = dynamic_cast<MouseDirectRelease*>(&msg)) {
			release_direct_mouse(*m->get_target());
			return 0;
		}
		if (auto* m = dynamic_cast<SetTimer*>(&msg)) {
			if (timer_answer != 0) {
				return timer_answer;
			}
			set_timer(m->get_id(), *m->get_target());
			delay_map[m->get_id()] = m->get_delay();
			return 0;
		}
		if (auto* m = dynamic_cast<ClearTimer*>(&msg)) {
			delay_map.erase(m->get_id());
			return clear_timer(m->get_id());
		}
		if (auto* m = dynamic_cast<TextInputRequest*>(&msg)) {
			return begin_text_input(*m);
		}
		if (auto* m = dynamic_cast<TextInputStop*>(&msg)) {
			return stop_text_input(*m);
		}
		if (auto* m = dynamic_cast<MenuRequest*>(&msg)) {
			return run_menu(*m);
		}
		return -1;
	}

	// Mouse, in window coordinates ----------------------------------------------------------

	// button 1 main, 2 secondary; down false for a release.
	int click(const reviru::Coord2D& pos, bool down, int button = 1,
	          reviru::MouseMessage::AltKeys alt = reviru::MouseMessage::AltKeys_NONE, bool multi_flag = false)
	{
		using namespace reviru;
		_mouse_pos = pos;
		MessageHandlerInterface* target_ptr = choose_target();
		if (target_ptr == nullptr) {
			return -1;
		}
		const Coord2D p = delivered_pos(pos);
		const auto state = MouseMessage::MouseState(down ? button : 0);
		const auto dbl = (down && multi_flag) ? MouseMessage::MouseState_MAIN : MouseMessage::MouseState_NONE;
		MouseClick msg(Rect::make_point(p), p, state, alt, dbl);
		return target_ptr->send_message(msg);
	}
	int press(const reviru::Coord2D& pos, int button = 1) { return click(pos, true, button); }
	int release(const reviru::Coord2D& pos) { return click(pos, false); }

	// Direct-move controls see every move; the capturer, if any, gets a MouseMove.
	int move(const reviru::Coord2D& pos)
	{
		using namespace reviru;
		_mouse_pos = pos;
		mouse_direct_move(pos);
		MessageHandlerInterface* capturer_ptr = get_mouse_capturer();
		if (capturer_ptr == nullptr) {
			return 0;
		}
		const Coord2D p = delivered_pos(pos);
		MouseMove msg(Rect::make_point(p), p);
		return capturer_ptr->send_message(msg);
	}

	int wheel(const reviru::Coord2D& pos, float delta_y)
	{
		using namespace reviru;
		_mouse_pos = pos;
		MessageHandlerInterface* target_ptr = choose_target();
		if (target_ptr == nullptr) {
			return -1;
		}
		const Coord2D p = delivered_pos(pos);
		MouseWheelMove msg(Rect::make_point(p), p, 0.0f, delta_y, MouseMessage::AltKeys_NONE);
		return target_ptr->send_message(msg);
	}

	const reviru::Coord2D& get_mouse_pos() const { return _mouse_pos; }

	// Timers ---------------------------------------------------------------------------------

	// One tick of a timer, as the event loop would deliver it; false when the id is not running.
	bool tick(int id)
	{
		if (!is_open()) {
			return false;
		}
		reviru::MessageHandlerInterface* target_ptr = get_component_with_timer_id(id);
		if (target_ptr == nullptr) {
			return false;
		}
		reviru::Notify msg(id, reviru::Clock::get_time_stamp());
		target_ptr->send_message(msg);
		return true;
	}
	// One tick of every timer running now, in id order.
	void tick_all()
	{
		std::vector<int> id_arr;
		for (const auto& entry : get_timer_list()) {
			id_arr.push_back(entry.first);
		}
		for (int id : id_arr) {
			tick(id);
		}
	}

	// Painting -------------------------------------------------------------------------------

	// The window's update: merges the zones collected since the last one and redraws each.
	// Returns the number of rectangles redrawn.
	int paint()
	{
		if (!is_open() || !_dirty.is_update_needed()) {
			return 0;
		}
		int nbr = 0;
		const int n = _dirty.get_nbr_rect();
		for (int i = 0; i < n; ++i) {
			const reviru::Rect& r = _dirty.get_rect(i);
			const reviru::Rect c(std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, get_max_size().x),
			                     std::min(r.y2, get_max_size().y));
			if (c.x2 > c.x1 && c.y2 > c.y1) {
				split_redraw(c);
				++nbr;
			}
		}
		return nbr;
	}
	// Asks for the whole window.
	void invalidate_window()
	{
		reviru::Invalidate msg(0, 0, get_max_size().x, get_max_size().y);
		send_message(msg);
	}

	bool is_open() const { return _open_flag; }
	CountingBuffer& use_tile() { return _tile; }
	reviru::RenderingBufferMem& use_screen() { return *_screen; }
	TestLineEditor& use_line_editor() { return _line_editor; }
	TestMenu& use_test_menu() { return _menu; }

	std::vector<reviru::Rect> zone_arr;
	std::map<int, float> delay_map;
	int open_answer = 0;
	int close_answer = 0;
	int timer_answer = 0;
	int nbr_open = 0;
	int nbr_close = 0;
	int nbr_resize = 0;
	void* native_ptr = nullptr;

protected:
	int do_open(void* native_window_ptr) override
	{
		++nbr_open;
		if (open_answer != 0) {
			return open_answer;
		}
		native_ptr = native_window_ptr;
		_open_flag = true;
		if (!_screen || _screen->get_size() != get_max_size()) {
			_screen = std::make_unique<reviru::RenderingBufferMem>(get_max_size());
		}
		_tile.set_screen(_screen.get());
		return 0;
	}
	int do_close() override
	{
		++nbr_close;
		_open_flag = false;
		native_ptr = nullptr;
		return close_answer;
	}
	void resize() override { ++nbr_resize; }

private:
	reviru::MessageHandlerInterface* choose_target() const
	{
		if (get_mouse_capturer() != nullptr) {
			return get_mouse_capturer();
		}
		return get_ctrl_group_root();
	}
	// During a relative capture the capturer sees the motion from the capture point.
	reviru::Coord2D delivered_pos(const reviru::Coord2D& pos) const
	{
		if (get_mouse_capturer() != nullptr && get_capture_type() == reviru::MouseCapture::TrackingType_RELATIVE) {
			return pos - get_org_mouse_pos();
		}
		return pos;
	}

	CountingBuffer _tile;
	std::unique_ptr<reviru::RenderingBufferMem> _screen;
	reviru::RectCatManager _dirty;
	TestLineEditor _line_editor;
	TestMenu _menu;
	reviru::Coord2D _mouse_pos;
	bool _open_flag = false;
};

}  // namespace reviru_test
