// The Cordovan pots, text boxes and settings menus bound to the real effect's hidden
// parameters through the editor's command object and meta-controls: menu labels, order,
// defaults, marks and the values written; the mode and morph-time pots with their texts, typed
// values and the morph-time notches that follow the editor's time unit and tempo.
#include "cordovan_gui/CordGuiKit.h"
#include "reviru_ctl/CtlTestKit.h"

#include "effect/gui/ZomiListenerOffset.h"
#include "lib/reviru/EmptyCtrl.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/HPMetaControl.h"
#include "lib/rizi/gui/zomi/CordovanListener.h"
#include "lib/rizi/gui/zomi/CordovanMenus.h"
#include "lib/rizi/zomi/ZomiParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using cord_test::EffectEditorRig;

namespace {

// The notch table given to the constructor is in beats, and the listener turns it into pot
// positions. MorphTimeNotchesSitWhereTheParameterNormalises checks those positions against the
// hidden parameter itself.
typedef rizi::CordovanListenerCtrlNotch<rizi::CordovanListenerCtrl, rizi::ParamMKbdTime> TimeListener;

// The 36 lengths in beats must stay in rising order, because the notch test demands strictly
// rising positions. That test also uses fixed indices (18 for 1 beat, 23 for 4, 27 for 16, 35 for
// 256), so an inserted entry shifts them.
const double NOTCH_ARR[] = {
	0, 1.0 / 256, 1.0 / 192, 1.0 / 128, 1.0 / 92, 1.0 / 64, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8,
	1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1, 4.0 / 3, 3.0 / 2, 2, 3, 4, 6, 8, 12, 16,
	24, 32, 48, 64, 96, 128, 192, 256};
const long NBR_NOTCHES = long(sizeof(NOTCH_ARR) / sizeof(NOTCH_ARR[0]));

// A knob that records what its notch list becomes.
class NotchPot : public reviru::PotInterp {
public:
	// The address is recorded before the call is passed on, so a test can check that the pot
	// received the listener's own vector and not a copy, while the pot still behaves normally.
	void set_notch_list(std::vector<double>& notches) override
	{
		notch_ptr = &notches;
		reviru::PotInterp::set_notch_list(notches);
	}
	void remove_notch_list() override
	{
		notch_ptr = nullptr;
		reviru::PotInterp::remove_notch_list();
	}
	// Not owned. Null means no notches, either because none were ever set or because they were
	// removed.
	std::vector<double>* notch_ptr = nullptr;
};

// Binds two pots, their text boxes and three menus to hidden parameters: 0 mode, 1 channel, 2
// mapping, 3 sensitivity, 4 morph time. The density menu has no hidden parameter and is given the
// processor directly.
class CordListenerTest : public ::testing::Test {
protected:
	CordListenerTest()
	{
		// The mode is shown by name and has no unit, hence the null unit box; the morph time has
		// one that changes between beats, seconds and milliseconds.
		bind_pot(0, mode_pot, mode_mgr, mode_ctrl, mode_tb, mode_tb_listener, nullptr);
		bind_pot(4, time_pot, time_mgr, time_ctrl, time_tb, time_tb_listener, &time_unit_tb);
		mapping.init();
		bind_menu(2, mapping_anchor, mapping);
		channel.init();
		bind_menu(1, channel_anchor, channel);
		sens.init();
		bind_menu(3, sens_anchor, sens);
		dens.init(rig.dsp, 10000, 30000);
		// The displays are brought up to date only once everything is bound, so each test starts
		// with pots, boxes and marks that already show the parameters' values.
		mode_ctrl.update_display();
		time_ctrl.update_display();
		channel.update_display();
		sens.update_display();
		mapping.update_display();
		dens.update_display();
	}
	// Members are destroyed in reverse order of declaration, so the pots' and anchors' listeners
	// go before the controls that point to them. Detaching them here keeps a control from holding
	// a dead listener while it is torn down.
	~CordListenerTest() override
	{
		for (long i = 0; i < mcl()->size(); ++i) {
			reviru::ControlInterface* ctrl_ptr = (*mcl())[i].use_control();
			if (ctrl_ptr != nullptr) {
				ctrl_ptr->set_listener(nullptr);
			}
		}
	}

