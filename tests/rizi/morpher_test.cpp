/*
 * Checks the gradual move from the current parameter values to a target program, on both of its
 * sides. PMorpher writes the values tick by tick along with the audio blocks, while PMorpherBkg
 * sends changed values to the host from idle passes. Rig wires a fake processor, an editor, a
 * background container and a host; tests then run whole blocks or call do_tick directly to look at
 * one packet at a time. A morph goes from do_start through ticks until is_morphing() turns false,
 * after which idle passes let the host catch up. BkgRig drives the refresh job alone with START
 * and END messages.
 */
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/PMorpher.h"
#include "lib/rizi/PMorpherBkg.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/sys/PersistentKeyList.h"

#include "rizi_host/FakeDsp.h"
#include "rizi_host/FakeGui.h"
#include "host/standin_host/TestHost.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using rizihost::FakeDsp;
using rizihost::FakeGui;
using rizihost::TestHost;

// One instance: audio object, editor, background container and host, started at 44100 Hz.
struct Rig {
	// The host must know its three partners before start() runs; the result of start() is kept in
	// init_code for tests that want it.
	explicit Rig(FakeDsp::Config cfg = FakeDsp::Config(), float fs = 44100)
	: dsp(cfg)
	{
		host.attach(dsp, &gui, &bkg);
		init_code = host.start(fs);
		in_l.assign(4096, 1.0f);
		in_r.assign(4096, 1.0f);
		out_l.assign(4096, 0.0f);
		out_r.assign(4096, 0.0f);
	}
	// n may not exceed 4096, the size given to the four buffers in the constructor.
	void block(long n)
	{
		float* out[2] = {out_l.data(), out_r.data()};
		const float* in[2] = {in_l.data(), in_r.data()};
		host.process(out, in, n);
	}
	rizi::PMorpher& morpher() { return *dsp.use_preset_morpher(); }
	// Builds a flat target: each parameter the processor declares gets the same value v.
	rizi::ProgramSlot program(float v) const
	{
		rizi::ProgramSlot p;
		p.set_nbr_param(dsp.get_nbr_param());
		for (int i = 0; i < p.get_nbr_param(); ++i) {
			p[i] = v;
		}
		return p;
	}

	// Members are destroyed in reverse order, so the host goes before the three objects it was
	// attached to. Keep it declared after them.
	FakeDsp dsp;
	FakeGui gui;
	rizi::BkgContainer bkg;
	TestHost host;
	int init_code = 0;
	std::vector<float> in_l, in_r, out_l, out_r;
};

// The plugin name also selects the stored settings, as the quality test below shows, so each test
// uses a name of its own.
FakeDsp::Config cfg_n(int n, const char* name)
{
	FakeDsp::Config cfg;
	cfg.nbr_param = n;
	cfg.plugin_name = name;
	return cfg;
}

TEST(PMorpher, WritesPerTickAtTheThreeQualities)
{
	struct Case {
		float freq;
		int nbr;
	};
	// 128 samples at 44100 Hz last about 2.9025 ms. The three rates give 29.02, 58.05 and 87.07
	// writes, and each is rounded up to the next whole number.
	for (const Case c : {Case{10000, 30}, Case{20000, 59}, Case{30000, 88}}) {
		Rig rig(cfg_n(8, "MorphQ"));
		rig.morpher().set_param_change_freq(c.freq);
		EXPECT_EQ(rig.morpher().compute_nbr_writes(128), c.nbr) << c.freq;
	}
}

TEST(PMorpher, ListsFollowMorphabilityAndRange)
{
	FakeDsp::Config cfg = cfg_n(6, "MorphLists");
	cfg.discrete = {1, 4};
	cfg.not_morphable = {2};
	Rig rig(cfg);
	// Parameter 2 is not morphable and appears in neither list; the others are split by whether
	// they are discrete, in index order.
	EXPECT_EQ(rig.morpher().use_discrete_list(), (std::vector<int32_t>{1, 4}));
	EXPECT_EQ(rig.morpher().use_cont_list(), (std::vector<int32_t>{0, 3, 5}));
	EXPECT_FALSE(rig.morpher().is_morphing());
}

