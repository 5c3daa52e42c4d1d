/*
 * Turns MIDI calls into text lines that tests compare with expected lists, and wires the rig that
 * produces them. Bytes given to Rig::feed() are split into messages, pushed into the input and
 * drained through the component, so the resulting calls are in the client's log when feed()
 * returns.
 */
#include "MidiTestKit.h"

#include "lib/basic/fnc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace miditest {

namespace {

// The attribute lets the compiler check the arguments against the pattern.
std::string fmt(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string fmt(const char* pattern, ...)
{
	// Longer lines are cut to 255 characters, still terminated.
	char txt[256];
	va_list ap;
	va_start(ap, pattern);
	std::vsnprintf(txt, sizeof(txt), pattern, ap);
	va_end(ap);
	return txt;
}

}  // namespace

void RecReceiver::do_set_time_stamp(long t)
{
	if (_log_time_flag) {
		_log.push_back(fmt("ts %ld", t));
	}
}

int RecReceiver::do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f)
{
	// Nine significant digits tell any two different floats apart, while 1 still prints as "1".
	_log.push_back(fmt("on %d %d %.9g %.9g %.9g %d", c, n, p, p2, v, f ? 1 : 0));
	return 0;
}

int RecReceiver::do_send_midi_note_off(int c, int n, float v)
{
	_log.push_back(fmt("off %d %d %.9g", c, n, v));
	return 0;
}

int RecReceiver::do_send_midi_velo(int c, int n, float v)
{
	_log.push_back(fmt("velo %d %d %.9g", c, n, v));
	return 0;
}

int RecReceiver::do_send_midi_pitch_bend(int c, float b)
{
	_log.push_back(fmt("bend %d %.9g", c, b));
	return 0;
}

int RecReceiver::do_send_midi_program_change(int c, long p)
{
	_log.push_back(fmt("prog %d %ld", c, p));
	return 0;
}

int RecReceiver::do_send_midi_rpn(int c, int i, long v)
{
	_log.push_back(fmt("rpn %d %d %ld", c, i, v));
	return 0;
}

int RecReceiver::do_send_midi_nrpn(int c, int i, long v)
{
	_log.push_back(fmt("nrpn %d %d %ld", c, i, v));
	return 0;
}

int RecReceiver::do_send_midi_cc(int c, int n, int v)
{
	_log.push_back(fmt("cc %d %d %d", c, n, v));
	return 0;
}

int RecReceiver::do_send_midi_chn_cmd(int c, int cmd, int d1, int d2)
{
	_log.push_back(fmt("cmd %d %d %d %d", c, cmd, d1, d2));
	return 0;
}

ParamDsp::ParamDsp(int nbr_param)
{
	for (int i = 0; i < nbr_param; ++i) {
		_param_arr.emplace_back(new testsupport::LinearParam(i));
	}
	_scalar_list.reserve(1024);
}

ParamDsp::~ParamDsp() = default;

// _input refers into _comp, so _comp must stay declared before it.
Rig::Rig(int nbr_param)
: _dsp(nbr_param)
, _comp("RTAS MIDI In interface")
, _input(_comp.use_input())
{
	_mgr.connect_obj(_client, _dsp, _disp, _cmd);
	_disp.register_dev_list(_comp);
	_comp.set_midi_mgr(_mgr);
	_mgr.init();
	_disp.init();
	_disp.select_default_dev(true, false);
}

Rig::~Rig()
{
	// Deselects the input while the dispatcher and manager are still up.
	_disp.select_dev_in(-1);
	_disp.restore();
	_mgr.restore();
}

std::vector<std::vector<uint8_t>> split_messages(const std::vector<uint8_t>& bytes)
{
	std::vector<std::vector<uint8_t>> list;
	for (uint8_t b : bytes) {
		// Each byte with its top bit set opens a message: 90 3C 40 B0 07 64 gives two. Data bytes
		// before any status form a message of their own.
		if ((b & 0x80) != 0 || list.empty()) {
			list.emplace_back();
		}
		list.back().push_back(b);
	}
	return list;
}

void Rig::feed(const std::vector<uint8_t>& bytes, long t)
{
	for (const auto& msg : split_messages(bytes)) {
		_input.push_back_midi_bytes(msg.data(), long(msg.size()), t);
	}
	_comp.process_pre();
}

}  // namespace miditest
