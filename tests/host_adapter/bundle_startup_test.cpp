// Bundle start-up, process group and effect types, instance start, host controls, parameter
// writes and the main-loop timer, through the real bundle on the stand-in host.

#include "AdapterOracle.h"
#include "BundleFixture.h"

#include "lib/rizi/ProgramSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

using namespace adapter_test;
using rizihost::HostChunk;
using rizihost::HostControlEvent;
using rizihost::HostInstance;

// Adds nothing to BundleFixture; it gives these tests a suite name of their own. They work through
// what the fixture provides: _home for paths, _host for the loaded bundle, create() for instances
// and log() for the messages written so far.
class BundleStartUp : public BundleFixture {};

// Calls no create(), so what it checks comes from loading the bundle and building its process
// group, before the test asks for an instance.
TEST_F(BundleStartUp, FindsItselfWritesItsLogAndDeclaresThreeTypes)
{
	std::ifstream log_file(_home->get_log_path());
	EXPECT_TRUE(log_file.good()) << _home->get_log_path();
	const std::vector<std::string> l = log();
	std::string missing;
	// The order matters as much as the texts. The objects used to work out the types are linked,
	// initialised, restored and deleted before "CreateEffectTypes end", so the RtasMacProcess
	// destructor lines here belong to that temporary process and not to an instance of the test.
	EXPECT_TRUE(has_in_order(l, {"INFO CProcessGroup::CreateProcessGroup begin", "INFO CProcessGroup::CreateProcessGroup set_resource_method", "WARNING Bundle path found...", "INFO CProcessGroup::CreateProcessGroup ***shared presets activated***", std::string("INFO Plugin path = ") + VORTIGAN_BUNDLE, "INFO Plugin dir = /Library", "INFO CProcessGroup::CreateProcessGroup extra_init_plugin", "INFO CProcessGroup::CreateProcessGroup new RtasMacProcessGroup", "INFO rel_plugin_dir ret_val = Quarnel/Vortigan", "INFO is_midi_enabled true", "INFO RtasMacProcessGroup::RtasMacProcessGroup begin", "INFO RtasMacProcessGroup::ctor end", "INFO RtasMacProcessGroup::RtasMacProcessGroup end", "INFO RtasMacProcessGroup::Initialize begin", "INFO RtasMacProcessGroup::CreateEffectTypes begin", "INFO RtasMacProcessGroup::CreateEffectTypes dummy dsp", "INFO RtasMacProcessGroup::CreateEffectTypes dummy bkg", "INFO RtasMacProcessGroup::CreateEffectTypes linking...", "INFO RtasMacProcessGroup::CreateEffectTypes dsp init...", "INFO RtasMacProcessGroup::CreateEffectTypes can_stereo_to_stereo = 1", "INFO RtasMacProcessGroup::CreateEffectTypes can_mono_to_mono = 1", "INFO RtasMacProcessGroup::CreateEffectTypes can_mono_to_stereo = 1", "INFO RtasMacProcessGroup::CreateEffectTypes mono to mono...", "INFO RtasMacProcessGroup::CreateEffectTypes mono to stereo...", "INFO RtasMacProcessGroup::CreateEffectTypes stereo to stereo...", "INFO RtasMacProcessGroup::CreateEffectTypes adding mono to mono...", "INFO RtasMacProcessGroup::CreateEffectTypes adding mono to stereo...", "INFO RtasMacProcessGroup::CreateEffectTypes adding stereo to stereo...", "INFO RtasMacProcessGroup::CreateEffectTypes dsp restore...", "INFO RtasMacProcessGroup::CreateEffectTypes deleting...", "INFO RtasMacProcess::dtor begin", "INFO RtasMacProcess::dtor end", "INFO HostDspRtasMac::dtor called", "INFO RtasMacProcessGroup::CreateEffectTypes end", "INFO RtasMacProcessGroup::Initialize end"}, &missing)) << missing;
	EXPECT_EQ(-1, find_message(l, "ERROR RtasMac"));
	EXPECT_EQ(-1, find_message(l, "ERROR CProcessGroup"));
	EXPECT_EQ(-1, find_message(l, "ERROR ***"));

	EXPECT_EQ("Vortigan", _host.get_plugin_names());
	EXPECT_EQ(123, _host.get_version());
	// Starts at zero so that the comparison with "Kzwt" below shows the call really filled it in.
	OSType maker = 0;
	EXPECT_EQ("Quarnel\nKzwt\n", _host.get_manufacturer_names(&maker));
	EXPECT_EQ(make_plugin_fcc("Kzwt"), maker);
	const std::vector<rizihost::HostEffectType> types = _host.list_effect_types();
	// Stops the test here if the count is wrong, because the loop below indexes the first three
	// entries directly.
	ASSERT_EQ(3u, types.size());
	// The position in the list is checked too: mono to mono, mono to stereo, stereo to stereo, the
	// order in which the log shows them being added. The BundleFallback tests rely on it when they
	// create type 2 and feed it two channels.
	const struct {
		const char* code;
		int in, out;
	} want[3] = {{"mmRT", 1, 1}, {"msRT", 1, 2}, {"ssRT", 2, 2}};
	for (int t = 0; t < 3; ++t) {
		SCOPED_TRACE(want[t].code);
		EXPECT_EQ(make_plugin_fcc(want[t].code), types[size_t(t)]._id);
		EXPECT_EQ(want[t].in, types[size_t(t)]._nbr_in);
		EXPECT_EQ(want[t].out, types[size_t(t)]._nbr_out);
		EXPECT_EQ(make_plugin_fcc("Wqx4"), types[size_t(t)]._plugin_id);
		EXPECT_EQ(make_plugin_fcc("Kzwt"), types[size_t(t)]._manufacturer_id);
		EXPECT_EQ(0u, types[size_t(t)]._category);
		EXPECT_EQ(6, types[size_t(t)]._sample_rate_support);
		EXPECT_EQ((std::vector<int32_t>{8, 48}), types[size_t(t)]._gestalt_arr);
		EXPECT_EQ("Vortigan", types[size_t(t)]._name);
	}
	// Zero depth with equal counts means that each switch to the plug-in's resource file during
	// loading was matched by a switch back.
	const PlugInResourceFileRecord rec = _host.get_resource_file_record();
	EXPECT_EQ(0, rec.fDepth);
	EXPECT_EQ(rec.fUses, rec.fRestores);
}

