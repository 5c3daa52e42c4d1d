// Contracts, background container, parameter registry and hidden parameters, driven through
// the test host with a fake audio object and a fake editor.
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/MidiModParam.h"
#include "lib/rizi/ProgramSlot.h"

#include "lib/basic/fnc.h"

#include "rizi_host/FakeDsp.h"
#include "rizi_host/FakeGui.h"
#include "host/standin_host/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rizihost::FakeDsp;
using rizihost::FakeGui;
using rizihost::HostWrite;
using rizihost::TestHost;

// Logs its name on each run, so the log shows which jobs ran and in what order. The log is held by
// reference and has to outlive the job. The job needs no audio object: the getter answers null and
// the setter ignores its argument.
class Job : public rizi::BkgInterface {
public:
	Job(std::vector<std::string>& log, const char* name)
	: _log(log)
	, _name(name)
	{}
protected:
	void do_process() override { _log.push_back(_name); }
	rizi::DspInterface* do_get_dsp() const override { return nullptr; }
	void do_set_dsp(rizi::DspInterface&) override {}
private:
	std::vector<std::string>& _log;
	std::string _name;
};

TEST(BkgContainer, RunsJobsInPushOrder)
{
	std::vector<std::string> log;
	rizi::BkgContainer box;
	box.process();
	EXPECT_TRUE(log.empty());
	Job a(log, "A");
	Job b(log, "B");
	box.push(a);
	box.push(b);
	box.process();
	box.process();
	EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A", "B"}));
	// Emptying the container does not use up the jobs: they are locals of this test, and b is
	// pushed again below and still runs. The final pop then leaves the container empty before a
	// and b go out of scope.
	box.restore();
	EXPECT_EQ(box.get_nbr_jobs(), 0);
	box.process();
	EXPECT_EQ(log.size(), 4u);
	box.push(b);
	box.process();
	EXPECT_EQ(log.back(), "B");
	box.pop();
	EXPECT_EQ(box.get_nbr_jobs(), 0);
}

// A started plug-in with its editor, background container and host. Members are destroyed in
// reverse order, so the host, declared last, goes first, while the three objects attached to it
// still exist. Keep it last when adding members.
struct Instance {
	explicit Instance(FakeDsp::Config cfg = FakeDsp::Config())
	: dsp(cfg)
	{
		host.attach(dsp, &gui, &bkg);
		// The start result is stored and not asserted here, because one test expects a failure.
		// Tests that need a running plug-in can check it themselves.
		code = host.start(44100);
	}
	FakeDsp dsp;
	FakeGui gui;
	rizi::BkgContainer bkg;
	TestHost host;
	int code = 0;
};

// Gives each test its own plug-in name. The name also ends up in the preference path, as with
// "Quarnel/Registry" below.
FakeDsp::Config named(const char* name)
{
	FakeDsp::Config cfg;
	cfg.plugin_name = name;
	return cfg;
}

TEST(TestHost, StartOrderAndLinks)
{
	Instance inst(named("HostStart"));
	EXPECT_EQ(inst.code, 0);
	EXPECT_TRUE(inst.dsp.is_initialised());
	EXPECT_EQ(inst.dsp.get_host(), &inst.host.use_host_dsp());
	EXPECT_EQ(inst.dsp.get_gui(), &inst.gui);
	EXPECT_EQ(inst.gui.get_dsp(), &inst.dsp);
	EXPECT_EQ(inst.bkg.get_dsp(), &inst.dsp);
	EXPECT_EQ(inst.gui._nbr_init, 1);
	EXPECT_EQ(inst.gui._nbr_default_state, 1);
	EXPECT_TRUE(inst.host.is_bkg_started());
	// Instance pushes no job itself, so both jobs were added while the host started. Stopping has
	// to remove them again.
	EXPECT_EQ(inst.bkg.get_nbr_jobs(), 2);
	EXPECT_EQ(inst.host.use_prio_list().get_nbr_param(), 8);
	inst.host.stop();
	EXPECT_FALSE(inst.host.is_bkg_started());
	EXPECT_EQ(inst.bkg.get_nbr_jobs(), 0);
	EXPECT_EQ(inst.gui._nbr_restore, 1);
	// Stopping also empties the parameter registry: the next id falls from 8 back to 0.
	EXPECT_EQ(inst.dsp.get_next_param_id(), 0);
}

