// The adapter in-process, where a case needs an audio object or an editor other than the
// product's: effect types from pins, failing creators, the group pointer, editor priorities,
// timer cases, background jobs, hidden parameters, host objects, folders and path helpers.

#include "InProcFixture.h"
#include "support/AllocCounter.h"

#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/quarnel/util/LogMgr.h"
#include "lib/rizi/rizi_rtasmacho/MacFolders.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"
#include "platform/files/Files.h"
#include "platform/rtas/ProcessGroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

using namespace adapter_test;
using rizihost::HostControlEvent;

class Adapter : public InProcFixture {};

// Each code is followed by a space, the last one too, so three types read "mmRT msRT ssRT " and a
// host without types gives an empty string.
std::string type_codes(rizihost::BundleHost& host)
{
	std::string s;
	for (const rizihost::HostEffectType& t : host.list_effect_types()) {
		s += fcc_text(t._id) + " ";
	}
	return s;
}

// Each row sets up an audio object, lets the group declare its types, and checks the codes the
// host lists, the number of can_mono questions and the three flags in the log. The rows pin the
// rules: one input pin with stereo in and out gives all three types if mono is accepted, but ssRT
// alone if not.
TEST_F(Adapter, EffectTypesFollowTheThrowAwayAudioObject)
{
	const struct {
		int nbr_in_pin, in_chn, out_chn;
		double can_mono;
		const char* types;
		const char* flags;  // stereo to stereo, mono to mono, mono to stereo
		// Without an input pin the question is not asked at all, hence 0 in those rows. A NaN
		// answer counts as yes.
		int can_mono_asks;
	} case_arr[] = {
		{1, 2, 2, 1.0, "mmRT msRT ssRT ", "111", 1},
		{1, 2, 2, 0.0, "ssRT ", "100", 1},
		{1, 1, 2, 0.0, "mmRT msRT ", "011", 1},
		{1, 2, 1, 1.0, "mmRT ", "010", 1},
		{1, 1, 1, 0.0, "mmRT ", "010", 1},
		{0, 2, 2, 0.0, "mmRT msRT ssRT ", "111", 0},
		{0, 2, 1, 0.0, "mmRT ", "010", 0},
		{1, 2, 2, std::numeric_limits<double>::quiet_NaN(), "mmRT msRT ssRT ", "111", 1},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(std::string(c.types) + c.flags);
		// The settings must be in place before start(), since the types are worked out from an
		// audio object built with them.
		use_group_setup().dsp.nbr_in_pin = c.nbr_in_pin;
		use_group_setup().dsp.in_chn = c.in_chn;
		use_group_setup().dsp.out_chn = c.out_chn;
		use_group_setup().dsp.can_mono = c.can_mono;
		start();
		EXPECT_EQ(c.types, type_codes(*_host));
		EXPECT_EQ(c.can_mono_asks, use_made().can_mono_asks);  // the throw-away object is gone
		const std::vector<std::string> l = log();
		std::string missing;
		// The digits of flags stand in the order in which the lines are logged, so "011" expects 0
		// for stereo to stereo, then 1 and 1 for the two mono inputs.
		EXPECT_TRUE(has_in_order(l, {std::string("RtasMacProcessGroup::CreateEffectTypes can_stereo_to_stereo = ") + c.flags[0], std::string("RtasMacProcessGroup::CreateEffectTypes can_mono_to_mono = ") + c.flags[1], std::string("RtasMacProcessGroup::CreateEffectTypes can_mono_to_stereo = ") + c.flags[2]}, &missing))
			<< missing;
		_host.reset();
		// The log manager is a single shared instance that does not belong to the host just
		// dropped, so its file is opened again here for the next case.
		quarnel::util::LogMgr::use_instance().open_file(_home->get_log_path().c_str());
	}
}