// The start is done in steps, but every line of it is EffectInit's: the steps write theirs
// with its function text, from the first to the last.
TEST_F(BundleStartUp, EveryLineOfTheStartCarriesEffectInitsFunction)
{
	// The returned instance is not needed; the start it performs writes the lines under test.
	create("ssRT");
	// Fewer records than there are log lines between begin and end: functions called by the steps,
	// such as create_dsp, log there as well, and their lines are not part of the 32 counted below.
	const std::vector<LogRecord> lines = read_last_start_lines(_home->get_log_path());
	// Must come before front() and back(), which are undefined on an empty vector.
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ("RtasMacProcess::EffectInit begin", lines.front().message);
	EXPECT_EQ("RtasMacProcess::EffectInit end", lines.back().message);
	// begin, the 30 lines of the steps ("getting dsp..." to "show rtas menu ..."), end.
	EXPECT_EQ(32u, lines.size());
	// Compares the function text exactly, so moving a log call into a helper that reports its own
	// function name fails here. The message is printed to show which line it was.
	for (const LogRecord& r : lines) {
		EXPECT_EQ(EFFECT_INIT_FUNCTION, r.function) << r.message;
	}
}

// Starts one instance of each type, one after the other, and releases each before the next. The
// sample rate and the channel counts of the type are woven into the expected messages.
TEST_F(BundleStartUp, InstancesStartInOrderWithTheChannelsOfTheirType)
{
	const struct {
		const char* code;
		int in, out;
	} type_arr[3] = {{"mmRT", 1, 1}, {"msRT", 1, 2}, {"ssRT", 2, 2}};
	for (const auto& t : type_arr) {
		SCOPED_TRACE(t.code);
		// The counters belong to the host and keep growing over the loop, so the checks below use
		// the difference for this one instance instead of totals.
		const PlugInResourceFileRecord before = _host.get_resource_file_record();
		HostInstance& inst = create(t.code, 48000);
		const std::vector<std::string> l = log();
		// The search begins after the process group's own messages, so nothing logged while the
		// types were being set up can be taken for an instance's start.
		const int begin = find_message(l, "INFO RtasMacProcess::EffectInit begin", find_message(l, "RtasMacProcessGroup::Initialize end"));
		// A result of -1 would put the iterator below in front of the vector's beginning.
		ASSERT_GE(begin, 0);
		std::vector<std::string> l_inst(l.begin() + begin, l.end());
		std::string missing;
		// Fixes the sequence of the start: audio, background and editor objects are created and
		// linked, then initialised, then given their default states, and after that come the
		// format, the controls, bank 0 with program 0, MIDI and the idle timer. The view is
		// created after "EffectInit end", so its two lines close the list.
		EXPECT_TRUE(has_in_order(l_inst, {"INFO RtasMacProcess::EffectInit begin", "INFO RtasMacProcess::EffectInit getting dsp...", "INFO create_dsp begin", "INFO create_dsp end", "INFO HostDspRtasMac::ctor called", "INFO RtasMacProcess::EffectInit getting bkg...", "INFO create_bkg begin", "INFO PluginBkg defined", "INFO create_bkg end", "INFO RtasMacProcess::EffectInit load_bank_from_rsc...", "INFO RtasMacProcess::load_bank_from_rsc begin", "INFO RtasMacProcess::load_bank_from_rsc end with ret_val = 0", "INFO RtasMacProcess::EffectInit _shared_bank.init...", "INFO RtasMacProcess::EffectInit getting gui...", "INFO create_gui begin", "INFO create_gui end", "INFO RtasMacProcess::EffectInit linking...", "INFO RtasMacProcess::EffectInit new window...", "INFO RtasMacProcess::EffectInit _priority_list...", "INFO RtasMacProcess::EffectInit midi...", "INFO RtasMacMidiDevSelComp::ctor called", "INFO RtasMacMidiDevSelComp::set_midi_mgr midi_mgr = ", "INFO RtasMacProcess::EffectInit dsp init...", "INFO HostDspRtasMac::init called _plugin_ptr = ", "INFO RtasMacProcess::start_bkg_thread called", "INFO RtasMacProcess::EffectInit midi init...", "INFO RtasMacMidiDevSelComp::do_scan_dev_in begin", "INFO RtasMacMidiDevSelComp::do_scan_dev_in end", "INFO RtasMacMidiDevSelComp::do_scan_dev_out called", "INFO RtasMacMidiDevSelComp::init begin", "INFO RtasMacMidiDevSelComp::init end ret_val = 0", "INFO RtasMacMidiDevSelComp::do_select_dev_in called", "INFO RtasMacMidiDevSelComp::do_select_dev_in selected", "INFO RtasMacMidiDevSelComp::do_remove_dev_out called", "INFO RtasMacProcess::EffectInit gui init...", "INFO RtasMacProcess::EffectInit SettingMgr...", "INFO RtasMacProcess::EffectInit dsp default state...", "INFO RtasMacProcess::EffectInit midi default state...", "INFO RtasMacProcess::EffectInit gui default state...", "INFO RtasMacProcess::EffectInit dsp sample freq 48000 = ", "INFO RtasMacProcess::EffectInit configuring format for dsp", "INFO RtasMacProcess::EffectInit _num_inputs = " + std::to_string(t.in), "INFO RtasMacProcess::EffectInit _num_outputs = " + std::to_string(t.out), "INFO RtasMacProcess::EffectInit create controls", "INFO RtasMacProcess::create_controls begin", "INFO RtasMacProcess::create_controls adding 100 controls", "INFO RtasMacProcess::create_controls add chunk QVOC", "INFO RtasMacProcess::create_controls end", "INFO RtasMacProcess::EffectInit loading bank 0", "INFO RtasMacProcess::EffectInit set_program 0", "INFO RtasMacProcess::EffectInit MIDILogIn", "INFO RtasMacProcess::EffectInit MIDILogIn OK", "INFO RtasMacProcess::EffectInit new CEffectMIDIDirectDeliveryNode", "INFO RtasMacProcess::EffectInit CEffectMIDIDirectDeliveryNode Initialize", "INFO RtasMacProcess::EffectInit install fx_idle", "INFO RtasMacProcess::EffectInit show rtas menu", "INFO show rtas menu ...", "INFO RtasMacProcess::EffectInit end", "INFO RtasMacProcess::CreateCPlugInView", "INFO width : 736 - height : 617 - _view_ptr : "}, &missing)) << missing;
		EXPECT_EQ(-1, find_message(l_inst, "GuiSetupInterface"));
		EXPECT_EQ(-1, find_message(l_inst, "ERROR RtasMacProcess"));
		EXPECT_EQ(t.in, inst.get_nbr_inputs());
		EXPECT_EQ(t.out, inst.get_nbr_outputs());
		EXPECT_EQ(1, inst.get_nbr_midi_nodes());
		const PlugInResourceFileRecord after = _host.get_resource_file_record();
		EXPECT_EQ(0, after.fDepth);
		// One start switches to the resource file once and back once, whichever type it is.
		EXPECT_EQ(1, after.fUses - before.fUses);
		EXPECT_EQ(1, after.fRestores - before.fRestores);
		// Released inside the loop so that the destructor has written its messages before the
		// check after the loop reads the log.
		_host.release_instance(&inst);
	}
	// The background thread is told to stop before the audio object is destroyed; swapping the two
	// steps in the destructor fails this check.
	const std::vector<std::string> l = log();
	EXPECT_TRUE(has_in_order(l, {"INFO RtasMacProcess::dtor begin", "INFO RtasMacProcess::stop_bkg_thread called",
	                             "INFO HostDspRtasMac::dtor called", "INFO RtasMacProcess::dtor end"}));
}

