// What the host adapter offers the editor.
#pragma once

#include <string>

namespace rizi {

class BankManager;
class MidiMgr;
class ProgramSlot;

class HostGuiInterface {
public:
	virtual ~HostGuiInterface() = default;

	virtual void init() = 0;
	virtual double get_property(const char* key) const = 0;
	virtual std::string get_string_property(const char* key) const = 0;
	virtual bool is_param_free(int index, int priority) = 0;
	virtual bool reserve_param(int index, int priority) = 0;
	virtual void release_param(int index, int priority) = 0;
	virtual bool set_param(int index, float val_norm, int priority) = 0;
	virtual void set_program(const ProgramSlot& prog, int priority) = 0;
	// The editor hands a bank to the audio object.
	virtual void update_dsp_bank(const BankManager& bank) = 0;
	virtual bool resize_window(int width, int height) = 0;
	virtual std::string get_plugin_dir() = 0;
	virtual MidiMgr* use_midi_interface() = 0;
};

}  // namespace rizi
