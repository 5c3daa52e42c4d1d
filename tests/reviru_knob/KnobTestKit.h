// Test kit for the knob, side click and spin: pictures of solid colour held in memory, an
// open display-less window whose control root is a real group, controls placed in it for the
// length of a scope, a listener that records the values and tags it is told, and a way to
// choose the mouse mode (the preference lives in a private home for the whole test run).
#pragma once

#include "reviru_tree/TestWindow.h"
#include "support/Placed.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/reviru/Picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace knob_test {

inline reviru::AlphaRGB rgba(int r, int g, int b, int a = 255)
{
	reviru::AlphaRGB c;
	c.r = uint8_t(r);
	c.g = uint8_t(g);
	c.b = uint8_t(b);
	c.a = uint8_t(a);
	return c;
}

// An AlphaPicData24 picture that owns its pixels.
class MemPic {
public:
	MemPic(reviru::Coord2D size, reviru::AlphaRGB color)
	: pixel_arr(size_t(size.x) * size_t(size.y), color)
	, data(size, pixel_arr.data())
	{
		pic.set_data(data);
	}
	MemPic(const MemPic&) = delete;
	MemPic& operator=(const MemPic&) = delete;

	std::vector<reviru::AlphaRGB> pixel_arr;
	reviru::AlphaPicData24 data;
	reviru::Picture pic;
};

// Sets the mouse mode for the length of a scope (and back to enhanced after).
class MouseMode {
public:
	explicit MouseMode(int behaviour)
	{
		reviru::PersistentMouseSettings::get_instance().set_mouse_behaviour(
			reviru::PersistentMouseSettings::MouseBehaviour(behaviour));
	}
	~MouseMode()
	{
		reviru::PersistentMouseSettings::get_instance().set_mouse_behaviour(
			reviru::PersistentMouseSettings::MouseBehaviour_ENHANCED);
	}
	MouseMode(const MouseMode&) = delete;
	MouseMode& operator=(const MouseMode&) = delete;
};

// Records every accepted value with its tag, every reservation and release; refuses on demand.
class RecListener : public reviru::DefaultEventListener {
public:
	double change_num_val(double value, int tag) override
	{
		value_arr.push_back(value);
		tag_arr.push_back(tag);
		return reviru::DefaultEventListener::change_num_val(value, tag);
	}
	bool can_num_val_be_changed(int /*tag*/) override { return can_answer; }
	bool reserve_num_val(int tag) override
	{
		reserve_tag_arr.push_back(tag);
		return true;
	}
	void release_num_val(int tag) override { release_tag_arr.push_back(tag); }

	void clear()
	{
		value_arr.clear();
		tag_arr.clear();
		reserve_tag_arr.clear();
		release_tag_arr.clear();
	}

	std::vector<double> value_arr;
	std::vector<int> tag_arr;
	std::vector<int> reserve_tag_arr;
	std::vector<int> release_tag_arr;
	bool can_answer = true;
};

// A window of 320 x 240 pixels over a dark grey background (9, 9, 9), open, whose control
// root is a group at (0, 0). Drags start in the enhanced mouse mode.
class WindowFixture : public ::testing::Test {
protected:
	WindowFixture()
	: window(reviru::Coord2D(320, 240))
	{
		reviru::PersistentMouseSettings::get_instance().set_mouse_behaviour(
			reviru::PersistentMouseSettings::MouseBehaviour_ENHANCED);
		background.set_picture(bg_pic.pic);
		background.refresh_coord(reviru::Coord2D(0, 0));
		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		root.refresh_coord(reviru::Coord2D(0, 0));
		window.open(&window);
	}

	// Ticks every running timer n times, the clock moving by dt before each round.
	void run_ticks(int n, double dt = 0.03)
	{
		for (int i = 0; i < n; ++i) {
			clock.advance(dt);
			window.tick_all();
		}
	}
	// Ticks until no timer runs (at most n rounds); returns the rounds it took.
	int run_until_idle(int n = 1000, double dt = 0.03)
	{
		for (int i = 0; i < n; ++i) {
			if (window.get_timer_list().empty()) {
				return i;
			}
			clock.advance(dt);
			window.tick_all();
		}
		return n;
	}
	void paint_all()
	{
		window.invalidate_window();
		window.paint();
	}
	reviru::RenderingBufferMem& screen() { return window.use_screen(); }

	reviru::ManualClock clock{1000.0};
	MemPic bg_pic{reviru::Coord2D(320, 240), rgba(9, 9, 9)};
	reviru::BackgroundItem background;
	reviru_test::TestWindow window;
	reviru::CtrlGroupItem root;
};

using testsupport::Placed;

}  // namespace knob_test
