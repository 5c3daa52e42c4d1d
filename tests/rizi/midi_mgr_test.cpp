/*
 * Drives the controller map from both ends, checking that incoming MIDI bytes move the right
 * parameters, that bindings can be learnt, saved and reloaded, and that parameter changes go back
 * out as MIDI. In the rig-based tests, messages are queued with cc(), one call to block() runs
 * them through the audio side, and val() then reads the normalised result. Stored preferences are
 * written before the rig is built, because the plug-in picks them up as it starts. The device
 * selection tests need no host: they wire a dispatcher, a manager and fake components together and
 * follow which device is connected.
 */
#include "lib/basic/ConfKey.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInBytes.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/PersistentMidiSettings.h"
#include "lib/sys/PersistentKeyList.h"

#include "rizi_host/FakeDsp.h"
#include "rizi_host/FakeGui.h"
#include "host/standin_host/TestHost.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using rizihost::FakeDsp;
using rizihost::TestHost;

// Every test gets its own per-user key path, so stored preferences never leak between tests
// or runs.
class MidiTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
		// The process id separates runs going on at the same time, and the test name separates
		// tests within one run. Tests that store a key themselves build their path from this same
		// string.
		_base = std::string("QuarnelT") + std::to_string(::getpid()) + "_" + info->name();
		rizi::PersistentMidiSettings::set_base_path(_base.c_str());
	}
	// The base path is static state, so it is put back for the tests that do not use this fixture.
	void TearDown() override { rizi::PersistentMidiSettings::set_base_path("Quarnel"); }
	std::string _base;
};

// A started instance with the MIDI manager, dispatcher and byte input of the test host.
struct MidiRig {
	explicit MidiRig(int nbr_param = 100, const char* name = "Vortigan", int nbr_hidden = 2)
	: dsp(make_cfg(nbr_param, name, nbr_hidden))
	{
		// The DSP, editor and container are attached and MIDI is enabled before the start. A
		// constructor cannot return the start result, so it is kept in code for a test to assert
		// on.
		host.attach(dsp, &gui, &bkg);
		host.enable_midi();
		code = host.start(44100);
		// 256 samples is also the length that block() passes to the host, so these sizes and that
		// call must change together.
		in.assign(256, 1.0f);
		out_l.assign(256, 0.0f);
		out_r.assign(256, 0.0f);
	}
	static FakeDsp::Config make_cfg(int n, const char* name, int nbr_hidden)
	{
		FakeDsp::Config cfg;
		cfg.nbr_param = n;
		cfg.plugin_name = name;
		cfg.nbr_hidden = nbr_hidden;
		return cfg;
	}
	// The channel goes into the low four bits of the status byte, so it must stay within 0 to 15.
	// Channel 1, for instance, gives 0xB1.
	void cc(int ctrl, int val, int chn = 0, long offset = 0) { host.push_midi_bytes(0xB0 | chn, ctrl, val, offset); }
	void block()
	{
		float* o[2] = {out_l.data(), out_r.data()};
		// Both input channels read the same buffer, which is fine as the inputs are const. The
		// outputs need a buffer each.
		const float* i[2] = {in.data(), in.data()};
		host.process(o, i, 256);
	}
	float val(int i) { return dsp.get_param_ref(i).get_val_norm(); }
	rizi::MidiMgr& mgr() { return *host.use_midi_mgr(); }

	// Members are destroyed in reverse order, so host goes first, while the DSP, editor and
	// container attached to it still exist. Keep host declared after them.
	FakeDsp dsp;
	rizihost::FakeGui gui;
	rizi::BkgContainer bkg;
	TestHost host;
	int code = 0;
	std::vector<float> in, out_l, out_r;
};

