// The editor's host object: answers the property questions itself and passes every other
// request to the instance that made it. The editor owns it once given with set_host. An
// editor write always goes to the parameter and to the host control together.
#pragma once

#include "lib/rizi/HostGuiInterface.h"

namespace rizi {

class RtasMacProcess;

class HostGuiRtasMac : public HostGuiInterface {
public:
	HostGuiRtasMac();
	~HostGuiRtasMac() override = default;

	void set_plugin(RtasMacProcess& plugin) { _plugin_ptr = &plugin; }

	void init() override;
	double get_property(const char* name) const override;
	std::string get_string_property(const char* name) const override;
	bool is_param_free(int index, int prio) override;
	bool reserve_param(int index, int prio) override;
	void release_param(int index, int prio) override;
	bool set_param(int index, float val_norm, int prio) override;
	void set_program(const ProgramSlot& slot, int prio) override;
	void update_dsp_bank(const BankManager& bank) override;
	// The window keeps its size: nothing happens.
	bool resize_window(int width, int height) override;
	std::string get_plugin_dir() override;
	MidiMgr* use_midi_interface() override;

private:
	RtasMacProcess* _plugin_ptr;
};

}  // namespace rizi