TEST(TestHost, AFailedInitIsNeverRun)
{
	FakeDsp::Config cfg = named("HostFail");
	// The code set here has to come back unchanged from start, and the editor must not be
	// initialised after it.
	cfg.init_result = -5;
	Instance inst(cfg);
	EXPECT_EQ(inst.code, -5);
	EXPECT_EQ(inst.gui._nbr_init, 0);
	// The outputs start at 7, so a zero afterwards proves that the host wrote silence and did not
	// just leave the buffers alone.
	std::vector<float> in(64, 1.0f), out_l(64, 7.0f), out_r(64, 7.0f);
	float* out[2] = {out_l.data(), out_r.data()};
	const float* ins[2] = {in.data(), in.data()};
	inst.host.process(out, ins, 64);
	EXPECT_EQ(inst.dsp.get_nbr_blocks(), 0);
	EXPECT_EQ(out_l[10], 0.0f);
	EXPECT_FALSE(inst.host.host_automation(0, 0.3f));
	inst.host.idle();  // no job runs
}

TEST(TestHost, WritesObeyPrioritiesAndReachAudioObjectAndEditor)
{
	Instance inst(named("HostPrio"));
	// With a constant input of 1, an output sample equals the value applied for parameter 0, so
	// the audio can be compared directly with the parameter.
	std::vector<float> in(256, 1.0f), out_l(256), out_r(256);
	float* out[2] = {out_l.data(), out_r.data()};
	const float* ins[2] = {in.data(), in.data()};

	// The user drags a control (200); host automation (100) is refused meanwhile.
	ASSERT_TRUE(inst.host.use_host_gui().set_param(0, 0.25f, 200));
	EXPECT_EQ(inst.gui.get_shown(0, -1), 0.25f);
	EXPECT_EQ(inst.host.get_host_control(0), 0.25f);
	// Only 0.3 has passed since the drag, so the hold at priority 200 still stands. The second
	// step below brings the total to 0.6, which is past its end.
	inst.host.advance_time(0.3);
	EXPECT_FALSE(inst.host.host_automation(0, 0.9f));
	EXPECT_EQ(inst.dsp.get_param_ref(0).get_val_norm(), 0.25f);
	inst.host.process(out, ins, 256);
	EXPECT_EQ(inst.dsp.get_applied_val(0), 0.25);
	EXPECT_EQ(out_l[100], 0.25f);

	// After the hold expires, automation takes it: audio object and editor follow.
	inst.host.advance_time(0.3);
	ASSERT_TRUE(inst.host.host_automation(0, 0.75f));
	EXPECT_EQ(inst.gui.get_shown(0, -1), 0.75f);
	EXPECT_EQ(inst.gui._param_list.back().priority, 100);
	inst.host.process(out, ins, 256);
	EXPECT_EQ(inst.dsp.get_applied_val(0), 0.75);

	// A refused write leaves value, flag and editor untouched.
	ASSERT_TRUE(inst.host.use_host_gui().set_param(1, 0.5f, 200));
	// Both counts are taken after the accepted write but before the next block. That block must
	// therefore apply parameter 1 exactly once, and the editor list must not grow from here on.
	const size_t nbr_calls = inst.gui._param_list.size();
	const int nbr_applied = inst.dsp.get_nbr_applied(1);
	inst.host.process(out, ins, 256);
	EXPECT_EQ(inst.dsp.get_nbr_applied(1), nbr_applied + 1);
	// 180 is below the 200 that holds the parameter, and no time has been advanced since that
	// write.
	EXPECT_FALSE(inst.host.use_host_dsp().set_param_pi_only(1, 0.9f, 180));
	EXPECT_EQ(inst.dsp.get_param_ref(1).get_val_norm(), 0.5f);
	EXPECT_EQ(inst.gui._param_list.size(), nbr_calls);
	// A second block applies nothing more, which shows that the refused write left no pending
	// update behind.
	inst.host.process(out, ins, 256);
	EXPECT_EQ(inst.dsp.get_nbr_applied(1), nbr_applied + 1);
}