// With no stored map, parameter n listens to NRPN n. Controllers 99 and 98 give the high and low
// part of the number, 6 and 38 those of the value, so 64 on controller 6 gives 64 * 128 = 8192 out
// of 16383.
TEST_F(MidiTest, DefaultNrpnMappingAndDataEntry)
{
	MidiRig rig;
	ASSERT_EQ(rig.code, 0);
	EXPECT_EQ(rig.host.use_midi_dispatcher()->get_dev_in_cur_id(), 0);
	rig.cc(99, 0);
	rig.cc(98, 5);
	rig.cc(6, 64);
	rig.block();
	EXPECT_EQ(rig.val(5), float(8192 / 16383.0));
	EXPECT_EQ(rig.host.use_prio_list().use_entry(5).get_owner_priority(), 125);
	// Only the fine part is sent here. The NRPN selection and the coarse value 64 both survive
	// from the previous block, giving 64 * 128 + 127 = 8319.
	rig.cc(38, 127);
	rig.block();
	EXPECT_EQ(rig.val(5), float(8319 / 16383.0));
	// The editor and the host control follow on the main thread's timer.
	rig.host.idle();
	EXPECT_EQ(rig.gui.get_shown(5, -1), float(8319 / 16383.0));
	EXPECT_EQ(rig.host.get_host_control(5), float(8319 / 16383.0));
}

TEST_F(MidiTest, OldNrpnReading)
{
	{
		sys::PersistentKeyList keys(_base + "/OldReader", false);
		// The compatibility key lives under the plug-in's own name, so it must match the name
		// given to the rig below. The inner scope closes the key list before the rig reads the
		// setting.
		ASSERT_EQ(keys.set_key("NRPN Compatibility", "0"), 0);
	}
	MidiRig rig(100, "OldReader");
	EXPECT_EQ(rig.mgr().use_persistent_midi_settings().get_nrpn_compatibility(),
	          rizi::PersistentMidiSettings::NrpnCompatibility_OLD);
	// In the old reading, controller 99 alone carries the parameter index, so 5 and 0 mean
	// parameter 5. The standard reading would make this 5 * 128 = 640. The value is still scaled
	// as before, 100 * 128 = 12800.
	rig.cc(99, 5);
	rig.cc(98, 0);
	rig.cc(6, 100);
	rig.block();
	EXPECT_EQ(rig.val(5), float(100 * 128 / 16383.0));
}

// With 100 visible and 2 hidden parameters, NRPN 101 is the second hidden one. It reaches the DSP
// as a scalar message carrying the normalised value, 10 * 128 = 1280 out of 16383.
TEST_F(MidiTest, HiddenNrpnGoesToScalarMessage)
{
	MidiRig rig;
	rig.cc(99, 0);
	rig.cc(98, 101);
	rig.cc(6, 10);
	rig.block();
	EXPECT_EQ(rig.dsp._scalar_msg, 101);
	EXPECT_EQ(rig.dsp._scalar_val, float(1280 / 16383.0));
}

TEST_F(MidiTest, LearnAControllerAndRebind)
{
	MidiRig rig;
	rig.mgr().associate_param(9, 7, 0);
	// Arming happens after controller 7 was given to parameter 9, so learning has to take the
	// controller away from its present owner.
	rig.mgr().set_autobind_param(3);
	rig.cc(7, 127);
	rig.block();
	// A seven-bit value only fills the coarse part: 127 * 128 = 16256, so a plain controller at
	// its maximum stops just short of 1.0.
	EXPECT_EQ(rig.val(3), float(16256 / 16383.0));
	EXPECT_EQ(rig.val(9), 0.5f);  // lost controller 7
	// The main thread sees the result at its next call.
	int param = -1;
	long id = 0;
	ASSERT_TRUE(rig.mgr().get_latest_autobind_info(param, id));
	EXPECT_EQ(param, 3);
	// A control id holds the controller in the upper part and the (N)RPN number in the low 16
	// bits. A plain controller has 0 there.
	EXPECT_EQ(id, 7 * 65536);
	EXPECT_FALSE(rig.mgr().is_autobinded(9));
	int ctrl = 0, nbr = 0;
	ASSERT_TRUE(rig.mgr().get_binded_cc(3, ctrl, nbr));
	EXPECT_EQ(ctrl, 7);
	// Parameter 3 lost its NRPN 3.
	EXPECT_EQ(rig.mgr().get_param_mapping().count(rizi::MidiMgr::encode_ctrl_id(99, 3)), 0u);
	// Default mode 1: still armed, the next control rebinds to the same parameter.
	EXPECT_EQ(rig.mgr().get_autobind_param(), 3);
	// Being armed and the report of the last learnt control are separate states, so each has its
	// own call to clear it.
	rig.mgr().clear_cur_autobind();
	rig.mgr().clear_latest_autobind_info();
	EXPECT_FALSE(rig.mgr().get_latest_autobind_info(param, id));
}

