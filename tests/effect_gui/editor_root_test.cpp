// The editor root over the real processor behind the stand-in host: pictures read at init,
// built once at the default state from the values of that moment (before any opening), the two
// failures of that life cycle, its tree laid out at (-8, -9) over the background, every
// parameter bound, host-side changes shown (also while closed), metering only while open,
// neutral values and the time unit reset by open, deselection, automation marks, and the editor
// owning the window and host object it was given.
#include "effect_gui/RootKit.h"

#include "effect/gui/GuiConstants.h"
#include "effect/gui/HPGuiMgr.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/HPMetaControl.h"
#include "lib/rizi/gui/MetaControl.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"
#include "support/EffectRig.h"
#include "support/StubDsp.h"
#include "sys/TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

using reviru::Coord2D;
using root_test::EditorRig;
using root_test::win;

int count_controls(VortiganGui& gui)
{
	return int(gui.use_mid_cgi().get_nbr_controls() + gui.use_top_cgi().get_nbr_controls()
	           + gui.use_btm_cgi().get_nbr_controls());
}

// How often the control stands in the three layer groups.
int count_in_tree(VortiganGui& gui, const reviru::ControlInterface& control)
{
	int nbr = 0;
	for (reviru::CtrlGroupItem* g : {&gui.use_top_cgi(), &gui.use_mid_cgi(), &gui.use_btm_cgi()}) {
		for (long k = 0; k < g->get_nbr_controls(); ++k) {
			nbr += (&g->use_control(k) == &control) ? 1 : 0;
		}
	}
	return nbr;
}

// The instance's start reads every picture and the font and builds the editor, before any
// opening; a second default state builds nothing.
TEST(EditorRoot, BuiltOnceWithEveryParameterBound)
{
	EditorRig rig(false);
	VortiganGui& gui = *rig.gui;
	ASSERT_TRUE(gui.is_built());
	EXPECT_FALSE(gui.is_open());
	EXPECT_EQ(0, rig.window->nbr_open);
	EXPECT_EQ(GuiSetup::NBR_PIC, gui.use_gui_setup().get_nbr_pic());
	EXPECT_NE(nullptr, gui.use_gui_setup().get_font(0));
	const int nbr_controls = count_controls(gui);
	ASSERT_GT(nbr_controls, 100);
	gui.set_default_state();
	EXPECT_EQ(nbr_controls, count_controls(gui));
	EXPECT_EQ(100, gui.use_mcl().size());

	int w = 0;
	int h = 0;
	gui.get_window_size(w, h);
	EXPECT_EQ(736, w);
	EXPECT_EQ(617, h);
	gui.get_max_window_size(w, h);
	EXPECT_EQ(736, w);
	EXPECT_EQ(617, h);
	EXPECT_EQ(Coord2D(736, 617), rig.window->get_size());
	EXPECT_EQ(Coord2D(736, 617), rig.window->get_max_size());

	ASSERT_EQ(100, gui.use_mcl().size());
	for (int i = 0; i < 100; ++i) {
		const rizi::MetaControl& mc = gui.use_mcl()[i];
		ASSERT_TRUE(mc.is_connected()) << i;
		EXPECT_EQ(i, mc.use_listener()->get_param_index()) << i;
		EXPECT_EQ(&rig.dsp.get_param_ref(i), mc.use_listener()->use_param()) << i;
		EXPECT_EQ(mc.use_control(), mc.use_listener()->use_ci()) << i;
		// Every parameter control stands in the tree once; the tempo spin only while the host
		// gives no tempo (the stand-in host gives one).
		EXPECT_EQ((i == 0) ? 0 : 1, count_in_tree(gui, *mc.use_control())) << i;
	}
	rizi::HPMetaControlList& hp_mcl = gui.use_hp_gui_mgr().use_hp_mcl();
	ASSERT_EQ(7, hp_mcl.size());
	for (int i = 0; i < 7; ++i) {
		EXPECT_TRUE(hp_mcl[i].is_connected()) << i;
	}
	// Every distinct control once in the tree.
	EXPECT_EQ(&gui.use_root(), rig.window->get_ctrl_group_root());
	EXPECT_EQ(&gui.use_background(), rig.window->get_background_root());
}

