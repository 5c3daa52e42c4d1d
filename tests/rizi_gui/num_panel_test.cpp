// The numeric panel: selecting a parameter control shows its name, unit and value boxes in
// place of the previous one's, typing a value moves the control through the user's road, the
// value box follows every accepted change, and the LFO section's period notches, texts,
// binding and highlight.
#include "rizi_gui/GuiTestKit.h"

#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/PotInterface.h"
#include "lib/reviru/TextBox.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/TimeUnit.h"
#include "lib/rizi/gui/NumParamListener.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using gui_test::EditorRig;

namespace {

// A knob that only records what it is told.
class FakePot : public reviru::PotInterface, public virtual reviru::HighlightMixin {
public:
	void set_graduation_pic(const reviru::Picture&) override {}
	void remove_graduation_pic() override {}
	void set_mask_pic(const reviru::Picture&) override {}
	void remove_mask_pic() override {}
	void set_selection_pic(const reviru::Picture&) override {}
	void remove_selection_pic() override {}
	// Keeps the address, not a copy, so a test can check that the knob was handed the listener's
	// own list. The tests compare this pointer and do not read through it.
	void set_notch_list(std::vector<double>& notches) override { notch_ptr = &notches; }
	void remove_notch_list() override
	{
		notch_ptr = nullptr;
		// Counting tells a real removal from a notch_ptr that was null from the start.
		++nbr_remove;
	}
	void set_notch_hardness(double) override {}
	void set_transparency(float) override {}
	void stop_user_action() override
	{
		++nbr_stop;
		// The base class still does its own part, so the knob ends the action like a real one.
		reviru::PotInterface::stop_user_action();
	}

	std::vector<double>* notch_ptr = nullptr;
	int nbr_remove = 0;
	int nbr_stop = 0;
};

// A parameter with a unit, in seconds.
class PeriodParam : public rizi::NormalizedParamInterface {
public:
	void get_name(char* text, long size) const override { std::snprintf(text, size_t(size), "LFO period"); }
	// snprintf cuts at size and terminates the text, so even a 300-character unit stays inside the
	// caller's buffer.
	void get_unit(char* text, long size) const override { std::snprintf(text, size_t(size), "%s", unit.c_str()); }
	// Normalized 0 to 1 covers 0 to 10 seconds: 0.25 gives 2.5. normalize_val() is the inverse and
	// has to change together with it.
	double denormalize_val(float v) const override { return double(v) * 10; }
	float normalize_val(double v) const override { return float(v / 10); }
	std::string unit = "s";

protected:
	// Two decimals, so 2.5 prints as "2.50"; the period texts expected further down depend on this
	// format.
	void do_print_val(char* text, long size, double val) const override
	{
		std::snprintf(text, size_t(size), "%.2f", val);
	}
	// Reads no text and leaves the flag as it was; the tests using this class go from value to
	// text.
	double do_scan_val(const char*, bool&) const override { return 0; }
};

// One parameter's manager and the three boxes it puts on screen. The shared pointers let a test
// read a box whether or not it is currently shown.
struct Panel {
	rizi::NumParamMgrInterface mgr;
	basic::SharedPtr<reviru::TextBox> val_tb{new reviru::TextBox};
	basic::SharedPtr<reviru::TextBox> unit_tb{new reviru::TextBox};
	basic::SharedPtr<reviru::TextBox> name_tb{new reviru::TextBox};
};

// Two panels share one group, as they share one place in the editor: the group's content tells
// which panel is shown. Panel k belongs to parameter k + 1, so panel[0] serves parameter 1 and
// panel[1] parameter 2.
class PanelTest : public ::testing::Test {
protected:
	PanelTest()
	{
		rig.gui.param_index_arr = {1, 2};
		// Set before start(), because the static_cast below is unchecked and relies on the
		// editor's listeners being of this type.
		rig.gui.make_listener = [](int) { return new rizi::NumValListenerInterface; };
		EXPECT_EQ(0, rig.start());
		for (int k = 0; k < 2; ++k) {
			const int index = k + 1;
			Panel& p = panel[k];
			p.mgr.set_master_mgr_ptr(&rig.gui.master);
			p.mgr.set_param_ctrl_index(index);
			// The three kinds of box go to the same group, hence the count of 3 whenever one panel
			// is shown.
			p.mgr.set_num_val_tb_cgi_ptr(&group);
			p.mgr.set_num_unit_tb_cgi_ptr(&group);
			p.mgr.set_num_name_tb_cgi_ptr(&group);
			p.mgr.set_num_val_tb_sptr(p.val_tb);
			p.mgr.set_num_unit_tb_sptr(p.unit_tb);
			p.mgr.set_num_name_tb_sptr(p.name_tb);
			p.mgr.set_num_val_tb_listener_sptr(basic::SharedPtr<rizi::NumValTbListener>(new rizi::NumValTbListener));
			p.mgr.set_num_val_listener(static_cast<rizi::NumValListenerInterface*>(rig.gui.use_listener(index)));
			// Comes after the setters, when the index, boxes and listeners it has to join are in
			// place.
			p.mgr.associate_param();
		}
		group.refresh_coord(reviru::Coord2D(0, 0));
		rig.advance(1.0);
	}
	// The panels are declared after the group and so are destroyed before it; erasing first means
	// the group no longer holds their boxes by then. The boxes of a panel that is not shown are
	// erased too, so erase() has to accept a control that is not in the group.
	~PanelTest() override
	{
		for (auto& p : panel) {
			group.erase(*p.val_tb);
			group.erase(*p.unit_tb);
			group.erase(*p.name_tb);
		}
	}

