// The stand-in host loads the probe plug-in's bundle and drives it only through the library's
// host interface.

#include "host/standin_host/BundleHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using rizihost::BundleHost;
using rizihost::HostChunk;
using rizihost::HostControlEvent;
using rizihost::HostInstance;

// Takes the payload by its length, not up to a zero byte, so embedded zeros would survive. A
// failed save gives "<error>", which shows up as a readable mismatch in the caller's comparison.
std::string chunk_text(HostInstance& inst, const char* code)
{
	HostChunk chunk;
	if (inst.save_chunk(make_plugin_fcc(code), chunk) != 0) {
		return "<error>";
	}
	return std::string(reinterpret_cast<const char*>(chunk.use_payload()), size_t(chunk.get_payload_size()));
}

class ProbeBundleTest : public ::testing::Test {
protected:
	// A fatal failure here makes gtest skip the test body, so no test goes on with a host that
	// loaded nothing.
	void SetUp() override
	{
		ASSERT_TRUE(_host.load(RTAS_PROBE_BUNDLE)) << _host.get_error();
	}

	// ASSERT_ macros need a function returning void, so this one, which returns a reference,
	// checks with EXPECT_.
	HostInstance& create(const char* code, int32_t sample_rate = 44100)
	{
		const int index = _host.find_effect_type(make_plugin_fcc(code));
		EXPECT_GE(index, 0);
		HostInstance* inst = _host.create_instance(index, sample_rate);
		EXPECT_NE(nullptr, inst);
		return *inst;
	}

	// gtest builds a new fixture for each test, so instance counts and control logs are read from
	// a host object of the test's own.
	BundleHost _host;
};

TEST_F(ProbeBundleTest, ListsItsEffectTypesInTheLibraryOrder)
{
	EXPECT_EQ("Probe\nPrb", _host.get_plugin_names());
	EXPECT_EQ(7, _host.get_version());
	OSType maker = 0;
	EXPECT_EQ("Tester\nTstr\n", _host.get_manufacturer_names(&maker));
	EXPECT_EQ(make_plugin_fcc("Tstr"), maker);
	const std::vector<rizihost::HostEffectType> types = _host.list_effect_types();
	// Must be fatal: the lines below index entries 0 and 1.
	ASSERT_EQ(2u, types.size());
	EXPECT_EQ(make_plugin_fcc("prMM"), types[0]._id);
	EXPECT_EQ(1, types[0]._nbr_in);
	EXPECT_EQ(1, types[0]._nbr_out);
	EXPECT_EQ(make_plugin_fcc("prSS"), types[1]._id);
	EXPECT_EQ(2, types[1]._nbr_in);
	EXPECT_EQ(make_plugin_fcc("Prob"), types[1]._plugin_id);
	EXPECT_EQ(-1, _host.find_effect_type(make_plugin_fcc("none")));
}

TEST_F(ProbeBundleTest, InstancesStartInTheLibraryOrderAndAreReleased)
{
	HostInstance& stereo = create("prSS", 48000);
	// The control count is 0 when the EffectInit entry is written and 4 by the view's entry, so
	// the controls are added between the two.
	EXPECT_EQ("ctor;EffectInit sr=48000 type=prSS in=2 out=2 controls=0;CreateCPlugInView controls=4;",
	          chunk_text(stereo, "Prtr"));
	// Created while the first instance lives, yet its trace starts with its own ctor: the
	// instances do not share a log.
	HostInstance& mono = create("prMM");
	EXPECT_EQ("ctor;EffectInit sr=44100 type=prMM in=1 out=1 controls=0;CreateCPlugInView controls=4;",
	          chunk_text(mono, "Prtr"));
	int32_t w = 0;
	int32_t h = 0;
	EXPECT_EQ(0, mono.use_process().HostGetViewSize(&w, &h));
	EXPECT_EQ(100, w);
	EXPECT_EQ(50, h);
	EXPECT_EQ(2, _host.get_nbr_instances());
	EXPECT_EQ(1, mono.get_nbr_midi_nodes());
	// The mono reference must not be used from here on; the count drops to the stereo instance
	// alone.
	_host.release_instance(&mono);
	EXPECT_EQ(1, _host.get_nbr_instances());
	// Two types are listed, so indexes 0 and 1 are the valid ones; 5 gives null.
	EXPECT_EQ(nullptr, _host.create_instance(5, 44100));
}