	rizi::HPMetaControlList* mcl() { return &rig.gui.hp_mcl; }
	rizi::NormalizedParamInterface& hp(int index) { return rig.gui.hp_mgr.use_param_ref(index); }

	// The parameter manager is the meeting point: it knows the pot's listener, the box's listener
	// and the boxes, and both listeners know it. That is how a typed text can move the pot and a
	// pot move can reprint the text.
	void bind_pot(int index, reviru::PotInterp& pot, rizi::CordovanParamMgr& mgr, rizi::CordovanListenerCtrl& ctrl,
	              reviru::TextBox& tb, rizi::CordovanListenerTb& tb_listener, reviru::TextBox* unit_ptr)
	{
		mgr.set_ctrl_listener(&ctrl);
		mgr.set_tb_val_listener(&tb_listener);
		mgr.set_tb_val(&tb);
		if (unit_ptr != nullptr) {
			mgr.set_tb_unit(unit_ptr);
		}
		// Both listeners get the same index, so the pot and its box act on one parameter. The
		// casts give the braced list a single element type.
		for (rizi::CordovanListenerBase* l : {static_cast<rizi::CordovanListenerBase*>(&ctrl),
		                                      static_cast<rizi::CordovanListenerBase*>(&tb_listener)}) {
			l->set_meta_list(*mcl());
			l->set_cmd(rig.gui.hp_cmd);
			l->associate_param(index, hp(index));
			l->set_param_mgr(mgr);
		}
		// The box is wired by hand because the meta-control entry takes the pot alone.
		tb_listener.set_ci(tb);
		tb.set_listener(&tb_listener);
		(*mcl())[index].connect(pot, ctrl);
	}
	// A menu is not a control, so an invisible anchor takes its place in the meta-control entry
	// and holds the parameter's normalised value.
	void bind_menu(int index, reviru::EmptyCtrl& anchor, rizi::HPListenerBase& listener)
	{
		listener.set_meta_list(*mcl());
		listener.set_cmd(rig.gui.hp_cmd);
		listener.associate_param(index, hp(index));
		(*mcl())[index].connect(anchor, listener);
	}
	// Label of the item marked, "" for none, "?" for several.
	template <class M>
	static std::string marked(M& menu)
	{
		const int i = menu.get_marked_index();
		if (i < 0) {
			// A negative index does not by itself mean that nothing is marked, so the items are
			// scanned to tell no mark from several.
			for (int k = 0; k < menu.use_menu_list().get_size(); ++k) {
				if (menu.use_item(k).is_checked()) {
					return "?";
				}
			}
			return "";
		}
		return menu.use_item(i).get_label();
	}
	static void choose(reviru::MenuList& list, const std::string& label)
	{
		reviru::MenuItem* item_ptr = cord_test::find_item(list, label);
		// A fatal assertion leaves only this helper, not the test that called it, so the caller's
		// later checks still run.
		ASSERT_NE(nullptr, item_ptr) << label;
		ASSERT_NE(nullptr, item_ptr->use_listener());
		EXPECT_EQ(0, item_ptr->use_listener()->act());
	}
	// Types text into a value box and validates it, as the line editor does.
	static void type(reviru::TextBox& tb, const char* text)
	{
		// Setting the text alone writes nothing to the parameter; it is custom event 2 that makes
		// the listener read the box.
		tb.set_text(text);
		tb.send_custom_event(2, nullptr);
	}