	reviru::ControlInterface& ctrl(int index) { return *rig.gui.use_control(index); }
	bool in_group(const reviru::ControlInterface& c)
	{
		for (int i = 0; i < group.get_nbr_controls(); ++i) {
			// Identity is by address, since two boxes may hold the same text.
			if (&group.use_control(i) == &c) {
				return true;
			}
		}
		return false;
	}
	// The user validates text in the value box of panel k.
	void type(int k, const char* text)
	{
		panel[k].val_tb->set_text(text);
		// Setting the text alone does not move the parameter; event 2 is what makes the listener
		// read the box.
		panel[k].val_tb->send_custom_event(2, nullptr);
	}

	// Declared before the rig, so the temporary home exists before the rig is built and is removed
	// after it.
	gui_test::TempHome home;
	EditorRig rig;
	reviru::CtrlGroupItem group;
	Panel panel[2];
};

TEST_F(PanelTest, SelectingBReplacesA)
{
	ctrl(1).activate();
	EXPECT_EQ(&panel[0].mgr, rig.gui.master.use_current_mgr_ptr());
	// Value, unit and name box.
	EXPECT_EQ(3, group.get_nbr_controls());
	EXPECT_TRUE(in_group(*panel[0].val_tb));
	EXPECT_STREQ("Param 1", panel[0].name_tb->get_text());
	EXPECT_STREQ("", panel[0].unit_tb->get_text());
	EXPECT_STREQ("0.500", panel[0].val_tb->get_text());

	// When A's control is deactivated, A's boxes are gone and B's are not there yet.
	gui_test::SpyListener spy;
	// Starts at -1 so that a deactivation that never came cannot pass for an empty group.
	int nbr_in_group_at_deactivate = -1;
	spy.on_deactivate = [&] { nbr_in_group_at_deactivate = group.get_nbr_controls(); };
	ctrl(1).push_back_listener(&spy);
	// The spy's callback runs inside this call and records the group at that instant. A count of 0
	// fixes the order: A's boxes leave, A's control is deactivated, then B's boxes enter; 3 would
	// mean A's boxes were still there or B's came too early.
	ctrl(2).activate();
	// The spy is a local object, so the control must let go of it before the test returns.
	ctrl(1).remove_listener(&spy);
	EXPECT_EQ(0, nbr_in_group_at_deactivate);
	EXPECT_FALSE(ctrl(1).is_activated());
	EXPECT_TRUE(ctrl(2).is_activated());
	EXPECT_EQ(&panel[1].mgr, rig.gui.master.use_current_mgr_ptr());
	EXPECT_EQ(3, group.get_nbr_controls());
	EXPECT_TRUE(in_group(*panel[1].name_tb));
	EXPECT_FALSE(in_group(*panel[0].name_tb));
	EXPECT_STREQ("Param 2", panel[1].name_tb->get_text());
}

TEST_F(PanelTest, SelectingAgainRewritesTheTextsOnly)
{
	ctrl(1).activate();
	rig.dsp.get_param_ref(1).write_val_norm(0.9f);  // changed without telling the editor
	// The second activation reads the parameter again, so 0.9 appears although no listener was
	// told. The group still holds 3 boxes, not 6: nothing is added twice.
	ctrl(1).activate();
	EXPECT_STREQ("0.900", panel[0].val_tb->get_text());
	EXPECT_EQ(3, group.get_nbr_controls());
	EXPECT_EQ(&panel[0].mgr, rig.gui.master.use_current_mgr_ptr());
}

TEST_F(PanelTest, DeselectOnlyActsOnTheSelectedManager)
{
	ctrl(1).activate();
	// Panel 1 is not the selected one, so its deselect() must leave the shown boxes, the active
	// control and the master's current manager alone.
	panel[1].mgr.deselect();
	EXPECT_EQ(3, group.get_nbr_controls());
	EXPECT_TRUE(ctrl(1).is_activated());
	EXPECT_EQ(&panel[0].mgr, rig.gui.master.use_current_mgr_ptr());
	// From the selected manager the same call empties the group, deactivates the control and
	// leaves the master with no current manager.
	panel[0].mgr.deselect();
	EXPECT_EQ(0, group.get_nbr_controls());
	EXPECT_FALSE(ctrl(1).is_activated());
	EXPECT_EQ(nullptr, rig.gui.master.use_current_mgr_ptr());
}

TEST_F(PanelTest, TypedValueTakesTheUsersRoad)
{
	ctrl(1).activate();
	// Clears what the setup and the activation may have written, so the last entry checked below
	// comes from the typed text.
	rig.host.clear_host_writes();
	// "0.25" is read as 0.25, written to the parameter through the host, shown on the control,
	// then printed back as "0.250"; the changed format proves that the box was rewritten.
	type(0, "0.25");
	EXPECT_FLOAT_EQ(0.25f, rig.dsp.get_param_ref(1).get_val_norm());
	EXPECT_DOUBLE_EQ(double(0.25f), ctrl(1).get_val());
	EXPECT_STREQ("0.250", panel[0].val_tb->get_text());
	// Must stop the test when it fails, as back() on an empty list is undefined.
	ASSERT_FALSE(rig.host.use_host_writes().empty());
	EXPECT_EQ(200, rig.host.use_host_writes().back().priority);

	// Text that does not read as a value puts the current value back.
	type(0, "loud");
	EXPECT_STREQ("0.250", panel[0].val_tb->get_text());
	EXPECT_FLOAT_EQ(0.25f, rig.dsp.get_param_ref(1).get_val_norm());
	// Other events of the box are not for this listener.
	panel[0].val_tb->set_text("0.75");
	// The box reads "0.75" but event 1 is not a validation, so the parameter stays at 0.25.
	panel[0].val_tb->send_custom_event(1, nullptr);
	EXPECT_FLOAT_EQ(0.25f, rig.dsp.get_param_ref(1).get_val_norm());
}

TEST_F(PanelTest, TypedValueRefusedByTheHostLeavesTheParameterValueShown)
{
	ctrl(1).activate();
	// Another owner takes parameter 1 at priority 250, above the 200 a typed value is written
	// with, so the host refuses the 0.1. Parameter, control and box must then all agree on the old
	// 0.5.
	ASSERT_TRUE(rig.host.use_prio_list().get(1, rig.host.get_time(), 250));
	type(0, "0.1");
	EXPECT_FLOAT_EQ(0.5f, rig.dsp.get_param_ref(1).get_val_norm());
	EXPECT_DOUBLE_EQ(0.5, ctrl(1).get_val());
	EXPECT_STREQ("0.500", panel[0].val_tb->get_text());
}

TEST_F(PanelTest, ValueBoxFollowsChangesFromElsewhere)
{
	// 0.125 is exact in binary and has three decimals, so the text needs no rounding.
	ASSERT_TRUE(rig.host.host_automation(2, 0.125f));
	EXPECT_STREQ("0.125", panel[1].val_tb->get_text());  // also while not selected
	EXPECT_DOUBLE_EQ(double(0.125f), ctrl(2).get_val());
}

TEST(LfoPeriod, NotchScale)
{
	// Notches are spaced by the logarithm of the period. Each entry is 4 times the one before and
	// the whole range is a factor of 64, or 4 cubed, so the positions are 0, 1/3, 2/3 and 1.
	const double table[] = {0.25, 1, 4, 16};
	rizi::LfoPerCtrlListener l(table, 4);
	ASSERT_EQ(4u, l.use_notch_list().size());
	EXPECT_DOUBLE_EQ(0.0, l.use_notch_list()[0]);
	EXPECT_NEAR(1.0 / 3, l.use_notch_list()[1], 1e-12);
	EXPECT_NEAR(2.0 / 3, l.use_notch_list()[2], 1e-12);
	EXPECT_DOUBLE_EQ(1.0, l.use_notch_list()[3]);
	// Periods outside the table are held at its ends: 0.1 lies below 0.25 and gives 0, 64 lies
	// above 16 and gives 1.
	EXPECT_DOUBLE_EQ(0.0, l.beats_to_norm_pos(0.1));
	EXPECT_DOUBLE_EQ(1.0, l.beats_to_norm_pos(64));
	// NaN compares false with everything, so it needs a defined result of its own; it lands on the
	// upper end.
	EXPECT_DOUBLE_EQ(1.0, l.beats_to_norm_pos(std::numeric_limits<double>::quiet_NaN()));
	// With a single entry the logarithmic range is zero and cannot be divided by; the lone notch
	// sits at 1.
	const double one[] = {2};
	rizi::LfoPerCtrlListener l1(one, 1);
	ASSERT_EQ(1u, l1.use_notch_list().size());
	EXPECT_DOUBLE_EQ(1.0, l1.use_notch_list()[0]);
}

// An LFO section on parameter 1's panel: type (3), amplitude (4) and period (5) controls.
class LfoTest : public ::testing::Test {
protected:
	LfoTest()
	{
		rizihost::FakeDsp::Config cfg;
		// Indexes 3 to 5 must exist for the LFO section. The editor itself binds just parameter 1;
		// the manager binds the other three.
		cfg.nbr_param = 6;
		rig.reset(new EditorRig(cfg));
		rig->gui.param_index_arr = {1};
		rig->gui.make_listener = [](int) { return new rizi::NumValListenerInterface; };
		EXPECT_EQ(0, rig->start());
		mgr.set_master_mgr_ptr(&rig->gui.master);
		mgr.set_param_ctrl_index(1);
		mgr.set_lfo_type_ctrl_index(3);
		mgr.set_lfo_amp_ctrl_index(4);
		mgr.set_lfo_per_ctrl_index(5);
		mgr.set_per_ctrl_cgi_ptr(&group);
		mgr.set_per_tb_cgi_ptr(&group);
		mgr.set_lfo_type_ctrl_listener_sptr(basic::SharedPtr<rizi::LfoTypeCtrlListener>(new rizi::LfoTypeCtrlListener));
		mgr.set_lfo_amp_ctrl_listener_sptr(basic::SharedPtr<rizi::LfoAmpCtrlListener>(new rizi::LfoAmpCtrlListener));
		// The raw pointer is kept for the tests, while the shared pointer given to the manager
		// owns the object. The same holds for the controls and boxes assigned inside the calls
		// below: the raw pointers are good as long as the manager keeps them, and must not be
		// deleted here.
		per_listener = new rizi::LfoPerCtrlListener(TABLE, 3);
		mgr.set_lfo_per_ctrl_listener_sptr(basic::SharedPtr<rizi::LfoPerCtrlListener>(per_listener));
		mgr.set_lfo_per_tb_listener_sptr(basic::SharedPtr<rizi::LfoPerTbListener>(new rizi::LfoPerTbListener));
		mgr.set_lfo_type_ctrl_sptr(basic::SharedPtr<reviru::ControlInterface>(type_ctrl = new reviru::EmptyCtrl));
		mgr.set_lfo_amp_ctrl_sptr(basic::SharedPtr<reviru::PotInterface>(amp_ctrl = new FakePot));
		mgr.set_lfo_per_ctrl_sptr(basic::SharedPtr<reviru::PotInterface>(per_ctrl = new FakePot));
		mgr.set_lfo_per_tb_sptr(basic::SharedPtr<reviru::TextBox>(per_tb = new reviru::TextBox));
		mgr.set_num_unit_tb_sptr(basic::SharedPtr<reviru::TextBox>(unit_tb = new reviru::TextBox));
		mgr.set_num_val_listener(static_cast<rizi::NumValListenerInterface*>(rig->gui.use_listener(1)));
		mgr.associate_param();
		group.refresh_coord(reviru::Coord2D(0, 0));
	}
	// The period knob and its box are what this section puts in the group. They are taken out
	// while the manager, destroyed before the group, still exists.
	~LfoTest() override
	{
		group.erase(*per_ctrl);
		group.erase(*per_tb);
	}

