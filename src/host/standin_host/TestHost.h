// Stand-in host. Implements the host faces the framework gives the audio object
// and the editor, with the host adapter's algorithms: parameter writes through a priority
// list, programs, the two-slot bank hand-over, MIDI delivery at block start, background jobs
// on an idle tick, touched host controls released when free.
//
// The clock is a settable number (set_time / advance_time), so no test sleeps.
//
// Threads: process() is the audio thread. Writes made inside it (morpher, MIDI-mapped
// controllers, program-change loads) never call the editor or record host writes there:
// they mark the parameter, and idle() (the main thread's timer) passes the latest value on.
//
// Typical use:
//   rizihost::TestHost host;
//   host.attach(dsp, &gui, &bkg);   // links the objects
//   host.start(44100);              // init, default states, sample rate, program 0
//   host.process(out, in, 256);     // audio
//   host.idle();                    // main-thread timer
//   host.stop();                    // restore
#pragma once

#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/LockFreeRingFifo.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/ParamPriorityList.h"
#include "lib/rizi/ParamUpdateMarks.h"
#include "lib/rizi/PluginCmdInterface.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rizi {
class BkgContainer;
class MidiDevSelDispatcher;
class MidiInBytesComp;
class DspInterface;
class GuiInterface;
class MidiMgr;
}  // namespace rizi

namespace rizihost {

// One write that reached a host control.
struct HostWrite {
	enum Kind { VALUE,
		        TOUCH,
		        RELEASE };
	Kind kind;
	int index;
	float val;
	int priority;
};

// A MIDI event as the host hands it over, with its sample offset in the next block.
struct HostMidiEvent {
	enum Type { NOTE_ON,
		        NOTE_OFF,
		        CC,
		        PROG_CHANGE,
		        PITCH_BEND,
		        RPN,
		        NRPN };
	Type type = CC;
	long offset = 0;
	int chn = 0;
	int data1 = 0;
	long data2 = 0;
	float fval = 0;
};

class TestHost;

class HostDsp : public rizi::HostDspInterface {
public:
	explicit HostDsp(TestHost& host)
	: _host(host)
	{}
	int init() override { return 0; }
	double get_property(const char* key) const override;
	void get_time_info(rizi::TimeInfo& info) const override;
	// Channel 1 counts as connected only when the host's connection has two channels.
	bool is_input_connected(int pin, int chn) const override;
	bool is_output_connected(int pin, int chn) const override;
	rizi::MidiMgr* use_midi_interface() override;
	bool is_param_free(int index, int priority) override;
	bool reserve_param(int index, int priority) override;
	void release_param(int index, int priority) override;
	bool set_param(int index, float val_norm, int priority) override;
	bool set_param_host_only(int index, float val_norm, int priority) override;
	bool set_param_pi_only(int index, float val_norm, int priority) override;
	void set_program(const rizi::ProgramSlot& prog, int priority) override;
	rizi::ParamReorderInterface* use_param_reorder() override { return nullptr; }
	void update_bank(const rizi::BankManager& bank) override;

protected:
	int do_start_bkg_thread() override;
	void do_stop_bkg_thread() override;
	std::string do_get_plugin_dir() override;

private:
	TestHost& _host;
};

class HostGui : public rizi::HostGuiInterface {
public:
	explicit HostGui(TestHost& host)
	: _host(host)
	{}
	void init() override {}
	double get_property(const char*) const override { return 0; }
	std::string get_string_property(const char* key) const override;
	bool is_param_free(int index, int priority) override;
	bool reserve_param(int index, int priority) override;
	void release_param(int index, int priority) override;
	bool set_param(int index, float val_norm, int priority) override;
	void set_program(const rizi::ProgramSlot& prog, int priority) override;
	void update_dsp_bank(const rizi::BankManager& bank) override;
	bool resize_window(int, int) override { return false; }
	std::string get_plugin_dir() override;
	rizi::MidiMgr* use_midi_interface() override;

private:
	TestHost& _host;
};

class TestHost : public rizi::PluginCmdInterface {
public:
	TestHost();
	~TestHost() override;
	TestHost(const TestHost&) = delete;
	TestHost& operator=(const TestHost&) = delete;

	// Links the objects (instance start steps 1, 2 and 4). gui and bkg may be null.
	// The audio object and the editor get host objects of their own, which they own and delete
	// (as with the host adapter).
	void attach(rizi::DspInterface& dsp, rizi::GuiInterface* gui_ptr, rizi::BkgContainer* bkg_ptr);
	// The bank whose program 0 start() applies; none by default.
	void set_shared_bank(const rizi::BankManager& bank);
	void set_midi_mgr(rizi::MidiMgr* midi_mgr_ptr) { _midi_mgr_ptr = midi_mgr_ptr; }
	// Gives the instance a MIDI manager, a device dispatcher and one byte input named
	// dev_name, wired as the host adapter does. Call after attach() and before start().
	void enable_midi(const std::string& dev_name = "RTAS MIDI In interface");
	rizi::MidiDevSelDispatcher* use_midi_dispatcher() const { return _midi_disp_ptr.get(); }
	rizi::MidiInBytesComp* use_midi_comp() const { return _midi_comp_ptr.get(); }
	// Before process(): one raw MIDI message for the next block (through the byte input).
	void push_midi_bytes(int status, int data1, int data2, long offset);
	void set_plugin_dir(const std::string& dir) { _plugin_dir = dir; }

