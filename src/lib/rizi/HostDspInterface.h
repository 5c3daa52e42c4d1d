// What the host adapter offers the audio object.
#pragma once

#include <string>

namespace rizi {

class BankManager;
class MidiMgr;
class ParamReorderInterface;
class ProgramSlot;
struct TimeInfo;

class HostDspInterface {
public:
	virtual ~HostDspInterface() = default;

	virtual int init() = 0;
	virtual double get_property(const char* key) const = 0;
	virtual void get_time_info(TimeInfo& info) const = 0;
	virtual bool is_input_connected(int pin, int chn) const = 0;
	virtual bool is_output_connected(int pin, int chn) const = 0;
	// The instance's MIDI manager, or null when there is none.
	virtual MidiMgr* use_midi_interface() = 0;
	virtual bool is_param_free(int index, int priority) = 0;
	virtual bool reserve_param(int index, int priority) = 0;
	virtual void release_param(int index, int priority) = 0;
	// Plug-in side and host control.
	virtual bool set_param(int index, float val_norm, int priority) = 0;
	virtual bool set_param_host_only(int index, float val_norm, int priority) = 0;
	virtual bool set_param_pi_only(int index, float val_norm, int priority) = 0;
	virtual void set_program(const ProgramSlot& prog, int priority) = 0;
	// A parameter-reorder object, or null.
	virtual ParamReorderInterface* use_param_reorder() = 0;
	// The audio side publishes a new bank.
	virtual void update_bank(const BankManager& bank) = 0;

	int start_bkg_thread() { return do_start_bkg_thread(); }
	void stop_bkg_thread() { do_stop_bkg_thread(); }
	std::string get_plugin_dir() { return do_get_plugin_dir(); }

protected:
	// From now on the adapter runs the background container on its idle timer.
	virtual int do_start_bkg_thread() = 0;
	virtual void do_stop_bkg_thread() = 0;
	virtual std::string do_get_plugin_dir() = 0;
};

}  // namespace rizi
