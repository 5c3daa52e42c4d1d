// Test kit for the controls: picture data that records how it is drawn instead of drawing,
// a window whose control root is a real group, controls placed in it for the length of a
// scope, and a listener that records custom events.
#pragma once

#include "reviru_tree/TestWindow.h"
#include "support/Placed.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/Picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ctl_test {

typedef std::vector<std::string> Log;

// Picture data that draws nothing and writes one line per drawing call: "name" for a copy,
// "name@0.5" for a blend at that opacity, "name+" for an add, "name*" for a multiply.
class ProbeData : public reviru::PicDataInterface {
public:
	ProbeData(Log& log, std::string name, reviru::Coord2D size = reviru::Coord2D(16, 16))
	: reviru::PicDataInterface(size)
	, _log(log)
	, _name(std::move(name))
	{}

	int blit(const reviru::Rect& buf_rect, reviru::RenderingBufferInterface&, const reviru::Rect&) const override
	{
		last_rect = buf_rect;
		_log.push_back(_name);
		return 0;
	}
	int multiply(const reviru::Rect& buf_rect, reviru::RenderingBufferInterface&, const reviru::Rect&) const override
	{
		last_rect = buf_rect;
		_log.push_back(_name + "*");
		return 0;
	}
	int add(const reviru::Rect& buf_rect, reviru::RenderingBufferInterface&, const reviru::Rect&) const override
	{
		last_rect = buf_rect;
		_log.push_back(_name + "+");
		return 0;
	}
	int do_blit_subpix_alpha(float x, float y, const reviru::Coord2D&, reviru::RenderingBufferInterface&,
	                         const reviru::Rect&, float alpha) const override
	{
		last_rect = reviru::Rect(int(x), int(y), int(x), int(y));
		char buf[64];
		snprintf(buf, sizeof(buf), "@%g", double(alpha));
		_log.push_back(_name + buf);
		last_alpha = alpha;
		return 0;
	}
	int interpolate(reviru::AlphaRGB*, const reviru::PicDataInterface&, float) const override { return 0; }
	int accumulate(reviru::AlphaRGBInt*) const override { return 0; }
	int copy(reviru::AlphaRGB*) const override { return 0; }

	// The buffer area of the last call, in picture coordinates (a blend: its origin only).
	mutable reviru::Rect last_rect;
	mutable float last_alpha = -1.0f;

private:
	Log& _log;
	std::string _name;
};

// A named probe and a picture over it.
class ProbePic {
public:
	ProbePic(Log& log, const std::string& name, reviru::Coord2D size = reviru::Coord2D(16, 16))
	: data(log, name, size)
	{
		pic.set_data(data);
	}
	ProbePic(const ProbePic&) = delete;
	ProbePic& operator=(const ProbePic&) = delete;

	ProbeData data;
	reviru::Picture pic;
};

// A window of 200 x 120 pixels, open, whose control root is a group at (0, 0).
class WindowFixture : public ::testing::Test {
protected:
	WindowFixture()
	: window(reviru::Coord2D(200, 120))
	{
		window.set_ctrl_group_root(root);
		root.refresh_coord(reviru::Coord2D(0, 0));
		window.open(&window);
	}

	// Redraws the whole window through its tiles; the drawing calls land in log.
	void paint_all()
	{
		window.invalidate_window();
		window.paint();
	}
	// The drawing calls of one full redraw.
	Log draw_log()
	{
		log.clear();
		paint_all();
		Log out = log;
		log.clear();
		return out;
	}

	Log log;
	reviru_test::TestWindow window;
	reviru::CtrlGroupItem root;
};

using testsupport::Placed;

// Records custom events (id, data) and the values it is told.
class EventListener : public reviru::DefaultEventListener {
public:
	void send_custom_event(long id, void* data_ptr) override
	{
		id_arr.push_back(id);
		data_arr.push_back(data_ptr);
		if (on_event) {
			on_event(id, data_ptr);
		}
	}
	double change_num_val(double value, int tag) override
	{
		value_arr.push_back(value);
		tag_arr.push_back(tag);
		return reviru::DefaultEventListener::change_num_val(value, tag);
	}
	bool can_num_val_be_changed(int /*tag*/) override { return can_answer; }

	std::vector<long> id_arr;
	std::vector<void*> data_arr;
	std::vector<double> value_arr;
	std::vector<int> tag_arr;
	bool can_answer = true;
	std::function<void(long, void*)> on_event;
};

}  // namespace ctl_test
