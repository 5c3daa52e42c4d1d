// The real effect behind the stand-in host with a small editor of knobs drawn from the
// bundle's artwork in the display-less test window: a knob drag reaches the parameter at the
// user's priority, host automation moves the knob, a controller learnt through MIDI learn
// moves both the parameter and the knob (on the host's main-thread timer, never from the
// audio thread), and the hidden parameters are the effect's own seven.
#include "rizi_gui/GuiTestKit.h"
#include "reviru_tree/TestWindow.h"

#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiPicTable.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/reviru/BackgroundItem.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/reviru/PotInterp.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/GraphRscMixin.h"
#include "lib/rizi/gui/MidiAutoBind.h"
#include "lib/sys/PersistentKeyList.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const reviru::Coord2D KNOB_SIZE(17, 17);
const int KNOB_HEIGHT = 200;

// Knob i of the editor sits at (40 + 60 i, 40).
reviru::Coord2D knob_pos(int i) { return reviru::Coord2D(40 + 60 * i, 40); }

class EffectEditorTest : public ::testing::Test {
protected:
	EffectEditorTest()
	: window(reviru::Coord2D(GuiPicRefSize::W, GuiPicRefSize::H))
	{
		testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
		quarnel::dsp::BasicMixingAlign::setup();
		reviru::PersistentMouseSettings::get_instance().set_mouse_behaviour(
			reviru::PersistentMouseSettings::MouseBehaviour_ENHANCED);
		// Learn switches itself off after one binding.
		sys::PersistentKeyList("Quarnel", false).set_key("Autobind Mode", "0");

		load_artwork();
		background.set_picture(rsc.get_pic("bkg"));
		background.refresh_coord(reviru::Coord2D(0, 0));
		window.set_background_root(background);
		window.set_ctrl_group_root(root);
		root.refresh_coord(reviru::Coord2D(0, 0));

		gui.param_index_arr = PARAMS;
		gui.make_control = [this] { return make_knob(); };
		gui.on_bound = [this](int index, reviru::ControlInterface& control) {
			const int slot = slot_of(index);
			control.set_box(reviru::Rect(0, 0, KNOB_SIZE.x, KNOB_SIZE.y));
			control.set_rel_coord(knob_pos(slot));
			root.push_back(control);
		};
		host.attach(dsp, &gui, &bkg);
		host.enable_midi("Test MIDI In");
		EXPECT_EQ(0, host.start(44100.0f));
		root.refresh_coord(reviru::Coord2D(0, 0));
		window.open(&window);
		EXPECT_EQ(0, learn.init(gui.mcl, *gui.get_host()));
		// Knobs away from their ends, so that a drag has room both ways.
		for (int index : PARAMS) {
			EXPECT_TRUE(host.host_automation(index, 0.3f));
		}
		advance(1.0);
		host.clear_host_writes();
	}
	~EffectEditorTest() override
	{
		for (int index : PARAMS) {
			root.erase(*gui.use_control(index));
		}
		window.close();
		host.stop();
	}

	void load_artwork()
	{
		std::vector<rizi::GraphRscMixinPicRef> table;
		table.push_back(rizi::GraphRscMixinPicRef{"bkg", 0, 0});
		const int series = GuiPicTable::find_series("mix");
		const GuiPicSeries& s = GuiPicTable::_series_arr[series];
		for (int f = 0; f < s.nbr_frames; ++f) {
			const GuiPicRef& ref = GuiPicTable::_pic_ref_arr[s.first + f];
			table.push_back(rizi::GraphRscMixinPicRef{ref.name, ref.hot_x, ref.hot_y});
		}
		ASSERT_EQ(0, rsc.graph_rsc_load_pic(table.data(), int(table.size())));
		nbr_frames = s.nbr_frames;
	}
	reviru::ControlInterface* make_knob()
	{
		auto* pot = new reviru::PotInterp;
		pot->set_nbr_button_frames(nbr_frames);
		const long first = rsc.get_pic_index("mix00");
		for (int f = 0; f < nbr_frames; ++f) {
			pot->set_button_pic(f, rsc.get_pic(first + f));
		}
		pot->set_height(KNOB_HEIGHT);
		return pot;
	}
	static int slot_of(int index)
	{
		for (size_t i = 0; i < PARAMS.size(); ++i) {
			if (PARAMS[i] == index) {
				return int(i);
			}
		}
		return -1;
	}
	void advance(double dt)
	{
		host.advance_time(dt);
		clock.advance(dt);
	}
	// Ticks every running toolkit timer until none runs, the clocks moving 30 ms a round.
	void run_until_idle()
	{
		for (int i = 0; i < 1000 && !window.get_timer_list().empty(); ++i) {
			advance(0.03);
			window.tick_all();
		}
	}
	void block()
	{
		std::vector<float> in(64, 0.0f);
		std::vector<float> out_l(64), out_r(64);
		const float* in_arr[2] = {in.data(), in.data()};
		float* out_arr[2] = {out_l.data(), out_r.data()};
		host.process(out_arr, in_arr, 64);
	}
	reviru::Coord2D centre(int index) { return knob_pos(slot_of(index)) + reviru::Coord2D(8, 8); }
	float param(int index) { return dsp.get_param_ref(index).get_val_norm(); }
	double knob(int index) { return gui.use_control(index)->get_val(); }

	struct GuiPicRefSize {
		enum { W = 736,
			   H = 617 };
	};
	static const std::vector<int> PARAMS;

	gui_test::TempHome home;
	reviru::ManualClock clock{1000.0};
	rizi::GraphRscMixin rsc;
	int nbr_frames = 0;
	reviru::BackgroundItem background;
	reviru::CtrlGroupItem root;
	reviru_test::TestWindow window;
	VortiganDsp dsp;
	gui_test::TestEditor gui;
	rizi::BkgContainer bkg;
	rizihost::TestHost host;
	rizi::MidiAutoBindMgr learn;
};