TEST_F(MidiTest, LearnOnceDisarms)
{
	{
		sys::PersistentKeyList keys(_base, false);
		// The auto-bind mode is shared by all plug-ins, so it is stored directly under the base
		// path and not under a plug-in name.
		ASSERT_EQ(keys.set_key("Autobind Mode", "0"), 0);
	}
	MidiRig rig;
	rig.mgr().set_autobind_param(4);
	rig.cc(74, 64);
	rig.cc(75, 10);  // not learnt: learn is off after the first control
	// Both controls are handled within this one block, so learning has to switch itself off
	// between two events, without help from the main thread.
	rig.block();
	EXPECT_EQ(rig.mgr().get_autobind_param(), -1);
	EXPECT_EQ(rig.val(4), float(64 * 128 / 16383.0));
	EXPECT_TRUE(rig.mgr().get_param_mapping().count(75L * 65536) == 0);
}

TEST_F(MidiTest, MappingHelpers)
{
	using M = rizi::MidiMgr;
	// The second argument only counts for controllers that select a numbered parameter: 99 is
	// ignored for controller 7, while 40 is added for controller 99.
	EXPECT_EQ(M::encode_ctrl_id(7, 99), 7L * 65536);
	EXPECT_EQ(M::encode_ctrl_id(99, 40), 99L * 65536 + 40);
	EXPECT_EQ(M::label_ctrl_id(101L * 65536), "RPN 0");
	EXPECT_EQ(M::label_ctrl_id(99L * 65536 + 12), "NRPN 12");
	EXPECT_EQ(M::label_ctrl_id(74L * 65536), "CC 74");
	struct Case {
		const char* text;
		int ret;
		int ctrl;
		int nbr;
	};
	// The prefix is matched in any letter case and text after the digits is ignored. An unknown
	// prefix gives -1. A number that is missing, negative or too large gives -2: 300 does not fit
	// seven bits, nor 20000 fourteen.
	const Case cases[] = {
		{"cc_74", 0, 74, 0}, {"Nrpn_40", 0, 99, 40}, {"RPN_0", 0, 101, 0}, {"cc_", -2, -1, -1}, {"xx_3", -1, -1, -1}, {"nrpn_-2", -2, -1, -1}, {"cc_12abc", 0, 12, 0}, {"cc_300", -2, -1, -1}, {"nrpn_20000", -2, -1, -1}};
	for (const Case& c : cases) {
		// Starting from 0 shows that a failed decode really writes -1 to both outputs and does not
		// just leave them alone.
		int ctrl = 0, nbr = 0;
		EXPECT_EQ(M::decode_param_conf_key_content(c.text, ctrl, nbr), c.ret) << c.text;
		EXPECT_EQ(ctrl, c.ctrl) << c.text;
		EXPECT_EQ(nbr, c.nbr) << c.text;
	}
	int index = 0;
	// Key names follow the same scheme as their contents: letter case does not matter, -2 means a
	// bad number and -1 a wrong prefix.
	EXPECT_EQ(M::decode_parma_conf_key_name("ID_12", index), 0);
	EXPECT_EQ(index, 12);
	EXPECT_EQ(M::decode_parma_conf_key_name("id_-1", index), -2);
	EXPECT_EQ(M::decode_parma_conf_key_name("idx_3", index), -1);
}