// Two failures are played, a creator that gives no audio object and an init() that throws. Both
// must end with an empty type list, a logged error and the resource file depth back where it was.
// A last case without a background container must succeed.
TEST_F(Adapter, AFailingAudioObjectDeclaresNoTypeAndGivesTheResourceFileBack)
{
	// The record is shared by all groups and may already hold counts from earlier, so the checks
	// compare with this copy and not with fixed numbers.
	const PlugInResourceFileRecord before = CProcessGroup::GetResourceFileRecord();
	use_group_setup().dsp.null_flag = true;
	start();
	EXPECT_EQ("", type_codes(*_host));
	std::vector<std::string> l = log();
	std::string missing;
	EXPECT_TRUE(has_in_order(l, {"INFO RtasMacProcessGroup::CreateEffectTypes begin", "INFO RtasMacProcessGroup::CreateEffectTypes dummy dsp", "ERROR RtasMacProcessGroup::CreateEffectTypes unkown exception", "INFO RtasMacProcessGroup::CreateEffectTypes end"}, &missing)) << missing;
	// The failure comes before the process and the audio object's host are built, so neither
	// constructor may have logged.
	EXPECT_EQ(-1, find_message(l, "RtasMacProcess::ctor called"));
	EXPECT_EQ(-1, find_message(l, "HostDspRtasMac::ctor called"));
	PlugInResourceFileRecord after = CProcessGroup::GetResourceFileRecord();
	EXPECT_EQ(before.fDepth, after.fDepth);
	EXPECT_EQ(1, after.fRestores - before.fRestores);
	_host.reset();

	// This time the audio object exists and fails later, with the process and the host object
	// already built around it, so there is something to release.
	use_group_setup().dsp.null_flag = false;
	use_group_setup().dsp.throw_in_init = true;
	start();
	EXPECT_EQ("", type_codes(*_host));
	l = log();
	EXPECT_NE(-1, find_message(l, "ERROR RtasMacProcessGroup::CreateEffectTypes exception : ProbeDsp::init() : boom."));
	// What it built is released before the failure is reported.
	EXPECT_TRUE(has_in_order(l, {"INFO RtasMacProcessGroup::CreateEffectTypes dsp init...", "INFO RtasMacProcess::dtor begin", "INFO RtasMacProcess::dtor end", "INFO HostDspRtasMac::dtor called", "exception : ProbeDsp::init() : boom.", "INFO RtasMacProcessGroup::CreateEffectTypes end"}, &missing)) << missing;
	after = CProcessGroup::GetResourceFileRecord();
	EXPECT_EQ(before.fDepth, after.fDepth);
	_host.reset();

	// Without a background container nothing is linked, and the types are declared.
	use_group_setup().dsp.throw_in_init = false;
	use_group_setup().bkg_flag = false;
	start();
	EXPECT_EQ("mmRT msRT ssRT ", type_codes(*_host));
}

// The static pointer follows the latest constructor. A group that goes away may clear it only in a
// way that never leaves it on a destroyed object.
TEST_F(Adapter, TheGroupPointerNamesTheLatestGroupAndNoDestroyedOne)
{
	// The groups are given up through HostReleasePlugIn() and not deleted here, so a and b must
	// not be used after their release.
	auto* a = new rizi::RtasMacProcessGroup("A", 1, nullptr, nullptr, nullptr, 0, "M/A", false);
	EXPECT_EQ(a, rizi::RtasMacProcessGroup::get_process_group_ptr());
	EXPECT_EQ("M/A", rizi::RtasMacProcessGroup::get_rel_plugin_dir());
	auto* b = new rizi::RtasMacProcessGroup("B", 2, nullptr, nullptr, nullptr, 0x800, "M/B", true);
	EXPECT_EQ(b, rizi::RtasMacProcessGroup::get_process_group_ptr());
	EXPECT_EQ("M/B", rizi::RtasMacProcessGroup::get_rel_plugin_dir());
	EXPECT_EQ(0x800u, b->get_category());
	// Releasing the latest group does not bring the pointer back to a, although a is still alive:
	// it becomes null.
	b->HostReleasePlugIn();
	EXPECT_EQ(nullptr, rizi::RtasMacProcessGroup::get_process_group_ptr());
	a->HostReleasePlugIn();
	EXPECT_EQ(nullptr, rizi::RtasMacProcessGroup::get_process_group_ptr());
}