	// Declared first so that it is built before the bindings that use its parameters and destroyed
	// after all of them.
	EffectEditorRig rig;
	NotchPot mode_pot;
	rizi::CordovanParamMgr mode_mgr;
	rizi::CordovanListenerCtrl mode_ctrl;
	reviru::TextBox mode_tb;
	rizi::CordovanListenerTb mode_tb_listener;
	NotchPot time_pot;
	rizi::CordovanParamMgr time_mgr;
	TimeListener time_ctrl{NOTCH_ARR, NBR_NOTCHES};
	reviru::TextBox time_tb;
	reviru::TextBox time_unit_tb;
	rizi::CordovanListenerTb time_tb_listener;
	reviru::EmptyCtrl mapping_anchor;
	reviru::EmptyCtrl channel_anchor;
	reviru::EmptyCtrl sens_anchor;
	ZomiListenerOffset mapping;
	rizi::CordovanListenerChn channel;
	rizi::CordovanListenerSens sens;
	rizi::CordovanDensMenuMgr dens;
};

}  // namespace

TEST_F(CordListenerTest, MenusHaveTheirLabelsInOrderAndShowTheDefaults)
{
	// Item 0 is "Omni" and items 1 to 16 are the channels, which makes 17.
	const std::vector<std::string> chn = cord_test::describe(channel.use_menu_list());
	ASSERT_EQ(17u, chn.size());
	EXPECT_EQ("Cordovan Channel", channel.use_menu_list().get_label());
	EXPECT_EQ("Omni [x]", chn[0]);
	EXPECT_EQ("1", chn[1]);
	EXPECT_EQ("16", chn[16]);
	EXPECT_EQ("Cordovan Sensitivity", sens.use_menu_list().get_label());
	EXPECT_EQ((std::vector<std::string>{"None", "Low", "Medium", "Hi", "Full [x]"}),
	          cord_test::describe(sens.use_menu_list()));
	EXPECT_EQ("Cordovan Density", dens.use_menu_list().get_label());
	EXPECT_EQ((std::vector<std::string>{"Low", "Medium [x]", "Hi"}), cord_test::describe(dens.use_menu_list()));
	EXPECT_EQ("No MIDI control", marked(mapping));
	// Building again gives the same menu.
	sens.build_menu();
	// A build that appended instead of starting afresh would give 10 items here.
	EXPECT_EQ(5, sens.use_menu_list().get_size());
}

TEST_F(CordListenerTest, MenuChoicesWriteTheHiddenParameterAndMarkWhatComesBack)
{
	struct Case {
		reviru::MenuList* list;
		std::string label;
		int index;
		float norm;
	};
	// Each value is the item's position over the last position. "Octave 3" is item 4 of 0 to 11,
	// so 4/11; channel 1 is 1/16 = 0.0625; "Hi" is 3/4. When "No MIDI control" is chosen the
	// mapping has already left that default, so the choice is a real change.
	const std::vector<Case> cases = {
		{&mapping.use_menu_list(), "Octave 3", 2, float(4.0 / 11)},
		{&mapping.use_menu_list(), "All octaves", 2, 0.0f},
		{&mapping.use_menu_list(), "No MIDI control", 2, float(1.0 / 11)},
		{&channel.use_menu_list(), "Omni", 1, 0.0f},
		{&channel.use_menu_list(), "1", 1, 0.0625f},
		{&channel.use_menu_list(), "16", 1, 1.0f},
		{&sens.use_menu_list(), "Hi", 3, 0.75f},
		{&sens.use_menu_list(), "None", 3, 0.0f},
	};
	for (const Case& c : cases) {
		choose(*c.list, c.label);
		EXPECT_FLOAT_EQ(c.norm, hp(c.index).get_val_norm()) << c.label;
		int nbr_marked = 0;
		for (int i = 0; i < c.list->get_size(); ++i) {
			// The cast to a reference throws if a node is not a plain item, so a submenu in one of
			// these lists would fail the test.
			auto& item = dynamic_cast<reviru::MenuItem&>(c.list->use_node(i));
			if (item.is_checked()) {
				++nbr_marked;
				EXPECT_EQ(c.label, item.get_label());
			}
		}
		EXPECT_EQ(1, nbr_marked) << c.label;
	}
	// The anchors keep the normalised values.
	EXPECT_DOUBLE_EQ(double(hp(1).get_val_norm()), channel_anchor.get_val());
	EXPECT_DOUBLE_EQ(double(hp(3).get_val_norm()), sens_anchor.get_val());
}