TEST_F(MidiTest, SavedMapOrderLabelsAndPorts)
{
	MidiRig rig(4, "SaveMap");
	// This binding makes the order check below meaningful. Control id 74 * 65536 is smaller than
	// 99 * 65536, so sorting by control id would put parameter 2 ahead of parameter 0.
	rig.mgr().associate_param(2, 74, 0);
	basic::ConfKeyMulti root("Root");
	ASSERT_EQ(rig.mgr().save_settings(root), 0);
	std::string text;
	ASSERT_EQ(root.write_to_string(text), 0);
	const size_t p0 = text.find("id_0");
	const size_t p2 = text.find("id_2");
	ASSERT_NE(p0, std::string::npos);
	ASSERT_NE(p2, std::string::npos);
	EXPECT_LT(p0, p2);  // by parameter index, not by control id
	EXPECT_NE(text.find("nrpn_0"), std::string::npos);
	EXPECT_NE(text.find("cc_74"), std::string::npos);
	EXPECT_NE(text.find("Param 2"), std::string::npos);  // the parameter's name as comment
	EXPECT_NE(text.find("Bind param with cc_, rpn_ or nrpn_ as prefix + CC/(N)RPN #."), std::string::npos);
	EXPECT_EQ(root.get_key_str("midi/port_in/name"), "RTAS MIDI In interface");
	EXPECT_EQ(root.get_key_str("midi/port_out/name"), "none");
	// Saving twice replaces, never duplicates.
	ASSERT_EQ(rig.mgr().save_settings(root), 0);
	// The cast to a reference throws if "midi" is not a group of keys, which fails the test
	// without a separate check.
	const auto& midi = dynamic_cast<const basic::ConfKeyMulti&>(root.use_key(root.find_index_multi("midi", 0)));
	// These are the control map and the two ports. A second save that appended would show up as
	// six keys here, or as two "midi" keys in the root.
	EXPECT_EQ(midi.get_nbr_keys(), 3);
	EXPECT_EQ(root.get_nbr_keys(), 1);
}

TEST_F(MidiTest, MapRoundTripsThroughASettingsFile)
{
	const char* home = std::getenv("VORTIGAN_HOME");
	const std::filesystem::path dir =
		std::filesystem::path(home != nullptr ? home : "/tmp") / ("midi_settings_" + std::to_string(::getpid()));
	std::filesystem::create_directories(dir);
	const std::string path = (dir / "map.cfg.txt").string();
	{
		// The first rig lives in its own scope, so it is gone before the second one reads the file
		// and only the file can carry the bindings over.
		MidiRig rig(8, "Roundtrip");
		rig.mgr().associate_param(1, 7, 0);
		rig.mgr().associate_param(6, 101, 3);
		rig.mgr().dissociate_param(0);
		ASSERT_EQ(rig.dsp.use_settings().save_settings(path), 0);
	}
	MidiRig rig(8, "Roundtrip");
	rig.mgr().associate_param(1, 20, 0);  // replaced by the file's binding
	ASSERT_EQ(rig.dsp.use_settings().load_settings(path), 0);
	int id = 0;
	ASSERT_TRUE(rig.mgr().get_binded_cc(1, id));
	EXPECT_EQ(id, 7 * 65536);
	ASSERT_TRUE(rig.mgr().get_binded_cc(6, id));
	EXPECT_EQ(id, 101 * 65536 + 3);
	// The loaded map drives parameters at once.
	rig.cc(7, 0);
	rig.block();
	// The parameter can only reach 0 if controller 7 is bound to it, which the second rig never
	// did itself.
	EXPECT_EQ(rig.val(1), 0.0f);
	std::filesystem::remove_all(dir);
}