// Three numberings meet here. Control 1 is the bypass, and parameter i is control i + 2 with the
// ID i + 1: parameter 0 is control 2 with ID 1, and parameter 99 is control 101 with ID 100. With
// 100 parameters that makes 101 controls.
TEST_F(BundleStartUp, DeclaresTheBypassAndOneLinearControlPerParameterWithTheirTexts)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	ASSERT_EQ(101, inst.get_nbr_controls());
	const PlugInControlInfo bypass = inst.get_control_info(1);
	EXPECT_EQ(int32_t(make_plugin_fcc("bypa")), bypass.fID);
	EXPECT_EQ(kControlKind_Discrete, bypass.fKind);
	EXPECT_EQ(2, bypass.fNumSteps);
	EXPECT_EQ(0, bypass.fDefaultValue);
	EXPECT_EQ(1, bypass.fAutomatable);
	EXPECT_STREQ("Master Bypass", bypass.fName);
	EXPECT_EQ(1, inst.use_process().HostGetMasterBypassControl());
	EXPECT_EQ("Not Bypassed", inst.get_control_text(1, 0));
	EXPECT_EQ("Bypassed", inst.get_control_text(1, 1));
	EXPECT_EQ("", inst.get_control_text(1, 2));  // no text of its own: an empty one, not garbage
	// The size counts the terminating zero: with room for 4 characters, "Not Bypassed" is cut to
	// the three letters "Not".
	EXPECT_EQ("Not", inst.get_control_text(1, 0, 4));
	for (int i = 0; i < 100; ++i) {
		SCOPED_TRACE(i);
		const PlugInControlInfo info = inst.get_control_info(i + 2);
		EXPECT_EQ(i + 1, info.fID);
		EXPECT_EQ(kControlKind_Continuous, info.fKind);
		// 10001 values make 10000 equal steps from 0 to 1, so the four values tried below fall on
		// whole steps (0, 2500, 5000 and 10000) and rounding cannot change the expected text.
		EXPECT_EQ(10001, info.fNumSteps);
		EXPECT_EQ(1, info.fAutomatable);
		EXPECT_EQ(oracle.get_name(i), info.fName);
		for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
			// Goes the way a host does: the normalised value becomes a control value, and the
			// instance turns that back into text. The result must match what the oracle gives for
			// the same parameter and value.
			EXPECT_EQ(oracle.get_text(i, v), inst.get_control_text(i + 2, inst.to_control_value(i + 2, v)));
		}
	}
	const std::vector<OSType> chunks = inst.list_chunks();
	ASSERT_EQ(1u, chunks.size());
	EXPECT_EQ(make_plugin_fcc("QVOC"), chunks[0]);
	char name[64] = {0};
	OSType id = 0;
	ASSERT_EQ(0, inst.use_process().HostGetChunkInfo(0, &id, name, sizeof(name)));
	EXPECT_STREQ("Quarnel object chunk", name);
}

