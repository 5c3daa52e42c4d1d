// Preset store and load: the panel's bank moves, one interpolation step between two programs,
// and the timed load that writes every morphable parameter at each 0.1 s tick at the preset
// priority until the transition time has passed.
#include "rizi_gui/GuiTestKit.h"
#include "reviru_tree/TestWindow.h"

#include "lib/reviru/CtrlGroupItem.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/gui/PresetGuiInterpolator.h"
#include "lib/rizi/gui/PresetStLdMgr.h"
#include "lib/rizi/gui/ProgStLdInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using gui_test::EditorRig;

namespace {

// Parameter 2 is stepped, parameter 3 is not morphable.
rizihost::FakeDsp::Config make_cfg()
{
	rizihost::FakeDsp::Config cfg;
	cfg.nbr_param = 6;
	cfg.discrete = {2};
	cfg.not_morphable = {3};
	return cfg;
}

class InterpTest : public ::testing::Test {
protected:
	InterpTest()
	: rig(make_cfg())
	, window(reviru::Coord2D(100, 100))
	{
		EXPECT_EQ(0, rig.start());
		window.set_ctrl_group_root(root);
		root.refresh_coord(reviru::Coord2D(0, 0));
		window.open(&window);
		for (int i = 0; i < 6; ++i) {
			rig.dsp.get_param_ref(i).write_val_norm(0.2f);
		}
		rig.dsp.set_program_name("Current");
		interp.init(rig.dsp, *rig.gui.get_host(), window);
		target.set_name("Target");
		target.set_nbr_param(6);
		for (int i = 0; i < 6; ++i) {
			target[i] = 0.8f;
		}
		target.set_extra_byte_size(3);
		target.set_extra_byte(0, 7);
		rig.advance(1.0);
		rig.host.clear_host_writes();
	}

	float param(int i) { return rig.dsp.get_param_ref(i).get_val_norm(); }
	// Ticks the interpolator's timer t seconds after the start (the window's time stamp).
	bool tick_at(double t)
	{
		rig.clock.set_time(t0 + t);
		rig.host.set_time(t0 + t);
		return window.tick(interp.get_timer_id());
	}
	void start(float duration)
	{
		t0 = rig.clock.get_time_stamp();
		interp.start_interpolation(target, duration);
	}

