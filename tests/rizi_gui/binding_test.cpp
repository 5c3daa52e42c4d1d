// Controls bound to host-visible parameters: the user's road at priority 200, writes from
// elsewhere moving or not moving the control, display refreshes, the meta-control's connect,
// and a refused write that must not leave the control showing a value the parameter lacks.
#include "rizi_gui/GuiTestKit.h"

#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"

#include <gtest/gtest.h>

#include <cmath>

using gui_test::EditorRig;

namespace {

class BindingTest : public ::testing::Test {
protected:
	BindingTest()
	{
		rig.gui.param_index_arr = {1, 2, 3};
		EXPECT_EQ(0, rig.start());
		rig.advance(1.0);  // the start-up writes no longer hold anything
		rig.host.clear_host_writes();
	}

	reviru::ControlInterface& ctrl(int i) { return *rig.gui.use_control(i); }
	float param(int i) { return rig.dsp.get_param_ref(i).get_val_norm(); }
	// The last value written to host control i and its priority; NaN, 0 when none.
	std::pair<float, int> last_host_write(int i)
	{
		for (auto it = rig.host.use_host_writes().rbegin(); it != rig.host.use_host_writes().rend(); ++it) {
			if (it->index == i && it->kind == rizihost::HostWrite::VALUE) {
				return {it->val, it->priority};
			}
		}
		return {NAN, 0};
	}

	gui_test::TempHome home;
	EditorRig rig;
};

TEST_F(BindingTest, UserMoveReachesParameterAndHostAtUserPriority)
{
	EXPECT_TRUE(ctrl(2).set_val_user(0.75, 200));
	EXPECT_FLOAT_EQ(0.75f, param(2));
	EXPECT_DOUBLE_EQ(0.75, ctrl(2).get_val());
	const auto w = last_host_write(2);
	EXPECT_FLOAT_EQ(0.75f, w.first);
	EXPECT_EQ(200, w.second);
	EXPECT_EQ(200, rig.host.use_prio_list().use_entry(2).get_owner_priority());
	// Other parameters are untouched.
	EXPECT_FLOAT_EQ(0.5f, param(1));
	EXPECT_TRUE(std::isnan(last_host_write(1).first));
}

TEST_F(BindingTest, UserMoveOverridesRecentAutomation)
{
	ASSERT_TRUE(rig.host.host_automation(2, 0.2f));
	EXPECT_DOUBLE_EQ(double(0.2f), ctrl(2).get_val());  // automation moved the control
	rig.advance(0.1);
	EXPECT_TRUE(ctrl(2).set_val_user(0.9, 200));
	EXPECT_FLOAT_EQ(0.9f, param(2));
	EXPECT_DOUBLE_EQ(0.9, ctrl(2).get_val());
}

TEST_F(BindingTest, AutomationWhileUserHoldsNeitherWritesNorMoves)
{
	struct Case {
		const char* what;
		bool reserve_flag;  // knob held (dragged) rather than just written
	};
	for (const Case c : {Case{"user wrote 0.3 s ago", false}, Case{"user holds the knob", true}}) {
		rig.advance(1.0);
		if (c.reserve_flag) {
			ASSERT_TRUE(ctrl(3).reserve_val(200)) << c.what;
		}
		ASSERT_TRUE(ctrl(3).set_val_user(0.6, 200)) << c.what;
		rig.advance(0.3);
		EXPECT_FALSE(rig.host.host_automation(3, 0.1f)) << c.what;
		EXPECT_FLOAT_EQ(0.6f, param(3)) << c.what;
		EXPECT_DOUBLE_EQ(0.6, ctrl(3).get_val()) << c.what;
		// A write that somehow gets through (another road) still does not move a held control.
		rig.gui.set_param(3, 0.15f, 100);
		EXPECT_DOUBLE_EQ(0.6, ctrl(3).get_val()) << c.what;
		if (c.reserve_flag) {
			ctrl(3).release_val(200);
		}
		// Once the hold has run out, automation writes and moves the control again.
		rig.advance(0.6);
		EXPECT_TRUE(rig.host.host_automation(3, 0.1f)) << c.what;
		EXPECT_FLOAT_EQ(0.1f, param(3)) << c.what;
		EXPECT_DOUBLE_EQ(double(0.1f), ctrl(3).get_val()) << c.what;
	}
}

TEST_F(BindingTest, RefusedUserMoveChangesNothing)
{
	// A writer above the user's priority holds parameter 1.
	ASSERT_TRUE(rig.host.use_prio_list().get(1, rig.host.get_time(), 250));
	const double before = ctrl(1).get_val();
	EXPECT_FALSE(ctrl(1).set_val_user(0.05, 200));
	EXPECT_DOUBLE_EQ(before, ctrl(1).get_val());
	EXPECT_FLOAT_EQ(0.5f, param(1));
	EXPECT_TRUE(rig.host.use_host_writes().empty());
	EXPECT_FALSE(ctrl(1).reserve_val(200));
}

TEST_F(BindingTest, RefreshWithTagOneWaitsForTheHoldToRunOut)
{
	ASSERT_TRUE(rig.host.host_automation(1, 0.4f));
	// The parameter changes behind the editor's back.
	rig.dsp.get_param_ref(1).write_val_norm(0.8f);
	rig.gui.mcl[1].update_param();
	EXPECT_DOUBLE_EQ(double(0.4f), ctrl(1).get_val());
	rig.gui.use_listener(1)->update_display();
	EXPECT_DOUBLE_EQ(double(0.4f), ctrl(1).get_val());
	rig.advance(0.6);
	rig.gui.mcl[1].update_param();
	EXPECT_DOUBLE_EQ(double(0.8f), ctrl(1).get_val());
}

TEST_F(BindingTest, ConnectKeepsListenersWhenTheListenerIsAlreadyFirst)
{
	rizi::MetaControl& meta = rig.gui.mcl[2];
	rizi::ListenerBase& main = *rig.gui.use_listener(2);
	gui_test::SpyListener spy;
	ctrl(2).push_back_listener(&spy);
	meta.connect(ctrl(2), main);
	ASSERT_EQ(2, ctrl(2).get_nbr_listeners());
	EXPECT_EQ(&main, ctrl(2).get_listener(0));
	EXPECT_EQ(&spy, ctrl(2).get_listener(1));
	EXPECT_TRUE(meta.is_connected());
	EXPECT_EQ(&ctrl(2), meta.use_control());
	EXPECT_EQ(&rig.dsp.get_param_ref(2), meta.use_param());

	// Another listener first: connect makes the bound listener the only one.
	rizi::ListenerBase other;
	ctrl(2).set_listener(&other);
	ctrl(2).push_back_listener(&main);
	meta.connect(ctrl(2), main);
	ASSERT_EQ(1, ctrl(2).get_nbr_listeners());
	EXPECT_EQ(&main, ctrl(2).get_listener());
	EXPECT_EQ(&ctrl(2), main.use_ci());
}

TEST_F(BindingTest, WritesFromElsewhereReachTheControlWithTheirPriority)
{
	gui_test::SpyListener spy;
	ctrl(1).push_back_listener(&spy);
	rizi::ProgramSlot prog;
	rig.dsp.get_program(prog);
	prog[1] = 0.25f;
	rig.gui.get_host()->set_program(prog, 140);
	ASSERT_FALSE(spy.tag_arr.empty());
	EXPECT_EQ(140, spy.tag_arr.back());
	EXPECT_DOUBLE_EQ(double(0.25f), ctrl(1).get_val());
	ctrl(1).remove_listener(&spy);
}

// A host that refuses every write after saying the parameter is free (the audio thread's
// morpher may take the parameter between the two calls).
class RefusingHost : public rizi::HostGuiInterface {
public:
	void init() override {}
	double get_property(const char*) const override { return 0; }
	std::string get_string_property(const char*) const override { return std::string(); }
	bool is_param_free(int, int) override { return true; }
	bool reserve_param(int, int) override { return true; }
	void release_param(int, int) override {}
	bool set_param(int index, float, int) override
	{
		++nbr_set;
		last_index = index;
		return false;
	}
	void set_program(const rizi::ProgramSlot&, int) override {}
	void update_dsp_bank(const rizi::BankManager&) override {}
	bool resize_window(int, int) override { return false; }
	std::string get_plugin_dir() override { return std::string(); }
	rizi::MidiMgr* use_midi_interface() override { return nullptr; }