TEST_F(Adapter, TheEditorHoldsItsParameterAgainstTheHostUntilItReleasesIt)
{
	create();
	rizi::HostGuiInterface& editor_host = *_made.gui->get_host();
	// Control 1 is the bypass, so parameter p has control p + 2, here control 5.
	const int p = 3;
	// Two writes in one gesture touch the control once but pass on both values, hence one TOUCH
	// and two VALUE events below. The 200 is the editor's priority.
	ASSERT_TRUE(editor_host.set_param(p, 0.9f, 200));
	ASSERT_TRUE(editor_host.set_param(p, 0.8f, 200));
	EXPECT_EQ(1, _host->count_control_events(HostControlEvent::TOUCH, p + 2));
	EXPECT_EQ(2, _host->count_control_events(HostControlEvent::VALUE, p + 2));
	EXPECT_TRUE(_proc->is_param_touched(p));

	// The host within 0.5 s: refused; its control goes back to the editor's value.
	_host->clear_control_log();
	_host->advance_clock(0.2);
	// The call still returns 0: a refused change is no error for the host, it only has no effect
	// on the parameter.
	ASSERT_EQ(0, _inst->set_control(p + 2, 0.1));
	EXPECT_FLOAT_EQ(0.8f, _made.dsp->get_param_ref(p).get_val_norm());
	EXPECT_EQ(_inst->to_control_value(p + 2, 0.8f), _inst->get_control_value(p + 2));
	// A tick while the editor still holds the parameter must not release the control.
	_proc->fx_idle();
	EXPECT_EQ(0, _host->count_control_events(HostControlEvent::RELEASE, p + 2));

	// Released by the editor: the next tick releases the control once, and the next host change
	// applies at once.
	editor_host.release_param(p, 200);
	_proc->fx_idle();
	// The second tick shows that the release is not sent again.
	_proc->fx_idle();
	EXPECT_EQ(1, _host->count_control_events(HostControlEvent::RELEASE, p + 2));
	EXPECT_FALSE(_proc->is_param_touched(p));
	EXPECT_EQ(0, _proc->get_nbr_touched());
	// The clock has moved by only 0.2 s since the editor's writes, so it is the release, not the
	// end of the 0.5 s, that lets the host through.
	ASSERT_EQ(0, _inst->set_control(p + 2, 0.1));
	EXPECT_FLOAT_EQ(0.1f, _made.dsp->get_param_ref(p).get_val_norm());
	ASSERT_FALSE(_made.gui->_param_list.empty());
	// Host changes reach the editor with priority 100, below the 200 the editor writes with.
	EXPECT_EQ(100, _made.gui->_param_list.back().prio);
	EXPECT_EQ(0, _host->count_control_events(HostControlEvent::TOUCH, 0));  // the host's change touches nothing
}

// Each tick compares the host's tempo with the last one known and passes on a difference only. The
// two probe lists record what arrived, so a repeated value would show up as an extra entry.
TEST_F(Adapter, TheTimerPassesTempoChangesOnOnce)
{
	create();
	_host->set_tempo(120.0);
	_proc->fx_idle();
	EXPECT_EQ(std::vector<float>{120.0f}, _made.gui->_tempo_list);  // the editor gets it at the first tick
	EXPECT_TRUE(_made.dsp->_tempo_list.empty());  // the audio object only on a change
	_host->set_tempo(90.0);
	_proc->fx_idle();
	_proc->fx_idle();
	_proc->fx_idle();
	EXPECT_EQ(std::vector<float>{90.0f}, _made.dsp->_tempo_list);
	EXPECT_EQ((std::vector<float>{120.0f, 90.0f}), _made.gui->_tempo_list);
	// The 100 appears in neither list: setting it does not call the editor or the audio object,
	// and the next tick brings the host's 120 to both.
	_proc->set_tempo_gui(100.0);
	_host->set_tempo(120.0);
	_proc->fx_idle();
	EXPECT_EQ((std::vector<float>{90.0f, 120.0f}), _made.dsp->_tempo_list);
	EXPECT_EQ((std::vector<float>{120.0f, 90.0f, 120.0f}), _made.gui->_tempo_list);
	// NaN, zero, negative and infinite tempos are dropped at the tick, so the lists do not grow
	// and the last good value, 120, stays.
	for (double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0, std::numeric_limits<double>::infinity()}) {
		_host->set_tempo(bad);
		_proc->fx_idle();
	}
	EXPECT_EQ(2u, _made.dsp->_tempo_list.size());
	EXPECT_EQ(120.0, _proc->get_tempo());
}