// Every parameter control sits at its table position plus (-8, -9); the ones at (-100, -100)
// lie outside the window. The background covers the window from (0, 0).
TEST(EditorRoot, ControlsSitAtTheirTablePositions)
{
	EditorRig rig(false);
	VortiganGui& gui = *rig.gui;
	for (int i = 0; i < 100; ++i) {
		const Coord2D table = GuiConstants::get_param_ctrl_pos(i);
		if (i != 0) {
			EXPECT_EQ(table, rig.control(i).get_rel_coord()) << i;
		}
		// The tempo spin is out of the tree while the host gives the tempo.
		if (i != 0) {
			EXPECT_EQ(win(table), rig.control(i).get_coord()) << i;
		}
	}
	// A few places from the layout written out, so a wrong table entry fails: a global knob,
	// a split, a band-0 and a band-3 control, and band 2's, which sit a pixel further right.
	const struct {
		int index;
		Coord2D pos;
	} pin_arr[] = {
		{3, {707, 122}},
		{4, {23, 122}},
		{15, {497, 256}},
		{32, {161, 295}},
		{43, {118, 497}},
		{69, {456, 437}},
		{79, {455, 523}},
		{80, {402, 523}},
		{28, {566, 476}},
		{94, {518, 497}},
	};
	for (const auto& pin : pin_arr) {
		EXPECT_EQ(pin.pos + Coord2D(-8, -9), rig.control(pin.index).get_coord()) << pin.index;
	}
	// The tempo spin's place is the tempo panel's.
	EXPECT_EQ(Coord2D(115, 69), rig.control(0).get_rel_coord());
	EXPECT_EQ(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_TEMPO_SPIN), rig.control(0).get_rel_coord());
	for (int i : {9, 10, 11, 12, 19, 23, 27, 31, 48, 65, 82, 99}) {
		EXPECT_EQ(Coord2D(-108, -109), rig.control(i).get_coord()) << i;
	}
	EXPECT_EQ(Coord2D(0, 0), gui.use_background().get_coord());
	GuiEffect& effect = gui.use_effect();
	EXPECT_EQ(win(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_DISPLAY)), effect.use_display().get_coord());
	EXPECT_EQ(win(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_OUTPUT_METER)),
	          effect.use_output_pot().get_coord());
	EXPECT_EQ(Coord2D(183 - 8, 55 - 9), effect.use_display().get_coord());
	EXPECT_EQ(Coord2D(700 - 8, 109 - 9), effect.use_output_pot().get_coord());
	// Band 3's type picture: 157 + 3 x 133.4, rounded.
	EXPECT_EQ(Coord2D(557 - 8, 437 - 9), effect.use_band(3)._type_pic.get_coord());
	for (int b = 0; b < 4; ++b) {
		GuiEffect::BandMgr& band = effect.use_band(b);
		EXPECT_EQ(win(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_PIC, b)),
		          band._type_pic.get_coord());
		EXPECT_EQ(win(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, b)),
		          band._type_menu_button.get_coord());
		for (int f = 0; f < 3; ++f) {
			EXPECT_EQ(win(GuiConstants::get_misc_ctrl_band_pos(
						  GuiConstants::MiscCtrlBand(GuiConstants::MiscCtrlBand_FAMILY_1 + f), b)),
			          band._family_arr[f].get_coord());
		}
		// The band volume's ring lies in the bottom group, every other ring in the top group.
		bool found_btm = false;
		for (long k = 0; k < gui.use_btm_cgi().get_nbr_controls(); ++k) {
			found_btm |= (&gui.use_btm_cgi().use_control(k) == &band._volume._selection);
		}
		EXPECT_TRUE(found_btm) << b;
		bool found_top = false;
		for (long k = 0; k < gui.use_top_cgi().get_nbr_controls(); ++k) {
			found_top |= (&gui.use_top_cgi().use_control(k) == &band._pan._selection);
		}
		EXPECT_TRUE(found_top) << b;
	}
}