TEST(TestHost, TouchedControlsAreReleasedWhenFree)
{
	Instance inst(named("HostTouch"));
	ASSERT_TRUE(inst.host.use_host_gui().set_param(2, 0.6f, 200));
	// This is a reference to the host's own list, so the later size checks see entries added by
	// idle() without fetching it again.
	const auto& w = inst.host.use_host_writes();
	ASSERT_EQ(w.size(), 2u);
	EXPECT_EQ(w[0].kind, HostWrite::TOUCH);
	EXPECT_EQ(w[1].kind, HostWrite::VALUE);
	inst.host.idle();
	EXPECT_EQ(w.size(), 2u);  // still held
	// The release depends on both steps: time has to pass the hold, and idle() has to run to
	// notice it. The idle() above, with no time elapsed, adds nothing.
	inst.host.advance_time(0.6);
	inst.host.idle();
	ASSERT_EQ(w.size(), 3u);
	EXPECT_EQ(w[2].kind, HostWrite::RELEASE);
	EXPECT_EQ(w[2].index, 2);
}

TEST(TestHost, ProgramWithSomeParametersHeldElsewhere)
{
	Instance inst(named("HostProg"));
	// Parameter 3 is now held at 200, above the 140 used for the program. The lists are cleared
	// next so that only the program's own writes are counted.
	ASSERT_TRUE(inst.host.use_host_gui().set_param(3, 0.1f, 200));
	inst.gui._param_list.clear();
	inst.host.clear_host_writes();
	rizi::ProgramSlot prog;
	prog.set_name("Preset");
	prog.set_nbr_param(8);
	for (int i = 0; i < 8; ++i) {
		prog[i] = 0.9f;
	}
	inst.host.use_host_gui().set_program(prog, 140);
	EXPECT_EQ(inst.dsp.get_program_name(), "Preset");
	EXPECT_EQ(inst.dsp.get_nbr_programs_set(), 1);
	// The audio object received the whole program...
	EXPECT_EQ(inst.dsp.get_param_ref(3).get_val_norm(), 0.9f);
	// ...but the editor and host only saw the parameters the priority list let through.
	std::vector<int> shown;
	for (const auto& c : inst.gui._param_list) {
		shown.push_back(c.index);
		EXPECT_EQ(c.priority, 140);
	}
	EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
	// For the held parameter the two sides differ after the program change: the host control keeps
	// 0.1 while the audio object has 0.9. Parameter 4 was free, so the host follows it to 0.9.
	EXPECT_EQ(inst.host.get_host_control(3), 0.1f);
	EXPECT_EQ(inst.host.get_host_control(4), 0.9f);
}

TEST(TestHost, AudioThreadWritesReachTheEditorOnItsTimer)
{
	Instance inst(named("HostDefer"));
	// A write made on the audio thread (as the morpher and MIDI-mapped controllers do).
	struct Writer : rizi::MidiReceiverSyncInterface {
		rizi::HostDspInterface* host = nullptr;
		int do_send_midi_cc(int, int ctrl, int val) override
		{
			host->set_param(ctrl, float(val) / 127.0f, 125);
			return 0;
		}
	} writer;
	writer.host = &inst.host.use_host_dsp();
	inst.dsp.use_midi_queue().add_receiver(writer);
	rizihost::HostMidiEvent evt;
	evt.type = rizihost::HostMidiEvent::CC;
	evt.offset = 10;
	evt.data1 = 4;
	evt.data2 = 127;
	ASSERT_TRUE(inst.host.push_midi(evt));
	std::vector<float> in(256, 1.0f), out_l(256), out_r(256);
	float* out[2] = {out_l.data(), out_r.data()};
	const float* ins[2] = {in.data(), in.data()};
	inst.gui._param_list.clear();
	inst.host.process(out, ins, 256);  // FakeGui aborts if called from here
	EXPECT_EQ(inst.dsp.get_param_ref(4).get_val_norm(), 1.0f);
	EXPECT_EQ(inst.dsp.get_applied_val(4), 1.0);
	// The event at offset 10 ends the first sub-block, so the new value applies from that sample
	// on. The other 246 samples are processed as 128 and 118.
	EXPECT_EQ(inst.dsp.use_sub_blocks(), (std::vector<long>{10, 128, 118}));
	EXPECT_TRUE(inst.gui._param_list.empty());
	EXPECT_TRUE(inst.host.use_host_writes().empty());
	// Only idle() passes the write on to the editor and the host control, with the original
	// priority of 125.
	inst.host.idle();
	ASSERT_EQ(inst.gui._param_list.size(), 1u);
	EXPECT_EQ(inst.gui._param_list[0].index, 4);
	EXPECT_EQ(inst.gui._param_list[0].priority, 125);
	EXPECT_EQ(inst.host.get_host_control(4), 1.0f);
}

