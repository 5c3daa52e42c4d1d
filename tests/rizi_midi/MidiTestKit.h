// Test doubles for the MIDI input, the controller mapping and the device selection: a
// receiver that logs every call as text, an audio object with named parameters that logs
// the messages to its hidden parameters, a plug-in command that logs parameter writes, and
// a rig that wires a manager, a dispatcher, a one-input component and a byte input together.
#pragma once

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInBytes.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/MidiReceiverInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/PluginCmdInterface.h"
#include "lib/rizi/SettingMgr.h"
#include "support/LinearParam.h"
#include "support/StubDsp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace miditest {

// Logs each call as one line, e.g. "on 0 60 60 0 1 1", "cmd 0 9 60 64", "ts 17".
class RecReceiver : public rizi::MidiReceiverInterface {
public:
	std::vector<std::string> _log;
	bool _log_time_flag = false;

	std::vector<std::string> take()
	{
		std::vector<std::string> l;
		l.swap(_log);
		return l;
	}

protected:
	void do_set_time_stamp(long t) override;
	int do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f) override;
	int do_send_midi_note_off(int c, int n, float v) override;
	int do_send_midi_velo(int c, int n, float v) override;
	int do_send_midi_pitch_bend(int c, float b) override;
	int do_send_midi_program_change(int c, long p) override;
	int do_send_midi_rpn(int c, int i, long v) override;
	int do_send_midi_nrpn(int c, int i, long v) override;
	int do_send_midi_cc(int c, int n, int v) override;
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override;
};

// An audio object with nbr_param parameters named "Param <i>", which logs its scalar messages.
class ParamDsp : public testsupport::StubDsp {
public:
	struct ScalarMsg {
		int _msg;
		float _val;
	};

	explicit ParamDsp(int nbr_param);
	~ParamDsp() override;

	std::vector<ScalarMsg> _scalar_list;

	int get_nbr_param() const override { return int(_param_arr.size()); }
	rizi::NormalizedParamInterface& get_param_ref(int index) const override { return *_param_arr[size_t(index)]; }
	void send_scalar_msg(int msg, float val) override { _scalar_list.push_back(ScalarMsg{msg, val}); }

protected:
	void do_set_program(const rizi::ProgramSlot&) override {}
	void do_get_program(rizi::ProgramSlot&) override {}
	void do_get_program_parameters(rizi::ProgramSlot&) override {}

private:
	std::vector<std::unique_ptr<testsupport::LinearParam>> _param_arr;
};

// Logs the parameter writes; the list is reserved so that writes on the audio path do not
// allocate while fewer than 1024 are logged.
class RecCmd : public rizi::PluginCmdInterface {
public:
	struct Write {
		long _index;
		float _val;
		int _priority;
	};
	RecCmd() { _write_list.reserve(1024); }
	std::vector<Write> _write_list;

	bool is_param_free(int, int) override { return true; }
	bool reserve_param(int, int) override { return true; }
	void release_param(int, int) override {}
	bool set_param_pi(long, float, int) override { return true; }
	bool set_param_host(long, float, int) override { return true; }
	bool set_param_pi_and_host(long index, float val, int priority) override
	{
		_write_list.push_back(Write{index, val, priority});
		return true;
	}
	void set_program_pi_and_host(const rizi::ProgramSlot&, int, bool, bool) override {}
};

// A manager with a dispatcher and the byte-input component, wired as the host adapter does,
// the input selected and connected.
struct Rig {
	explicit Rig(int nbr_param);
	~Rig();

	// Pushes the bytes of one or more messages (split by their status bytes) at time t,
	// then drains the input.
	void feed(const std::vector<uint8_t>& bytes, long t = 0);

	RecReceiver _client;
	ParamDsp _dsp;
	RecCmd _cmd;
	rizi::MidiMgr _mgr;
	rizi::MidiDevSelDispatcher _disp;
	rizi::MidiInBytesComp _comp;
	rizi::MidiInBytes& _input;
};

// Splits a byte stream into messages at their status bytes.
std::vector<std::vector<uint8_t>> split_messages(const std::vector<uint8_t>& bytes);

}  // namespace miditest