// Follows one parameter through a plain host change, a restored preset, a host change refused
// during the hold, and the release of the hold. Each stage depends on the clock and values left by
// the one before, so the order of the blocks cannot be changed.
TEST_F(BundleStartUp, HostChangesReachTheParameterUnlessARestoredPresetHoldsIt)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	const int p = oracle.find_param("Tone Freq");
	ASSERT_GE(p, 0);
	ASSERT_TRUE(oracle.use_dsp().get_param_ref(p).is_morphable());  // a program sets morphable ones
	// The step below stores a program with this parameter at 0.75, which would prove nothing if
	// programs did not carry the parameter.
	automate(inst, p, 0.25);
	EXPECT_FLOAT_EQ(0.25f, state_values(inst)[size_t(p)]);
	EXPECT_EQ(0u, _host.get_control_log(&inst).size());  // the host's own change is not echoed

	// A preset restored from the host holds its parameters at 140 for 0.5 s.
	rizi::ProgramSlot slot;
	// The preset is built in the oracle and not in the instance under test, so the instance can
	// learn of 0.75 only through the restored chunk.
	oracle.use_dsp().get_param_ref(p).write_val_norm(0.75f);
	oracle.use_dsp().get_program(slot);
	// The buffer must have the slot's full object size before write_to_memory, which gets a bare
	// pointer and no length.
	std::vector<unsigned char> image(size_t(slot.get_object_size()));
	slot.write_to_memory(image.data());
	const HostChunk qvps = HostInstance::make_chunk(make_plugin_fcc("QVPS"), image.data(), int32_t(image.size()),
	                                                make_plugin_fcc("Kzwt"), 123);
	// Drops earlier events so that the counts of 100 below, one per parameter, belong to this
	// restore alone.
	_host.clear_control_log();
	ASSERT_EQ(0, inst.restore_chunk(make_plugin_fcc("QVPS"), qvps));
	const std::vector<float> values = state_values(inst);
	EXPECT_FLOAT_EQ(0.75f, values[size_t(p)]);
	EXPECT_EQ(100, _host.count_control_events(HostControlEvent::TOUCH, 0));
	EXPECT_EQ(100, _host.count_control_events(HostControlEvent::VALUE, 0));
	for (const HostControlEvent& e : _host.get_control_log()) {
		if (e._kind == HostControlEvent::VALUE) {
			// Subtracting 2 turns a control number into a parameter index, so control 2 reads
			// values[0]. This relies on the restore sending no value for control 1, the bypass,
			// which has no entry in the vector.
			EXPECT_EQ(inst.to_control_value(e._control, values[size_t(e._control - 2)]), e._value);
		}
	}

	// Host automation (100) within the hold: refused, and the control goes back to the parameter.
	_host.clear_control_log();
	// Takes the clock 0.1 s past the load, well inside the 0.5 s hold.
	_host.advance_clock(0.1);
	automate(inst, p, 0.1);
	EXPECT_FLOAT_EQ(0.75f, state_values(inst)[size_t(p)]);
	// Exactly one event is expected, the correction itself: the host moved its control to 0.1 and
	// the plug-in writes 0.75 back. Being an ASSERT, it also guards the two reads of element 0.
	ASSERT_EQ(1u, _host.get_control_log().size());
	EXPECT_EQ(HostControlEvent::VALUE, _host.get_control_log()[0]._kind);
	EXPECT_EQ(inst.to_control_value(p + 2, 0.75), _host.get_control_log()[0]._value);
	EXPECT_EQ(inst.to_control_value(p + 2, 0.75), inst.get_control_value(p + 2));

	// Released at the first tick more than 0.5 s after the load, once each.
	tick();
	EXPECT_EQ(0, _host.count_control_events(HostControlEvent::RELEASE, 0));
	// 0.1 + 0.45 = 0.55 s since the load, just past the hold, so the next tick may release the
	// controls.
	_host.advance_clock(0.45);
	tick();
	EXPECT_EQ(100, _host.count_control_events(HostControlEvent::RELEASE, 0));
	// A further tick must leave the total at 100; a release repeated on each tick would raise it
	// to 200.
	tick();
	EXPECT_EQ(100, _host.count_control_events(HostControlEvent::RELEASE, 0));
	// The same change that was refused during the hold is now accepted, which shows that the
	// release freed the parameter as well as the host's controls.
	automate(inst, p, 0.1);
	EXPECT_FLOAT_EQ(0.1f, state_values(inst)[size_t(p)]);
}