	static constexpr double TABLE[3] = {0.5, 1, 2};
	gui_test::TempHome home;
	std::unique_ptr<EditorRig> rig;
	reviru::CtrlGroupItem group;
	rizi::NumParamMgrInterface mgr;
	rizi::LfoPerCtrlListener* per_listener = nullptr;
	reviru::EmptyCtrl* type_ctrl = nullptr;
	FakePot* amp_ctrl = nullptr;
	FakePot* per_ctrl = nullptr;
	reviru::TextBox* per_tb = nullptr;
	reviru::TextBox* unit_tb = nullptr;
};

// Before C++17 a static constexpr array needs this definition, because passing it to the listener
// takes its address.
constexpr double LfoTest::TABLE[3];

TEST_F(LfoTest, ControlsAreBoundAndConnected)
{
	EXPECT_TRUE(mgr.has_lfo());
	struct Case {
		int index;
		reviru::ControlInterface* control;
	};
	// The controls have different classes; holding them as ControlInterface pointers lets one loop
	// check all three.
	for (const Case c : {Case{3, type_ctrl}, Case{4, amp_ctrl}, Case{5, per_ctrl}}) {
		const rizi::MetaControl& meta = rig->gui.mcl[c.index];
		EXPECT_EQ(c.control, meta.use_control()) << c.index;
		ASSERT_NE(nullptr, meta.use_listener()) << c.index;
		EXPECT_EQ(c.index, meta.use_listener()->get_param_index());
		EXPECT_EQ(rig->gui.get_host(), meta.use_listener()->get_host());
		// Exactly one listener: binding must not attach it twice, or each change would be handled
		// twice.
		EXPECT_EQ(1, c.control->get_nbr_listeners()) << c.index;
	}
	EXPECT_EQ(mgr.use_lfo_per_tb_listener_ptr(), per_tb->get_listener());
	// Host automation of the period reaches its knob.
	ASSERT_TRUE(rig->host.host_automation(5, 0.3f));
	EXPECT_DOUBLE_EQ(double(0.3f), per_ctrl->get_val());
	// Selection shows the LFO period knob and its box too.
	rig->gui.use_control(1)->activate();
	// The period knob and its text box; this fixture sets no group for the unit box, so it is not
	// counted.
	EXPECT_EQ(2, group.get_nbr_controls());
}

TEST_F(LfoTest, PeriodTextWithBlankAndUnit)
{
	PeriodParam period;
	per_listener->associate_param(5, period);
	// 0.25 of 10 seconds is 2.5, printed "2.50". The blank is added even though the unit is
	// switched off.
	per_listener->change_num_val(0.25, 100);
	EXPECT_STREQ("2.50 ", per_tb->get_text());  // blank, unit not shown
	per_listener->activate_unit_display(true);
	per_listener->change_num_val(0.25, 100);
	EXPECT_STREQ("2.50 s", per_tb->get_text());
	per_listener->activate_space_before_unit(false);
	per_listener->change_num_val(0.5, 100);
	EXPECT_STREQ("5.00s", per_tb->get_text());
	// A unit that does not fit is cut at the buffer's end.
	period.unit = std::string(300, 'u');
	per_listener->change_num_val(0.5, 100);
	// The buffer holds 128 characters with the terminator: "5.00" takes 4, leaving room for 123 of
	// the 300 unit characters.
	EXPECT_EQ(127u, std::strlen(per_tb->get_text()));
}

TEST_F(LfoTest, TimeUnitChangesNotchesAndTexts)
{
	PeriodParam period;
	per_listener->associate_param(5, period);
	rizi::TimeUnit tu;
	tu.set_tempo(120);
	tu.set_unit(rizi::TimeUnit::UnitType_BEATS);
	mgr.change_time_unit(tu);
	// In beats the knob receives the listener's own notch list, so the listener has to live at
	// least as long as the knob uses it.
	EXPECT_EQ(&per_listener->use_notch_list(), per_ctrl->notch_ptr);
	EXPECT_GE(per_ctrl->nbr_stop, 1);
	// The beat unit display flag is set by default: the period keeps its unit in beats.
	per_listener->change_num_val(0.1, 100);
	EXPECT_STREQ("1.00 s", per_tb->get_text());
	mgr.activate_lfo_beat_unit_display(false);
	// The flag is followed by another change_time_unit(), with the same unit, before the text is
	// checked: the period then loses its unit but keeps the blank.
	mgr.change_time_unit(tu);
	per_listener->change_num_val(0.1, 100);
	EXPECT_STREQ("1.00 ", per_tb->get_text());

	tu.set_unit(rizi::TimeUnit::UnitType_S);
	mgr.change_time_unit(tu);
	EXPECT_EQ(nullptr, per_ctrl->notch_ptr);
	// Exactly one removal: the two calls in beats made none, and leaving beats makes one.
	EXPECT_EQ(1, per_ctrl->nbr_remove);
	// Unit text box shows the parameter's unit (parameter 1 has none).
	EXPECT_STREQ("", unit_tb->get_text());
	// Same unit, new tempo: the display follows only outside beats.
	const int nbr_stop = per_ctrl->nbr_stop;
	tu.set_tempo(90);
	mgr.change_time_unit(tu);
	// In seconds a new tempo ends the user's action once more, but the notches are already gone
	// and are not removed again.
	EXPECT_EQ(nbr_stop + 1, per_ctrl->nbr_stop);
	EXPECT_EQ(1, per_ctrl->nbr_remove);
}

TEST_F(LfoTest, HighlightFollowsTheAmplitude)
{
	reviru::ControlInterface& val_ctrl = *rig->gui.use_control(1);
	// Written straight to the parameter, which does not tell the editor; the highlight is settled
	// when check_param_highlight() reads the amplitude.
	rig->dsp.get_param_ref(4).write_val_norm(0.0f);
	mgr.check_param_highlight();
	EXPECT_FALSE(val_ctrl.is_highlighted(0));
	rig->dsp.get_param_ref(4).write_val_norm(0.3f);
	mgr.check_param_highlight();
	EXPECT_TRUE(val_ctrl.is_highlighted(0));
	// Only a change of state touches the control.
	val_ctrl.highlight(0, false);
	// The manager compares with the state it remembers, not with the control. It still remembers
	// "lit" from 0.3, so the highlight switched off by hand stays off.
	mgr.check_param_highlight();
	EXPECT_FALSE(val_ctrl.is_highlighted(0));
	// Passing through 0 makes the remembered state "unlit", so the following 0.2 is a change again
	// and lights the control.
	rig->dsp.get_param_ref(4).write_val_norm(0.0f);
	mgr.check_param_highlight();
	rig->dsp.get_param_ref(4).write_val_norm(0.2f);
	mgr.check_param_highlight();
	EXPECT_TRUE(val_ctrl.is_highlighted(0));
}

}  // namespace
