// The host as an audio object sees it, accepting everything: every parameter free and every
// write taken, both channels connected, no MIDI, no tempo ("can_tempo" and every other property
// 0), no background thread, "/tmp" as the plug-in's folder. A test's class overrides what it
// asks about (tempo support, connections, the banks handed over).
#pragma once

#include "lib/rizi/HostDspInterface.h"

#include <string>

namespace testsupport {

class StubHostDsp : public rizi::HostDspInterface {
public:
	int init() override { return 0; }
	double get_property(const char* /*key*/) const override { return 0.0; }
	void get_time_info(rizi::TimeInfo& /*info*/) const override {}
	bool is_input_connected(int, int) const override { return true; }
	bool is_output_connected(int, int) const override { return true; }
	rizi::MidiMgr* use_midi_interface() override { return nullptr; }
	bool is_param_free(int, int) override { return true; }
	bool reserve_param(int, int) override { return true; }
	void release_param(int, int) override {}
	bool set_param(int, float, int) override { return true; }
	bool set_param_host_only(int, float, int) override { return true; }
	bool set_param_pi_only(int, float, int) override { return true; }
	void set_program(const rizi::ProgramSlot&, int) override {}
	rizi::ParamReorderInterface* use_param_reorder() override { return nullptr; }
	void update_bank(const rizi::BankManager&) override {}

protected:
	int do_start_bkg_thread() override { return 0; }
	void do_stop_bkg_thread() override {}
	std::string do_get_plugin_dir() override { return "/tmp"; }
};

}  // namespace testsupport
