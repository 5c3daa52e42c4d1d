// An audio object that does nothing, for tests of the parts around one (host, MIDI, Cordovan):
// every part of rizi::DspInterface answers with nothing, none or a fixed value, except the
// parameters (get_nbr_param, get_param_ref) and the program exchange (do_set_program,
// do_get_program, do_get_program_parameters), which the test's class gives, itself or through
// rizi::PluginInternal. One stereo pin in and out, 8 to 192 kHz.
#pragma once

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/SettingMgr.h"

#include <string>

namespace testsupport {

class StubDsp : public virtual rizi::DspInterface {
public:
	int init() override { return 0; }
	void set_default_state() override {}
	void restore() override {}
	rizi::HostDspInterface* get_host() const override { return nullptr; }
	void set_host(rizi::HostDspInterface&) override {}
	rizi::GuiInterface* get_gui() const override { return nullptr; }
	void set_gui(rizi::GuiInterface&) override {}
	rizi::SettingMgr& use_settings() override { return _settings; }
	const rizi::SettingMgr& use_settings() const override { return _settings; }
	int get_nbr_in_pin() const override { return 1; }
	const rizi::PinProperty& get_input_pin_prop(int) const override { return _pin; }
	int get_nbr_out_pin() const override { return 1; }
	const rizi::PinProperty& get_output_pin_prop(int) const override { return _pin; }
	int get_min_sample_freq() const override { return 8000; }
	int get_max_sample_freq() const override { return 192000; }
	void set_sample_freq(float) override {}
	void set_program_name(const std::string&) override {}
	std::string get_program_name() const override { return std::string(); }
	void send_scalar_msg(int, float) override {}
	void update_bank(basic::LockFreeBuffer<rizi::BankManager>&) override {}
	double get_property(const char*) const override { return 0; }
	std::string get_string_property(const char*) const override { return std::string(); }
	void clear_buffers() override {}
	void set_tempo(float) override {}

protected:
	void do_set_bkg(rizi::BkgInterface&) override {}
	rizi::BkgInterface* do_get_bkg() const override { return nullptr; }
	basic::SerializableInterface* do_get_serializer() const override { return nullptr; }
	rizi::BankConverterInterface* do_get_converter() const override { return nullptr; }
	void do_process_replacing(float**, const float**, long, bool) override {}
	void do_process_mix(float**, const float**, long, bool) override {}

private:
	rizi::SettingMgr _settings;
	rizi::PinProperty _pin{2};
};

}  // namespace testsupport