TEST(TestHost, BankHandOverAndTempo)
{
	Instance inst(named("HostBank"));
	rizi::BankManager bank(4);
	bank[2].set_name("Third");
	inst.host.use_host_gui().update_dsp_bank(bank);
	std::vector<float> in(32, 1.0f), out_l(32), out_r(32);
	float* out[2] = {out_l.data(), out_r.data()};
	const float* ins[2] = {in.data(), in.data()};
	inst.host.process(out, ins, 32);
	// The bank is taken once, by the first block after the hand-over. The second block finds
	// nothing new, so the count stays at 1.
	EXPECT_EQ(inst.dsp.get_nbr_bank_takes(), 1);
	EXPECT_STREQ(inst.dsp.use_bank()[2].get_name(), "Third");
	inst.host.process(out, ins, 32);
	EXPECT_EQ(inst.dsp.get_nbr_bank_takes(), 1);

	inst.host.set_tempo(98);
	inst.host.idle();
	EXPECT_EQ(inst.dsp.get_tempo(), 98.0f);
	EXPECT_EQ(inst.gui._tempo, 98.0f);
}

TEST(PluginInternal, RegistryAndProgramParameters)
{
	Instance inst(named("Registry"));
	EXPECT_EQ(inst.dsp.get_next_param_id(), 8);
	EXPECT_EQ(inst.dsp.get_pref_path(), "Quarnel/Registry");
	// Writes straight to the parameter object, bypassing the priority list, so the program below
	// must be filled from the registry's current values.
	inst.dsp.get_param_ref(5).write_val_norm(0.125f);
	rizi::ProgramSlot prog;
	// The slot starts with 10 parameters, and the call cuts it to the 8 registered ones. The extra
	// bytes are not parameters and must survive, which the marker in the last of the 20 checks.
	prog.set_nbr_param(10);
	prog.set_extra_byte_size(20);
	prog.set_extra_byte(19, 42);
	inst.dsp.get_program_parameters(prog);
	EXPECT_EQ(prog.get_nbr_param(), 8);
	EXPECT_EQ(prog[5], 0.125f);
	EXPECT_EQ(prog[0], 0.5f);
	EXPECT_EQ(prog.get_extra_byte_size(), 20);
	EXPECT_EQ(prog.get_extra_byte(19), 42);
	// Parameter 3 is registered but is not available as a MidiModParam, so the lookup answers
	// null. The Probe in the next test derives from that class and is found.
	EXPECT_EQ(inst.dsp.use_midi_mod_param(3), nullptr);
	EXPECT_EQ(inst.dsp.get_time_unit().get_unit(), rizi::TimeUnit::UnitType_MS);
}

TEST(PluginInternal, RestoreReleasesTheRegistry)
{
	// Reports its own lifetime through a flag owned by the test, which makes destruction by the
	// registry observable.
	struct Probe : rizi::MidiModParam {
		explicit Probe(bool& alive)
		: _alive(alive)
		{
			_alive = true;
		}
		~Probe() override { _alive = false; }
		void get_name(char* t, long s) const override { basic::strncpy_0(t, "Probe", s); }
		void get_unit(char* t, long s) const override { basic::strncpy_0(t, "", s); }
		double denormalize_val(float v) const override { return v; }
		float normalize_val(double v) const override { return float(v); }
		void do_print_val(char* t, long s, double) const override { basic::strncpy_0(t, "", s); }
		double do_scan_val(const char*, bool&) const override { return 0; }
		bool& _alive;
	};
	// Declared before inst, so it is destroyed after it. A probe still in the registry at that
	// point can write to the flag in its destructor.
	bool alive = false;
	Instance inst(named("RegistryRestore"));
	// The only shared pointer is a temporary, so the registry is left as the sole owner and
	// restoring it destroys the probe. Ids 0 to 7 are taken, which gives the probe id 8.
	inst.dsp.register_param(basic::SharedPtr<rizi::NormalizedParamInterface>(new Probe(alive)));
	EXPECT_TRUE(alive);
	EXPECT_NE(inst.dsp.use_midi_mod_param(8), nullptr);
	inst.dsp.restore_plugin_internal();
	EXPECT_FALSE(alive);
	EXPECT_EQ(inst.dsp.get_next_param_id(), 0);
}