TEST_F(MidiTest, LoadAcceptsOnlyExistingParameters)
{
	MidiRig rig(8, "LoadCheck", 2);
	basic::ConfKeyMulti map_key("control_map");
	map_key.push_back(basic::ConfKeyData("id_3", "Nrpn_40"));
	map_key.push_back(basic::ConfKeyData("id_12", "cc_20"));  // no such parameter
	// The rig has just 8 visible parameters, yet this id is valid: hidden ids start at 100
	// whatever the visible count.
	map_key.push_back(basic::ConfKeyData("id_101", "cc_21"));  // hidden parameter 1
	map_key.push_back(basic::ConfKeyData("id_2000000000", "cc_22"));
	map_key.push_back(basic::ConfKeyData("id_4", "cc_"));
	map_key.push_back(basic::ConfKeyData("id_-1", "cc_23"));
	map_key.push_back(basic::ConfKeyData("idx_3", "cc_24"));
	basic::ConfKeyMulti midi("midi");
	midi.push_back(map_key);
	basic::ConfKeyMulti root("Root");
	root.push_back(midi);
	// Five of the seven keys bind nothing, yet the load as a whole succeeds. The count checked
	// next reaches only 2, so it does not stand for every kind of unusable key.
	ASSERT_EQ(rig.mgr().load_settings(root), 0);
	EXPECT_EQ(rig.mgr().get_nbr_rejected_keys(), 2);
	const auto& map = rig.mgr().get_param_mapping();
	EXPECT_EQ(map.at(99L * 65536 + 40), 3);
	EXPECT_EQ(map.at(21L * 65536), 101);
	EXPECT_EQ(map.count(20L * 65536), 0u);
	EXPECT_EQ(map.count(22L * 65536), 0u);
	EXPECT_EQ(map.count(23L * 65536), 0u);
	EXPECT_EQ(map.count(24L * 65536), 0u);
	EXPECT_TRUE(rig.mgr().is_autobinded(4));  // its bad key left its default binding
}

TEST_F(MidiTest, ParamToMidiOut)
{
	class Out : public rizi::MidiOutInterface {
	public:
		// Messages are kept in sending order, one row each, so a test can compare the whole
		// exchange at once.
		std::vector<std::vector<int>> _sent;
		int connect() override { return 0; }
		int disconnect() override { return 0; }
		int process_pre() override { return 0; }
		int process_post() override { return 0; }
	protected:
		int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override
		{
			_sent.push_back({c, cmd, d1, d2});
			return 1;
		}
		int do_send_midi_nrpn(int c, int i, long v) override
		{
			// The -99 takes the place of the command number. Being negative, it cannot be confused
			// with a real channel command.
			_sent.push_back({c, -99, i, int(v)});
			return 1;
		}
	} out;
	MidiRig rig(8, "MidiOut");
	// Return codes tell the causes apart: -1 when there is no output device, -2 when the parameter
	// is on no control.
	EXPECT_EQ(rig.mgr().param_to_midi_out(0, 1, 0.5f), -1);  // no output device
	rig.mgr().set_output_device(&out);
	rig.mgr().associate_param(1, 7, 0);
	rig.mgr().associate_param(2, 74, 0);
	EXPECT_EQ(rig.mgr().param_to_midi_out(2, 1, 1.0f), 0);
	// Command 11 is a control change. Controllers 0 to 31 have a partner 32 higher for the fine
	// part, so controller 7 is followed by 39, and full scale 16383 splits into 127 and 127.
	EXPECT_EQ(out._sent, (std::vector<std::vector<int>>{{2, 11, 7, 127}, {2, 11, 39, 127}}));
	out._sent.clear();
	EXPECT_EQ(rig.mgr().param_to_midi_out(0, 2, 0.5f), 0);
	// Controller 74 has no fine partner, so a single seven-bit message is sent.
	EXPECT_EQ(out._sent, (std::vector<std::vector<int>>{{0, 11, 74, 64}}));
	out._sent.clear();
	EXPECT_EQ(rig.mgr().param_to_midi_out(0, 3, 0.25f), 0);
	// Parameter 3 still has its default NRPN, which carries the full 14 bits: 0.25 * 16383 =
	// 4095.75, sent as 4096.
	EXPECT_EQ(out._sent, (std::vector<std::vector<int>>{{0, -99, 3, 4096}}));
	rig.mgr().dissociate_param(5);
	EXPECT_EQ(rig.mgr().param_to_midi_out(0, 5, 0.25f), -2);
	rig.mgr().set_output_device(nullptr);
}