TEST(PMorpher, MovesFromAToBInTheGivenTimeAndTheHostSeesTheFinalValues)
{
	FakeDsp::Config cfg = cfg_n(12, "MorphAB");
	cfg.discrete = {11};
	Rig rig(cfg);
	rig.morpher().set_param_change_freq(30000);
	// Program A.
	for (int i = 0; i < 12; ++i) {
		ASSERT_TRUE(rig.host.host_automation(i, 0.2f));
	}
	rig.host.advance_time(1.0);  // the automation's hold has expired
	rig.host.idle();  // the refresh job loads its shadow
	rig.host.clear_host_writes();
	const rizi::ProgramSlot b = rig.program(0.8f);

	// 0.1 s at 44100 Hz: 4410 samples, in blocks of 256.
	rig.morpher().do_start(b, 0.1f);
	EXPECT_TRUE(rig.morpher().is_morphing());
	EXPECT_EQ(rig.morpher().get_len(), 4410);
	long done = 0;
	float mid_val = 0;
	// The second condition ends the loop after one second of audio if the morph never finishes.
	while (rig.morpher().is_morphing() && done < 44100) {
		rig.block(256);
		done += 256;
		// The host clock moves by the length of the block, so holds measured in seconds stay in
		// step with the audio.
		rig.host.advance_time(256.0 / 44100);
		rig.host.idle();
		// After 8 blocks, 2048 / 4410 = 0.46 of the way is done, which puts the value near 0.2 +
		// 0.6 * 0.46 = 0.48. The wide bounds allow for writes that lag behind the exact line.
		if (done == 2048) {
			mid_val = rig.dsp.get_param_ref(3).get_val_norm();
		}
	}
	// The morph can end only at a block boundary: 17 blocks give 4352 samples, too few, and 18
	// give 4608.
	EXPECT_GE(done, 4410);
	EXPECT_LE(done, 4410 + 256);
	EXPECT_GT(mid_val, 0.3f);
	EXPECT_LT(mid_val, 0.7f);
	// The end message's pass and the next one.
	rig.host.idle();
	rig.host.idle();
	for (int i = 0; i < 12; ++i) {
		EXPECT_EQ(rig.dsp.get_param_ref(i).get_val_norm(), 0.8f) << i;
		EXPECT_EQ(rig.dsp.get_applied_val(i), double(0.8f)) << i;
		EXPECT_EQ(rig.host.get_host_control(i), 0.8f) << i;
		EXPECT_EQ(rig.gui.get_shown(i, -1.0f), 0.8f) << i;
	}
	EXPECT_EQ(rig.host.use_prio_list().use_entry(3).get_owner_priority(), 180);  // host-only sends take nothing
	EXPECT_EQ(rig.dsp.use_preset_morpher_bkg()->get_state(), rizi::PMorpherBkg::State_IDLE);
}

TEST(PMorpher, ZeroTimeSwitchesDiscreteThenJumpsInFinalStage)
{
	FakeDsp::Config cfg = cfg_n(100, "MorphZero");
	cfg.discrete = {0};
	Rig rig(cfg);
	rig.morpher().set_param_change_freq(20000);  // 59 writes per 128 samples
	const rizi::ProgramSlot b = rig.program(0.9f);
	rig.morpher().do_start(b, 0.0f);
	EXPECT_EQ(rig.morpher().get_len(), 0);
	// With a length of 0, one tick both switches the discrete parameter and enters the final
	// stage, where it spends its 59 writes.
	rig.morpher().do_tick(128);
	EXPECT_EQ(rig.dsp.get_param_ref(0).get_val_norm(), 0.9f);  // the discrete one
	EXPECT_TRUE(rig.morpher().is_morphing());
	EXPECT_TRUE(rig.morpher().is_final_stage());
	int moved = 0;
	for (int i = 1; i < 100; ++i) {
		moved += (rig.dsp.get_param_ref(i).get_val_norm() == 0.9f);
	}
	// Exactly 59 continuous parameters moved, so the discrete write did not use up the budget. The
	// 40 that remain fit into the next tick.
	EXPECT_EQ(moved, 59);
	rig.morpher().do_tick(128);  // 59 + 59 >= 100: done
	EXPECT_FALSE(rig.morpher().is_morphing());
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(rig.dsp.get_param_ref(i).get_val_norm(), 0.9f) << i;
	}
}