TEST_F(BundleStartUp, TheTimerFollowsTheHostTempoAndIgnoresNonsense)
{
	HostInstance& inst = create("ssRT");
	Oracle oracle;
	const int p = oracle.find_param("Tempo");
	ASSERT_GE(p, 0);
	// Reads the parameter's current value and has the instance put it into words, so each check
	// sees the tempo as the host would display it.
	auto tempo_text = [&]() {
		return inst.get_control_text(p + 2, inst.to_control_value(p + 2, state_values(inst)[size_t(p)]));
	};
	// The timer carries the host's tempo to the parameter, so each change of tempo in this test
	// needs a tick before the text is read.
	tick();
	const std::string at_120 = tempo_text();
	EXPECT_NE(std::string::npos, at_120.find("120")) << at_120;
	_host.set_tempo(90.0);
	tick();
	EXPECT_NE(std::string::npos, tempo_text().find("90")) << tempo_text();
	// NaN, zero, a negative tempo and infinity must each leave the last good tempo, 90, in place.
	// The value is not reset between rounds, so one bad value getting through would also fail the
	// rounds after it.
	for (double bad : {std::nan(""), 0.0, -60.0, std::numeric_limits<double>::infinity()}) {
		_host.set_tempo(bad);
		tick();
		EXPECT_NE(std::string::npos, tempo_text().find("90")) << bad;
	}
	// A host that gives no tempo is a different case from one that gives a bad tempo: the
	// parameter does not stay at 90 but returns to the 120 text seen at the start.
	_host.remove_tempo();
	tick();
	EXPECT_EQ(at_120, tempo_text());
}

