// A host for the Mac window in tests: a Carbon window of the stand-ins (off-screen, or a real X11
// window once a display is open) with the host adapter's handler on it, the toolkit window opened
// on it, a background that paints a pattern of its window coordinates, and probe controls that
// record what reaches them and paint their box in one colour.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/RenderingBufferInterface.h"
#include "lib/reviru/SPTreeNodeInterface.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"

#include "platform/carbon_events/EventLoop.h"
#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/Controls.h"
#include "platform/windows/Input.h"
#include "platform/windows/MacWindows.h"
#include "platform/windows/Menus.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace reviru {

inline void PrintTo(const Rect& r, std::ostream* os)
{
	*os << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}
inline void PrintTo(const Coord2D& c, std::ostream* os)
{
	*os << "(" << c.x << ", " << c.y << ")";
}

}  // namespace reviru

namespace mac_test {

typedef std::array<int, 3> Rgb;

// The colour the background paints at window position (x, y).
inline Rgb background_at(int x, int y)
{
	return Rgb{x & 0xFF, y & 0xFF, ((x >> 8) * 64 + (y >> 8) * 16 + 8) & 0xFF};
}

// Fills the part of box (window coordinates) that lies in the tile of a Redraw.
inline void fill_in_tile(reviru::Redraw& msg, const reviru::Rect& box,
                         const std::function<reviru::AlphaRGB(int x, int y)>& color_at)
{
	reviru::RenderingBufferInterface& buf = *msg.get_rend_buf_ref();
	const reviru::Rect& tile = msg.get_dest_rect();
	const int x1 = std::max(box.x1, tile.x1);
	const int y1 = std::max(box.y1, tile.y1);
	const int x2 = std::min(box.x2, tile.x2);
	const int y2 = std::min(box.y2, tile.y2);
	reviru::AlphaRGB* data = buf.get_data_ptr();
	const int stride = buf.get_size().x;
	for (int y = y1; y < y2; ++y) {
		for (int x = x1; x < x2; ++x) {
			data[(y - tile.y1) * stride + (x - tile.x1)] = color_at(x, y);
		}
	}
}

// The background tree: paints background_at everywhere and logs the areas it was asked to draw.
class Background : public reviru::BackgroundNodeInterface {
public:
	std::vector<reviru::Rect> begin_arr;
	std::vector<reviru::Rect> tile_arr;

protected:
	int do_send_message(reviru::MessageInterface& msg) override
	{
		if (auto* m = dynamic_cast<reviru::RedrawBegin*>(&msg)) {
			begin_arr.push_back(m->get_dest_rect());
		} else if (auto* m = dynamic_cast<reviru::Redraw*>(&msg)) {
			tile_arr.push_back(m->get_dest_rect());
			fill_in_tile(*m, m->get_dest_rect(), [](int x, int y) {
				const Rgb c = background_at(x, y);
				reviru::AlphaRGB p;
				p.r = uint8_t(c[0]);
				p.g = uint8_t(c[1]);
				p.b = uint8_t(c[2]);
				p.a = 255;
				return p;
			});
		}
		return 0;
	}
};

// A control that logs what reaches it and paints its box in one colour. capture_type >= 0: a
// press captures the mouse with that tracking type and the release lets it go.
class Probe : public reviru::ControlInterface {
public:
	struct Click {
		reviru::Coord2D pos;
		int state;
		int alt;
		int dbl;
	};
	struct Wheel {
		reviru::Coord2D pos;
		float dx;
		float dy;
		int alt;
	};

	Probe(const reviru::Coord2D& pos, const reviru::Coord2D& size, Rgb color = Rgb{200, 40, 40})
	: reviru::ControlInterface(pos, nullptr, 0.0, size)
	, _color(color)
	{}

	int mouse_click(reviru::MouseClick& msg) override
	{
		click_arr.push_back(Click{msg.get_pos(), msg.get_state(), msg.get_alt_keys(), msg.get_dbl_click()});
		if (capture_type >= 0) {
			if (msg.get_state() != reviru::MouseMessage::MouseState_NONE) {
				reviru::MouseCapture cap(*this, reviru::MouseCapture::TrackingType(capture_type));
				pass_to_group(cap);
			} else {
				if (release_pos_flag) {
					reviru::MouseRelease rel(*this, release_pos);
					pass_to_group(rel);
				} else {
					reviru::MouseRelease rel(*this);
					pass_to_group(rel);
				}
			}
		}
		if (on_click) {
			on_click(msg);
		}
		return 1;
	}
	int mouse_move(reviru::MouseMove& msg) override
	{
		move_arr.push_back(msg.get_pos());
		return 1;
	}
	int mouse_direct_move(reviru::MouseDirectMove& msg) override
	{
		direct_arr.push_back(msg.get_pos());
		return 0;
	}
	int mouse_wheel_move(reviru::MouseWheelMove& msg) override
	{
		wheel_arr.push_back(Wheel{msg.get_pos(), msg.get_delta_x(), msg.get_delta_y(), msg.get_alt_keys()});
		return 1;
	}
	int mouse_capture_lost(reviru::MouseCaptureLost&) override
	{
		++nbr_lost;
		return 0;
	}
	int notify(reviru::Notify& msg) override
	{
		notify_arr.push_back(std::make_pair(msg.get_id(), msg.get_time_stamp()));
		if (on_notify) {
			on_notify(msg);
		}
		return 0;
	}
	int text_input_finished(reviru::TextInputFinished& msg) override
	{
		finished_arr.push_back((msg.is_validated() ? "ok:" : "cancel:") + msg.get_text());
		return 0;
	}
	int redraw(reviru::Redraw& msg) override
	{
		++nbr_redraw;
		const reviru::Rect box = get_box() + get_coord();
		const Rgb c = _color;
		fill_in_tile(msg, box, [c](int, int) {
			reviru::AlphaRGB p;
			p.r = uint8_t(c[0]);
			p.g = uint8_t(c[1]);
			p.b = uint8_t(c[2]);
			p.a = 255;
			return p;
		});
		return 0;
	}

