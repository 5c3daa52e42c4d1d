// A message box over the editor on a real X11 window (an Xvfb of the test's own when no display
// is set), driven through the server as a person does: the About box opened from SETUP stays
// above the editor (its WM_TRANSIENT_FOR names the editor's window), takes the first click on
// OK, and while it is up the editor gets nothing (a click on SETUP opens no menu); once it is
// answered the editor takes input again. Pictures: about_box_x11.png (the box over the editor)
// and about_after_x11.png (the editor after the box), in tests/effect_gui/pictures/.
#include "effect_gui/RootKit.h"

#include "effect/gui/GuiInfo.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "support_x11/XTestSupport.h"

#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/Input.h"
#include "platform/windows/Menus.h"
#include "platform/x11/X11Display.h"

#include "support/PrivateHome.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

static ::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-modal-x11"));

using reviru::Coord2D;
using root_test::MacEditorRig;
using Clock = std::chrono::steady_clock;

// The OK button's middle in the box (the box's first button).
const Coord2D OK_IN_BOX(378, 216);
const int MASTER_VOL = 3;

double seconds_since(Clock::time_point t)
{
	return std::chrono::duration<double>(Clock::now() - t).count();
}

class ModalOnX11 : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test_x11::display_available()) {
			GTEST_SKIP() << test_x11::why_unavailable();
		}
		ASSERT_TRUE(platform::x11::open_display());
		standin::menus::clear_script();
		standin::menus::clear_popups();
		standin::windows::clear_events();
		platform::x11::set_menu_timeout(20);
	}
	void TearDown() override
	{
		standin::windows::set_responder(nullptr);
		standin::windows::clear_events();
		platform::x11::set_menu_shown_hook(nullptr);
		platform::x11::set_menu_timeout(0);
		standin::input::reset();
		standin::cg::reset_cursor_state();
		platform::x11::close_display();
	}
	// The editor's window down the left of the screen: SETUP stays clear of the box, which
	// stands in the middle.
	static Coord2D editor_place() { return Coord2D(10, 40); }
	CGPoint setup_point(MacEditorRig& rig)
	{
		return rig.global(rig.gui->use_info().use_setup_button().get_coord() + Coord2D(6, 6));
	}
	static CGPoint ok_point(WindowRef box)
	{
		const Rect b = standin::windows::window_bounds(box);
		return CGPointMake(b.left + OK_IN_BOX.x, b.top + OK_IN_BOX.y);
	}
	// A press and a release, handled by the application before it returns.
	void click(test_x11::Driver& mouse, CGPoint g)
	{
		mouse.click(int(g.x), int(g.y));
		platform::x11::dispatch_pending();
	}
	// The menu SETUP opens: "About..." chosen on it the first time, Escape on any later one.
	void choose_about_then_escape(test_x11::Driver& mouse)
	{
		platform::x11::set_menu_shown_hook([this, &mouse](const platform::x11::MenuShown& m) {
			++menus_shown;
			if (menus_shown > 1) {
				mouse.tap(XK_Escape);
				return;
			}
			ASSERT_FALSE(m.items.empty());
			const ::Rect& r = m.items[0];
			mouse.move_to((r.left + r.right) / 2, (r.top + r.bottom) / 2);
			mouse.press(1);
			mouse.release(1);
		});
	}
	// Answers the box with Return when the script has not after 4 s (through the server), and
	// failing that after 8 s (straight into the box's loop), so a fault ends the test.
	bool rescue(Clock::time_point since)
	{
		const double t = seconds_since(since);
		if (t > 8.0) {
			standin::windows::post_key('\r');
			return true;
		}
		if (t > 4.0 && !rescued) {
			rescued = true;
			test_x11::Driver keys;
			keys.tap(XK_Return);
		}
		return rescued;
	}
	// Whether the server stacks window a above window b.
	static bool above(Display* d, unsigned long a, unsigned long b)
	{
		Window root = 0;
		Window parent = 0;
		Window* children = nullptr;
		unsigned n = 0;
		int ia = -1;
		int ib = -1;
		if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
			for (unsigned i = 0; i < n; ++i) {
				if (children[i] == a) ia = int(i);
				if (children[i] == b) ib = int(i);
			}
			XFree(children);
		}
		return ia >= 0 && ib >= 0 && ia > ib;
	}

	int menus_shown = 0;
	bool rescued = false;
};