TEST_F(ProbeBundleTest, ControlsAreNumberedFromOneWithTheirTextsAndTouchLog)
{
	HostInstance& inst = create("prSS");
	ASSERT_EQ(4, inst.get_nbr_controls());
	EXPECT_EQ(int32_t(make_plugin_fcc("bypa")), inst.get_control_info(1).fID);
	EXPECT_EQ(int32_t(make_plugin_fcc("gain")), inst.get_control_info(2).fID);
	EXPECT_EQ(101, inst.get_control_info(2).fNumSteps);
	EXPECT_STREQ("Gain", inst.get_control_info(2).fName);
	EXPECT_EQ(1, inst.use_process().HostGetMasterBypassControl());
	PlugInControlInfo info;
	// With four controls numbered from one, 1 to 4 are valid, and both neighbours, 0 and 5, are
	// refused.
	EXPECT_EQ(kPlugInLib_BadControlIndex, inst.use_process().HostGetControlInfo(0, &info));
	EXPECT_EQ(kPlugInLib_BadControlIndex, inst.use_process().HostGetControlInfo(5, &info));
	EXPECT_EQ(kPlugInLib_BadControlIndex, inst.set_control(5, 0.5));

	EXPECT_EQ(0, inst.set_control(2, 0.25));
	EXPECT_NEAR(0.25, inst.get_control(2), 1e-9);
	EXPECT_EQ("gain 0.25", inst.get_control_text(2));
	// Asks for the text of a given value, not the current one: 0.75 is first turned into the
	// control's own range, and the control stays at 0.25.
	EXPECT_EQ("gain 0.75", inst.get_control_text(2, inst.to_control_value(2, 0.75)));
	EXPECT_EQ("gai", inst.get_control_text(2, 0, 4));  // at most max_len - 1 characters
	// The plug-in mirrors control 2 into 3, touching and releasing twice: one touch, one release.
	EXPECT_EQ(1, _host.count_control_events(HostControlEvent::TOUCH, 3));
	EXPECT_EQ(1, _host.count_control_events(HostControlEvent::RELEASE, 3));
	EXPECT_EQ(1, _host.count_control_events(HostControlEvent::VALUE, 3));
	EXPECT_EQ(0, _host.count_control_events(HostControlEvent::TOUCH, 2));
	EXPECT_NEAR(0.25, inst.get_control(3), 1e-9);
	const std::vector<HostControlEvent> log = _host.get_control_log(&inst);
	// Three entries in all, so the host's own write to control 2 logged nothing; only the
	// plug-in's mirrored write to control 3 did.
	ASSERT_EQ(3u, log.size());
	EXPECT_EQ(HostControlEvent::TOUCH, log[0]._kind);
	EXPECT_EQ(HostControlEvent::VALUE, log[1]._kind);
	EXPECT_EQ(HostControlEvent::RELEASE, log[2]._kind);
}

TEST_F(ProbeBundleTest, RendersAndBypassesBitExact)
{
	HostInstance& inst = create("prSS");
	std::vector<float> in_l(64), in_r(64), out_l(64), out_r(64);
	for (int i = 0; i < 64; ++i) {
		in_l[size_t(i)] = 0.001f * float(i) + 1e-7f;
		// The first right sample is -0.0, which the memcmp below tells from +0.0 where a float
		// comparison would not.
		in_r[size_t(i)] = -0.003f * float(i);
	}
	float* in[2] = {in_l.data(), in_r.data()};
	float* out[2] = {out_l.data(), out_r.data()};
	ASSERT_EQ(0, inst.set_control(2, 0.5));
	ASSERT_EQ(0, inst.render(in, out, 64));
	for (int i = 0; i < 64; ++i) {
		EXPECT_FLOAT_EQ(in_l[size_t(i)] * 0.5f, out_l[size_t(i)]);
	}
	// The gain is still 0.5, so a bypass that kept applying it would halve the samples and fail
	// the comparison.
	ASSERT_EQ(0, inst.set_bypass(true));
	ASSERT_EQ(0, inst.render(in, out, 64));
	EXPECT_EQ(0, std::memcmp(in_l.data(), out_l.data(), 64 * sizeof(float)));
	EXPECT_EQ(0, std::memcmp(in_r.data(), out_r.data(), 64 * sizeof(float)));
	EXPECT_EQ("on", inst.get_control_text(1, 1));
}

