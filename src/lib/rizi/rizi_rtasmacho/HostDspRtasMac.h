// The audio object's host object: answers the property questions itself and passes every
// other request to the instance that made it. The audio object owns it once given with set_host.
#pragma once

#include "lib/rizi/HostDspInterface.h"

namespace rizi {

class RtasMacProcess;

class HostDspRtasMac : public HostDspInterface {
public:
	HostDspRtasMac();
	~HostDspRtasMac() override;

	void set_plugin(RtasMacProcess& plugin) { _plugin_ptr = &plugin; }

	int init() override;
	double get_property(const char* name) const override;
	void get_time_info(TimeInfo& info) const override;
	// Channel 1 is not connected on a mono side; the pin is not looked at.
	bool is_input_connected(int pin, int chn) const override;
	bool is_output_connected(int pin, int chn) const override;
	MidiMgr* use_midi_interface() override;
	bool is_param_free(int index, int prio) override;
	bool reserve_param(int index, int prio) override;
	void release_param(int index, int prio) override;
	bool set_param(int index, float val_norm, int prio) override;
	bool set_param_host_only(int index, float val_norm, int prio) override;
	bool set_param_pi_only(int index, float val_norm, int prio) override;
	void set_program(const ProgramSlot& slot, int prio) override;
	ParamReorderInterface* use_param_reorder() override { return nullptr; }
	void update_bank(const BankManager& bank) override;

protected:
	int do_start_bkg_thread() override;
	void do_stop_bkg_thread() override;
	std::string do_get_plugin_dir() override;

private:
	RtasMacProcess* _plugin_ptr;
};

}  // namespace rizi
