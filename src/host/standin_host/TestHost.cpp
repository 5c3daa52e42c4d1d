/*
 * Runs an audio object and an optional editor in one process, playing the part of the host
 * application. Two thin adapters, HostDsp and HostGui, pass their calls to TestHost, which settles
 * parameter access by priority, writes accepted values and lists what a host would have received.
 * A thread-local flag marks the audio call: parameter changes made inside it are only marked, and
 * idle() carries them out later. attach() comes first, then enable_midi() and set_shared_bank() if
 * wanted, then start(), process() and idle() as needed, and stop(). After a failed init, process()
 * gives silence and parameter access is refused.
 */
#include "host/standin_host/TestHost.h"

#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiInBytes.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/MidiReceiverInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/TimeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rizihost {

namespace {

// One flag per thread, so an editor thread working while process() runs elsewhere still reads
// false.
thread_local bool t_audio_flag = false;

// Restores the former value instead of clearing the flag, so a nested process() call leaves the
// outer one marked, and early returns are covered too.
class AudioScope {
public:
	AudioScope()
	: _old(t_audio_flag)
	{
		t_audio_flag = true;
	}
	~AudioScope() { t_audio_flag = _old; }
private:
	bool _old;
};

}  // namespace

// HostDsp ---------------------------------------------------------------------------------

double HostDsp::get_property(const char* key) const
{
	if (std::strcmp(key, "can_tempo") == 0) {
		return 1;
	}
	return 0;
}

// The caller's structure stays as it was; tempo reaches the audio object through set_tempo() in
// idle().
void HostDsp::get_time_info(rizi::TimeInfo& /*info*/) const {}

bool HostDsp::is_input_connected(int /*pin*/, int chn) const
{
	// Only channel 1 depends on the layout: with one input channel it is reported as unconnected,
	// while channel 0 is always connected.
	return chn != 1 || _host.get_nbr_chn_in() > 1;
}

bool HostDsp::is_output_connected(int /*pin*/, int chn) const
{
	return chn != 1 || _host.get_nbr_chn_out() > 1;
}

rizi::MidiMgr* HostDsp::use_midi_interface() { return _host.use_midi_mgr(); }
bool HostDsp::is_param_free(int index, int priority) { return _host.is_param_free(index, priority); }
bool HostDsp::reserve_param(int index, int priority) { return _host.reserve_param(index, priority); }
void HostDsp::release_param(int index, int priority) { _host.release_param(index, priority); }
bool HostDsp::set_param(int index, float v, int priority) { return _host.set_param_pi_and_host(index, v, priority); }
bool HostDsp::set_param_host_only(int index, float v, int priority) { return _host.set_param_host(index, v, priority); }
bool HostDsp::set_param_pi_only(int index, float v, int priority) { return _host.set_param_pi(index, v, priority); }
void HostDsp::set_program(const rizi::ProgramSlot& prog, int priority)
{
	_host.set_program_pi_and_host(prog, priority, false, true);
}
void HostDsp::update_bank(const rizi::BankManager& bank) { _host.publish_bank(bank); }
int HostDsp::do_start_bkg_thread()
{
	_host.start_bkg();
	return 0;
}
void HostDsp::do_stop_bkg_thread() { _host.stop_bkg(); }
std::string HostDsp::do_get_plugin_dir() { return _host.get_plugin_dir(); }

// HostGui ---------------------------------------------------------------------------------

std::string HostGui::get_string_property(const char* key) const
{
	if (std::strcmp(key, "interface_standard") == 0) {
		return "RTAS";
	}
	return std::string();
}

