/*
 * Forwards the editor's host calls to the same RtasMacProcess that serves the audio object, so
 * both sides meet in one place for reservations, writes and programs. As there, set_plugin must
 * come before any forwarded call. Only the property questions and resize_window are answered
 * without the instance.
 */
#include "lib/rizi/rizi_rtasmacho/HostGuiRtasMac.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include <cstring>

namespace rizi {

HostGuiRtasMac::HostGuiRtasMac()
: _plugin_ptr(nullptr)
{
	QLOG_INFO("HostGuiRtasMac::ctor called");
}

void HostGuiRtasMac::init()
{
	QLOG_INFO("HostGuiRtasMac::init called _plugin_ptr = %1%", static_cast<const void*>(_plugin_ptr));
}

double HostGuiRtasMac::get_property(const char* name) const
{
	// Tested before the log line and strcmp, which both read the name.
	if (name == nullptr) {
		return 0.0;
	}
	QLOG_INFO("HostGuiRtasMac::get_property : %1%", name);
	if (std::strcmp(name, "can_resize_window") == 0) {
		QLOG_INFO("HostGuiRtasMac::get_property with can_resize_window");
	}
	// can_resize_window ends here too: its 0.0 agrees with resize_window, which refuses every
	// size.
	return 0.0;
}

std::string HostGuiRtasMac::get_string_property(const char* name) const
{
	if (name == nullptr) {
		return std::string();
	}
	QLOG_INFO("HostGuiRtasMac::get_string_property : %1%", name);
	if (std::strcmp(name, "interface_standard") == 0) {
		return "RTAS";
	}
	// Only interface_standard has a text; an empty string stands for any other name as well as for
	// null.
	return std::string();
}

bool HostGuiRtasMac::is_param_free(int index, int prio)
{
	return _plugin_ptr->is_param_free(index, prio);
}

bool HostGuiRtasMac::reserve_param(int index, int prio)
{
	return _plugin_ptr->reserve_param(index, prio);
}

void HostGuiRtasMac::release_param(int index, int prio)
{
	_plugin_ptr->release_param(index, prio);
}

bool HostGuiRtasMac::set_param(int index, float val_norm, int prio)
{
	return _plugin_ptr->set_param_pi_and_host(index, val_norm, prio);
}

void HostGuiRtasMac::set_program(const ProgramSlot& slot, int prio)
{
	_plugin_ptr->set_program_pi_and_host(slot, prio, false, false);
}

void HostGuiRtasMac::update_dsp_bank(const BankManager& bank)
{
	// The audio object's banks enter through update_bank_from_dsp instead, so the instance knows
	// which side a bank came from. Keep the two entries apart.
	_plugin_ptr->update_bank_from_gui(bank);
}

bool HostGuiRtasMac::resize_window(int /*width*/, int /*height*/)
{
	return false;
}

std::string HostGuiRtasMac::get_plugin_dir()
{
	return _plugin_ptr->get_plugin_dir();
}

MidiMgr* HostGuiRtasMac::use_midi_interface()
{
	return _plugin_ptr->get_midi_mgr_ptr();
}

}  // namespace rizi