	gui_test::TempHome home;
	EditorRig rig;
	reviru::CtrlGroupItem root;
	reviru_test::TestWindow window;
	rizi::PresetGuiInterpolator interp;
	rizi::ProgramSlot target;
	double t0 = 0;
};

TEST_F(InterpTest, StartSendsTheTargetNameWithTheValuesOfTheMoment)
{
	start(1.0f);
	EXPECT_TRUE(interp.is_interpolating());
	EXPECT_EQ("Target", rig.dsp.get_program_name());
	for (int i = 0; i < 6; ++i) {
		EXPECT_FLOAT_EQ(0.2f, param(i)) << i;
	}
	ASSERT_EQ(1u, window.delay_map.size());
	EXPECT_FLOAT_EQ(0.1f, window.delay_map.begin()->second);
	for (const auto& w : rig.host.use_host_writes()) {
		EXPECT_EQ(140, w.priority);
	}
}

TEST_F(InterpTest, ZeroTransitionWritesTheTargetAtTheFirstTick)
{
	start(0.0f);
	ASSERT_TRUE(tick_at(0.1));
	EXPECT_FALSE(interp.is_interpolating());
	EXPECT_TRUE(window.delay_map.empty());
	for (int i : {0, 1, 2, 4, 5}) {
		EXPECT_FLOAT_EQ(0.8f, param(i)) << i;
	}
	EXPECT_FLOAT_EQ(0.2f, param(3));  // not morphable
}

TEST_F(InterpTest, OneSecondTakesTenTicksAndEndsOnTheTarget)
{
	start(1.0f);
	int nbr_ticks = 0;
	for (int k = 1; k <= 20 && interp.is_interpolating(); ++k) {
		ASSERT_TRUE(tick_at(0.1 * k));
		++nbr_ticks;
		if (k == 5) {
			EXPECT_NEAR(0.5f, param(0), 1e-6f);
			EXPECT_FLOAT_EQ(0.8f, param(2));  // stepped: the target from the first tick on
			EXPECT_FLOAT_EQ(0.2f, param(3));
		}
	}
	EXPECT_GE(nbr_ticks, 10);
	EXPECT_LE(nbr_ticks, 11);
	EXPECT_FALSE(interp.is_interpolating());
	EXPECT_FLOAT_EQ(0.8f, param(0));
	EXPECT_FLOAT_EQ(0.8f, param(5));
	EXPECT_FLOAT_EQ(0.2f, param(3));
	// Every write went through the host at the preset priority; the fixed parameter never.
	for (const auto& w : rig.host.use_host_writes()) {
		EXPECT_EQ(140, w.priority);
	}
	EXPECT_TRUE(window.delay_map.empty());
}

TEST_F(InterpTest, FirstTickStepsDiscreteOnes)
{
	start(1.0f);
	ASSERT_TRUE(tick_at(0.1));
	EXPECT_NEAR(0.26f, param(0), 1e-6f);
	EXPECT_FLOAT_EQ(0.8f, param(2));
	EXPECT_FLOAT_EQ(0.2f, param(3));
}

// Each tick's value is (target - start) x ratio + start in single precision, the ratio being
// the elapsed share of the transition as a float: timed loads give the same bits every time.
TEST_F(InterpTest, TicksFollowTheRuleBitForBit)
{
	start(1.0f);
	for (int k = 1; k <= 9; ++k) {
		SCOPED_TRACE(k);
		ASSERT_TRUE(tick_at(0.1 * k));
		const double elapsed = (t0 + 0.1 * k) - t0;
		const float ratio = float(elapsed / double(1.0f));
		const float expected = (0.8f - 0.2f) * ratio + 0.2f;
		EXPECT_EQ(expected, param(0));
		EXPECT_EQ(expected, param(5));
	}
}

TEST_F(InterpTest, RestartStopsTheOldTimerAndStartsFromHalfWay)
{
	start(1.0f);
	const int old_id = interp.get_timer_id();
	for (int k = 1; k <= 5; ++k) {
		ASSERT_TRUE(tick_at(0.1 * k));
	}
	const float half = param(0);
	EXPECT_NEAR(0.5f, half, 1e-6f);
	target.set_name("Other");
	for (int i = 0; i < 6; ++i) {
		target[i] = 0.0f;
	}
	start(1.0f);
	EXPECT_EQ(0u, window.delay_map.count(old_id));
	EXPECT_EQ(1u, window.delay_map.size());
	EXPECT_NE(old_id, interp.get_timer_id());
	EXPECT_FALSE(window.tick(old_id));
	EXPECT_FLOAT_EQ(half, param(0));
	ASSERT_TRUE(tick_at(0.5));
	EXPECT_NEAR(half / 2, param(0), 1e-6f);
}

TEST_F(InterpTest, HeldParameterIsSkippedUntilItsHoldRunsOut)
{
	start(1.0f);
	// The user grabs parameter 1 just after the start.
	ASSERT_TRUE(rig.host.reserve_param(1, 200));
	ASSERT_TRUE(tick_at(0.1));
	ASSERT_TRUE(tick_at(0.2));
	EXPECT_FLOAT_EQ(0.2f, param(1));
	EXPECT_NEAR(0.32f, param(0), 1e-6f);
	// The user let go 0.5 s ago: the next tick moves it to where the interpolation is.
	ASSERT_TRUE(tick_at(0.8));
	EXPECT_NEAR(0.68f, param(1), 1e-6f);
}

TEST_F(InterpTest, RefusedTimerLeavesItIdle)
{
	window.timer_answer = -5;
	start(1.0f);
	EXPECT_FALSE(interp.is_interpolating());
	EXPECT_EQ(-1, interp.get_timer_id());
	EXPECT_EQ("Target", rig.dsp.get_program_name());  // already sent
	EXPECT_FLOAT_EQ(0.2f, param(0));
}

TEST_F(InterpTest, OtherMessagesAndDestructionWhileRunning)
{
	auto other = std::make_unique<rizi::PresetGuiInterpolator>();
	other->init(rig.dsp, *rig.gui.get_host(), window);
	other->start_interpolation(target, 1.0f);
	const int id = other->get_timer_id();
	ASSERT_EQ(1u, window.delay_map.count(id));
	reviru::Notify stray(id + 1000, rig.clock.get_time_stamp() + 5.0);
	EXPECT_EQ(0, other->send_message(stray));
	EXPECT_TRUE(other->is_interpolating());
	EXPECT_FLOAT_EQ(0.2f, param(0));
	// Destroyed while it runs: the window must not keep ticking it.
	other.reset();
	EXPECT_EQ(0u, window.delay_map.count(id));
	EXPECT_FALSE(window.tick(id));
}

// Store and load ------------------------------------------------------------------------------

class StoreTest : public ::testing::Test {
protected:
	StoreTest()
	: rig(make_cfg())
	, panel_bank(3)
	{
		EXPECT_EQ(0, rig.start());
		mgr.set_bank_man(panel_bank);
		mgr.set_host(*rig.gui.get_host());
		mgr.set_dsp(rig.dsp);
		mgr.set_interpolator(interp);
	}