TEST_F(ProbeBundleTest, ChunksAreSavedAndRestoredOnlyForTheirMaker)
{
	HostInstance& inst = create("prSS");
	// Only Prst is listed, although Ctls below, and Prtr in another test, can be saved by id.
	const std::vector<OSType> registered = inst.list_chunks();
	ASSERT_EQ(1u, registered.size());
	EXPECT_EQ(make_plugin_fcc("Prst"), registered[0]);

	ASSERT_EQ(0, inst.set_control(2, 0.8));
	ASSERT_EQ(0, inst.set_control_value(4, 2));
	HostChunk saved;
	ASSERT_EQ(0, inst.save_chunk(make_plugin_fcc("Prst"), saved));
	EXPECT_EQ(64, saved.use()->fSize);
	EXPECT_EQ(7, saved.use()->fVersion);
	EXPECT_EQ(make_plugin_fcc("Tstr"), saved.use()->fManufacturerID);
	EXPECT_EQ(make_plugin_fcc("Prob"), saved.use()->fProductID);
	EXPECT_EQ(make_plugin_fcc("Prst"), saved.use()->fChunkID);
	EXPECT_STREQ("Probe state", saved.use()->fName);

	// Both controls move away from the saved 0.8 and 2, so the later checks can tell a restore
	// from a call that did nothing.
	ASSERT_EQ(0, inst.set_control(2, 0.1));
	ASSERT_EQ(0, inst.set_control_value(4, 0));
	// The header is spoilt on a copy, because saved has to keep its own maker for the restore that
	// must succeed.
	HostChunk foreign = saved;
	foreign.use()->fManufacturerID = make_plugin_fcc("Othr");
	EXPECT_EQ(kPlugInLib_WrongManufacturer, inst.restore_chunk(make_plugin_fcc("Prst"), foreign));
	// A refused chunk must leave the controls as they were: still 0.1, not the saved 0.8.
	EXPECT_NEAR(0.1, inst.get_control(2), 1e-6);

	HostChunk too_long = saved;
	// Claims one byte more than the buffer holds, the smallest size that has to be refused.
	too_long.use()->fSize = saved.get_buf_size() + 1;
	EXPECT_EQ(kPlugInLib_BadChunkSize, inst.restore_chunk(make_plugin_fcc("Prst"), too_long));

	EXPECT_EQ(0, inst.restore_chunk(make_plugin_fcc("Prst"), saved));
	EXPECT_NEAR(0.8, inst.get_control(2), 1e-6);
	EXPECT_EQ(2, inst.get_control_value(4));

	// By id: the library's own control chunk, and an id nobody serves.
	HostChunk controls;
	ASSERT_EQ(0, inst.save_chunk(make_plugin_fcc("Ctls"), controls));
	EXPECT_EQ(56 + 4 + 4 * 4, controls.use()->fSize);
	int32_t size = 0;
	EXPECT_EQ(kPlugInLib_UnknownChunk, inst.get_chunk_size(make_plugin_fcc("Nope"), size));
}

TEST_F(ProbeBundleTest, MidiPacketsArriveWithTheirTimeStamps)
{
	HostInstance& inst = create("prMM");
	const DirectMidiPacket packets[3] = {
		HostInstance::make_packet(0, {0x90, 60, 100}),
		HostInstance::make_packet(17, {0xC3, 5}),
		HostInstance::make_packet(255, {0x80, 60, 0}),
	};
	// The result is not a packet count: three packets give 1, as the single reset does.
	EXPECT_EQ(1, inst.deliver_midi(packets, 3));
	EXPECT_EQ(1, inst.deliver_midi_kind(kDirectMidi_Reset));
	// Bytes are printed in decimal, 0x90 as 144 and 0xC3 as 195; the second packet shows two
	// numbers, so its shorter length is kept.
	EXPECT_EQ("0:144,60,100;17:195,5;255:128,60,0;kind1;", chunk_text(inst, "Prmi"));
}

TEST_F(ProbeBundleTest, TimersRunWhenTheHostPumpsAndReadTheHostTempo)
{
	HostInstance& inst = create("prSS");
	// No tick is counted before the host pumps its event loop.
	EXPECT_EQ("ticks=0 tempo=none", chunk_text(inst, "Prtk"));
	_host.set_tempo(90.0);
	EXPECT_GE(_host.run_event_loop(0.0), 1);  // a timer due at once
	EXPECT_EQ("ticks=1 tempo=90", chunk_text(inst, "Prtk"));
	_host.remove_tempo();
	// Pumps until a pass returns nonzero, so this ends only if the probe has another timer pending
	// after its first tick.
	while (_host.run_event_loop(0.1) == 0) {
	}
	EXPECT_EQ("ticks=2 tempo=none", chunk_text(inst, "Prtk"));
	// Set before the next create, whose instance then has no MIDI node, and delivery to it returns
	// 0.
	_host.set_midi_offered(false);
	HostInstance& no_midi = create("prSS");
	EXPECT_EQ(0, no_midi.get_nbr_midi_nodes());
	EXPECT_EQ(0, no_midi.deliver_midi_kind(kDirectMidi_Reset));
}

}  // namespace