TEST_F(Adapter, WithoutHostMidiTheTempoStays120)
{
	start();
	// This has to come between start() and create(), because the instance asks for its MIDI node
	// while it is being made.
	_host->set_midi_offered(false);
	_host->set_tempo(90.0);
	create();
	EXPECT_EQ(0, _inst->get_nbr_midi_nodes());
	_proc->fx_idle();
	_proc->fx_idle();
	// The host's 90 never arrives, and the default of 120 goes to the editor at the first tick but
	// not again at the second.
	EXPECT_EQ(std::vector<float>{120.0f}, _made.gui->_tempo_list);
	EXPECT_TRUE(_made.dsp->_tempo_list.empty());
}

// A background job that counts its runs and can be told to fail. It is tied to no audio object, so
// its getter gives null and its setter ignores what it gets.
class CountingJob : public rizi::BkgInterface {
public:
	int _count = 0;
	bool _throw_flag = false;
protected:
	void do_process() override
	{
		// Counted before the throw, so a failing run is counted as well.
		++_count;
		if (_throw_flag) {
			throw std::runtime_error("bad job");
		}
	}
	rizi::DspInterface* do_get_dsp() const override { return nullptr; }
	void do_set_dsp(rizi::DspInterface&) override {}
};

TEST_F(Adapter, BackgroundJobsRunOnlyWhileStartedAndAFailingOneIsLogged)
{
	create();
	auto* container = dynamic_cast<rizi::BkgContainer*>(_proc->get_bkg_ptr());
	ASSERT_NE(nullptr, container);
	CountingJob job;
	container->push(job);
	// The jobs are enabled from creation on, without a call to start_bkg_thread().
	EXPECT_TRUE(_proc->is_bkg_running());
	_proc->fx_idle();
	EXPECT_EQ(1, job._count);
	_proc->stop_bkg_thread();
	_proc->fx_idle();
	EXPECT_EQ(1, job._count);
	EXPECT_EQ(0, _proc->start_bkg_thread());
	job._throw_flag = true;
	// The failing job goes through the static timer entry, since that is where the exception is
	// caught and logged.
	rizi::RtasMacProcess::fx_idle_proc(nullptr, static_cast<rizi::RtasMacProcess*>(_proc));
	EXPECT_NE(-1, find_message(log(), "ERROR runtime_error catched in RtasMacProcess::fx_idle_proc : 'bad job'"));
	job._throw_flag = false;
	_host->set_tempo(77.0);
	rizi::RtasMacProcess::fx_idle_proc(nullptr, static_cast<rizi::RtasMacProcess*>(_proc));
	// One run at the first tick, none while stopped, one that threw and one after it make 3. The
	// failure neither removed the job nor stopped later ticks, and the new tempo still gets
	// through.
	EXPECT_EQ(3, job._count);
	EXPECT_EQ(77.0f, _made.dsp->_tempo_list.back());
	// The container works on this very object, which ends with the test while the process lives on
	// in the fixture, so it must be taken out first.
	container->pop();
}

TEST_F(Adapter, ABackgroundFlagWithoutContainerRunsNothing)
{
	use_group_setup().bkg_flag = false;
	create();
	EXPECT_EQ(nullptr, _proc->get_bkg_ptr());
	_proc->start_bkg_thread();
	_proc->fx_idle();  // no container to run: nothing happens
	// There is no state to check: reaching this line without a crash is the result.
	SUCCEED();
}

// The teardown restores the audio object, the MIDI manager and the editor while they still
// see one another, then deletes the audio object first (the MIDI manager and the editor hold
// pointers to it), the MIDI objects, the editor and last the background container.
TEST_F(Adapter, TheTeardownRestoresEverythingBeforeItDeletesTheAudioObjectFirst)
{
	const struct {
		bool midi_flag;
		// The yes and no entries tell which objects were still alive at that moment. With MIDI on,
		// the MIDI objects outlive the audio object but are gone when the editor is deleted.
		std::vector<std::string> want;
	} case_arr[] = {
		{true, {"dsp restore", "gui restore", "dsp deleted, midi yes, gui yes", "gui deleted, midi no", "bkg deleted"}},
		{false, {"dsp restore", "gui restore", "dsp deleted, midi no, gui yes", "gui deleted, midi no", "bkg deleted"}},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.midi_flag ? "midi on" : "midi off");
		use_group_setup().midi_flag = c.midi_flag;
		create();
		// Declaring the types already built and deleted a throw-away audio object, whose entries
		// must not be mixed with those of the instance.
		use_made().teardown.clear();
		_host->release_instance(_inst);
		_inst = nullptr;
		_proc = nullptr;
		EXPECT_EQ(c.want, use_made().teardown);
		_host.reset();
	}
}