TEST_F(MidiTest, ByteStreamMovesParametersWithoutAllocating)
{
	MidiRig rig(8, "Bytes");
	rig.mgr().associate_param(0, 7, 0);
	rig.mgr().associate_param(1, 101, 0);  // RPN 0 (pitch-bend range): data entry carries a value
	// The main thread publishes the new bindings here, and the block below adopts them. Both must
	// happen before counting starts, or the set-up would be mixed with the work being measured.
	rig.host.idle();
	rig.block();  // the audio side takes the published map
	testsupport::AllocScope scope;
	rig.cc(7, 100, 0, 3);
	rig.cc(101, 0, 0, 4);
	rig.cc(100, 0, 0, 4);
	rig.cc(6, 33, 0, 5);
	// Channel 1 drives parameter 6 through its default NRPN, so the map is not tied to one
	// channel. The value is 1 * 128 + 2 = 130.
	rig.cc(99, 0, 1, 6);
	rig.cc(98, 6, 1, 6);
	rig.cc(6, 1, 1, 7);
	rig.cc(38, 2, 1, 7);
	// The note moves no parameter checked here, but its handling falls under the allocation count
	// too.
	rig.host.push_midi_bytes(0x90, 60, 100, 8);
	rig.block();
	EXPECT_EQ(scope.count(), 0u);
	EXPECT_EQ(rig.val(0), float(100 * 128 / 16383.0));
	EXPECT_EQ(rig.val(1), float(33 * 128 / 16383.0));  // range value 33 semitones, 0 cents
	EXPECT_EQ(rig.val(6), float(130 / 16383.0));
}

TEST_F(MidiTest, ShortMessagesReadMissingBytesAsZero)
{
	MidiRig rig(8, "Short");
	rizi::MidiInBytes& input = rig.host.use_midi_comp()->use_input();
	// Program change, two bytes given, in a buffer that ends there.
	std::unique_ptr<unsigned char[]> msg(new unsigned char[2]{0xC0, 0x05});
	// The arrays have exactly the length passed, so a memory checker such as AddressSanitizer
	// would report a read of the absent byte.
	ASSERT_TRUE(input.push_back_midi_bytes(msg.get(), 2, 0));
	std::unique_ptr<unsigned char[]> cc(new unsigned char[2]{0xB0, 0x07});
	ASSERT_TRUE(input.push_back_midi_bytes(cc.get(), 2, 0));  // controller 7 with no value: 0
	std::unique_ptr<unsigned char[]> one(new unsigned char[1]{0xB0});
	ASSERT_TRUE(input.push_back_midi_bytes(one.get(), 1, 0));
	// A length of 0 is refused, as there is not even a status byte to read.
	EXPECT_FALSE(input.push_back_midi_bytes(one.get(), 0, 0));
	// A non-zero start value is needed, or the 0 expected below would prove nothing.
	rig.dsp.get_param_ref(7).write_val_norm(0.5f);
	// The binding is made after the bytes were queued and still applies, because controls are
	// looked up when the block runs.
	rig.mgr().associate_param(7, 7, 0);
	rig.block();
	EXPECT_EQ(rig.val(7), 0.0f);
	EXPECT_EQ(input.use_channel(0).get_program(), 5);
}

// Device selection ----------------------------------------------------------------------

class Comp : public rizi::MidiDevSelCompInterface {
public:
	// Counts connections and disconnections, and lets a test choose the connect result to play a
	// failing device.
	class Dev : public rizi::MidiInChn {
	public:
		int connect() override
		{
			++_connects;
			return _connect_result;
		}
		int disconnect() override
		{
			++_disconnects;
			return 0;
		}
		int process_pre() override { return 0; }
		int process_post() override { return 0; }
		int _connects = 0;
		int _disconnects = 0;
		int _connect_result = 0;
	protected:
		void do_reset_time_stamp(long) override {}
	};
	explicit Comp(std::vector<std::string> names)
	: _names(std::move(names))
	, _dev(_names.size())
	{}
	int init() override { return 0; }
	// Holds the restore, select and remove calls in order, so tests can see which component was
	// asked to do what.
	std::vector<std::string> _log;
	// Must stay declared before _dev: members are initialised in declaration order, and _dev takes
	// its size from this vector after the argument has been moved away.
	std::vector<std::string> _names;
	// Runs parallel to _names. The manager is handed pointers into this vector, so it must not be
	// resized once devices can be selected.
	std::vector<Dev> _dev;
protected:
	void do_restore() override { _log.push_back("restore"); }
	int do_configure_dev_in(int) override { return 0; }
	int do_configure_dev_out(int) override { return 0; }
	int do_scan_dev_in(int) override
	{
		for (const auto& n : _names) {
			rizi::MidiDevSelectorInterface::Properties p;
			p._name = n;
			use_dispatcher()->add_dev_in(p);
		}
		return 0;
	}
	int do_scan_dev_out(int) override { return 0; }
	int do_select_dev_in(int id, rizi::MidiInInterface*& dev) override
	{
		_log.push_back("select " + std::to_string(id));
		// Ids run on across all components, so the component's own start is subtracted. With a
		// start of 2, id 2 is the first device here.
		dev = &_dev[size_t(id - get_start_id_in())];
		return 0;
	}
	int do_select_dev_out(int, rizi::MidiOutInterface*&) override { return 0; }
	int do_remove_dev_in() override
	{
		_log.push_back("remove");
		return 0;
	}
	int do_remove_dev_out() override { return 0; }
};