// The debug log is optional: with no folder for it the plug-in starts, its instances start and
// play, and the host's standard error gets one line at most.
TEST(BundleWithoutLogFolder, StartsAndPlaysWithoutItsLog)
{
	// A plain TEST without the fixture, because VORTIGAN_HOME has to be set before the bundle is
	// loaded, and the bundle is loaded anew for each case.
	TestHome home(false);
	const std::string file = home.get_path() + "/a-file";
	// An ordinary file stands where a folder is wanted, so no folder can be made beneath that
	// path. The temporary stream closes at the end of the statement, which puts the file on disk
	// at once.
	std::ofstream(file) << "not a folder\n";
	::mkdir((home.get_path() + "/h").c_str(), 0755);
	std::ofstream(home.get_path() + "/h/.local") << "not a folder\n";
	const struct {
		const char* name;
		std::string home;
	} cases[] = {
		{"VORTIGAN_HOME names a file", file},
		{".local is a file", home.get_path() + "/h"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		::setenv("VORTIGAN_HOME", c.home.c_str(), 1);
		const std::string err_path = home.get_path() + "/stderr.txt";
		// Flushes text still buffered so that it goes to the real standard error and is not
		// counted against the plug-in.
		std::fflush(stderr);
		// Keeps a second descriptor for the real standard error; without it the redirection could
		// not be undone below.
		const int saved_err = ::dup(2);
		// O_TRUNC empties the file for each case, so lines from the first case are not counted in
		// the second.
		const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		ASSERT_GE(err_fd, 0);
		::dup2(err_fd, 2);
		::close(err_fd);
		// 7.0 marks samples that nothing has written; the check after the loop looks for a change.
		std::vector<float> out_l(64, 7.0f);
		std::vector<float> out_r(64, 7.0f);
		int nbr_controls = 0;
		rizihost::BundleHost host;
		// From here until standard error is restored, results are stored and not asserted: a
		// failing ASSERT would return at once and leave descriptor 2 pointing at the file for the
		// tests that follow.
		const bool loaded = host.load(VORTIGAN_BUNDLE);
		if (loaded) {
			const int type = host.find_effect_type(make_plugin_fcc("ssRT"));
			HostInstance* inst = (type >= 0) ? host.create_instance(type, 44100) : nullptr;
			if (inst != nullptr) {
				nbr_controls = inst->get_nbr_controls();
				std::vector<float> in_l(64, 0.25f);
				std::vector<float> in_r(64, 0.25f);
				float* in[2] = {in_l.data(), in_r.data()};
				float* out[2] = {out_l.data(), out_r.data()};
				for (int i = 0; i < 20; ++i) {
					inst->render(in, out, 64);
				}
				host.release_instance(inst);
			}
		}
		const std::string error = host.get_error();
		host.unload();
		// Has to come before the descriptor is switched back, or text still in the buffer would
		// reach the real standard error and be missing from the file.
		std::fflush(stderr);
		::dup2(saved_err, 2);
		::close(saved_err);
		ASSERT_TRUE(loaded) << error;
		EXPECT_EQ(101, nbr_controls);
		EXPECT_NE(7.0f, out_l[63]);  // the instance ran
		EXPECT_TRUE(std::isfinite(out_l[63]));
		std::ifstream err_in(err_path);
		std::vector<std::string> err_lines;
		for (std::string l; std::getline(err_in, l);) {
			err_lines.push_back(l);
		}
		// No line at all passes as well; if there is one, the loop below requires it to mention
		// the log.
		EXPECT_GE(1u, err_lines.size());
		for (const std::string& l : err_lines) {
			EXPECT_NE(std::string::npos, l.find("log")) << l;
		}
	}
}

// Runs the plug-in from a copy under a foreign identifier, so that it cannot find its own bundle
// and falls back to the components folder. Each test decides what is in that folder, and so how
// far an instance's start gets.
class BundleFallback : public BundleFixture {
protected:
	// A copy of the bundle under another identifier, in the test's home.
	std::string copy_bundle(const std::string& identifier)
	{
		// Copies the executable alone, with no Resources folder, and writes a new Info.plist
		// beside it. An empty string reports failure, which callers must check before loading.
		const std::string dst = _home->get_path() + "/Other.dpm";
		const std::string cmd = "mkdir -p '" + dst + "/Contents/MacOS' && cp '" + std::string(VORTIGAN_BUNDLE)
		                        + "/Contents/MacOS/Vortigan' '" + dst + "/Contents/MacOS/Vortigan'";
		if (std::system(cmd.c_str()) != 0) {
			return std::string();
		}
		// The stream is a local object, so it is flushed and closed on return, before a caller can
		// load the copy.
		std::ofstream plist(dst + "/Contents/Info.plist");
		plist << "<plist><dict><key>CFBundleIdentifier</key><string>" << identifier
			  << "</string><key>CFBundleExecutable</key><string>Vortigan</string></dict></plist>\n";
		return dst;
	}
};

TEST_F(BundleFallback, WithoutItsIdentifierTheBundleIsLookedForInTheComponentsFolder)
{
	// Unloads the fixture's own bundle first, so that the copy is the one being tested, in a host
	// of its own.
	_host.unload();
	const std::string other = copy_bundle("com.Other.Thing");
	ASSERT_FALSE(other.empty());
	rizihost::BundleHost host;
	ASSERT_TRUE(host.load(other)) << host.get_error();
	const std::vector<std::string> l = log();
	std::string missing;
	// The failed lookup is logged as an error but does not end the loading: the path falls back to
	// a fixed name in the components folder, and the three types are still created.
	EXPECT_TRUE(has_in_order(l, {"ERROR CProcessGroup::CreateProcessGroup CFBundleGetBundleWithIdentifier failed", "INFO Bundle path search failed ! fallback to old method", "INFO CProcessGroup::CreateProcessGroup ***shared presets activated***", "INFO Plugin path = " + _home->get_components() + "/Vortigan_RtasMachO.dpm", "INFO Plugin dir = /Library", "INFO RtasMacProcessGroup::CreateEffectTypes end"}, &missing)) << missing;
	EXPECT_EQ(3u, host.list_effect_types().size());

	// The factory bank is not where the plug-in looks: the start fails, cleanly.
	HostInstance* inst = host.create_instance(2, 44100);
	// A failed start still yields an instance. The failure shows in the log and in the missing
	// controls and MIDI node, so a null check alone would not reveal it.
	ASSERT_NE(nullptr, inst);
	const std::vector<std::string> l2 = log();
	EXPECT_TRUE(has_in_order(l2, {"INFO RtasMacProcess::EffectInit load_bank_from_rsc...", "ERROR *** RtasMacProcess::load_bank_from_rsc get_resource failed", "INFO RtasMacProcess::load_bank_from_rsc end with ret_val = -1", "ERROR RtasMacProcess::EffectInit unkown exception", "ERROR RtasMacProcess::EffectInit step 'load_bank_from_rsc' failed: no factory bank with a program"}, &missing))
		<< missing;
	EXPECT_EQ(-1, find_message(l2, "RtasMacProcess::EffectInit install fx_idle"));
	// Zero, not one: the bypass is missing too, since the start ended before the step that creates
	// the controls.
	EXPECT_EQ(0, inst->get_nbr_controls());
	EXPECT_EQ(0, inst->get_nbr_midi_nodes());
	// The balance must hold on the failing path as well, where the start is left by an exception.
	const PlugInResourceFileRecord rec = host.get_resource_file_record();
	EXPECT_EQ(0, rec.fDepth);
	EXPECT_EQ(rec.fUses, rec.fRestores);
	std::vector<float> in_l(40, 0.5f), out_l(40, 7.0f), in_r(40, 0.5f), out_r(40, 7.0f);
	float* in[2] = {in_l.data(), in_r.data()};
	float* out[2] = {out_l.data(), out_r.data()};
	// Rendering a failed instance reports 0 and leaves the output as it was, so the 7.0 put in
	// beforehand is still there.
	EXPECT_EQ(0, inst->render(in, out, 40));
	EXPECT_EQ(7.0f, out_l[0]);  // an audio object that did not start is never run
	host.release_instance(inst);
	// Releasing an instance that is only partly built must still take its destructor through to
	// the end.
	EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::dtor end"));
}

// A bundle whose pictures are missing: the editor's init fails the instance's start, logged
// with its text, after the audio object's init and before the default states; no host control,
// timer or MIDI node, the resource file given back, and the audio object is never run. Once the
// pictures are there, the next instance starts as usual and its editor opens.
TEST_F(BundleFallback, MissingPicturesFailTheInstanceStart)
{
	namespace fs = std::filesystem;
	_host.unload();
	const std::string other = copy_bundle("com.Other.Pictures");
	ASSERT_FALSE(other.empty());
	// Where the plug-in looks without its identifier: the factory banks, no pictures.
	const std::string res = _home->get_components() + "/Vortigan_RtasMachO.dpm/Contents/Resources";
	fs::create_directories(res);
	// Links the banks alone. Without them the start would already stop at load_bank_from_rsc, as
	// in the test above, and would not reach the editor's init.
	fs::create_directory_symlink(std::string(VORTIGAN_BUNDLE) + "/Contents/Resources/qvpb", res + "/qvpb");
	rizihost::BundleHost host;
	ASSERT_TRUE(host.load(other)) << host.get_error();
	// Returns the log from the latest "EffectInit begin" onwards: the loop keeps overwriting the
	// index, so the last match wins. The second start below needs this, since its check for no
	// errors would otherwise find those of the first.
	const auto this_start = [this] {
		const std::vector<std::string> l = log();
		int at = 0;
		for (int i = 0; i < int(l.size()); ++i) {
			at = (l[size_t(i)] == "INFO RtasMacProcess::EffectInit begin") ? i : at;
		}
		return std::vector<std::string>(l.begin() + at, l.end());
	};

	HostInstance* inst = host.create_instance(2, 44100);
	ASSERT_NE(nullptr, inst);
	std::vector<std::string> l = this_start();
	std::string missing;
	EXPECT_TRUE(has_in_order(l, {"INFO RtasMacProcess::EffectInit dsp init...", "INFO RtasMacProcess::EffectInit gui init...", "ERROR GuiSetup::load_rsc(): ", "ERROR RtasMacProcess::EffectInit exception : VortiganGui::init() : Cannot initialize GUI.", "ERROR RtasMacProcess::EffectInit step 'gui init' failed"}, &missing))
		<< missing;
	// The default states, the timer and the closing line all come after the editor's init in a
	// normal start, so none of them may appear once that step has failed.
	EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit dsp default state..."));
	EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit gui default state..."));
	EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit install fx_idle"));
	EXPECT_EQ(-1, find_message(l, "RtasMacProcess::EffectInit end"));
	EXPECT_EQ(0, inst->get_nbr_controls());
	EXPECT_EQ(0, inst->get_nbr_midi_nodes());
	PlugInResourceFileRecord rec = host.get_resource_file_record();
	EXPECT_EQ(0, rec.fDepth);
	EXPECT_EQ(rec.fUses, rec.fRestores);
	std::vector<float> in_l(40, 0.5f), out_l(40, 7.0f), in_r(40, 0.5f), out_r(40, 7.0f);
	float* in[2] = {in_l.data(), in_r.data()};
	float* out[2] = {out_l.data(), out_r.data()};
	EXPECT_EQ(0, inst->render(in, out, 40));
	EXPECT_EQ(7.0f, out_l[0]);  // an audio object that did not start is never run
	host.release_instance(inst);
	EXPECT_NE(-1, find_message(log(), "INFO RtasMacProcess::dtor end"));

	// Adds the pictures while the same host keeps the bundle loaded, so the second start also
	// shows that the earlier failure left nothing behind that blocks a new instance.
	fs::create_directory_symlink(std::string(VORTIGAN_BUNDLE) + "/Contents/Resources/apic2", res + "/apic2");
	inst = host.create_instance(2, 44100);
	ASSERT_NE(nullptr, inst);
	l = this_start();
	EXPECT_NE(-1, find_message(l, "INFO RtasMacProcess::EffectInit end"));
	EXPECT_EQ(-1, find_message(l, "ERROR RtasMacProcess"));
	// 100 parameters and the bypass, the same total as in a normal start.
	EXPECT_EQ(100 + 1, inst->get_nbr_controls());
	rec = host.get_resource_file_record();
	EXPECT_EQ(rec.fUses, rec.fRestores);
	EXPECT_EQ(0, inst->open_editor("Vortigan"));
	host.release_instance(inst);
}

}  // namespace