TEST_F(Adapter, HiddenParametersGetNoHostControls)
{
	use_group_setup().dsp.hide_parameters = 1.0;
	create();
	// The one control left is the bypass.
	EXPECT_EQ(1, _inst->get_nbr_controls());
	EXPECT_EQ(1u, _inst->list_chunks().size());
	EXPECT_NE(-1, find_message(log(), "RtasMacProcess::create_controls adding 0 controls"));
	// The parameters still take values from the host side and the editor; only the control events
	// are missing, as there is no control to touch.
	EXPECT_TRUE(_proc->set_param_host(2, 0.5f, 200));
	EXPECT_TRUE(_made.gui->get_host()->set_param(2, 0.5f, 200));
	EXPECT_EQ(0u, _host->get_control_log().size());
	// A NaN answer hides the parameters too, just as it counts as yes for can_mono.
	use_group_setup().dsp.hide_parameters = std::numeric_limits<double>::quiet_NaN();
	create();
	EXPECT_EQ(1, _inst->get_nbr_controls());
}

// Values and indices without a meaning give an empty text and still return 0, so a host never sees
// an error for them.
TEST_F(Adapter, ValueTextsOfEveryControlIndex)
{
	create();
	char txt[64];
	const struct {
		int32_t control;
		int32_t value;
		const char* text;
	} case_arr[] = {
		{1, 0, "Not Bypassed"},
		{1, 1, "Bypassed"},
		{1, 2, ""},
		{1, -1, ""},
		{0, 0, ""},
		{-3, 0, ""},
		{10, 0, ""},
		{11, 0, ""},
		{1000, 0, ""},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.control);
		// The buffer starts with other text, so an expected empty string passes only if the call
		// really writes one.
		std::strcpy(txt, "garbage");
		EXPECT_EQ(0, _proc->MapControlValToString(c.control, c.value, txt, sizeof(txt)));
		EXPECT_STREQ(c.text, txt);
	}
	// A parameter without unit: the value, then one space.
	ASSERT_EQ(0, _proc->MapControlValToString(2, INT32_MIN, txt, sizeof(txt)));
	EXPECT_EQ(' ', txt[std::strlen(txt) - 1]);
	// A size of 4 leaves room for three characters and the closing zero, so "Not Bypassed" is cut
	// to "Not".
	ASSERT_EQ(0, _proc->MapControlValToString(1, 0, txt, 4));
	EXPECT_STREQ("Not", txt);
	EXPECT_NE(-1, find_message(log(), "ERROR RtasMacProcess::MapControlValToString"));
}