// Without components each step still succeeds, no device is selected (id -1), and the saved input
// name is "none".
TEST(MidiDevSelection, NoComponent)
{
	rizi::MidiDevSelDispatcher disp;
	rizi::MidiMgr mgr;
	disp.connect_midi_mgr(mgr);
	EXPECT_EQ(disp.scan_devices(), 0);
	EXPECT_EQ(disp.init(), 0);
	EXPECT_EQ(disp.get_nbr_dev_in(), 0);
	EXPECT_EQ(disp.select_default_dev(true, false), 0);
	EXPECT_EQ(disp.get_dev_in_cur_id(), -1);
	EXPECT_EQ(disp.get_dev_out_cur_id(), -1);
	basic::ConfKeyMulti midi("midi");
	ASSERT_EQ(disp.save_settings(midi), 0);
	EXPECT_EQ(midi.get_key_str("port_in/name"), "none");
}

TEST(MidiDevSelection, TwoComponentsByIndexNameAndKey)
{
	rizi::MidiDevSelDispatcher disp;
	rizi::MidiMgr mgr;
	disp.connect_midi_mgr(mgr);
	Comp a({"Alpha", "Beta"});
	Comp b({"RTAS MIDI In interface"});
	disp.register_dev_list(a);
	disp.register_dev_list(b);
	ASSERT_EQ(disp.scan_devices(), 0);
	EXPECT_TRUE(disp.are_devices_scanned());
	// Ids follow the order of registration: the first component takes 0 and 1, so the second
	// starts at 2.
	EXPECT_EQ(b.get_start_id_in(), 2);
	EXPECT_EQ(a.get_nbr_dev_in(), 2);

	ASSERT_EQ(disp.select_dev_in(2), 0);
	// Choosing a device in one component tells the other to let go of its own, even though it had
	// none selected.
	EXPECT_EQ(a._log, (std::vector<std::string>{"remove"}));
	EXPECT_EQ(b._log, (std::vector<std::string>{"select 2"}));
	EXPECT_EQ(mgr.get_input_device(), &b._dev[0]);
	EXPECT_EQ(b._dev[0]._connects, 1);

	// Names are compared without regard to letter case. The previous device is disconnected as
	// part of the switch.
	ASSERT_EQ(disp.select_dev_in(std::string("beta")), 0);
	EXPECT_EQ(b._dev[0]._disconnects, 1);
	EXPECT_EQ(disp.get_dev_in_cur_id(), 1);

	// A file naming the host's input in other letter case selects it; "none" selects nothing.
	basic::ConfKeyMulti midi("midi");
	basic::ConfKeyMulti port("port_in");
	port.push_back(basic::ConfKeyData("name", "rtas midi in interface"));
	midi.push_back(port);
	ASSERT_EQ(disp.load_settings(midi), 0);
	EXPECT_EQ(disp.get_dev_in_cur_id(), 2);
	basic::ConfKeyMulti none_key("midi");
	basic::ConfKeyMulti none_port("port_in");
	none_port.push_back(basic::ConfKeyData("name", "none"));
	none_key.push_back(none_port);
	ASSERT_EQ(disp.load_settings(none_key), 0);
	EXPECT_EQ(disp.get_dev_in_cur_id(), -1);
	EXPECT_EQ(mgr.get_input_device(), nullptr);
	// A file without "port_in" leaves the selection alone.
	ASSERT_EQ(disp.select_dev_in(0), 0);
	ASSERT_EQ(disp.load_settings(basic::ConfKeyMulti("midi")), 0);
	EXPECT_EQ(disp.get_dev_in_cur_id(), 0);
	// An index beyond the list selects nothing.
	ASSERT_EQ(disp.select_dev_in(7), 0);
	EXPECT_EQ(disp.get_dev_in_cur_id(), -1);

	EXPECT_EQ(disp.restore(), 0);
	// Restoring empties the device list and takes the start ids back from the components, so a new
	// scan is needed before selecting again.
	EXPECT_EQ(disp.get_nbr_dev_in(), 0);
	EXPECT_EQ(a.get_start_id_in(), -1);
}