bool HostGui::is_param_free(int index, int priority) { return _host.is_param_free(index, priority); }
bool HostGui::reserve_param(int index, int priority) { return _host.reserve_param(index, priority); }
void HostGui::release_param(int index, int priority) { _host.release_param(index, priority); }
bool HostGui::set_param(int index, float v, int priority) { return _host.set_param_pi_and_host(index, v, priority); }
void HostGui::set_program(const rizi::ProgramSlot& prog, int priority)
{
	_host.set_program_pi_and_host(prog, priority, false, false);
}
void HostGui::update_dsp_bank(const rizi::BankManager& bank) { _host.hand_bank_to_dsp(bank); }
std::string HostGui::get_plugin_dir() { return _host.get_plugin_dir(); }
rizi::MidiMgr* HostGui::use_midi_interface() { return _host.use_midi_mgr(); }

// TestHost --------------------------------------------------------------------------------

TestHost::TestHost() = default;

TestHost::~TestHost()
{
	// stop() calls into the attached objects, so they must outlive a host that is still running.
	if (_running_flag) {
		stop();
	}
}

bool TestHost::is_audio_thread()
{
	return t_audio_flag;
}

// Links the objects in both directions and keeps plain addresses of them. A null gui_ptr or
// bkg_ptr just leaves out its links.
void TestHost::attach(rizi::DspInterface& dsp, rizi::GuiInterface* gui_ptr, rizi::BkgContainer* bkg_ptr)
{
	_dsp_ptr = &dsp;
	_gui_ptr = gui_ptr;
	_bkg_ptr = bkg_ptr;
	if (bkg_ptr != nullptr) {
		dsp.set_bkg(*bkg_ptr);
		bkg_ptr->set_dsp(dsp);
	}
	_host_dsp_ptr = new HostDsp(*this);
	dsp.set_host(*_host_dsp_ptr);
	if (gui_ptr != nullptr) {
		_host_gui_ptr = new HostGui(*this);
		gui_ptr->set_host(*_host_gui_ptr);
		dsp.set_gui(*gui_ptr);
		gui_ptr->set_dsp(dsp);
	}
}

void TestHost::enable_midi(const std::string& dev_name)
{
	_own_midi_mgr_ptr.reset(new rizi::MidiMgr);
	_midi_disp_ptr.reset(new rizi::MidiDevSelDispatcher);
	_midi_comp_ptr.reset(new rizi::MidiInBytesComp(dev_name));
	// Null when the audio object takes no MIDI or when attach() has not run yet; the devices are
	// then set up without a receiver.
	auto* client_ptr = dynamic_cast<rizi::MidiReceiverInterface*>(_dsp_ptr);
	if (client_ptr != nullptr) {
		_own_midi_mgr_ptr->connect_obj(*client_ptr, *_dsp_ptr, *_midi_disp_ptr, *this);
	}
	_midi_disp_ptr->register_dev_list(*_midi_comp_ptr);
	_midi_comp_ptr->set_midi_mgr(*_own_midi_mgr_ptr);
	_midi_mgr_ptr = _own_midi_mgr_ptr.get();
}

void TestHost::push_midi_bytes(int status, int data1, int data2, long offset)
{
	// These bytes go through the MIDI component and its process_pre(), unlike push_midi(), whose
	// events go straight to the receiver. Before enable_midi() they are dropped.
	if (_midi_comp_ptr) {
		_midi_comp_ptr->push_back_midi_event(status, data1, data2, offset);
	}
}

void TestHost::set_shared_bank(const rizi::BankManager& bank)
{
	// A copy is kept, and only start() reads it, so a bank given later waits for the next start.
	_shared_bank_ptr.reset(new rizi::BankManager(bank));
}