TEST_F(Adapter, HostObjectsAnswerTheirPropertiesAndPassRequestsOn)
{
	create("msRT");
	rizi::HostDspInterface& dsp_host = *_made.dsp->get_host();
	rizi::HostGuiInterface& gui_host = *_made.gui->get_host();
	EXPECT_EQ(1.0, dsp_host.get_property("can_tempo"));
	EXPECT_EQ(0.0, dsp_host.get_property("param_quantization"));
	EXPECT_EQ(0.0, dsp_host.get_property("something"));
	EXPECT_EQ(0.0, gui_host.get_property("can_tempo"));
	EXPECT_EQ(0.0, gui_host.get_property("can_resize_window"));
	EXPECT_EQ("RTAS", gui_host.get_string_property("interface_standard"));
	EXPECT_EQ("", gui_host.get_string_property("interface_info"));
	EXPECT_EQ("", gui_host.get_string_property("x"));
	EXPECT_FALSE(gui_host.resize_window(10, 10));
	EXPECT_EQ(nullptr, dsp_host.use_param_reorder());
	// msRT: mono in, stereo out; the pin is not looked at.
	EXPECT_TRUE(dsp_host.is_input_connected(0, 0));
	EXPECT_FALSE(dsp_host.is_input_connected(7, 1));
	EXPECT_TRUE(dsp_host.is_input_connected(0, 2));
	EXPECT_TRUE(dsp_host.is_output_connected(0, 1));
	EXPECT_EQ(_proc->get_midi_mgr_ptr(), dsp_host.use_midi_interface());
	EXPECT_EQ(_proc->get_midi_mgr_ptr(), gui_host.use_midi_interface());
	EXPECT_NE(nullptr, dsp_host.use_midi_interface());
	const std::vector<std::string> l = log();
	EXPECT_NE(-1, find_message(l, "INFO HostGuiRtasMac::get_property : can_tempo"));
	EXPECT_NE(-1, find_message(l, "INFO HostGuiRtasMac::get_property with can_resize_window"));
	EXPECT_NE(-1, find_message(l, "INFO HostDspRtasMac::get_property ask for param_quantization"));
	// The two counters are added, so this checks the total of calls to the editor and not how they
	// divide.
	EXPECT_EQ(2, _made.gui->_nbr_init + _made.gui->_nbr_default_state);

	use_group_setup().midi_flag = false;
	_host.reset();
	create("mmRT");
	EXPECT_EQ(nullptr, _made.dsp->get_host()->use_midi_interface());
	EXPECT_FALSE(_made.dsp->get_host()->is_output_connected(0, 1));
	EXPECT_EQ(nullptr, _proc->get_midi_dev_sel_rtas_comp_ptr());
	EXPECT_EQ(1, _inst->get_nbr_midi_nodes());  // the node exists without MIDI objects
	const DirectMidiPacket p = rizihost::HostInstance::make_packet(0, {0x90, 60, 100});
	// The 1 is no packet count: a delivery of four packets to one node returns 1 as well.
	EXPECT_EQ(1, _inst->deliver_midi(&p, 1));  // and drops what it gets
}

TEST_F(Adapter, ThePluginFolderIsUnderTheLocalLibrary)
{
	create();
	EXPECT_EQ(_home->get_local_library() + "/Quarnel/Vortigan", _proc->get_plugin_dir());
	EXPECT_EQ(_home->get_local_library() + "/Quarnel/Vortigan", _made.dsp->get_host()->get_plugin_dir());
	EXPECT_EQ(_home->get_local_library() + "/Quarnel/Vortigan", _made.gui->get_host()->get_plugin_dir());
	EXPECT_NE(-1, find_message(log(), "INFO HostDspRtasMac::do_get_plugin_dir return '" + _home->get_local_library()));
	_proc->set_rel_plugin_dir("x/y");
	EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::set_rel_plugin_dir 'x/y'"));
	// This comes last because it takes away the folder that the lookups above depend on. The
	// quotes keep a path with spaces in one piece for the shell.
	const std::string cmd = "rm -rf '" + _home->get_local_library() + "'";
	ASSERT_EQ(0, std::system(cmd.c_str()));
	EXPECT_EQ("", _proc->get_plugin_dir());
	EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::get_plugin_dir end with dir_name = ''"));
}