	// Sends an up message as the control would.
	int send_up(reviru::MessageInterface& msg) { return pass_to_group(msg); }
	void set_color(Rgb color) { _color = color; }

	int capture_type = -1;
	bool release_pos_flag = false;
	reviru::Coord2D release_pos;
	std::function<void(reviru::MouseClick&)> on_click;
	std::function<void(reviru::Notify&)> on_notify;
	std::vector<Click> click_arr;
	std::vector<reviru::Coord2D> move_arr;
	std::vector<reviru::Coord2D> direct_arr;
	std::vector<Wheel> wheel_arr;
	std::vector<std::pair<int, double>> notify_arr;
	std::vector<std::string> finished_arr;
	int nbr_lost = 0;
	int nbr_redraw = 0;

private:
	Rgb _color;
};

// The host adapter's part: a Carbon window, the toolkit window on it, the handler that hands
// it the events it lists, idle calls.
class Host {
public:
	Host(bool composited_flag, const reviru::Coord2D& size = reviru::Coord2D(736, 617),
	     const reviru::Coord2D& global_pos = reviru::Coord2D(100, 60))
	: win(reviru::Coord2D(100, 100))
	{
		const ::Rect bounds{SInt16(global_pos.y), SInt16(global_pos.x), SInt16(global_pos.y + size.y),
		                    SInt16(global_pos.x + size.x)};
		CreateNewWindow(kDocumentWindowClass, composited_flag ? kWindowCompositingAttribute : kWindowNoAttributes,
		                &bounds, &native);
		win.set_size(size);
		win.set_max_size(size);
		win.set_background_root(background);
		win.set_ctrl_group_root(root);
	}
	~Host()
	{
		if (win.get_mac_window_ref() != nullptr) {
			win.close();
		}
		remove_handler();
		for (Probe* p : probe_arr) {
			root.erase(*p);
		}
		if (native != nullptr) {
			DisposeWindow(native);
		}
	}
	Host(const Host&) = delete;
	Host& operator=(const Host&) = delete;

	Probe& add_probe(const reviru::Coord2D& pos, const reviru::Coord2D& size, Rgb color = Rgb{200, 40, 40})
	{
		probe_store.emplace_back(new Probe(pos, size, color));
		Probe& p = *probe_store.back();
		probe_arr.push_back(&p);
		root.push_back(p);
		layout();
		return p;
	}
	void layout()
	{
		root.refresh_coord(reviru::Coord2D(0, 0));
		background.refresh_coord(reviru::Coord2D(0, 0));
	}

	// Opens the toolkit window and installs the handler for the events it lists then.
	int open()
	{
		ShowWindow(native);
		const int ret = win.open(native);
		install_handler();
		return ret;
	}
	void install_handler()
	{
		remove_handler();
		int count = 0;
		const EventTypeSpec* list = win.get_handled_event_arr(count);
		InstallEventHandler(GetWindowEventTarget(native), &Host::handler_proc, ItemCount(count), list, this,
		                    &handler);
	}
	void remove_handler()
	{
		if (handler != nullptr) {
			RemoveEventHandler(handler);
			handler = nullptr;
		}
	}

	// Window position -> global point.
	CGPoint global(double x, double y) const
	{
		int ox = 0;
		int oy = 0;
		win.get_offset(ox, oy);
		return standin::input::to_global(native, CGPointMake(x + ox, y + oy));
	}
	// Whatever is due: the idle call, and the redraw the system makes at the loop's turn.
	void paint()
	{
		win.idle();
		standin::windows::update_window(native);
	}
	// Pixel of the native window's content.
	Rgb pixel(int x, int y) const
	{
		const std::vector<unsigned char>& px = standin::windows::window_pixels(native);
		::Rect b{0, 0, 0, 0};
		GetWindowBounds(native, kWindowContentRgn, &b);
		const size_t i = (size_t(y) * size_t(b.right - b.left) + size_t(x)) * 4;
		return Rgb{px[i], px[i + 1], px[i + 2]};
	}

	static OSStatus handler_proc(EventHandlerCallRef, EventRef event, void* user)
	{
		Host* host = static_cast<Host*>(user);
		++host->nbr_events;
		return host->win.handle_event(event) ? noErr : OSStatus(eventNotHandledErr);
	}

	WindowRef native = nullptr;
	reviru::WindowMachO win;
	Background background;
	reviru::CtrlGroupItem root;
	EventHandlerRef handler = nullptr;
	std::vector<std::unique_ptr<Probe>> probe_store;
	std::vector<Probe*> probe_arr;
	int nbr_events = 0;
};

// Puts the stand-ins' recorded state back between tests.
inline void reset_platform()
{
	standin::input::reset();
	standin::cg::reset_cursor_state();
	standin::menus::clear_script();
	standin::menus::clear_popups();
	platform::carbon_events::EventLoop::use_current().run_once(0);
}

}  // namespace mac_test