// A change the host makes moves the control, for every kind of control; one from the audio
// thread waits for the editor's timer.
TEST(EditorRoot, HostChangesMoveControls)
{
	EditorRig rig;
	struct Case {
		int index;
		float val;
		double shown;
	};
	const float type_39 = ParamBandDistoType::conv_type_to_n(39);
	const Case case_arr[] = {
		{2, 0.3f, 0.3f},  // Dry/Wet mix knob
		{1, 1.0f, 1.0},  // Bypass switch
		{14, 0.61f, 0.61f},  // split knob
		{10, 0.7f, 0.7f},  // reserved knob outside the window
		{41, 0.25f, 0.25f},  // band 0 Disto Alteration
		{35 + 17, type_39, type_39},  // band 1 Disto Type spin
		{35 + 34, 0.26f, ParamBandDistoType::conv_type_to_n(37)},  // a spare slot shows type 37
		{79, 1.0f, 1.0},  // band 2 Solo
	};
	for (const Case& c : case_arr) {
		ASSERT_TRUE(rig.host.host_automation(c.index, c.val)) << c.index;
		EXPECT_FLOAT_EQ(float(c.shown), float(rig.control(c.index).get_val())) << c.index;
		rig.advance(1.0);
	}
}

TEST(EditorRoot, AudioThreadChangesWaitForTheEditorTimer)
{
	EditorRig rig;
	reviru::ControlInterface& knob = rig.control(6);
	const double before = knob.get_val();
	std::thread audio([&rig] {
		rig.dsp.get_param_ref(6).write_val_norm(0.875f);
		rig.gui->set_param(6, 0.875f, 180);
		rig.gui->set_param(-1, 0.5f, 180);
		rig.gui->set_param(100, 0.5f, 180);
	});
	audio.join();
	EXPECT_EQ(before, knob.get_val());
	rig.tick();
	EXPECT_FLOAT_EQ(0.875f, float(knob.get_val()));

	// A value shown on the editor thread after the mark wins over the mark.
	std::thread audio2([&rig] { rig.gui->set_param(6, 0.875f, 180); });
	audio2.join();
	rig.dsp.get_param_ref(6).write_val_norm(0.125f);
	rig.gui->set_param(6, 0.125f, 180);
	rig.dsp.get_param_ref(6).write_val_norm(0.5f);
	rig.tick();
	EXPECT_FLOAT_EQ(0.125f, float(knob.get_val()));
}

// Many changes from another thread while the editor ticks: nothing but marks cross over, and
// after the last tick every knob shows its parameter's last value.
TEST(EditorRoot, AudioThreadStormEndsOnTheLastValues)
{
	EditorRig rig;
	std::atomic<bool> done{false};
	std::thread audio([&rig, &done] {
		for (int round = 0; round < 200; ++round) {
			for (int i = 1; i < 100; ++i) {
				const float v = float((round * 37 + i * 11) % 101) / 100.0f;
				rig.dsp.get_param_ref(i).write_val_norm(v);
				rig.gui->set_param(i, v, 180);
			}
		}
		done.store(true, std::memory_order_release);
	});
	do {
		rig.tick();
	} while (!done.load(std::memory_order_acquire));
	audio.join();
	rig.tick();
	for (int i = 1; i < 100; ++i) {
		if (dynamic_cast<reviru::PotInterp*>(&rig.control(i)) != nullptr) {
			EXPECT_FLOAT_EQ(rig.param(i), float(rig.control(i).get_val())) << i;
		}
	}
}