// Three continuous parameters of the effect: dry/wet mix, master volume, input trim.
const std::vector<int> EffectEditorTest::PARAMS = {2, 3, 4};

TEST_F(EffectEditorTest, KnobDragReachesTheParameterAtTheUsersPriority)
{
	char name[128] = {0};
	dsp.get_param_ref(2).get_name(name, sizeof(name));
	EXPECT_STREQ("Dry/Wet mix", name);
	const double start = knob(2);
	EXPECT_FLOAT_EQ(param(2), float(start));

	ASSERT_EQ(1, window.press(centre(2)));
	EXPECT_EQ(&static_cast<reviru::MessageHandlerInterface&>(*gui.use_control(2)), window.get_mouse_capturer());
	advance(0.01);
	window.move(centre(2) + reviru::Coord2D(0, -40));
	advance(0.03);
	window.tick_all();
	EXPECT_EQ(200, host.use_prio_list().use_entry(2).get_owner_priority());  // reserved by the drag
	ASSERT_FALSE(host.use_host_writes().empty());
	for (const auto& w : host.use_host_writes()) {
		if (w.kind == rizihost::HostWrite::VALUE) {
			EXPECT_EQ(2, w.index);
			EXPECT_EQ(200, w.priority);
		}
	}
	EXPECT_GT(param(2), float(start));
	// Automation cannot take the parameter while the user holds the knob.
	EXPECT_FALSE(host.host_automation(2, 0.0f));
	window.release(centre(2) + reviru::Coord2D(0, -40));
	run_until_idle();
	EXPECT_NEAR(start + 40.0 / KNOB_HEIGHT, double(param(2)), 1e-6);
	EXPECT_FLOAT_EQ(param(2), float(knob(2)));
	EXPECT_NEAR(start + 40.0 / KNOB_HEIGHT, double(host.get_host_control(2)), 1e-6);
	EXPECT_EQ(0, gui.nbr_audio_thread_calls);

	window.paint();
	window.invalidate_window();
	window.paint();
	// To look at: the editor's background with the three knobs, the dragged one further up.
	::mkdir(VORTIGAN_RIZI_GUI_PICTURE_DIR, 0755);
	EXPECT_TRUE(window.use_screen().save_png(std::string(VORTIGAN_RIZI_GUI_PICTURE_DIR) + "/effect_knobs.png"));
}

TEST_F(EffectEditorTest, HostAutomationMovesTheKnob)
{
	ASSERT_TRUE(host.host_automation(3, 0.125f));
	EXPECT_DOUBLE_EQ(double(0.125f), knob(3));
	EXPECT_FLOAT_EQ(0.125f, param(3));
	// A drag right after automation still goes through: the user outranks it.
	ASSERT_EQ(1, window.press(centre(3)));
	advance(0.01);
	window.move(centre(3) + reviru::Coord2D(0, -20));
	advance(0.03);
	window.tick_all();
	window.release(centre(3) + reviru::Coord2D(0, -20));
	run_until_idle();
	EXPECT_NEAR(0.125 + 20.0 / KNOB_HEIGHT, double(param(3)), 1e-6);
	EXPECT_FLOAT_EQ(param(3), float(knob(3)));
	// The user let go: automation moves the knob again at once.
	ASSERT_TRUE(host.host_automation(3, 0.75f));
	EXPECT_DOUBLE_EQ(double(0.75f), knob(3));
}

TEST_F(EffectEditorTest, LearntControllerMovesParameterAndKnob)
{
	learn.activate_autobind(true);
	// A press selects the knob (the learn candidate); no drag.
	window.press(centre(4));
	window.release(centre(4));
	run_until_idle();
	EXPECT_EQ(4, learn.get_autobind_candidate_index());
	rizi::MidiMgr& midi = *host.use_midi_mgr();
	EXPECT_EQ(4, midi.get_autobind_param());
	advance(1.0);

	host.push_midi_bytes(0xB0, 7, 100, 0);
	block();
	const float v = float(100 * 128 * rizi::MidiMgr::VAL_TO_NORM);
	EXPECT_FLOAT_EQ(v, param(4));
	// Shown by the host's main-thread timer, not from the audio block.
	EXPECT_NE(double(v), knob(4));
	host.idle();
	EXPECT_DOUBLE_EQ(double(v), knob(4));
	EXPECT_FLOAT_EQ(v, host.get_host_control(4));
	EXPECT_FALSE(learn.is_autobind_activated());
	int id = -1;
	ASSERT_TRUE(midi.get_binded_cc(4, id));
	EXPECT_EQ(rizi::MidiMgr::encode_ctrl_id(7, 0), long(id));

	advance(1.0);
	host.push_midi_bytes(0xB0, 7, 20, 0);
	block();
	host.idle();
	const float v2 = float(20 * 128 * rizi::MidiMgr::VAL_TO_NORM);
	EXPECT_FLOAT_EQ(v2, param(4));
	EXPECT_DOUBLE_EQ(double(v2), knob(4));
	EXPECT_EQ(0, gui.nbr_audio_thread_calls);
}

TEST_F(EffectEditorTest, HiddenParametersAreTheEffectsSeven)
{
	EXPECT_EQ(7, gui.hp_mgr.get_nbr_param());
	EXPECT_EQ(7, gui.hp_mcl.size());
	// Each editor-side reference is the audio object's own parameter object.
	for (int i = 0; i < 7; ++i) {
		EXPECT_EQ(&dsp.use_hp_dsp_mgr().use_param_ref(i), &gui.hp_mgr.use_param_ref(i)) << i;
	}
}

}  // namespace