TEST(PMorpher, FirstPacketOfALongMorphWritesStartValuesAndClaims)
{
	Rig rig(cfg_n(4, "MorphFirst"));
	rig.morpher().set_param_change_freq(30000);
	rig.host.host_automation(2, 0.1f);
	// One second is longer than the default 0.5 s hold, so the morph can take the entry whatever
	// priority the automation had.
	rig.host.advance_time(1.0);
	rig.morpher().do_start(rig.program(0.9f), 1.0f);
	// At 30000 writes per second a tick has 88 writes, enough to reach all four parameters. This
	// first packet carries the start values, so parameter 2 is claimed but still reads exactly
	// 0.1.
	rig.morpher().do_tick(128);
	EXPECT_EQ(rig.dsp.get_param_ref(2).get_val_norm(), 0.1f);
	EXPECT_EQ(rig.host.use_prio_list().use_entry(2).get_owner_priority(), 180);
	// Host automation is now refused while the morph writes within 0.5 s.
	EXPECT_FALSE(rig.host.host_automation(2, 0.3f));
}

TEST(PMorpher, StopLeavesValuesAndEndsAtOnce)
{
	Rig rig(cfg_n(4, "MorphStop"));
	rig.morpher().set_param_change_freq(30000);
	rig.morpher().do_start(rig.program(1.0f), 0.1f);
	// Ten ticks are 1280 of 4410 samples, about 0.29 of the way from the initial 0.5 to 1.0, so
	// the value should be near 0.65.
	for (int k = 0; k < 10; ++k) {
		rig.morpher().do_tick(128);
	}
	const float v = rig.dsp.get_param_ref(1).get_val_norm();
	EXPECT_GT(v, 0.5f);
	EXPECT_LT(v, 1.0f);
	rig.morpher().do_stop();
	EXPECT_FALSE(rig.morpher().is_morphing());
	// A tick after the stop must write nothing, so the value is compared exactly.
	rig.morpher().do_tick(128);
	EXPECT_EQ(rig.dsp.get_param_ref(1).get_val_norm(), v);
}

TEST(PMorpher, ShortTargetAndNoContinuousParameterAreSafe)
{
	{
		Rig rig(cfg_n(10, "MorphShort"));
		rig.morpher().set_param_change_freq(30000);
		rizi::ProgramSlot short_prog;
		// The target covers parameters 0 to 2 of 10. The rest have no target value and must keep
		// their initial 0.5.
		short_prog.set_nbr_param(3);
		for (int i = 0; i < 3; ++i) {
			short_prog[i] = 0.0f;
		}
		rig.morpher().do_start(short_prog, 0.0f);
		for (int k = 0; k < 4; ++k) {
			rig.morpher().do_tick(128);
		}
		EXPECT_FALSE(rig.morpher().is_morphing());
		EXPECT_EQ(rig.dsp.get_param_ref(2).get_val_norm(), 0.0f);
		EXPECT_EQ(rig.dsp.get_param_ref(3).get_val_norm(), 0.5f);  // not in the target: stays
		EXPECT_EQ(rig.dsp.get_param_ref(9).get_val_norm(), 0.5f);
	}
	{
		FakeDsp::Config cfg = cfg_n(3, "MorphNoCont");
		// Here the continuous list is empty, and the morph must still end. 0.01 s is 441 samples,
		// and ten ticks supply 1280.
		cfg.discrete = {0, 1, 2};
		Rig rig(cfg);
		rig.morpher().set_param_change_freq(30000);
		rig.morpher().do_start(rig.program(1.0f), 0.01f);
		for (int k = 0; k < 10; ++k) {
			rig.morpher().do_tick(128);
		}
		EXPECT_FALSE(rig.morpher().is_morphing());
		EXPECT_EQ(rig.dsp.get_param_ref(2).get_val_norm(), 1.0f);
	}
}

