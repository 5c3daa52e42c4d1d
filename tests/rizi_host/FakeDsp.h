// A small audio object built from the framework's mixins (parameter registry, hidden
// parameters, preset morpher, settings) for tests of the framework and the test host.
// Parameters are linear 0..1 (or stepped when asked); the audio is the input times the
// value of parameter 0. Every sub-block ticks the morpher and applies the raised
// notification flags, as an effect does.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/MetaPLoader.h"
#include "lib/rizi/MidiReceiverAsync2Sync.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/NotificationFlag.h"
#include "lib/rizi/PMorpherDspPart.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/SettingDspMixin.h"
#include "support/LinearParam.h"

#include <string>
#include <vector>

namespace rizi {
// A forward declaration is enough while the header handles pointers to it; the dynamic_cast in the
// source file needs the full type.
class BkgContainer;
}

namespace rizihost {

// MIDI calls go into _midi_queue and reach the loader's filter when do_process_replacing() handles
// the due events, so nothing arrives until a block is processed. Values written to parameters
// likewise show in the test accessors after a tick, not at once. The usual order is set_host(),
// the background container, init(), processing, then restore().
class FakeDsp : public rizi::PMorpherDspPart,
				public rizi::HPDspPart,
				public rizi::SettingDspMixin,
				public rizi::MetaPProgChangeDspPart,
				public virtual rizi::MidiReceiverInterface {
public:
	// Copied by the constructor, which sizes the flag arrays from nbr_param and nbr_hidden;
	// changing the caller's Config afterwards has no effect.
	struct Config {
		int nbr_param = 8;
		std::vector<int> discrete;  // indexes with range type 1
		std::vector<int> not_morphable;  // indexes the morpher must leave alone
		int nbr_hidden = 2;
		int init_result = 0;  // a non-zero value makes init fail at its end
		std::string plugin_name = "Vortigan";
	};

	// Sizes the arrays only; the parameters are created and registered by init().
	explicit FakeDsp(const Config& cfg);
	~FakeDsp() override;

	// rizi::DspInterface
	int init() override;
	// Nothing to do here, as init() gives the parameters their starting values: 0.5 for the
	// visible ones, 0 for the hidden ones.
	void set_default_state() override {}
	void restore() override;
	rizi::HostDspInterface* get_host() const override { return _host_ptr; }
	// Takes ownership: the destructor deletes the host, so it must come from new. Call this before
	// init(), which sets up the MIDI mapping and starts the background thread through it.
	void set_host(rizi::HostDspInterface& host) override { _host_ptr = &host; }
	rizi::GuiInterface* get_gui() const override { return _gui_ptr; }
	// The editor is not owned, and the destructor leaves it alone.
	void set_gui(rizi::GuiInterface& gui) override { _gui_ptr = &gui; }
	using rizi::SettingDspMixin::use_settings;
	int get_nbr_in_pin() const override { return 1; }
	const rizi::PinProperty& get_input_pin_prop(int) const override { return _pin_in; }
	int get_nbr_out_pin() const override { return 1; }
	const rizi::PinProperty& get_output_pin_prop(int) const override { return _pin_out; }
	int get_min_sample_freq() const override { return 8000; }
	int get_max_sample_freq() const override { return 192000; }
	void set_sample_freq(float fs) override;
	// Comes from the registry's next id and not from _cfg.nbr_param, so it follows what init() has
	// registered.
	int get_nbr_param() const override { return get_next_param_id(); }
	rizi::NormalizedParamInterface& get_param_ref(int index) const override
	{
		return use_registered_param(index);
	}
	void set_program_name(const std::string& name) override { _prog_name = name; }
	std::string get_program_name() const override { return _prog_name; }
	// Keeps the last message and counts them all; a test sending two can check the count but sees
	// only the second message's content.
	void send_scalar_msg(int msg, float val) override
	{
		_scalar_msg = msg;
		_scalar_val = val;
		++_nbr_scalar_msgs;
	}
	// Stays at -1 until a first message arrives.
	int _scalar_msg = -1;
	float _scalar_val = 0;
	int _nbr_scalar_msgs = 0;
	void update_bank(basic::LockFreeBuffer<rizi::BankManager>& bank_buf) override;
	double get_property(const char* key) const override;
	std::string get_string_property(const char* key) const override;
	void clear_buffers() override {}
	void set_tempo(float bpm) override { _tempo = bpm; }

	// Test access.
	rizi::MidiReceiverAsync2Sync<64>& use_midi_queue() { return _midi_queue; }
	// The index must lie in 0 to nbr_param - 1, as the access is not range-checked. Several writes
	// between two ticks raise one flag and so count once.
	int get_nbr_applied(int index) const { return _nbr_applied_arr[size_t(index)]; }
	// Holds 0 until a tick finds the parameter's flag raised, whatever value the parameter itself
	// has by then.
	double get_applied_val(int index) const { return _applied_val_arr[size_t(index)]; }
	const rizi::BankManager& use_bank() const { return _bank; }
	// Counts the buffers taken, not the programs copied from them.
	int get_nbr_bank_takes() const { return _nbr_bank_takes; }
	int get_nbr_programs_set() const { return _nbr_programs_set; }
	// True from a successful init() until restore(); an init() that fails leaves it false.
	bool is_initialised() const { return _init_flag; }
	long get_nbr_blocks() const { return _nbr_blocks; }
	float get_tempo() const { return _tempo; }
	// Sets the container without the cast in do_set_bkg(), and accepts null to run without
	// background tasks. It must come before init(), which pushes the morpher and loader tasks.
	void set_bkg_container(rizi::BkgContainer* bkg_ptr) { _bkg_ptr = bkg_ptr; }
	// Sub-block lengths of the last block.
	const std::vector<long>& use_sub_blocks() const { return _sub_block_list; }

protected:
	void do_set_bkg(rizi::BkgInterface& bkg) override;
	rizi::BkgInterface* do_get_bkg() const override;
	basic::SerializableInterface* do_get_serializer() const override { return nullptr; }
	rizi::BankConverterInterface* do_get_converter() const override { return nullptr; }
	void do_set_program(const rizi::ProgramSlot& prog) override;
	void do_get_program(rizi::ProgramSlot& prog) override;
	void do_process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag) override;
	void do_process_mix(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag) override;