// Stands in for the editor side of the hidden parameters: it records what it is told to show and
// forwards every parameter lookup to the main manager, so it holds no values of its own.
class GuiHpMgr : public rizi::HPGuiMgrInterface {
public:
	explicit GuiHpMgr(rizi::HPMainMgr& main)
	: _main(main)
	{}
	void set_param(int index, float v) override { _shown.push_back({index, v}); }
	int get_nbr_param() override { return _main.get_nbr_param(); }
	rizi::NormalizedParamInterface& use_param_ref(int i) override { return _main.use_param_ref(i); }
	const rizi::NormalizedParamInterface& use_param_ref(int i) const override
	{
		// The cast selects the const overload; _main is a non-const reference, so a plain call
		// would pick the other one.
		return static_cast<const rizi::HPMainMgr&>(_main).use_param_ref(i);
	}
	std::vector<std::pair<int, float>> _shown;
private:
	rizi::HPMainMgr& _main;
};

TEST(HiddenParams, StoreThenShowWithoutPriority)
{
	Instance inst(named("Hidden"));
	rizi::HPMainMgr& main = inst.dsp.use_hp_main_mgr();
	EXPECT_EQ(main.get_nbr_param(), 2);
	// Without an editor: only the audio object changes.
	inst.dsp.use_hp_dsp_cmd().set_param(1, 0.4f);
	EXPECT_EQ(main.use_param_ref(1).get_val_norm(), 0.4f);

	GuiHpMgr gui_mgr(main);
	main.set_gui_mgr(gui_mgr);
	rizi::HPGuiCmd gui_cmd;
	gui_cmd.set_main_mgr(main);
	EXPECT_EQ(gui_cmd.get_nbr_param(), 2);
	gui_cmd.set_param(0, 0.7f);
	gui_cmd.set_param(0, 0.2f);  // no hold, no time-to-live
	EXPECT_EQ(main.use_param_ref(0).get_val_norm(), 0.2f);
	ASSERT_EQ(gui_mgr._shown.size(), 2u);
	EXPECT_EQ(gui_mgr._shown[1], (std::pair<int, float>{0, 0.2f}));
	// Comparing addresses shows that both sides reach the same parameter object, not two copies
	// with equal values.
	EXPECT_EQ(&gui_mgr.use_param_ref(1), &inst.dsp.use_hp_dsp_mgr().use_param_ref(1));
	// An index outside the list changes nothing.
	inst.dsp.use_hp_dsp_cmd().set_param(7, 0.9f);

	inst.dsp.restore_hp();
	EXPECT_EQ(main.get_nbr_param(), 0);
}

}  // namespace

#include "lib/rizi/ParamUpdateMarks.h"

namespace {

TEST(ParamUpdateMarks, MarksCollapseAndTakeClears)
{
	rizi::ParamUpdateMarks marks;
	marks.mark_gui(0, 180);  // before sizing: ignored
	marks.set_nbr_param(4);
	EXPECT_EQ(marks.take_gui(0), 0);
	marks.mark_gui(2, 180);
	// The later mark replaces the earlier one even though its priority is lower, so taking it
	// gives 125 and not 180. Taking also clears the mark, and 0 means that there is none. Editor
	// and host marks are kept apart: taking one leaves the other.
	marks.mark_gui(2, 125);
	marks.mark_host(2, 125);
	marks.mark_gui(9, 100);  // outside: ignored
	marks.mark_host(-1, 100);
	EXPECT_EQ(marks.take_gui(2), 125);
	EXPECT_EQ(marks.take_gui(2), 0);
	EXPECT_EQ(marks.take_host(2), 125);
	EXPECT_EQ(marks.take_host(9), 0);
	EXPECT_EQ(marks.take_gui(1), 0);
}

}  // namespace