int TestHost::start(float sample_freq)
{
	_nbr_param = _dsp_ptr->get_nbr_param();
	_prio_list.set_nbr_param(_nbr_param);
	const int ret_val = _dsp_ptr->init();
	_dsp_ok_flag = (ret_val == 0);
	// The parameter count is known for sure only after init.
	_nbr_param = _dsp_ptr->get_nbr_param();
	_prio_list.set_nbr_param(_nbr_param);
	_marks.set_nbr_param(_nbr_param);
	// NaN means that nothing was sent to this control since start(). It is unequal even to itself,
	// so test it with isnan.
	_host_ctrl_val_arr.assign(size_t(_nbr_param), std::numeric_limits<float>::quiet_NaN());
	// Set before the result is checked, so that stop() calls restore() after a failed init as
	// well.
	_running_flag = true;
	if (!_dsp_ok_flag) {
		return ret_val;
	}
	if (_own_midi_mgr_ptr) {
		_own_midi_mgr_ptr->init();
	}
	if (_gui_ptr != nullptr) {
		_gui_ptr->init();
	}
	if (_midi_disp_ptr) {
		_midi_disp_ptr->init();
		_midi_disp_ptr->select_default_dev(true, false);
	}
	// The autoload result is kept apart and does not change what start() returns.
	_autoload_ret = 0;
	if (_dsp_ptr->use_settings().use_autoload() != nullptr) {
		_autoload_ret = _dsp_ptr->use_settings().use_autoload()->execute_autoloading();
	}
	_dsp_ptr->set_default_state();
	if (_gui_ptr != nullptr) {
		_gui_ptr->set_default_state();
	}
	if (!_audio_unused_flag) {
		_dsp_ptr->set_sample_freq(sample_freq);
	}
	// The first program of the shared bank goes in last, over the default state; an empty bank
	// leaves that state in place.
	if (_shared_bank_ptr && _shared_bank_ptr->get_nbr_prog() > 0) {
		rizi::ProgramSlot prog;
		_shared_bank_ptr->load(0, prog);
		_dsp_ptr->set_program_name(prog.get_name());
		_dsp_ptr->set_program(prog);
	}
	return ret_val;
}

void TestHost::stop()
{
	if (!_running_flag) {
		return;
	}
	_dsp_ptr->restore();
	if (_own_midi_mgr_ptr) {
		_own_midi_mgr_ptr->restore();
	}
	if (_gui_ptr != nullptr) {
		_gui_ptr->restore();
	}
	_bkg_started_flag = false;
	_running_flag = false;
	_dsp_ok_flag = false;
}

bool TestHost::push_midi(const HostMidiEvent& evt)
{
	return _midi_fifo.push(evt);
}

void TestHost::process(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag)
{
	// Must stay first: the bank update and the MIDI dispatch below can also call back into the
	// host and have to count as audio work.
	AudioScope audio_scope;
	if (!_dsp_ok_flag) {
		// A failed audio object is never run.
		const int nbr_out = (_dsp_ptr != nullptr && _dsp_ptr->get_nbr_out_pin() > 0) ? 2 : 0;
		// The caller must supply two channel pointers as soon as there is one output pin; either
		// may be null and is then skipped.
		for (int c = 0; c < nbr_out; ++c) {
			if (out_ptr_arr[c] != nullptr) {
				std::memset(out_ptr_arr[c], 0, sizeof(float) * size_t(nbr_spl));
			}
		}
		HostMidiEvent evt;
		// Events are discarded here so that they do not sound after a later successful start.
		while (_midi_fifo.pop(evt)) {}
		return;
	}
	// The bank is taken before the MIDI events, so a program change queued for this block meets
	// the new bank.
	if (_bank_buf.has_new()) {
		_dsp_ptr->update_bank(_bank_buf);
	}
	HostMidiEvent evt;
	while (_midi_fifo.pop(evt)) {
		dispatch_midi(evt);
	}
	if (_midi_comp_ptr) {
		_midi_comp_ptr->process_pre();
	}
	_dsp_ptr->process_replacing(out_ptr_arr, in_ptr_arr, nbr_spl, bypass_flag);
}