// Values outside 0..1 (or not a number) that reach the editor move no control past its
// pictures, lists or types: every control draws, the type spins stay on types.
TEST(EditorRoot, OutOfRangeValuesDrawSafely)
{
	EditorRig rig;
	for (float v : {std::numeric_limits<float>::quiet_NaN(), 7.0f, -3.0f, std::numeric_limits<float>::infinity()}) {
		for (int i = 0; i < 100; ++i) {
			rig.gui->set_param(i, v, 100);
		}
		rig.advance(0.1);
		rig.tick();
		rig.window->invalidate_window();
		rig.window->paint();
		for (int b = 0; b < 4; ++b) {
			const int type = rig.gui->use_effect().use_band(b).get_cur_type();
			EXPECT_GE(type, 0) << v;
			EXPECT_LE(type, 111) << v;
		}
	}
}

// The editor's own timer, the display's frame timer, metering and spectrum analysis run
// exactly while the editor is open.
TEST(EditorRoot, OpenAndCloseSwitchMetering)
{
	EditorRig rig(false);
	VortiganDsp& dsp = rig.dsp;
	EXPECT_FALSE(dsp.get_rms_flag());
	EXPECT_FALSE(dsp.is_enabled_fft_analysis_input());
	EXPECT_FALSE(dsp.is_enabled_fft_analysis_output());
	EXPECT_FALSE(dsp.use_led_mgr().is_active());

	for (int round = 0; round < 2; ++round) {
		rig.open();
		EXPECT_TRUE(rig.window->is_open());
		EXPECT_TRUE(dsp.get_rms_flag());
		EXPECT_TRUE(dsp.is_enabled_fft_analysis_input());
		EXPECT_TRUE(dsp.is_enabled_fft_analysis_output());
		EXPECT_TRUE(dsp.use_led_mgr().is_active());
		EXPECT_TRUE(rig.gui->use_timer_multi_client().is_running());
		EXPECT_FALSE(rig.window->get_timer_list().empty());
		// A second open changes nothing.
		const size_t nbr_timers = rig.window->get_timer_list().size();
		rig.gui->open(nullptr);
		EXPECT_EQ(1, rig.window->nbr_open - round);
		EXPECT_EQ(nbr_timers, rig.window->get_timer_list().size());

		rig.close();
		EXPECT_FALSE(rig.window->is_open());
		EXPECT_FALSE(dsp.get_rms_flag());
		EXPECT_FALSE(dsp.is_enabled_fft_analysis_input());
		EXPECT_FALSE(dsp.is_enabled_fft_analysis_output());
		EXPECT_FALSE(dsp.use_led_mgr().is_active());
		EXPECT_FALSE(rig.gui->use_timer_multi_client().is_running());
		EXPECT_TRUE(rig.window->get_timer_list().empty());
		rig.close();
		EXPECT_EQ(round + 1, rig.window->nbr_close);
	}
}

// From the build on, changes reach the controls while the window is closed: host automation,
// a program, the tempo, a highlight and a bank; opening shows them all.
TEST(EditorRoot, ChangesReachTheBuiltEditorWhileItIsClosed)
{
	EditorRig rig(false);
	VortiganGui& gui = *rig.gui;
	ASSERT_FALSE(gui.is_open());

	ASSERT_TRUE(rig.host.host_automation(2, 0.3f));
	EXPECT_FLOAT_EQ(0.3f, float(rig.control(2).get_val()));
	rig.advance(1.0);
	rizi::ProgramSlot prog;
	rig.dsp.get_program(prog);
	prog[7] = 0.7f;
	rig.host.use_host_gui().set_program(prog, 100);
	EXPECT_FLOAT_EQ(0.7f, float(rig.control(7).get_val()));
	rig.control(0).set_val_auto(0.0, 1);
	gui.set_tempo(90.0f);
	EXPECT_FLOAT_EQ(rig.param(0), float(rig.control(0).get_val()));
	gui.set_control_top_layer_pic(5, 1);
	EXPECT_EQ(1, rig.control(5).get_cur_top_layer_pic());
	const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank("default_preset_bank");
	ASSERT_GT(bank.get_nbr_prog(), 1);
	gui.update_bank(bank);
	EXPECT_STREQ(bank[1].get_name(), gui.use_presets().use_zomi_preset_mgr().use_bank()[1].get_name());

	rig.open();
	ASSERT_TRUE(gui.is_open());
	EXPECT_FLOAT_EQ(0.3f, float(rig.control(2).get_val()));
	EXPECT_FLOAT_EQ(0.7f, float(rig.control(7).get_val()));
	EXPECT_EQ(1, rig.control(5).get_cur_top_layer_pic());
	EXPECT_STREQ(bank[1].get_name(), gui.use_presets().use_zomi_preset_mgr().use_bank()[1].get_name());
}