TEST_F(CordListenerTest, MarksFollowRoundingHalvesUpAndNoneOutsideTheMenus)
{
	// The sensitivity takes a normalised value over items 0 to 4: 0.625 gives 2.5, rounded up to 3
	// "Hi"; 0.6 gives 2.4, so 2 "Medium"; 1.2 gives 4.8, so 5, past the end and unmarked.
	sens.refresh_menu(0.625);
	EXPECT_EQ("Hi", marked(sens));
	sens.refresh_menu(0.6);
	EXPECT_EQ("Medium", marked(sens));
	sens.refresh_menu(1.2);
	EXPECT_EQ("", marked(sens));
	// The channel item is the value plus 1, so 16 would be item 17 while the last is 16.
	channel.refresh_menu(16);
	EXPECT_EQ("", marked(channel));
	channel.refresh_menu(-1.5);  // -0.5 goes up to 0: "Omni"
	EXPECT_EQ("Omni", marked(channel));
	channel.refresh_menu(std::nan(""));
	EXPECT_EQ("", marked(channel));
	// The mapping item is the value plus 2: 10 would be item 12, past the last one, 11, and 2 is
	// item 4, "Octave 3".
	mapping.refresh_menu(10);
	EXPECT_EQ("", marked(mapping));
	mapping.refresh_menu(2);
	EXPECT_EQ("Octave 3", marked(mapping));
}

TEST_F(CordListenerTest, DensityMarksTheNearestRateAndSetsTheMorpher)
{
	// 15000 lies halfway between 10000 and 20000 and goes to the lower rate, while 25001 is just
	// past the middle of 20000 and 30000. Rates far outside the range leave no mark instead of the
	// nearest end.
	const std::vector<std::pair<float, std::string>> cases = {
		{15000.0f, "Low"}, {25001.0f, "Hi"}, {20000.0f, "Medium"}, {-2000000.0f, ""}, {1e9f, ""}};
	for (const auto& c : cases) {
		dens.refresh_menu(c.first);
		EXPECT_EQ(c.second, marked(dens)) << c.first;
	}
	choose(dens.use_menu_list(), "Hi");
	EXPECT_FLOAT_EQ(30000.0f, rig.dsp.get_param_change_freq());
	EXPECT_EQ("Hi", marked(dens));
	choose(dens.use_menu_list(), "Low");
	EXPECT_FLOAT_EQ(10000.0f, rig.dsp.get_param_change_freq());
	dens.update_display();
	EXPECT_EQ("Low", marked(dens));
}

TEST_F(CordListenerTest, ModePotShowsTheModeNameAndTakesTypedNames)
{
	char name_0[128];
	// The expected text comes from the parameter's own printing, so the test does not depend on
	// how the modes are named.
	hp(0).print_val(name_0, sizeof(name_0), hp(0).get_val());
	EXPECT_STREQ(name_0, mode_tb.get_text());
	EXPECT_DOUBLE_EQ(double(hp(0).get_val_norm()), mode_pot.get_val());

	// Another mode by name: the pot moves, the parameter follows, the box shows it.
	char other_0[128];
	hp(0).print_val(other_0, sizeof(other_0), 2.0);
	type(mode_tb, other_0);
	// There are seven modes, 0 to 6, so mode 2 normalises to 2/6.
	EXPECT_FLOAT_EQ(2.0f / 6.0f, hp(0).get_val_norm());
	EXPECT_NEAR(2.0 / 6.0, mode_pot.get_val(), 1e-6);
	EXPECT_STREQ(other_0, mode_tb.get_text());

	// Junk: nothing written, the text comes back.
	type(mode_tb, "no such mode");
	EXPECT_FLOAT_EQ(2.0f / 6.0f, hp(0).get_val_norm());
	EXPECT_STREQ(other_0, mode_tb.get_text());
	// Other events of the box do nothing.
	mode_tb.set_text("junk");
	mode_tb.send_custom_event(1, nullptr);
	EXPECT_STREQ("junk", mode_tb.get_text());

	// A move of the pot by the user writes the parameter and prints it.
	mode_pot.set_val_user(1.0, 200);
	// The top of the pot is mode 6. Its name also replaces the "junk" left in the box by the
	// ignored event.
	EXPECT_FLOAT_EQ(1.0f, hp(0).get_val_norm());
	hp(0).print_val(name_0, sizeof(name_0), 6.0);
	EXPECT_STREQ(name_0, mode_tb.get_text());
}