	// MIDI in: into the time-ordered queue.
	void do_set_time_stamp(long t) override { _midi_queue.set_time_stamp(t); }
	// The return value is the queue's own, so it tells how queueing went and not what a receiver
	// later made of the event.
	int do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f) override
	{
		return _midi_queue.send_midi_note_on(c, n, p, p2, v, f);
	}
	int do_send_midi_note_off(int c, int n, float v) override { return _midi_queue.send_midi_note_off(c, n, v); }
	int do_send_midi_velo(int c, int n, float v) override { return _midi_queue.send_midi_velo(c, n, v); }
	int do_send_midi_pitch_bend(int c, float b) override { return _midi_queue.send_midi_pitch_bend(c, b); }
	int do_send_midi_program_change(int c, long p) override { return _midi_queue.send_midi_program_change(c, p); }
	int do_send_midi_cc(int c, int n, int v) override { return _midi_queue.send_midi_cc(c, n, v); }
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override
	{
		return _midi_queue.send_midi_chn_cmd(c, cmd, d1, d2);
	}

private:
	// Runs before the samples of its sub-block are scaled, so they already use the new gain.
	void tick(long nbr_spl);

	Config _cfg;
	rizi::HostDspInterface* _host_ptr = nullptr;
	rizi::GuiInterface* _gui_ptr = nullptr;
	// Not owned; while it is null, init() and restore() skip the background tasks.
	rizi::BkgContainer* _bkg_ptr = nullptr;
	rizi::PinProperty _pin_in{2};
	rizi::PinProperty _pin_out{2};
	std::string _prog_name;
	// The parameters hold pointers to these elements, so the vector must not be resized or
	// reallocated once init() has run.
	std::vector<rizi::NotificationFlag> _flag_arr;
	std::vector<rizi::NotificationFlag> _hidden_flag_arr;
	std::vector<int> _nbr_applied_arr;
	std::vector<double> _applied_val_arr;
	// Cleared at the start of each block, which keeps its capacity.
	std::vector<long> _sub_block_list;
	rizi::MidiReceiverAsync2Sync<64> _midi_queue;
	rizi::BankManager _bank;
	int _nbr_bank_takes = 0;
	int _nbr_programs_set = 0;
	bool _init_flag = false;
	long _nbr_blocks = 0;
	float _tempo = 120;
	// Recomputed by each tick, so the 1 holds only until the first sub-block.
	float _gain = 1;
};

}  // namespace rizihost