// The first byte is the length and no closing zero is needed, so the text is read by count.
std::string pstr(const unsigned char* p)
{
	return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The text must have at most 255 characters: the length is kept in one byte, and the buffers here
// have 256 bytes with the length included.
void make_pstr(unsigned char* p, const std::string& s)
{
	p[0] = uint8_t(s.size());
	std::memcpy(p + 1, s.data(), s.size());
}

TEST(AdapterPaths, LengthPrefixedStringsAndTheFolderWalk)
{
	unsigned char a[256];
	unsigned char b[256];
	make_pstr(a, "abc");
	make_pstr(b, "");
	// An empty second string must change nothing, whether it is put after or before the first.
	rizi::RtasMacProcess::pstrcat(a, b);
	rizi::RtasMacProcess::pstrinsert(a, b);
	EXPECT_EQ("abc", pstr(a));
	make_pstr(b, "xy");
	rizi::RtasMacProcess::pstrcat(a, b);
	EXPECT_EQ("abcxy", pstr(a));
	// The insertion goes to the front: "xy" before "abcxy" gives "xyabcxy", where pstrcat would
	// have added it at the end.
	rizi::RtasMacProcess::pstrinsert(a, b);
	EXPECT_EQ("xyabcxy", pstr(a));
	make_pstr(a, "");
	rizi::RtasMacProcess::pstrinsert(a, b);
	EXPECT_EQ("xy", pstr(a));
	// Never past 255 characters.
	make_pstr(a, std::string(250, 'a'));
	make_pstr(b, std::string(10, 'b'));
	// 250 + 10 characters do not fit, so only the first 5 of b are taken.
	rizi::RtasMacProcess::pstrcat(a, b);
	EXPECT_EQ(std::string(250, 'a') + "bbbbb", pstr(a));
	// The target is already full; the length must stay at 255 and not wrap round in its single
	// byte.
	rizi::RtasMacProcess::pstrinsert(a, b);
	EXPECT_EQ(255, a[0]);

	unsigned char path[256];
	// Id 2 is the root folder of an HFS volume, so the path is just the volume's name and a colon.
	rizi::RtasMacProcess::pathname_from_dirid(2, -100, path);
	EXPECT_EQ("Macintosh HD:", pstr(path));
	rizi::RtasMacProcess::pathname_from_dirid(987654321, -100, path);  // no such folder: empty, no endless walk
	EXPECT_EQ("", pstr(path));
	TestHome home(true);
	SInt16 vol = 0;
	SInt32 dir = 0;
	ASSERT_EQ(noErr, rizi::find_folder(kLocalDomain, kAudioComponentsFolderType, vol, dir));
	rizi::RtasMacProcess::pathname_from_dirid(dir, vol, path);
	// The expected form has no leading slash, colons for slashes and a closing colon: "/a/b"
	// becomes "a:b:" behind the volume name.
	std::string mac_path = home.get_components().substr(1) + ":";
	for (char& c : mac_path) {
		c = (c == '/') ? ':' : c;
	}
	EXPECT_EQ("Macintosh HD:" + mac_path, pstr(path));
	// A path longer than 255 characters does not fit: empty, not cut into someone else's memory.
	std::string deep = home.get_path();
	// Each round adds 24 characters with the slash, 720 in all, far past the limit of 255. The
	// single names stay short enough for the file system.
	for (int i = 0; i < 30; ++i) {
		deep += "/folder_with_a_long_name";
	}
	ASSERT_EQ(0, std::system(("mkdir -p '" + deep + "'").c_str()));
	FSRef ref;
	ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(deep.c_str()), &ref, nullptr));
	FSCatalogInfo info;
	ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr));
	// The fill makes sure that the zero length found afterwards was written by the call and was
	// not there before.
	std::memset(path, 0xAB, sizeof(path));
	rizi::RtasMacProcess::pathname_from_dirid(long(info.nodeID), info.volume, path);
	EXPECT_EQ(0, path[0]);
}

// The folder walk at the limit: a path of exactly 255 characters is whole, one of 256 is empty
// (never cut to 255).
TEST(AdapterPaths, TheFolderWalkTakesAFull255CharacterPathAndNotOneMore)
{
	TestHome home(true);
	const std::string base = home.get_path();
	// "Macintosh HD:" + the path without its leading slash + ":".
	const size_t fixed = 13 + base.size();
	// The slash and a folder name of at least one character must still fit, or the length below
	// would wrap round, being unsigned.
	ASSERT_LT(fixed + 2, size_t(255));
	for (const size_t len : {size_t(255), size_t(256)}) {
		// The slash adds 1 to the fixed part and the name fills the rest. With a base of 60
		// characters fixed is 73, and 73 + 1 + 181 gives 255.
		const std::string dir = base + "/" + std::string(len - fixed - 1, 'f');
		ASSERT_EQ(0, std::system(("mkdir -p '" + dir + "'").c_str()));
		FSRef ref;
		ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(dir.c_str()), &ref, nullptr));
		FSCatalogInfo info;
		ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr));
		unsigned char path[256];
		std::memset(path, 0xAB, sizeof(path));
		rizi::RtasMacProcess::pathname_from_dirid(long(info.nodeID), info.volume, path);
		if (len == 255) {
			std::string mac_path = dir.substr(1) + ":";
			for (char& c : mac_path) {
				c = (c == '/') ? ':' : c;
			}
			EXPECT_EQ("Macintosh HD:" + mac_path, pstr(path));
			EXPECT_EQ(255, path[0]);
		} else {
			EXPECT_EQ(0, path[0]);
		}
	}
}

}  // namespace