TEST_F(CordListenerTest, MorphTimeNotchesSitWhereTheParameterNormalises)
{
	const std::vector<double>& pos = time_ctrl.use_notch_list();
	ASSERT_EQ(36u, pos.size());
	EXPECT_DOUBLE_EQ(0.0, pos[0]);
	EXPECT_DOUBLE_EQ(1.0, pos[35]);
	// The scale is close to logarithmic: each factor of 4 in beats adds about an eighth of the
	// travel, from 0.5 at 1 beat to 1.0 at 256.
	EXPECT_NEAR(0.50035, pos[18], 1e-5);  // 1 beat
	EXPECT_NEAR(0.62509, pos[23], 1e-5);  // 4 beats
	EXPECT_NEAR(0.75002, pos[27], 1e-5);  // 16 beats
	// The tolerance is relative to the notch, with 1e-9 added because the relative part is zero at
	// notch 0.
	for (size_t i = 1; i < pos.size(); ++i) {
		EXPECT_LT(pos[i - 1], pos[i]) << i;
		// A pot at a notch gives the parameter that notch's beats, to single precision.
		EXPECT_NEAR(NOTCH_ARR[i], hp(4).denormalize_val(float(pos[i])), NOTCH_ARR[i] * 1e-5 + 1e-9) << i;
	}
	// Positions are held within 0 to 1, and not-a-number lands at the top. That is why -0.001,
	// which still has a logarithm, gives 0 while -1 below gives 1.
	EXPECT_DOUBLE_EQ(1.0, time_ctrl.beats_to_norm_pos(300));
	EXPECT_DOUBLE_EQ(1.0, time_ctrl.beats_to_norm_pos(std::nan("")));
	EXPECT_DOUBLE_EQ(0.0, time_ctrl.beats_to_norm_pos(-0.001));
	// Far below 0 the logarithm has no value: read as not a number.
	EXPECT_DOUBLE_EQ(1.0, time_ctrl.beats_to_norm_pos(-1));
}