	static rizi::ProgramSlot make_prog(const char* name, float v, int extra_size, unsigned char extra)
	{
		rizi::ProgramSlot prog;
		prog.set_name(name);
		prog.set_nbr_param(6);
		for (int i = 0; i < 6; ++i) {
			prog[i] = v;
		}
		prog.set_extra_byte_size(extra_size);
		for (int i = 0; i < extra_size; ++i) {
			prog.set_extra_byte(i, extra);
		}
		return prog;
	}

	gui_test::TempHome home;
	EditorRig rig;
	rizi::BankManager panel_bank;
	rizi::PresetGuiInterpolator interp;
	rizi::PresetStLdMgr mgr;
};

TEST_F(StoreTest, WholeBankCopiesAsManyAsThePanelHolds)
{
	rizi::BankManager big(5);
	for (int i = 0; i < 5; ++i) {
		big.store(i, make_prog(("P" + std::to_string(i)).c_str(), 0.1f * float(i), 0, 0));
	}
	mgr.store(big);
	ASSERT_EQ(3, panel_bank.get_nbr_prog());
	EXPECT_STREQ("P2", panel_bank[2].get_name());
	rig.block();
	EXPECT_EQ(1, rig.dsp.get_nbr_bank_takes());
	EXPECT_STREQ("P2", rig.dsp.use_bank()[2].get_name());

	// A smaller bank only fills the slots it has, and loading back works the same way.
	rizi::BankManager small(2);
	small.store(0, make_prog("S0", 0.9f, 0, 0));
	small.store(1, make_prog("S1", 0.9f, 0, 0));
	mgr.store(small);
	EXPECT_STREQ("S0", panel_bank[0].get_name());
	EXPECT_STREQ("P2", panel_bank[2].get_name());
	rizi::BankManager out(2);
	mgr.load(out);
	EXPECT_STREQ("S0", out[0].get_name());
	EXPECT_STREQ("S1", out[1].get_name());
}

TEST_F(StoreTest, ForcedStoreSpreadsTheExtraBytes)
{
	panel_bank.store(0, make_prog("A", 0.1f, 2, 1));
	panel_bank.store(2, make_prog("C", 0.3f, 0, 0));
	const rizi::ProgramSlot ref = make_prog("B", 0.5f, 4, 9);
	mgr.store(1, ref, true);
	for (int i = 0; i < 3; ++i) {
		ASSERT_EQ(4, panel_bank[i].get_extra_byte_size()) << i;
		for (int k = 0; k < 4; ++k) {
			EXPECT_EQ(9, panel_bank[i].get_extra_byte(k)) << i;
		}
	}
	EXPECT_STREQ("A", panel_bank[0].get_name());
	EXPECT_FLOAT_EQ(0.1f, panel_bank[0][0]);
	EXPECT_FLOAT_EQ(0.3f, panel_bank[2][5]);
	rizi::ProgramSlot back;
	mgr.load(1, back);
	EXPECT_STREQ("B", back.get_name());
	// Without force the others keep theirs.
	mgr.store(0, make_prog("D", 0.1f, 1, 3), false);
	EXPECT_EQ(1, panel_bank[0].get_extra_byte_size());
	EXPECT_EQ(4, panel_bank[2].get_extra_byte_size());
}

TEST_F(StoreTest, NamesAndCurrentProgram)
{
	const std::string long_name(100, 'n');
	mgr.set_preset_name(1, long_name.c_str());
	EXPECT_GT(std::strlen(panel_bank[1].get_name()), 0u);
	EXPECT_LT(std::strlen(panel_bank[1].get_name()), 64u);
	mgr.set_cur_program(make_prog("Cur", 0.7f, 0, 0));
	EXPECT_EQ("Cur", rig.dsp.get_program_name());
	EXPECT_FLOAT_EQ(0.7f, rig.dsp.get_param_ref(4).get_val_norm());
	rizi::ProgramSlot cur;
	mgr.get_cur_program(cur);
	EXPECT_STREQ("Cur", cur.get_name());
	EXPECT_FLOAT_EQ(0.7f, cur[4]);
}

// One step: the difference in single precision, the product and the sum in double precision,
// stored as a float.
TEST_F(StoreTest, InterpolationStepsBitForBit)
{
	rizi::ProgStLdDefault stld;
	stld.set_bank_man(panel_bank);
	stld.set_host(*rig.gui.get_host());
	stld.set_dsp(rig.dsp);
	const rizi::ProgramSlot from = make_prog("From", 0.2f, 0, 0);
	const rizi::ProgramSlot to = make_prog("To", 0.8f, 0, 0);
	for (const double ratio : {0.07, 0.18, 0.25, 0.44, 0.51, 0.78, 0.95}) {
		SCOPED_TRACE(ratio);
		rig.advance(1.0);
		stld.interpolate(from, to, ratio);
		const float dif = 0.8f - 0.2f;
		const float expected = float(double(0.2f) + double(dif) * ratio);
		EXPECT_EQ(expected, rig.dsp.get_param_ref(0).get_val_norm());
		EXPECT_EQ(expected, rig.dsp.get_param_ref(5).get_val_norm());
	}
}

TEST_F(StoreTest, OneInterpolationStep)
{
	rizi::ProgStLdDefault stld;
	stld.set_bank_man(panel_bank);
	stld.set_host(*rig.gui.get_host());
	stld.set_dsp(rig.dsp);
	for (int i = 0; i < 6; ++i) {
		rig.dsp.get_param_ref(i).write_val_norm(0.3f);
	}
	rig.advance(1.0);
	const rizi::ProgramSlot from = make_prog("From", 0.2f, 0, 0);
	const rizi::ProgramSlot to = make_prog("To", 0.6f, 2, 5);
	stld.interpolate(from, to, 0.25);
	EXPECT_EQ("To", rig.dsp.get_program_name());
	EXPECT_FLOAT_EQ(float(0.2 + double(0.6f - 0.2f) * 0.25), rig.dsp.get_param_ref(0).get_val_norm());
	EXPECT_FLOAT_EQ(0.6f, rig.dsp.get_param_ref(2).get_val_norm());  // stepped: the target
	// Not morphable: keeps the value it has (not a zero from a blank program).
	EXPECT_FLOAT_EQ(0.3f, rig.dsp.get_param_ref(3).get_val_norm());
	EXPECT_EQ(140, rig.host.use_prio_list().use_entry(0).get_owner_priority());

	stld.store(2, to);
	rizi::ProgramSlot back;
	stld.load(2, back);
	EXPECT_STREQ("To", back.get_name());
	EXPECT_EQ(2, back.get_extra_byte_size());
}

}  // namespace