TEST(PMorpher, AudioSideAllocatesNothing)
{
	Rig rig(cfg_n(100, "MorphAlloc"));
	rig.morpher().set_param_change_freq(30000);
	// Both programs are built before the counter starts, since sizing a program may allocate.
	const rizi::ProgramSlot b = rig.program(0.7f);
	const rizi::ProgramSlot a = rig.program(0.1f);
	testsupport::AllocScope scope;
	for (int round = 0; round < 5; ++round) {
		// 0.05 s is 2205 samples and a round plays 5120, so each morph finishes within its round
		// and do_stop() meets one that has already ended.
		rig.morpher().do_start((round % 2) ? a : b, 0.05f);
		for (int k = 0; k < 20; ++k) {
			rig.block(256);
		}
		rig.morpher().do_stop();
	}
	EXPECT_EQ(scope.count(), 0u);
}

// The host refresh job on its own, driven message by message.
struct BkgRig : Rig {
	// Rig has started the host by the time this body runs, so the job can be fetched and the
	// shadow loaded before the test begins.
	BkgRig()
	: Rig(cfg_n(4, "MorphBkg"))
	{
		job = rig_job();
		host.idle();  // first pass after init: loads the shadow only
		host.clear_host_writes();
	}
	rizi::PMorpherBkg* rig_job() { return dsp.use_preset_morpher_bkg(); }
	rizi::PMorpherBkg* job = nullptr;
};

TEST(PMorpherBkg, SendsChangesWhileMorphingAndTheFinalOnesAtTheEnd)
{
	BkgRig rig;
	EXPECT_EQ(rig.job->get_state(), rizi::PMorpherBkg::State_IDLE);
	// The idle pass leaves this change pending: it is not sent now, but the first pass after START
	// delivers it together with parameter 2.
	rig.dsp.get_param_ref(1).write_val_norm(0.9f);
	rig.host.idle();
	EXPECT_TRUE(rig.host.use_host_writes().empty());  // idle: nothing is sent

	rig.job->send_message(rizi::PMorpherBkgMsg_START);
	rig.dsp.get_param_ref(2).write_val_norm(0.3f);
	rig.job->process();
	EXPECT_EQ(rig.host.get_host_control(1), 0.9f);
	EXPECT_EQ(rig.host.get_host_control(2), 0.3f);
	rig.host.clear_host_writes();
	rig.job->process();
	EXPECT_TRUE(rig.host.use_host_writes().empty());  // nothing changed since

	// Values written after the last pass, then the end message: they still reach the host.
	rig.dsp.get_param_ref(3).write_val_norm(0.7f);
	// The pass that reads END still compares and sends once before the job goes idle. Without that
	// last send the host would keep an outdated value for parameter 3.
	rig.job->send_message(rizi::PMorpherBkgMsg_END);
	rig.job->process();
	EXPECT_EQ(rig.host.get_host_control(3), 0.7f);
	EXPECT_EQ(rig.job->get_state(), rizi::PMorpherBkg::State_IDLE);
	for (const auto& w : rig.host.use_host_writes()) {
		if (w.kind == rizihost::HostWrite::VALUE) {
			// Values go out at 160, below the 180 under which the morph itself holds the
			// parameters.
			EXPECT_EQ(w.priority, 160);
		}
	}
}