TEST_F(CordListenerTest, MorphTimeFollowsTheTimeUnitAndTempo)
{
	rizi::TimeUnit& tu = rig.dsp.get_time_unit();
	ctl_test::Log log;
	auto spy = std::make_unique<gui_test::SpyListener>();
	// The spy sits beside the pot's own listener and counts the values the pot sends, which shows
	// whether a call refreshed it. It must be removed before the test ends, since the pot outlives
	// it.
	time_pot.push_back_listener(spy.get());

	// Beats: the notches go on the pot, the unit box says "beat".
	tu.set_unit(rizi::TimeUnit::UnitType_BEATS);
	tu.set_tempo(120);
	time_ctrl.change_time_unit(tu);
	EXPECT_EQ(&time_ctrl.use_notch_list(), time_pot.notch_ptr);
	EXPECT_STREQ("beat", time_unit_tb.get_text());
	const std::string beats_text = time_tb.get_text();
	EXPECT_FALSE(beats_text.empty());
	const size_t nbr_shown = spy->val_arr.size();
	EXPECT_GE(nbr_shown, 1u);

	// The same unit and tempo again: nothing.
	time_ctrl.change_time_unit(tu);
	EXPECT_EQ(nbr_shown, spy->val_arr.size());
	// Another tempo in beats: the pot and its text stay.
	tu.set_tempo(60);
	time_ctrl.change_time_unit(tu);
	EXPECT_EQ(nbr_shown, spy->val_arr.size());
	EXPECT_EQ(beats_text, time_tb.get_text());
	// The new tempo is remembered even though nothing on display changed.
	EXPECT_DOUBLE_EQ(60.0, time_ctrl.get_cached_tempo());

	// Seconds: no notches, "s", the value printed again; at another tempo printed anew.
	tu.set_unit(rizi::TimeUnit::UnitType_S);
	time_ctrl.change_time_unit(tu);
	EXPECT_EQ(nullptr, time_pot.notch_ptr);
	EXPECT_STREQ("s", time_unit_tb.get_text());
	const std::string s60 = time_tb.get_text();
	// A beat lasts 1 s at tempo 60 and 0.5 s at 120, so the same parameter value must now print
	// differently.
	tu.set_tempo(120);
	const size_t before = spy->val_arr.size();
	time_ctrl.change_time_unit(tu);
	EXPECT_GT(spy->val_arr.size(), before);
	EXPECT_NE(s60, std::string(time_tb.get_text()));

	tu.set_unit(rizi::TimeUnit::UnitType_MS);
	time_ctrl.change_time_unit(tu);
	EXPECT_EQ(nullptr, time_pot.notch_ptr);
	EXPECT_STREQ("ms", time_unit_tb.get_text());
	// The parameter stays in beats throughout.
	const double beats = hp(4).get_val();
	// The round trip through seconds and milliseconds changes only the display, hence the exact
	// comparison.
	tu.set_unit(rizi::TimeUnit::UnitType_BEATS);
	time_ctrl.change_time_unit(tu);
	EXPECT_DOUBLE_EQ(beats, hp(4).get_val());
	time_pot.remove_listener(spy.get());
}

TEST_F(CordListenerTest, MorphTimeTypedValueMovesThePotAndIsPrintedBack)
{
	rizi::TimeUnit& tu = rig.dsp.get_time_unit();
	tu.set_unit(rizi::TimeUnit::UnitType_BEATS);
	tu.set_tempo(120);
	time_ctrl.change_time_unit(tu);

	auto spy = std::make_unique<gui_test::SpyListener>();
	time_pot.push_back_listener(spy.get());
	type(time_tb, "4");
	// The typed value passes through the pot's normalised position in single precision, so 4 comes
	// back only approximately.
	EXPECT_NEAR(4.0, hp(4).get_val(), 1e-4);
	ASSERT_FALSE(spy->tag_arr.empty());
	// Tag 200 is the one ModePotShowsTheModeNameAndTakesTypedNames passes for a user's move of the
	// pot, so a typed value arrives in the same way.
	EXPECT_EQ(200, spy->tag_arr.back());
	char txt_0[128];
	hp(4).print_val(txt_0, sizeof(txt_0), hp(4).get_val());
	EXPECT_STREQ(txt_0, time_tb.get_text());

	type(time_tb, "soon");
	EXPECT_NEAR(4.0, hp(4).get_val(), 1e-4);
	EXPECT_STREQ(txt_0, time_tb.get_text());
	time_pot.remove_listener(spy.get());
}

// With no control listener in the manager there is no pot to move, so event 2 must return early
// and leave the text alone, where the bound boxes reprint theirs.
TEST(CordListenerAlone, TextBoxWithoutControlListenerIgnoresTheEdit)
{
	rizi::CordovanParamMgr mgr;
	rizi::CordovanListenerTb listener;
	reviru::TextBox tb;
	listener.set_param_mgr(mgr);
	listener.set_ci(tb);
	tb.set_listener(&listener);
	tb.set_text("12");
	tb.send_custom_event(2, nullptr);
	EXPECT_STREQ("12", tb.get_text());
	// Giving the box to the listener does not register it with the manager, whose own box pointers
	// stay null until they are set.
	EXPECT_EQ(nullptr, mgr.use_tb_name_ptr());
	EXPECT_EQ(nullptr, mgr.use_tb_unit_ptr());
}