	// Instance start steps 6 to 13. Returns the audio object's init code; on failure the
	// audio object is not run (process() outputs silence, idle() runs no job).
	int start(float sample_freq);
	// For an audio object that never processes audio (a copy that only reads and writes
	// programs, parameters and state): start() then leaves out the sample rate, whose
	// set-up (every distortion processor sized for four times the rate) only audio needs.
	void set_audio_unused(bool flag) { _audio_unused_flag = flag; }
	// Instance end: stops the jobs, restores the audio object and the editor.
	void stop();
	bool is_running() const { return _running_flag; }
	// What the settings autoload of start() answered: 0 when it loaded the user's latest
	// settings file or had none to load, else the load's error code.
	int get_autoload_result() const { return _autoload_ret; }

	// Audio thread: one block of nbr_spl frames, nbr_chn channels in and out.
	void process(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool bypass_flag = false);
	// Audio thread, before process(): a MIDI event for the next block. False when the FIFO
	// of 4000 events is full.
	bool push_midi(const HostMidiEvent& evt);

	// Main thread timer (1/60 s in the real host).
	void idle();
	void set_tempo(float bpm) { _host_tempo = bpm; }
	// Channels of the host's input and output connections (1 or 2; 2 by default).
	void set_nbr_chn(int nbr_in, int nbr_out)
	{
		_nbr_chn_in = nbr_in;
		_nbr_chn_out = nbr_out;
	}
	int get_nbr_chn_in() const { return _nbr_chn_in; }
	int get_nbr_chn_out() const { return _nbr_chn_out; }

	// The clock of the priority list, in seconds.
	void set_time(double t) { _time.store(t, std::memory_order_relaxed); }
	void advance_time(double dt) { set_time(get_time() + dt); }
	double get_time() const { return _time.load(std::memory_order_relaxed); }

	// Host controls.
	const std::vector<HostWrite>& use_host_writes() const { return _host_write_list; }
	void clear_host_writes() { _host_write_list.clear(); }
	// The host moves control of parameter index (automation, priority 100).
	bool host_automation(int index, float val_norm);
	// Values last sent to each host control (NaN when none was sent).
	float get_host_control(int index) const;

	bool is_bkg_started() const { return _bkg_started_flag; }
	int get_nbr_bank_updates() const { return _nbr_bank_updates; }
	const rizi::BankManager& use_published_bank() const { return _published_bank; }
	rizi::ParamPriorityList& use_prio_list() { return _prio_list; }
	rizi::DspInterface* use_dsp() const { return _dsp_ptr; }
	rizi::GuiInterface* use_gui() const { return _gui_ptr; }
	HostDsp& use_host_dsp() { return *_host_dsp_ptr; }
	HostGui& use_host_gui() { return *_host_gui_ptr; }
	rizi::MidiMgr* use_midi_mgr() const { return _midi_mgr_ptr; }
	const std::string& get_plugin_dir() const { return _plugin_dir; }
	static bool is_audio_thread();

	// rizi::PluginCmdInterface
	bool is_param_free(int index, int priority) override;
	bool reserve_param(int index, int priority) override;
	void release_param(int index, int priority) override;
	bool set_param_pi(long index, float val_norm, int priority) override;
	bool set_param_host(long index, float val_norm, int priority) override;
	bool set_param_pi_and_host(long index, float val_norm, int priority) override;
	void set_program_pi_and_host(const rizi::ProgramSlot& prog, int priority, bool flag_a, bool flag_b) override;

	void start_bkg() { _bkg_started_flag = true; }
	void stop_bkg() { _bkg_started_flag = false; }
	void publish_bank(const rizi::BankManager& bank);
	void hand_bank_to_dsp(const rizi::BankManager& bank);

private:
	bool is_index_ok(long index) const;
	void show_in_gui(int index, float val_norm, int priority);
	void send_to_host(int index, float val_norm, int priority);
	void apply_deferred();
	void dispatch_midi(const HostMidiEvent& evt);

	// Handed to the audio object and the editor, which own and delete them, as with the
	// host adapter.
	HostDsp* _host_dsp_ptr = nullptr;
	HostGui* _host_gui_ptr = nullptr;
	rizi::DspInterface* _dsp_ptr = nullptr;
	rizi::GuiInterface* _gui_ptr = nullptr;
	rizi::BkgContainer* _bkg_ptr = nullptr;
	rizi::MidiMgr* _midi_mgr_ptr = nullptr;
	rizi::ParamPriorityList _prio_list;
	std::atomic<double> _time{1000.0};
	std::unique_ptr<rizi::BankManager> _shared_bank_ptr;
	std::unique_ptr<rizi::MidiMgr> _own_midi_mgr_ptr;
	std::unique_ptr<rizi::MidiDevSelDispatcher> _midi_disp_ptr;
	std::unique_ptr<rizi::MidiInBytesComp> _midi_comp_ptr;
	rizi::BankManager _published_bank;
	int _nbr_bank_updates = 0;
	basic::LockFreeBuffer<rizi::BankManager> _bank_buf{false};
	basic::LockFreeRingFifo<HostMidiEvent> _midi_fifo{4001};
	std::vector<HostWrite> _host_write_list;
	std::vector<float> _host_ctrl_val_arr;
	std::set<int> _touched_set;
	// Writes made on the audio thread, passed on at the next idle().
	rizi::ParamUpdateMarks _marks;
	int _nbr_param = 0;
	int _autoload_ret = 0;
	bool _running_flag = false;
	bool _audio_unused_flag = false;
	bool _dsp_ok_flag = false;
	bool _bkg_started_flag = false;
	float _host_tempo = 120;
	int _nbr_chn_in = 2;
	int _nbr_chn_out = 2;
	float _tempo = 0;
	std::string _plugin_dir = "/tmp/vortigan-test-plugin-dir";
};

}  // namespace rizihost