namespace {

using namespace adapter_test;
using rizihost::HostControlEvent;

class AdapterAudioThread : public InProcFixture {};

// The audio thread only changes the parameter and notes it; the timer tick later tells the editor
// and the host. The test therefore checks after the block that nothing has gone out, and after the
// tick that everything has.
TEST_F(AdapterAudioThread, MidiWritesReachTheHostControlAndTheEditorAtTheNextTick)
{
	create();
	const int p = 2;  // NRPN 2 drives parameter 2
	// An NRPN write: controllers 99 and 98 give the parameter number, 6 and 38 the high and low
	// seven bits of the data. 32 x 128 = 4096 of 16383 is about 0.25.
	const DirectMidiPacket nrpn[4] = {
		rizihost::HostInstance::make_packet(0, {0xB0, 99, 0}),
		rizihost::HostInstance::make_packet(0, {0xB0, 98, p}),
		rizihost::HostInstance::make_packet(0, {0xB0, 6, 32}),
		rizihost::HostInstance::make_packet(0, {0xB0, 38, 0}),
	};
	std::vector<float> l(64, 0.0f), r(64, 0.0f);
	float* io[2] = {l.data(), r.data()};
	ASSERT_EQ(0, _inst->render(io, io, 64));  // the first block takes the factory bank
	ASSERT_EQ(1, _inst->deliver_midi(nrpn, 4));
	// Creation and the first block may have left entries, so both records are emptied to hold only
	// what the controller causes.
	_made.gui->_param_list.clear();
	_host->clear_control_log();
	size_t nbr_alloc = 0;
	{
		// The scope covers the render call alone, and the count is copied out before it closes, so
		// that what the checks allocate is not counted. The audio thread must not allocate even
		// when a block carries MIDI.
		testsupport::AllocScope alloc;
		ASSERT_EQ(0, _inst->render(io, io, 64));
		nbr_alloc = alloc.count();
	}
	EXPECT_EQ(0u, nbr_alloc);
	EXPECT_NEAR(32.0 * 128 / 16383, _made.dsp->get_param_ref(p).get_val_norm(), 1e-6);
	// Nothing reached the editor or the host from the audio thread.
	EXPECT_TRUE(_made.gui->_param_list.empty());
	EXPECT_EQ(0u, _host->get_control_log().size());
	EXPECT_FALSE(_proc->is_param_touched(p));

	_proc->fx_idle();
	ASSERT_EQ(1u, _made.gui->_param_list.size());
	EXPECT_EQ(p, _made.gui->_param_list[0].index);
	// Controllers write with priority 125, above the 100 of host automation, which is why the host
	// is refused below.
	EXPECT_EQ(125, _made.gui->_param_list[0].prio);
	EXPECT_EQ(1, _host->count_control_events(HostControlEvent::TOUCH, p + 2));
	EXPECT_EQ(1, _host->count_control_events(HostControlEvent::VALUE, p + 2));
	EXPECT_TRUE(_proc->is_param_touched(p));
	_proc->fx_idle();
	EXPECT_EQ(1, _host->count_control_events(HostControlEvent::VALUE, p + 2));  // passed on once

	// The controller holds the parameter at 125 against host automation for 0.5 s.
	_host->advance_clock(0.3);
	ASSERT_EQ(0, _inst->set_control(p + 2, 0.9));
	EXPECT_NEAR(32.0 * 128 / 16383, _made.dsp->get_param_ref(p).get_val_norm(), 1e-6);
	// Now 0.6 s have passed, so the hold has run out. The tick releases the control, and the same
	// host value that was refused before is taken.
	_host->advance_clock(0.3);
	_proc->fx_idle();
	EXPECT_EQ(1, _host->count_control_events(HostControlEvent::RELEASE, p + 2));
	ASSERT_EQ(0, _inst->set_control(p + 2, 0.9));
	EXPECT_NEAR(0.9, _made.dsp->get_param_ref(p).get_val_norm(), 1e-6);
}

}  // namespace