// The box's first click on OK answers it, also right after the SETUP menu that opened it, and
// the box names the editor's window as the one it belongs to.
TEST_F(ModalOnX11, TheAboutBoxTakesItsFirstClickAndBelongsToTheEditor)
{
	MacEditorRig rig("static_presets", true, editor_place());
	rig.open();
	rig.run(0.3);
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), &XCloseDisplay);
	ASSERT_NE(nullptr, other.get());
	choose_about_then_escape(mouse);

	WindowRef box = nullptr;
	std::string box_title;  // read while the box is up: it is disposed when it returns
	Window transient_for = 0;
	bool box_above = false;
	Clock::time_point clicked;
	standin::windows::set_responder([&](WindowRef front) {
		if (box == nullptr) {
			box = front;
			box_title = standin::windows::window_title(box);
			const Window xid = Window(platform::x11::get_x_window(box));
			XSync(other.get(), False);
			if (XGetTransientForHint(other.get(), xid, &transient_for) == 0) {
				transient_for = 0;
			}
			box_above = above(other.get(), xid, platform::x11::get_x_window(rig.native));
			click(mouse, ok_point(box));
			clicked = Clock::now();
			return;
		}
		rescue(clicked);
	});
	click(mouse, setup_point(rig));
	standin::windows::set_responder(nullptr);

	ASSERT_NE(nullptr, box) << "no box";
	EXPECT_EQ("About...", box_title);
	EXPECT_FALSE(rescued) << "the first click on OK was not taken";
	EXPECT_EQ(platform::x11::get_x_window(rig.native), transient_for);
	EXPECT_TRUE(box_above);
	EXPECT_EQ(1, menus_shown);
	rig.close();
}

// SETUP, "About...", SETUP again while the box is up, Escape, OK: the box's loop takes every
// input meanwhile (no second menu, the editor stays below the box), and afterwards a drag on
// Master Vol turns it.
TEST_F(ModalOnX11, AfterTheAboutBoxAndTheSetupMenuTheEditorStillTakesInput)
{
	MacEditorRig rig("static_presets", true, editor_place());
	rig.open();
	rig.run(0.3);
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());
	std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), &XCloseDisplay);
	ASSERT_NE(nullptr, other.get());
	choose_about_then_escape(mouse);

	const CGPoint setup = setup_point(rig);
	WindowRef box = nullptr;
	int step = 0;
	bool box_above = true;
	Clock::time_point shown;
	Clock::time_point clicked;
	standin::windows::set_responder([&](WindowRef front) {
		if (box == nullptr) {
			box = front;
			shown = Clock::now();
		}
		// The box drawn on the server first (its loop handles the exposures).
		if (step == 0 && seconds_since(shown) < 0.3) {
			return;
		}
		switch (step++) {
		case 0: {
			const Rect b = standin::windows::window_bounds(box);
			ASSERT_FALSE(setup.x >= b.left && setup.x < b.right && setup.y >= b.top && setup.y < b.bottom)
				<< "SETUP lies under the box";
			// The box as it stands over the editor.
			const Rect e = standin::windows::window_bounds(rig.native);
			const int x0 = std::min(b.left, e.left) - 10;
			const int y0 = std::min(b.top, e.top) - 10;
			const int x1 = std::max(b.right, e.right) + 10;
			const int y1 = std::max(b.bottom, e.bottom) + 10;
			test_x11::save_png(test_x11::capture_screen(std::max(0, x0), std::max(0, y0), x1 - std::max(0, x0),
			                                            y1 - std::max(0, y0)),
			                   root_test::picture_path("about_box_x11.png"));
			click(mouse, setup);
			return;
		}
		case 1:
			XSync(other.get(), False);
			box_above = above(other.get(), platform::x11::get_x_window(box), platform::x11::get_x_window(rig.native));
			mouse.tap(XK_Escape);
			platform::x11::dispatch_pending();
			return;
		case 2:
			click(mouse, ok_point(box));
			clicked = Clock::now();
			return;
		default: rescue(clicked); return;
		}
	});
	click(mouse, setup);
	standin::windows::set_responder(nullptr);
	platform::x11::set_menu_shown_hook(nullptr);
	ASSERT_GE(step, 3) << "no box";
	EXPECT_EQ(1, menus_shown) << "the editor opened its menu while the box was up";
	EXPECT_TRUE(box_above) << "the editor was raised over the box";

	rig.run(0.3);
	platform::x11::dispatch_pending();
	test_x11::save_png(test_x11::capture_window(platform::x11::get_x_window(rig.native)),
	                   root_test::picture_path("about_after_x11.png"));
	const float before = rig.dsp.get_param_ref(MASTER_VOL).get_val_norm();
	const CGPoint knob = rig.global(root_test::win(GuiConstants::get_param_ctrl_pos(MASTER_VOL)) + Coord2D(9, 9));
	mouse.drag(int(knob.x), int(knob.y), int(knob.x), int(knob.y) + 150, 30);
	platform::x11::dispatch_pending();
	rig.run(0.2);
	EXPECT_NE(before, rig.dsp.get_param_ref(MASTER_VOL).get_val_norm()) << "the drag did not turn Master Vol";
	rig.close();
}

}  // namespace