TEST(PMorpherBkg, StartAndEndInOnePassSendTheFinalValuesAndIdle)
{
	BkgRig rig;
	rig.job->send_message(rizi::PMorpherBkgMsg_START);
	rig.dsp.get_param_ref(0).write_val_norm(0.25f);
	// Both messages are waiting when process() runs. END must not cancel the send that START asked
	// for.
	rig.job->send_message(rizi::PMorpherBkgMsg_END);
	rig.job->process();
	EXPECT_EQ(rig.host.get_host_control(0), 0.25f);
	EXPECT_EQ(rig.job->get_state(), rizi::PMorpherBkg::State_IDLE);
	rig.host.clear_host_writes();
	rig.dsp.get_param_ref(0).write_val_norm(0.5f);
	rig.job->process();
	EXPECT_TRUE(rig.host.use_host_writes().empty());
}

TEST(PMorpherBkg, NanIsSentAtEveryPassWhileMorphing)
{
	BkgRig rig;
	rig.job->send_message(rizi::PMorpherBkgMsg_START);
	// NaN differs from everything, itself included, so comparing it with the last value sent
	// reports a change at each pass.
	rig.dsp.get_param_ref(1).set_val_norm(std::numeric_limits<float>::quiet_NaN());
	for (int k = 0; k < 3; ++k) {
		rig.host.clear_host_writes();
		rig.job->process();
		int sent = 0;
		for (const auto& w : rig.host.use_host_writes()) {
			sent += (w.kind == rizihost::HostWrite::VALUE && w.index == 1);
		}
		EXPECT_EQ(sent, 1);
	}
}

TEST(PMorpherBkg, TheRingHolds127Messages)
{
	BkgRig rig;
	for (int i = 0; i < 127; ++i) {
		rig.job->send_message(rizi::PMorpherBkgMsg_START);
	}
	rig.job->send_message(rizi::PMorpherBkgMsg_END);  // the 128th: dropped
	rig.job->read_queue();
	// Had the END message been kept, it would have been read last and the state would not be
	// MORPHING.
	EXPECT_EQ(rig.job->get_state(), rizi::PMorpherBkg::State_MORPHING);
}

TEST(PMorpherDspPart, QualityKeyIsClampedAndDefaulted)
{
	struct Case {
		const char* stored;
		float expected;
	};
	// Numbers are clamped to 10000..30000. Text that is not a number, and "nan", end at the lower
	// bound, while a missing key gives the default of 20000.
	const Case cases[] = {
		{"50000", 30000}, {"5000", 10000}, {"abc", 10000}, {"15000.5", 15000.5f}, {nullptr, 20000}, {"nan", 10000}};
	int k = 0;
	for (const Case& c : cases) {
		// The process id and the index make the name new for each run and case, so the missing-key
		// case does not find a key left by an earlier run.
		const std::string name = "QualityCase" + std::to_string(::getpid()) + "_" + std::to_string(k++);
		if (c.stored != nullptr) {
			// The key has to be stored before the Rig is built, because the processor picks it up
			// while the rig is set up.
			sys::PersistentKeyList keys("Quarnel/" + name, false);
			ASSERT_EQ(keys.set_key("cordovan_quality", c.stored), 0);
		}
		Rig rig(cfg_n(4, name.c_str()));
		EXPECT_EQ(rig.dsp.get_param_change_freq(), c.expected) << (c.stored ? c.stored : "(missing)");
	}
	// A change through the mixin is stored at once.
	{
		Rig rig(cfg_n(4, "QualitySave"));
		rig.dsp.set_param_change_freq(25000);
		std::string text;
		// The value is read back through a separate key list while the rig is still alive, so
		// saving does not wait for its destruction.
		sys::PersistentKeyList keys("Quarnel/QualitySave", false);
		ASSERT_EQ(keys.get_key("cordovan_quality", text), 0);
		EXPECT_EQ(text, "25000.000000");
	}
}

}  // namespace