// Pictures or a font the bundle cannot give fail init with its own text (the host adapter
// fails the instance's start on it); the editor is not built and an opening does nothing.
TEST(EditorRoot, InitWithoutThePicturesOrTheFontThrows)
{
	root_test::setup_resources();
	const std::string real = std::string(VORTIGAN_BUNDLE_DIR) + "/Contents/Resources";
	const struct {
		const char* name;
		const char* left_out;  // every picture of the bundle but this one; null: none at all
	} case_arr[] = {
		{"no pictures", nullptr},
		{"no font", "font_08.apic"},
		{"no background", "bkg.apic"},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		sys_test::TempRoot root;
		// The bundle's other resources (its banks) as they are.
		const std::string res = root.mkdir("Bad.dpm/Contents/Resources");
		for (const char* folder : {"qvpb", "png"}) {
			std::filesystem::create_directory_symlink(real + "/" + folder, res + "/" + folder);
		}
		const std::string apic = root.mkdir("Bad.dpm/Contents/Resources/apic2");
		if (c.left_out != nullptr) {
			for (const auto& entry : std::filesystem::directory_iterator(real + "/apic2")) {
				if (entry.path().filename() != c.left_out) {
					std::filesystem::create_symlink(entry.path(), apic + "/" + entry.path().filename().string());
				}
			}
		}
		root_test::BundleScope scope(root.path() + "/Bad.dpm");
		VortiganDsp dsp;
		rizi::BkgContainer bkg;
		rizihost::TestHost host;
		host.attach(dsp, nullptr, &bkg);
		ASSERT_EQ(0, host.start(44100));
		auto* window_ptr = new reviru_test::TestWindow(Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL));
		{
			VortiganGui gui;
			gui.set_dsp(dsp);
			gui.set_msg_mgr_ptr(static_cast<reviru::WindowInterface*>(window_ptr));
			std::string what;
			try {
				gui.init();
			} catch (const std::runtime_error& e) {
				what = e.what();
			}
			EXPECT_EQ("VortiganGui::init() : Cannot initialize GUI.", what);
			EXPECT_FALSE(gui.is_built());
			gui.open(nullptr);
			EXPECT_FALSE(gui.is_open());
			EXPECT_EQ(0, window_ptr->nbr_open);
			EXPECT_FALSE(dsp.get_rms_flag());
			gui.restore();
		}
		host.stop();
	}
}

// An editor that cannot be built (here: no window to build it in) fails the default state with
// its own text, and stays unbuilt.
TEST(EditorRoot, ABuildThatFailsThrows)
{
	root_test::setup_resources();
	VortiganDsp dsp;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	host.attach(dsp, nullptr, &bkg);
	ASSERT_EQ(0, host.start(44100));
	VortiganGui gui;
	gui.set_dsp(dsp);
	gui.init();
	for (int round = 0; round < 2; ++round) {
		std::string what;
		try {
			gui.set_default_state();
		} catch (const std::runtime_error& e) {
			what = e.what();
		}
		EXPECT_EQ("VortiganGui::set_default_state() : Cannot build GUI.", what) << round;
		EXPECT_FALSE(gui.is_built());
	}
	gui.restore();
	host.stop();
}