void TestHost::dispatch_midi(const HostMidiEvent& evt)
{
	auto* rcv_ptr = dynamic_cast<rizi::MidiReceiverInterface*>(_dsp_ptr);
	if (rcv_ptr == nullptr) {
		return;
	}
	// The offset has to be set before the message it belongs to is sent.
	rcv_ptr->set_time_stamp(evt.offset);
	switch (evt.type) {
	case HostMidiEvent::NOTE_ON:
		// The note number is passed twice, as an integer and as a float: 60 and 60.0.
		rcv_ptr->send_midi_note_on(evt.chn, evt.data1, float(evt.data1), 0.0f, evt.fval, false);
		break;
	case HostMidiEvent::NOTE_OFF: rcv_ptr->send_midi_note_off(evt.chn, evt.data1, evt.fval); break;
	case HostMidiEvent::CC: rcv_ptr->send_midi_cc(evt.chn, evt.data1, int(evt.data2)); break;
	// The program number is read from data2, whereas notes and controllers have their number in
	// data1.
	case HostMidiEvent::PROG_CHANGE: rcv_ptr->send_midi_program_change(evt.chn, evt.data2); break;
	case HostMidiEvent::PITCH_BEND: rcv_ptr->send_midi_pitch_bend(evt.chn, evt.fval); break;
	case HostMidiEvent::RPN: rcv_ptr->send_midi_rpn(evt.chn, evt.data1, evt.data2); break;
	case HostMidiEvent::NRPN: rcv_ptr->send_midi_nrpn(evt.chn, evt.data1, evt.data2); break;
	}
}

void TestHost::idle()
{
	// Touched host controls whose parameter became free are released.
	for (auto it = _touched_set.begin(); it != _touched_set.end();) {
		// Runs before the deferred writes, so a control first touched further down in this call is
		// released by a later idle() at the earliest.
		if (is_param_free(*it, 1)) {
			_host_write_list.push_back(HostWrite{HostWrite::RELEASE, *it, 0.0f, 1});
			it = _touched_set.erase(it);
		} else {
			++it;
		}
	}
	// Only a changed tempo is passed on. While the audio object is not ready the difference
	// remains, and a later idle() delivers it.
	if (_host_tempo != _tempo && _dsp_ok_flag) {
		_tempo = _host_tempo;
		_dsp_ptr->set_tempo(_tempo);
		if (_gui_ptr != nullptr) {
			_gui_ptr->set_tempo(_tempo);
		}
	}
	if (_own_midi_mgr_ptr) {
		_own_midi_mgr_ptr->process_idle();
	}
	apply_deferred();
	if (_bkg_started_flag && _dsp_ok_flag && _bkg_ptr != nullptr) {
		_bkg_ptr->process();
	}
	// A second pass picks up marks that the audio thread left during the background work.
	apply_deferred();
}

void TestHost::apply_deferred()
{
	for (int i = 0; i < _marks.get_nbr_param(); ++i) {
		const int gui_prio = _marks.take_gui(i);
		if (gui_prio != 0 && _gui_ptr != nullptr) {
			_gui_ptr->set_param(i, _dsp_ptr->get_param_ref(i).get_val_norm(), gui_prio);
		}
		const int host_prio = _marks.take_host(i);
		if (host_prio != 0) {
			send_to_host(i, _dsp_ptr->get_param_ref(i).get_val_norm(), host_prio);
		}
	}
}

bool TestHost::host_automation(int index, float val_norm)
{
	// Goes to the audio object and the editor only, so the host's own move is not echoed as TOUCH
	// or VALUE.
	return set_param_pi(index, val_norm, 100);
}

float TestHost::get_host_control(int index) const
{
	// An index out of range throws, a negative one included, since it becomes a huge size_t.
	return _host_ctrl_val_arr.at(size_t(index));
}

bool TestHost::is_index_ok(long index) const
{
	// Takes a long so that the range is checked before narrowing to int. With 10 parameters, 0 to
	// 9 pass, and none do unless init succeeded.
	return _dsp_ok_flag && index >= 0 && index < _nbr_param;
}

bool TestHost::is_param_free(int index, int priority)
{
	return is_index_ok(index) && _prio_list.is_free(index, get_time(), priority);
}

