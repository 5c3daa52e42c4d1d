// The whole editor on a real X11 window (an Xvfb of the test's own when no display is set), as
// the host adapter opens it: the server's picture of the window shows every effect-panel control
// where the layout puts it; clicks made through the server on a family button, the type spin and
// the type menu's real pop-up reach the bands; a running instance with noise playing is
// photographed from the server (and copied to $VORTIGAN_EDITOR_SHOT when set).
#include "effect_gui/RootKit.h"

#include "effect/dsp/ParamBand.h"
#include "effect/gui/GuiEffect.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/rizi/BankManager.h"
#include "support/EffectRig.h"
#include "support_x11/XTestSupport.h"

#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/Input.h"
#include "platform/windows/Menus.h"
#include "platform/x11/X11Display.h"

#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <vector>

static ::testing::Environment* const x_env = ::testing::AddGlobalTestEnvironment(new test_x11::XServerEnvironment);

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-editor-x11"));

using reviru::Coord2D;
using root_test::MacEditorRig;

int type_param(int band)
{
	return 32 + 17 * band + 3;
}

std::string join(const std::vector<std::string>& arr)
{
	std::string s;
	for (const std::string& a : arr) {
		s += a + "\n";
	}
	return s;
}

root_test::PixelReader reader_of(const test_x11::Image& image)
{
	return [&image](int x, int y, uint8_t bgr[3]) {
		if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
			return false;
		}
		const unsigned char* p = image.at(x, y);
		bgr[0] = p[2];
		bgr[1] = p[1];
		bgr[2] = p[0];
		return true;
	};
}

int band_type(MacEditorRig& rig, int band)
{
	std::vector<float> silence(256, 0.0f);
	std::vector<float> out(256);
	const float* in_arr[2] = {silence.data(), silence.data()};
	float* out_arr[2] = {out.data(), out.data()};
	rig.host.process(out_arr, in_arr, 256);
	return rig.dsp.use_band(band).use_disto().get_dist_type();
}

class EditorOnX11 : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test_x11::display_available()) {
			GTEST_SKIP() << test_x11::why_unavailable();
		}
		ASSERT_TRUE(platform::x11::open_display());
		standin::menus::clear_script();
		standin::menus::clear_popups();
	}
	void TearDown() override
	{
		platform::x11::set_menu_shown_hook(nullptr);
		platform::x11::set_menu_timeout(0);
		standin::input::reset();
		standin::cg::reset_cursor_state();
		platform::x11::close_display();
	}
	test_x11::Image shot(MacEditorRig& rig)
	{
		rig.run(0.2);
		platform::x11::dispatch_pending();
		return test_x11::capture_window(platform::x11::get_x_window(rig.native));
	}
	Coord2D band_pos(GuiConstants::MiscCtrlBand what, int band, const Coord2D& off)
	{
		return root_test::win(GuiConstants::get_misc_ctrl_band_pos(what, band)) + off;
	}
	void click(MacEditorRig& rig, test_x11::Driver& mouse, const Coord2D& pos)
	{
		const CGPoint g = rig.global(pos);
		mouse.click(int(g.x), int(g.y));
		platform::x11::dispatch_pending();
		rig.run(0.1);
	}
};

// The server shows the editor's window with every control where the layout puts it, also after
// the host changed the band types.
TEST_F(EditorOnX11, ShowsEveryControlWhereTheLayoutPutsIt)
{
	MacEditorRig rig("static_presets");
	rig.open();
	ASSERT_NE(0ul, platform::x11::get_x_window(rig.native));
	root_test::settle_knobs(rig.host, *rig.gui);
	const int type_arr[4] = {111, 0, 39, 80};
	for (int b = 0; b < 4; ++b) {
		rig.host.host_automation(type_param(b), ParamBandDistoType::conv_type_to_n(type_arr[b]));
	}
	// Knobs that jumped show a blur until their sharp frame a tick later: wait for it (at most
	// 10 s, for slow builds).
	test_x11::Image image;
	std::vector<std::string> fault_arr;
	for (int k = 0; k < 50; ++k) {
		image = shot(rig);
		ASSERT_EQ(GuiConstants::W_TOTAL, image.width);
		ASSERT_EQ(GuiConstants::H_TOTAL, image.height);
		fault_arr = root_test::check_faces(reader_of(image), root_test::effect_faces(*rig.gui));
		if (fault_arr.empty()) {
			break;
		}
	}
	test_x11::save_png(image, root_test::picture_path("layout_x11.png"));
	EXPECT_TRUE(fault_arr.empty()) << join(fault_arr);
	EXPECT_TRUE(rig.dsp.get_rms_flag());
	rig.close();
	EXPECT_FALSE(rig.dsp.get_rms_flag());
}