TEST(MidiDevSelection, FailedConnectLeavesNoDevice)
{
	rizi::MidiDevSelDispatcher disp;
	rizi::MidiMgr mgr;
	disp.connect_midi_mgr(mgr);
	Comp a({"Alpha"});
	a._dev[0]._connect_result = -77;
	disp.register_dev_list(a);
	ASSERT_EQ(disp.scan_devices(), 0);
	// The device's own error code is passed through, and the selection falls back to none instead
	// of keeping a device that never connected.
	EXPECT_EQ(disp.select_dev_in(0), -77);
	EXPECT_EQ(disp.get_dev_in_cur_id(), -1);
	EXPECT_EQ(mgr.get_input_device(), nullptr);
	basic::ConfKeyMulti midi("midi");
	ASSERT_EQ(disp.save_settings(midi), 0);
	EXPECT_EQ(midi.get_key_str("port_in/name"), "none");
}

TEST_F(MidiTest, PersistentSettingsKeys)
{
	{
		sys::PersistentKeyList keys(_base + "/PlugA", false);
		ASSERT_EQ(keys.set_key("NRPN Compatibility", "1 "), 0);  // not recognised
	}
	rizi::PersistentMidiSettings a;
	a.init("PlugA");
	EXPECT_TRUE(a.init_check());
	// The trailing space makes the stored text unknown, so the standard mode applies, and init()
	// writes the plain "1" back over it.
	EXPECT_EQ(a.get_nrpn_compatibility(), rizi::PersistentMidiSettings::NrpnCompatibility_STANDARD);
	std::string text;
	ASSERT_EQ(sys::PersistentKeyList(_base + "/PlugA", false).get_key("NRPN Compatibility", text), 0);
	EXPECT_EQ(text, "1");
	// Autobind mode missing: "1" is written under the base path.
	ASSERT_EQ(sys::PersistentKeyList(_base, false).get_key("Autobind Mode", text), 0);
	EXPECT_EQ(text, "1");
	EXPECT_EQ(a.get_autobind_mode(), rizi::PersistentMidiSettings::AutobindMode_STAY);

	// Two plug-ins: separate compatibilities, one shared auto-bind mode.
	rizi::PersistentMidiSettings b;
	b.init("PlugB");
	// The setters store at once: a2 is initialised below while b still exists, and already reads
	// the shared mode that b set.
	b.set_nrpn_compatibility(rizi::PersistentMidiSettings::NrpnCompatibility_OLD);
	b.set_autobind_mode(rizi::PersistentMidiSettings::AutobindMode_ONCE);
	rizi::PersistentMidiSettings a2;
	a2.init("PlugA");
	EXPECT_EQ(a2.get_nrpn_compatibility(), rizi::PersistentMidiSettings::NrpnCompatibility_STANDARD);
	EXPECT_EQ(a2.get_autobind_mode(), rizi::PersistentMidiSettings::AutobindMode_ONCE);
	a2.restore();
	EXPECT_FALSE(a2.init_check());
}

}  // namespace