bool TestHost::reserve_param(int index, int priority)
{
	return is_index_ok(index) && _prio_list.get(index, get_time(), priority);
}

void TestHost::release_param(int index, int priority)
{
	if (is_index_ok(index)) {
		_prio_list.release(index, priority);
	}
}

bool TestHost::set_param_pi(long index, float val_norm, int priority)
{
	if (!is_index_ok(index)) {
		return false;
	}
	const int i = int(index);
	// This both asks for the parameter and takes it at this priority; the hold is not given back
	// here.
	if (!_prio_list.get(i, get_time(), priority)) {
		return false;
	}
	_dsp_ptr->get_param_ref(i).write_val_norm(val_norm);
	show_in_gui(i, val_norm, priority);
	return true;
}

bool TestHost::set_param_host(long index, float val_norm, int priority)
{
	if (!is_index_ok(index)) {
		return false;
	}
	// The audio thread only leaves a mark, because send_to_host() grows containers that idle()
	// changes too. Priority is passed along but not checked here.
	if (is_audio_thread()) {
		_marks.mark_host(int(index), priority);
	} else {
		send_to_host(int(index), val_norm, priority);
	}
	return true;
}

bool TestHost::set_param_pi_and_host(long index, float val_norm, int priority)
{
	const bool ok_flag = set_param_pi(index, val_norm, priority);
	// A refused change is not reported to the host either, so both sides keep the same value.
	if (ok_flag) {
		set_param_host(index, val_norm, priority);
	}
	return ok_flag;
}

// The two flags are ignored, so calls from the audio object and from the editor act alike.
void TestHost::set_program_pi_and_host(const rizi::ProgramSlot& prog, int priority, bool, bool)
{
	if (!_dsp_ok_flag) {
		return;
	}
	_dsp_ptr->set_program_name(prog.get_name());
	_dsp_ptr->set_program(prog);
	const double t = get_time();
	// Program and audio object may differ in size: 12 stored values and 10 parameters give 10
	// rounds.
	const int nbr = std::min(prog.get_nbr_param(), _nbr_param);
	for (int i = 0; i < nbr; ++i) {
		// The whole program is already in the audio object; a parameter held by someone else only
		// misses its notification.
		if (_prio_list.get(i, t, priority)) {
			const float v = _dsp_ptr->get_param_ref(i).get_val_norm();
			show_in_gui(i, v, priority);
			set_param_host(i, v, priority);
		}
	}
	_dsp_ptr->set_program_name(prog.get_name());
}

void TestHost::show_in_gui(int index, float val_norm, int priority)
{
	if (is_audio_thread()) {
		_marks.mark_gui(index, priority);
	} else if (_gui_ptr != nullptr) {
		_gui_ptr->set_param(index, val_norm, priority);
	}
}

void TestHost::send_to_host(int index, float val_norm, int priority)
{
	// insert() succeeds only for an untouched control. Writing 0.3 and then 0.6 lists TOUCH, VALUE
	// 0.3, VALUE 0.6, and idle() adds RELEASE once the parameter is free.
	if (_touched_set.insert(index).second) {
		_host_write_list.push_back(HostWrite{HostWrite::TOUCH, index, 0.0f, priority});
	}
	_host_write_list.push_back(HostWrite{HostWrite::VALUE, index, val_norm, priority});
	_host_ctrl_val_arr[size_t(index)] = val_norm;
}

void TestHost::publish_bank(const rizi::BankManager& bank)
{
	_published_bank = bank;
	++_nbr_bank_updates;
	// The editor is called only off the audio thread; the stored copy and the counter change
	// either way.
	if (_gui_ptr != nullptr && !is_audio_thread()) {
		_gui_ptr->update_bank(bank);
	}
}

void TestHost::hand_bank_to_dsp(const rizi::BankManager& bank)
{
	// The bank waits in the buffer until the next process() takes it up, so the editor never calls
	// the audio object directly here.
	_bank_buf.write(bank);
}

}  // namespace rizihost