// Clicks through the server: a family button, the type spin and the type menu's pop-up (its
// "Odd" sub-menu, then "Odd Hollowed").
TEST_F(EditorOnX11, ClicksReachTheBands)
{
	MacEditorRig rig("static_presets");
	rig.open();
	rig.host.host_automation(type_param(0), ParamBandDistoType::conv_type_to_n(39));
	rig.host.set_time(rig.host.get_time() + 1.0);
	rig.run(0.2);
	test_x11::Driver mouse;
	ASSERT_TRUE(mouse.ok());

	click(rig, mouse, band_pos(GuiConstants::MiscCtrlBand(GuiConstants::MiscCtrlBand_FAMILY_1 + 2), 0, Coord2D(5, 5)));
	EXPECT_EQ(76, band_type(rig, 0));

	rig.host.set_time(rig.host.get_time() + 1.0);
	const Coord2D spin = rig.gui->use_effect().use_band(0)._type._control.get_coord();
	click(rig, mouse, spin + Coord2D(4, 19));
	const int stepped = band_type(rig, 0);
	EXPECT_EQ(1, std::abs(stepped - 76));
	EXPECT_EQ(stepped, rig.gui->use_effect().use_band(0).get_cur_type());

	rig.host.set_time(rig.host.get_time() + 1.0);
	std::vector<platform::x11::MenuShown> shown;
	platform::x11::set_menu_timeout(20);
	platform::x11::set_menu_shown_hook([&](const platform::x11::MenuShown& m) {
		shown.push_back(m);
		// The root menu: "None", "Standard", "Xxx", "Odd"; in "Odd", entry 6 is "Odd Hollowed".
		const size_t item = (shown.size() == 1) ? 3 : 5;
		if (item >= m.items.size()) {
			return;
		}
		if (shown.size() == 1) {
			test_x11::save_png(test_x11::capture_screen(m.bounds.left - 10, m.bounds.top - 10,
			                                            m.bounds.right - m.bounds.left + 20,
			                                            m.bounds.bottom - m.bounds.top + 20),
			                   root_test::picture_path("type_menu_x11.png"));
		}
		const ::Rect& r = m.items[item];
		mouse.move_to((r.left + r.right) / 2, (r.top + r.bottom) / 2);
		mouse.press(1);
		mouse.release(1);
	});
	click(rig, mouse, band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, 2, Coord2D(10, 5)));
	platform::x11::set_menu_shown_hook(nullptr);
	ASSERT_GE(shown.size(), 2u);
	EXPECT_EQ("display", standin::menus::popups().back().how);
	EXPECT_EQ(80, band_type(rig, 2));
	EXPECT_EQ(80, rig.gui->use_effect().use_band(2).get_cur_type());
}

// A running instance ("Four-Band Glue", noise playing) photographed from the server.
TEST_F(EditorOnX11, RunningInstancePicture)
{
	MacEditorRig rig("default_preset_bank");
	const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank("default_preset_bank");
	ASSERT_GT(bank.get_nbr_prog(), 4);
	rig.host.set_program_pi_and_host(bank[4], testsupport::EffectRig::PRIO_PRESET, false, true);
	rig.host.idle();
	rig.open();
	rig.run(5.0, true);
	GuiEffect& effect = rig.gui->use_effect();
	EXPECT_GT(effect.use_output_pot().get_val(), 0.0);
	EXPECT_FALSE(effect.use_display().is_startup());
	const test_x11::Image image = shot(rig);
	EXPECT_TRUE(test_x11::save_png(image, root_test::picture_path("editor_running_x11.png")));
	if (const char* path = std::getenv("VORTIGAN_EDITOR_SHOT")) {
		EXPECT_TRUE(test_x11::save_png(image, path));
	}
	rig.close();
}

}  // namespace
