// The whole editor drawn in a window: in the display-less test window and, as the host adapter
// opens it, in the Mac window layer on an off-screen Carbon window (composited and not). Every
// control of the effect panel must show its picture where the layout puts it, read back from the
// artwork's identity marks; Carbon mouse input reaches the bands; a running instance with noise
// playing moves the meters and spectra. Pictures go to the build folder.
#include "effect_gui/RootKit.h"

#include "effect/dsp/ParamBand.h"
#include "effect/gui/GuiEffect.h"
#include "lib/reviru/RenderingBufferMem.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include "lib/rizi/BankManager.h"
#include "support/EffectRig.h"

#include "platform/coregraphics/CoreGraphics.h"
#include "platform/windows/Input.h"
#include "platform/windows/Menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using reviru::Coord2D;
using root_test::EditorRig;
using root_test::MacEditorRig;

int type_param(int band)
{
	return 32 + 17 * band + 3;
}

// Band types that give distinct pictures and both fading states.
const int kBandTypes[4] = {0, 39, 80, 111};

void set_band_types(rizihost::TestHost& host)
{
	for (int b = 0; b < 4; ++b) {
		host.host_automation(type_param(b), ParamBandDistoType::conv_type_to_n(kBandTypes[b]));
	}
}

std::string join(const std::vector<std::string>& arr)
{
	std::string s;
	for (const std::string& a : arr) {
		s += a + "\n";
	}
	return s;
}

// The faces after the window settled: knobs that jumped show a blur of the frames passed over
// until their sharp frame comes a tick later, so the loop runs until every face shows (at most
// 10 s, for slow builds).
std::vector<std::string> settled_faults(MacEditorRig& rig)
{
	std::vector<std::string> fault_arr;
	for (int k = 0; k < 100; ++k) {
		rig.run(0.1);
		rig.paint();
		fault_arr = root_test::check_faces(rig.reader(), root_test::effect_faces(*rig.gui));
		if (fault_arr.empty()) {
			break;
		}
	}
	return fault_arr;
}

void reset_platform()
{
	standin::input::reset();
	standin::cg::reset_cursor_state();
	standin::menus::clear_script();
	standin::menus::clear_popups();
}

TEST(EditorLayout, TestWindowShowsEveryControlWhereTheLayoutPutsIt)
{
	EditorRig rig(true, "static_presets");
	root_test::settle_knobs(rig.host, *rig.gui);
	set_band_types(rig.host);
	for (int k = 0; k < 3; ++k) {
		rig.advance(0.1);
		rig.tick();
	}
	rig.window->invalidate_window();
	rig.window->paint();
	const std::vector<root_test::Face> face_arr = root_test::effect_faces(*rig.gui);
	EXPECT_GT(face_arr.size(), 100u);
	const std::vector<std::string> fault_arr =
		root_test::check_faces(root_test::reader_of(rig.window->use_screen()), face_arr);
	EXPECT_TRUE(fault_arr.empty()) << join(fault_arr);
	rig.window->use_screen().save_png(root_test::picture_path("layout_test_window.png"));

	// One pixel off, no face is where it must be (and the faded ones show no mark either way).
	const root_test::PixelReader screen = root_test::reader_of(rig.window->use_screen());
	const root_test::PixelReader shifted = [&screen](int x, int y, uint8_t bgr[3]) { return screen(x + 1, y, bgr); };
	size_t nbr_faded = 0;
	for (const root_test::Face& face : face_arr) {
		nbr_faded += face.faded ? 1 : 0;
	}
	EXPECT_GT(nbr_faded, 0u);
	EXPECT_EQ(face_arr.size() - nbr_faded, root_test::check_faces(shifted, face_arr).size());
}

class EditorOnMac : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override { reset_platform(); }
	void TearDown() override { reset_platform(); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, EditorOnMac, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
							 return info.param ? std::string("Composited") : std::string("NonComposited");
						 });

// Opened off-screen as the host adapter opens it: every control where the layout puts it.
TEST_P(EditorOnMac, ShowsEveryControlWhereTheLayoutPutsIt)
{
	MacEditorRig rig("static_presets", GetParam());
	rig.open();
	root_test::settle_knobs(rig.host, *rig.gui);
	set_band_types(rig.host);
	const std::vector<std::string> fault_arr = settled_faults(rig);
	EXPECT_TRUE(fault_arr.empty()) << join(fault_arr);
	EXPECT_TRUE(rig.save_png(root_test::picture_path(std::string("layout_mac_") + (GetParam() ? "composited" : "plain")
	                                                 + ".png")));

	// Types and fading change with the host: the pictures follow.
	for (int b = 0; b < 4; ++b) {
		rig.host.host_automation(type_param(b), ParamBandDistoType::conv_type_to_n(kBandTypes[3 - b]));
	}
	const std::vector<std::string> fault2_arr = settled_faults(rig);
	EXPECT_TRUE(fault2_arr.empty()) << join(fault2_arr);

	rig.close();
	EXPECT_FALSE(rig.dsp.get_rms_flag());
	EXPECT_FALSE(rig.dsp.is_enabled_fft_analysis_input());
}