// A window the system cannot open leaves the editor closed: no timer, no metering.
TEST(EditorRoot, FailedWindowOpenLeavesTheEditorClosed)
{
	EditorRig rig(false);
	rig.window->open_answer = -1;
	rig.gui->open(nullptr);
	EXPECT_FALSE(rig.gui->is_open());
	EXPECT_FALSE(rig.dsp.get_rms_flag());
	EXPECT_FALSE(rig.dsp.is_enabled_fft_analysis_input());
	EXPECT_FALSE(rig.gui->use_timer_multi_client().is_running());
	rig.gui->close();
	EXPECT_EQ(0, rig.window->nbr_close);

	rig.window->open_answer = 0;
	rig.open();
	EXPECT_TRUE(rig.gui->is_open());
	EXPECT_TRUE(rig.dsp.get_rms_flag());
}

// open gives every control its parameter's default as neutral value (what a double-click
// restores) and shows the parameter; the time unit becomes beats.
TEST(EditorRoot, OpenResetsNeutralValuesAndTimeUnit)
{
	EditorRig rig(false);
	rig.dsp.get_time_unit().set_unit(rizi::TimeUnit::UnitType_MS);
	rig.gui->use_mcl()[3].use_control()->set_neutral_val(0.01);
	rig.dsp.get_param_ref(3).write_val_norm(0.2f);
	rig.open();
	for (int i = 0; i < 100; ++i) {
		const rizi::NormalizedParamInterface& p = rig.dsp.get_param_ref(i);
		EXPECT_EQ(double(p.get_val_norm_init()), rig.control(i).get_neutral_val()) << i;
	}
	EXPECT_FLOAT_EQ(0.2f, float(rig.control(3).get_val()));
	EXPECT_EQ(rizi::TimeUnit::UnitType_BEATS, rig.dsp.get_time_unit().get_unit());

	// A double-click on the knob restores the default, right after a drag of it.
	const Coord2D knob = EditorRig::param_pos(3) + Coord2D(12, 12);
	rig.window->press(knob);
	ASSERT_EQ(&rig.control(3), rig.window->get_mouse_capturer());
	rig.window->move(knob + Coord2D(0, -20));
	rig.window->tick_all();
	rig.window->release(knob + Coord2D(0, -20));
	rig.advance(0.05);
	rig.click(knob, true);
	EXPECT_FLOAT_EQ(rig.dsp.get_param_ref(3).get_val_norm_init(), rig.param(3));
	EXPECT_FLOAT_EQ(rig.dsp.get_param_ref(3).get_val_norm_init(), float(rig.control(3).get_val()));
}

// Tempo: the control shows the parameter's own value whatever the host passes; automation marks.
TEST(EditorRoot, TempoAndAutomationMarks)
{
	EditorRig rig;
	// The stand-in host plays at 120 beats per minute, which the parameter follows.
	rig.gui->set_tempo(200.0f);
	EXPECT_FLOAT_EQ(rig.param(0), float(rig.control(0).get_val()));
	EXPECT_FLOAT_EQ(rig.dsp.get_param_ref(0).normalize_val(120.0), float(rig.control(0).get_val()));

	for (int index : {2, 5, 35, 99}) {
		reviru::ControlInterface& c = rig.control(index);
		rig.gui->set_control_top_layer_pic(index, 1);
		EXPECT_EQ(1, c.get_cur_top_layer_pic()) << index;
		rig.gui->set_control_top_layer_pic(index, 2);
		EXPECT_EQ(2, c.get_cur_top_layer_pic()) << index;
		rig.gui->set_control_top_layer_pic(index, 0);
		EXPECT_EQ(0, c.get_cur_top_layer_pic()) << index;
	}
	rig.gui->set_control_top_layer_pic(-1, 1);
	rig.gui->set_control_top_layer_pic(100, 1);
}

