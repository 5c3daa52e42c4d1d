/*
 * Forwards the audio object's host calls to the RtasMacProcess behind _plugin_ptr, a pointer this
 * object does not own. set_plugin must come before any forwarded call, since those use the pointer
 * without a test; the start calls it just before handing the object over with set_host. Parameter
 * writes take one of three routes: parameter and host control together, host control alone, or
 * parameter alone.
 */
#include "lib/rizi/rizi_rtasmacho/HostDspRtasMac.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include <cstring>

namespace rizi {

HostDspRtasMac::HostDspRtasMac()
: _plugin_ptr(nullptr)
{
	QLOG_INFO("HostDspRtasMac::ctor called");
}

HostDspRtasMac::~HostDspRtasMac()
{
	QLOG_INFO("HostDspRtasMac::dtor called");
}

int HostDspRtasMac::init()
{
	QLOG_INFO("HostDspRtasMac::init called _plugin_ptr = %1%", static_cast<const void*>(_plugin_ptr));
	return 0;
}

double HostDspRtasMac::get_property(const char* name) const
{
	if (name == nullptr) {
		return 0.0;
	}
	if (std::strcmp(name, "can_tempo") == 0) {
		QLOG_INFO("HostDspRtasMac::get_property ask for tempo");
		QLOG_INFO("HostDspRtasMac::get_property tempo is supported");
		return 1.0;
	}
	if (std::strcmp(name, "param_quantization") == 0) {
		QLOG_INFO("HostDspRtasMac::get_property ask for param_quantization");
		return 0.0;
	}
	// An unknown name gets the same 0.0 as null and param_quantization, so the caller cannot tell
	// "unknown" from "no".
	return 0.0;
}

void HostDspRtasMac::get_time_info(TimeInfo& /*info*/) const
{
}

bool HostDspRtasMac::is_input_connected(int /*pin*/, int chn) const
{
	// With a count of 1, chn 0 gives true and chn 1 false. Any other count, 2 or -1 alike, gives
	// true for both.
	return !(chn == 1 && _plugin_ptr->get_num_inputs() == 1);
}

bool HostDspRtasMac::is_output_connected(int /*pin*/, int chn) const
{
	return !(chn == 1 && _plugin_ptr->get_num_outputs() == 1);
}

MidiMgr* HostDspRtasMac::use_midi_interface()
{
	// The start makes a MIDI manager only when the process group has MIDI enabled, so callers must
	// be ready for null.
	return _plugin_ptr->get_midi_mgr_ptr();
}

bool HostDspRtasMac::is_param_free(int index, int prio)
{
	return _plugin_ptr->is_param_free(index, prio);
}

bool HostDspRtasMac::reserve_param(int index, int prio)
{
	return _plugin_ptr->reserve_param(index, prio);
}

void HostDspRtasMac::release_param(int index, int prio)
{
	_plugin_ptr->release_param(index, prio);
}

bool HostDspRtasMac::set_param(int index, float val_norm, int prio)
{
	return _plugin_ptr->set_param_pi_and_host(index, val_norm, prio);
}

bool HostDspRtasMac::set_param_host_only(int index, float val_norm, int prio)
{
	return _plugin_ptr->set_param_host(index, val_norm, prio);
}

bool HostDspRtasMac::set_param_pi_only(int index, float val_norm, int prio)
{
	return _plugin_ptr->set_param_pi(index, val_norm, prio);
}

void HostDspRtasMac::set_program(const ProgramSlot& slot, int prio)
{
	// The last argument is true here and false when the editor changes the program; the rest of
	// the call is the same on both sides.
	_plugin_ptr->set_program_pi_and_host(slot, prio, false, true);
}

void HostDspRtasMac::update_bank(const BankManager& bank)
{
	_plugin_ptr->update_bank_from_dsp(bank);
}

int HostDspRtasMac::do_start_bkg_thread()
{
	// No thread is made: this raises a flag, and the instance's idle timer then runs the
	// background jobs on the main loop, at most once per tick. Long jobs therefore hold up that
	// loop.
	return _plugin_ptr->start_bkg_thread();
}

void HostDspRtasMac::do_stop_bkg_thread()
{
	_plugin_ptr->stop_bkg_thread();
}

std::string HostDspRtasMac::do_get_plugin_dir()
{
	// The folder is looked up again at each call, and the result is empty when the local Library
	// folder cannot be found.
	const std::string dir = _plugin_ptr->get_plugin_dir();
	QLOG_INFO("HostDspRtasMac::do_get_plugin_dir return '%1%'", dir.c_str());
	return dir;
}

}  // namespace rizi