// Carbon mouse input through the window layer: a family button, the type menu and a
// double-click on a knob reach the parameters as user changes.
TEST_P(EditorOnMac, MouseReachesTheBands)
{
	MacEditorRig rig("static_presets", GetParam());
	rig.open();
	rig.host.host_automation(type_param(0), ParamBandDistoType::conv_type_to_n(39));
	rig.host.set_time(rig.host.get_time() + 1.0);
	rig.run(0.05);

	auto click = [&rig](const Coord2D& pos, UInt32 count) {
		const CGPoint g = rig.global(pos);
		standin::input::mouse_down(g, kEventMouseButtonPrimary, 0, count);
		standin::input::mouse_up(g);
		rig.run(0.05);
	};
	auto band_pos = [](GuiConstants::MiscCtrlBand what, int band, const Coord2D& off) {
		return root_test::win(GuiConstants::get_misc_ctrl_band_pos(what, band)) + off;
	};
	auto band_type = [&rig](int band) {
		std::vector<float> silence(256, 0.0f);
		std::vector<float> out(256);
		const float* in_arr[2] = {silence.data(), silence.data()};
		float* out_arr[2] = {out.data(), out.data()};
		rig.host.process(out_arr, in_arr, 256);
		return rig.dsp.use_band(band).use_disto().get_dist_type();
	};

	// "Odd" family button of band 0: "3x Soft Clip" becomes "Odd Soft Clip".
	click(band_pos(GuiConstants::MiscCtrlBand(GuiConstants::MiscCtrlBand_FAMILY_1 + 2), 0, Coord2D(5, 5)), 1);
	EXPECT_EQ(76, band_type(0));

	// The type menu of band 2: "Odd" / "Odd Hollowed".
	rig.host.set_time(rig.host.get_time() + 1.0);
	standin::menus::push_choice({"Odd", "Odd Hollowed"});
	click(band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, 2, Coord2D(10, 5)), 1);
	EXPECT_EQ(0u, standin::menus::script_size());
	EXPECT_EQ(80, band_type(2));
	EXPECT_EQ(80, rig.gui->use_effect().use_band(2).get_cur_type());

	// A double-click on Tone Freq restores its default.
	rig.host.host_automation(6, 0.9f);
	rig.host.set_time(rig.host.get_time() + 1.0);
	const Coord2D knob = rig.gui->use_mcl()[6].use_control()->get_coord() + Coord2D(13, 13);
	click(knob, 1);
	click(knob, 2);
	EXPECT_FLOAT_EQ(rig.dsp.get_param_ref(6).get_val_norm_init(), rig.dsp.get_param_ref(6).get_val_norm());
}

// A running instance with noise playing: meters and spectra move while the editor is open; the
// picture of it is written for a person to look at (and copied to $VORTIGAN_EDITOR_SHOT when set).
TEST(EditorRunning, NoiseMovesMetersAndSpectra)
{
	reset_platform();
	MacEditorRig rig("default_preset_bank");
	// "Four-Band Glue": every band plays, each with its own distortion.
	const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank("default_preset_bank");
	ASSERT_GT(bank.get_nbr_prog(), 4);
	rig.host.set_program_pi_and_host(bank[4], testsupport::EffectRig::PRIO_PRESET, false, true);
	rig.host.idle();
	rig.open();
	rig.run(5.0, true);
	GuiEffect& effect = rig.gui->use_effect();
	EXPECT_GT(effect.use_output_pot().get_val(), 0.0);
	int nbr_moving = 0;
	for (int b = 0; b < 4; ++b) {
		nbr_moving += (effect.use_band(b)._level_pot.get_val() > 0.0) ? 1 : 0;
	}
	EXPECT_GT(nbr_moving, 0);
	EXPECT_FALSE(effect.use_display().is_startup());
	float peak = 0.0f;
	for (float v : effect.use_display().use_held_spectrum(VortiganCtrl::Spectrum_OUT)) {
		peak = std::max(peak, v);
	}
	EXPECT_GT(peak, 0.0f);
	rig.paint();
	EXPECT_TRUE(rig.save_png(root_test::picture_path("editor_running.png")));
	if (const char* shot = std::getenv("VORTIGAN_EDITOR_SHOT")) {
		EXPECT_TRUE(rig.save_png(shot));
	}
	rig.close();
	reset_platform();
}

}  // namespace
