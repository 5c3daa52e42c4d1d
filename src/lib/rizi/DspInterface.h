// The audio object as the host adapter, the editor and the background jobs see it.
// The effect implements it through several mixins that all inherit it virtually.
//
// Threads: the processing entries, update_bank and the MIDI receiver operations run on the
// host's audio thread; everything else on its main thread.
#pragma once

#include "lib/basic/LockFreeBuffer.h"

#include <string>

namespace basic {
class SerializableInterface;
}

namespace rizi {

class BankConverterInterface;
class BankManager;
class BkgInterface;
class GuiInterface;
class HostDspInterface;
class NormalizedParamInterface;
class PinProperty;
class ProgramSlot;
class SettingMgr;

class DspInterface {
public:
	virtual ~DspInterface() = default;

	// 0 on success; another value is the code of the first failing step, and the audio object
	// must then not be run.
	virtual int init() = 0;
	virtual void set_default_state() = 0;
	// Releases what init took.
	virtual void restore() = 0;
	virtual HostDspInterface* get_host() const = 0;
	virtual void set_host(HostDspInterface& host) = 0;
	virtual GuiInterface* get_gui() const = 0;
	virtual void set_gui(GuiInterface& gui) = 0;
	virtual SettingMgr& use_settings() = 0;
	virtual const SettingMgr& use_settings() const = 0;
	virtual int get_nbr_in_pin() const = 0;
	virtual const PinProperty& get_input_pin_prop(int pin) const = 0;
	virtual int get_nbr_out_pin() const = 0;
	virtual const PinProperty& get_output_pin_prop(int pin) const = 0;
	virtual int get_min_sample_freq() const = 0;
	virtual int get_max_sample_freq() const = 0;
	virtual void set_sample_freq(float fs) = 0;
	virtual int get_nbr_param() const = 0;
	virtual NormalizedParamInterface& get_param_ref(int index) const = 0;
	virtual void set_program_name(const std::string& name) = 0;
	virtual std::string get_program_name() const = 0;
	virtual void send_scalar_msg(int msg, float val) = 0;
	// Takes a bank handed over from another thread.
	virtual void update_bank(basic::LockFreeBuffer<BankManager>& bank_buf) = 0;
	// A key the audio object does not know answers 0 (or the empty string).
	virtual double get_property(const char* key) const = 0;
	virtual std::string get_string_property(const char* key) const = 0;
	virtual void clear_buffers() = 0;
	virtual void set_tempo(float bpm) = 0;

	void set_bkg(BkgInterface& bkg) { do_set_bkg(bkg); }
	BkgInterface* get_bkg() const { return do_get_bkg(); }
	basic::SerializableInterface* get_serializer() const { return do_get_serializer(); }
	BankConverterInterface* get_converter() const { return do_get_converter(); }
	void set_program(const ProgramSlot& prog) { do_set_program(prog); }
	void get_program(ProgramSlot& prog) { do_get_program(prog); }
	void get_program_parameters(ProgramSlot& prog) { do_get_program_parameters(prog); }
	void process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag)
	{
		do_process_replacing(out_ptr_arr, in_ptr_arr, nbr_spl, bypass_flag);
	}
	void process_mix(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag)
	{
		do_process_mix(out_ptr_arr, in_ptr_arr, nbr_spl, bypass_flag);
	}

protected:
	virtual void do_set_bkg(BkgInterface& bkg) = 0;
	virtual BkgInterface* do_get_bkg() const = 0;
	virtual basic::SerializableInterface* do_get_serializer() const = 0;
	virtual BankConverterInterface* do_get_converter() const = 0;
	virtual void do_set_program(const ProgramSlot& prog) = 0;
	virtual void do_get_program(ProgramSlot& prog) = 0;
	virtual void do_get_program_parameters(ProgramSlot& prog) = 0;
	virtual void do_process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl,
	                                  bool bypass_flag) = 0;
	virtual void do_process_mix(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl,
	                            bool bypass_flag) = 0;
};

}  // namespace rizi