// A click on a knob shows its parameter in the edit panel; a click on an empty spot of the
// window removes the three boxes again.
TEST(EditorRoot, ClickOnEmptySpotDeselects)
{
	EditorRig rig;
	VortiganGui& gui = *rig.gui;
	const long nbr_mid = gui.use_mid_cgi().get_nbr_controls();
	const Coord2D knob = EditorRig::param_pos(6) + Coord2D(13, 13);
	rig.window->press(knob);
	ASSERT_EQ(&rig.control(6), rig.window->get_mouse_capturer());
	rig.window->release(knob);
	rizi::NumParamMgrInterface* cur_ptr = gui.use_master_mgr().use_current_mgr_ptr();
	ASSERT_NE(nullptr, cur_ptr);
	EXPECT_EQ(6, cur_ptr->get_param_ctrl_index());
	EXPECT_EQ(nbr_mid + 3, gui.use_mid_cgi().get_nbr_controls());

	// Below the bands, right of the presets: nothing but the background (the deselect button
	// covers the tree, which starts at (-8, -9)).
	const Coord2D empty(720, 600);
	for (reviru::CtrlGroupItem* g : {&gui.use_top_cgi(), &gui.use_mid_cgi()}) {
		for (long k = 0; k < g->get_nbr_controls(); ++k) {
			ASSERT_FALSE(g->use_control(k).check_point(empty)) << k;
		}
	}
	ASSERT_TRUE(gui.use_deselect_button().check_point(empty));
	rig.click(empty);
	EXPECT_EQ(nullptr, gui.use_master_mgr().use_current_mgr_ptr());
	EXPECT_EQ(nbr_mid, gui.use_mid_cgi().get_nbr_controls());
}

// The editor deletes the window and the host object it was given.
class CountedWindow : public reviru_test::TestWindow {
public:
	explicit CountedWindow(int& nbr_deleted)
	: reviru_test::TestWindow(Coord2D(736, 617))
	, _nbr(nbr_deleted)
	{}
	~CountedWindow() override { ++_nbr; }

private:
	int& _nbr;
};

class CountedHost : public rizi::HostGuiInterface {
public:
	explicit CountedHost(int& nbr_deleted)
	: _nbr(nbr_deleted)
	{}
	~CountedHost() override { ++_nbr; }
	void init() override { ++nbr_init; }
	double get_property(const char*) const override { return 0; }
	std::string get_string_property(const char*) const override { return std::string(); }
	bool is_param_free(int, int) override { return true; }
	bool reserve_param(int, int) override { return true; }
	void release_param(int, int) override {}
	bool set_param(int, float, int) override { return true; }
	void set_program(const rizi::ProgramSlot&, int) override {}
	void update_dsp_bank(const rizi::BankManager&) override {}
	bool resize_window(int, int) override { return false; }
	std::string get_plugin_dir() override { return "/tmp"; }
	rizi::MidiMgr* use_midi_interface() override { return nullptr; }
	int nbr_init = 0;

private:
	int& _nbr;
};

TEST(EditorRoot, OwnsWindowAndHost)
{
	root_test::setup_resources();
	int nbr_windows = 0;
	int nbr_hosts = 0;
	{
		VortiganGui gui;
		EXPECT_EQ(nullptr, gui.get_host());
		EXPECT_EQ(nullptr, gui.get_dsp());
		EXPECT_EQ(nullptr, gui.get_msg_mgr_ptr());
		EXPECT_FALSE(gui.is_built());
	}
	{
		VortiganDsp dsp;
		rizihost::TestHost host;
		host.attach(dsp, nullptr, nullptr);
		ASSERT_EQ(0, host.start(44100));
		auto* window_ptr = new CountedWindow(nbr_windows);
		auto* host_ptr = new CountedHost(nbr_hosts);
		{
			VortiganGui gui;
			gui.set_host(*host_ptr);
			gui.set_dsp(dsp);
			gui.set_msg_mgr_ptr(static_cast<reviru::WindowInterface*>(window_ptr));
			gui.init();
			EXPECT_EQ(1, host_ptr->nbr_init);
			gui.set_default_state();
			gui.open(nullptr);
			EXPECT_TRUE(dsp.get_rms_flag());
			// Deleted while open: the editor closes first.
		}
		EXPECT_EQ(1, nbr_windows);
		EXPECT_EQ(1, nbr_hosts);
		EXPECT_FALSE(dsp.get_rms_flag());
		host.stop();
	}
}