	int nbr_set = 0;
	int last_index = -1;
};

TEST(ListenerBaseFault, RefusedWriteLeavesTheControlOnTheParameterValue)
{
	testsupport::LinearParam param(0, 0, true);
	param.write_val_norm(0.3f);
	RefusingHost host;
	rizi::ListenerBase listener;
	listener.set_host(host);
	listener.associate_param(5, param);
	reviru::EmptyCtrl control;
	control.set_listener(&listener);
	EXPECT_TRUE(control.set_val_user(0.9, 200));
	EXPECT_EQ(1, host.nbr_set);
	EXPECT_EQ(5, host.last_index);
	EXPECT_DOUBLE_EQ(double(0.3f), control.get_val());
	EXPECT_FLOAT_EQ(0.3f, param.get_val_norm());
	control.set_listener(nullptr);
}

TEST(ListenerBaseFault, UnboundListenerAnswersLikeTheDefault)
{
	rizi::ListenerBase listener;
	reviru::EmptyCtrl control;
	control.set_listener(&listener);
	EXPECT_TRUE(control.reserve_val(200));
	EXPECT_TRUE(control.set_val_user(0.4, 200));
	EXPECT_DOUBLE_EQ(0.4, control.get_val());
	listener.update_display();  // no parameter: nothing
	EXPECT_DOUBLE_EQ(0.4, control.get_val());
	control.set_listener(nullptr);
	rizi::MetaControl meta;
	EXPECT_FALSE(meta.is_connected());
	meta.set_param(0.1, 100);  // not connected: nothing
	meta.update_param();
	EXPECT_EQ(nullptr, meta.use_param());
}

}  // namespace