// An editor whose default state comes late, when the test lets it.
class LateGui : public VortiganGui {
public:
	void set_default_state() override
	{
		if (released_flag) {
			VortiganGui::set_default_state();
		}
	}
	bool released_flag = false;
};

// The build shows every parameter as it is at that moment: host automation, a change from the
// audio thread, a program, and a value a writer of high priority still holds (as a restored
// state does for a while) all show, and the controls take the user's hand afterwards.
TEST(EditorRoot, BuiltFromTheValuesOfThatMoment)
{
	root_test::setup_resources();
	VortiganDsp dsp;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	auto* gui_ptr = new LateGui;
	gui_ptr->set_msg_mgr_ptr(
		static_cast<reviru::WindowInterface*>(new reviru_test::TestWindow(Coord2D(GuiConstants::W_TOTAL, GuiConstants::H_TOTAL))));
	host.attach(dsp, gui_ptr, &bkg);
	ASSERT_EQ(0, host.start(44100));
	VortiganGui& gui = *gui_ptr;
	ASSERT_FALSE(gui.is_built());

	rizi::ProgramSlot prog;
	dsp.get_program(prog);
	prog[7] = 0.7f;
	host.use_host_gui().set_program(prog, 100);
	ASSERT_TRUE(host.host_automation(2, 0.3f));
	std::thread audio([&dsp, &gui] {
		dsp.get_param_ref(6).write_val_norm(0.875f);
		gui.set_param(6, 0.875f, 180);
	});
	audio.join();
	ASSERT_TRUE(host.set_param_pi(3, 0.25f, 180));

	gui_ptr->released_flag = true;
	gui.set_default_state();
	ASSERT_TRUE(gui.is_built());
	reviru::ControlInterface& knob = *gui.use_mcl()[3].use_control();
	EXPECT_FLOAT_EQ(0.7f, float(gui.use_mcl()[7].use_control()->get_val()));
	EXPECT_FLOAT_EQ(0.3f, float(gui.use_mcl()[2].use_control()->get_val()));
	EXPECT_FLOAT_EQ(0.875f, float(gui.use_mcl()[6].use_control()->get_val()));
	EXPECT_FLOAT_EQ(0.25f, float(knob.get_val()));
	for (int index = 0; index < gui.get_nbr_param(); ++index) {
		if (gui.use_mcl()[index].is_connected()) {
			EXPECT_FLOAT_EQ(dsp.get_param_ref(index).get_val_norm(), float(gui.use_mcl()[index].use_control()->get_val()))
				<< index;
		}
	}

	// Once the hold is over, the knob is the user's.
	host.advance_time(1.0);
	EXPECT_TRUE(knob.set_val_user(0.5, 200));
	EXPECT_FLOAT_EQ(0.5f, dsp.get_param_ref(3).get_val_norm());
	host.stop();
	delete gui_ptr;
}

// Another audio object than the effect's: init refuses it.
class OtherDsp : public testsupport::StubDsp {
public:
	int get_nbr_param() const override { return 0; }
	rizi::NormalizedParamInterface& get_param_ref(int) const override { throw std::out_of_range("none"); }

protected:
	void do_set_program(const rizi::ProgramSlot&) override {}
	void do_get_program(rizi::ProgramSlot&) override {}
	void do_get_program_parameters(rizi::ProgramSlot&) override {}
};

TEST(EditorRoot, RefusesAnotherAudioObject)
{
	root_test::setup_resources();
	OtherDsp dsp;
	VortiganGui gui;
	gui.set_dsp(dsp);
	EXPECT_THROW(gui.init(), std::bad_cast);
}

}  // namespace
