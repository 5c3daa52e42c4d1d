// The instance's MIDI manager: links the MIDI devices to the audio object, keeps the
// controller map (which controller, RPN or NRPN drives which parameter), performs MIDI learn,
// owns the persistent MIDI settings, saves and loads the map ("midi" / "control_map") and
// forwards MIDI the plug-in sends out to the output device.
//
// Control id: controller x 65536, plus the 14-bit number for controllers 99 (NRPN) and
// 101 (RPN). Controller values for mapping are 0..16383 (a 7-bit value v counts as v x 128);
// the normalised value is value / 16383.
//
// Threads: the main thread owns the map (learn arming, unbinding, menus, settings). The audio
// thread looks controls up in a snapshot the main thread publishes through a lock-free
// two-slot buffer, and hands learn results back through a lock-free FIFO; until the main
// thread has taken them in, the audio side applies its own learn results on top of the
// snapshot. The main thread takes learn results in at each of its calls and at process_idle().
#pragma once

#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/LockFreeRingFifo.h"
#include "lib/basic/SettingMgrInterface.h"
#include "lib/rizi/MidiReceiverInterface.h"
#include "lib/rizi/PersistentMidiSettings.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rizi {

class DspInterface;
class MidiDevSelectorInterface;
class MidiInInterface;
class MidiOutInterface;
class PluginCmdInterface;

class MidiMgr : public MidiReceiverInterface, public basic::SettingClientInterface {
public:
	static const char MIDI_KEY_0[];  // "midi"
	static const char CONTROL_MAP_KEY_0[];  // "control_map"
	static constexpr double VAL_TO_NORM = 6.103888176768602e-5;  // 1 / 16383
	static constexpr int MAX_PENDING_LEARN = 32;

	typedef std::map<long, int> ParamMap;

	struct ParamMapping {
		int _param;
		int _ctrl;
		int _nbr;
	};
	struct ParamMappingPred {
		bool operator()(const ParamMapping& a, const ParamMapping& b) const { return a._param < b._param; }
	};

	MidiMgr();
	~MidiMgr() override = default;
	MidiMgr(const MidiMgr&) = delete;
	MidiMgr& operator=(const MidiMgr&) = delete;

	// Set-up (main thread).
	void connect_obj(MidiReceiverInterface& client, DspInterface& dsp, MidiDevSelectorInterface& selector,
	                 PluginCmdInterface& cmd);
	int init();
	void set_default_state() {}
	void restore();
	void set_persistent_midi_settings(const char* path) { _pms.init(path); }
	PersistentMidiSettings& use_persistent_midi_settings() { return _pms; }
	const PersistentMidiSettings& use_persistent_midi_settings() const { return _pms; }
	// Parameter indexes at or above the parameter count that a settings file may bind: the
	// audio object's hidden parameters.
	void declare_hidden_range(int first, int count);

	void set_output_device(MidiOutInterface* dev_ptr) { _out_ptr.store(dev_ptr, std::memory_order_release); }
	MidiOutInterface* get_output_device() const { return _out_ptr.load(std::memory_order_acquire); }
	void set_input_device(MidiInInterface* dev_ptr) { _in_ptr.store(dev_ptr, std::memory_order_release); }
	MidiInInterface* get_input_device() const { return _in_ptr.load(std::memory_order_acquire); }
	DspInterface* use_dsp() const { return _dsp_ptr; }
	MidiReceiverInterface* use_midi_client() const { return _client_ptr; }
	MidiDevSelectorInterface* use_dev_selector() const { return _selector_ptr; }
	PluginCmdInterface* use_plugin_cmd() const { return _cmd_ptr; }
	// Main thread.
	const ParamMap& get_param_mapping();

	void process_pre();
	void process_post();
	void reset_time_stamp(long) {}
	// Main thread, at every idle tick: takes in the learn results of the audio thread.
	void process_idle();

	// Control ids.
	static long encode_ctrl_id(int ctrl, int nbr);
	static void decode_ctrl_id(int& ctrl, int& nbr, long id);
	static std::string label_ctrl_id(long id);

	// Map (main thread).
	int associate_param(int param, long id);
	int associate_param(int param, int ctrl, int nbr) { return associate_param(param, encode_ctrl_id(ctrl, nbr)); }
	int dissociate_param(int param);
	int set_default_nrpn_mapping();
	void map_cc_2_param(long id, int val, int& param, float& norm);
	void map_param_2_cc(int param, float norm, long& id, int& val);
	bool is_autobinded(int param);
	bool get_binded_cc(int param, int& id);
	bool get_binded_cc(int param, int& ctrl, int& nbr);
	int param_to_midi_out(int chn, int param, float norm);

	// Audio thread: learn, then look the control up.
	void autobind_cc_2_param(long id, int val, int& param, float& norm);

	// MIDI learn (main thread).
	void set_autobind_param(int param) { _armed.store(param, std::memory_order_release); }
	int get_autobind_param() const { return _armed.load(std::memory_order_acquire); }
	void clear_cur_autobind() { _armed.store(-1, std::memory_order_release); }
	bool get_latest_autobind_info(int& param, long& id);
	void clear_latest_autobind_info();

	// Settings (main thread).
	int save_settings(basic::ConfKeyMulti& root) override;
	int load_settings(const basic::ConfKeyMulti& root) override;
	int save_param_map(basic::ConfKeyMulti& midi);
	int load_param_map(const basic::ConfKeyMulti& midi);
	int load_param_conf(const basic::ConfKeyInterface& key);
	static int encode_param_conf_key_name(std::string& text, int index);
	static int decode_parma_conf_key_name(const std::string& text, int& index);
	static int encode_param_conf_key_content(std::string& text, int ctrl, int nbr);
	static int decode_param_conf_key_content(const std::string& text, int& ctrl, int& nbr);
	// Keys of the last load_settings that named a parameter outside the accepted indexes.
	int get_nbr_rejected_keys() const { return _nbr_rejected; }

protected:
	void do_set_time_stamp(long t) override;
	int do_send_midi_note_on(int c, int n, float p, float p2, float v, bool f) override;
	int do_send_midi_note_off(int c, int n, float v) override;
	int do_send_midi_velo(int c, int n, float v) override;
	int do_send_midi_pitch_bend(int c, float b) override;
	int do_send_midi_program_change(int c, long p) override;
	int do_send_midi_rpn(int c, int i, long v) override;
	int do_send_midi_nrpn(int c, int i, long v) override;
	int do_send_midi_cc(int c, int n, int v) override;
	int do_send_midi_chn_cmd(int c, int cmd, int d1, int d2) override;
	int do_send_midi_rt_cmd(int cmd) override;
	int do_send_midi_common_cmd(int cmd, int d1, int d2) override;
	int do_send_midi_sys_ex(long len, const unsigned char* data) override;
	int do_send_midi_reset() override;

private:
	struct Binding {
		long _id;
		int _param;
	};
	struct Snapshot {
		std::vector<Binding> _list;  // ascending id
		uint32_t _learn_seq = 0;  // learn results included
	};
	struct LearnMsg {
		int _param = -1;
		long _id = 0;
		uint32_t _seq = 0;
	};

	void associate_no_publish(int param, long id);
	void sync_learnt();
	void publish();
	bool is_param_accepted(int param) const;
	// Audio side.
	int lookup_audio(long id);

	ParamMap _map;
	DspInterface* _dsp_ptr = nullptr;
	MidiReceiverInterface* _client_ptr = nullptr;
	std::atomic<MidiOutInterface*> _out_ptr{nullptr};
	std::atomic<MidiInInterface*> _in_ptr{nullptr};
	MidiDevSelectorInterface* _selector_ptr = nullptr;
	PluginCmdInterface* _cmd_ptr = nullptr;
	PersistentMidiSettings _pms;
	std::atomic<int> _armed{-1};
	int _latest_param = -1;
	long _latest_id = 0;
	int _hidden_first = 0;
	int _hidden_count = 0;
	int _nbr_rejected = 0;

	// Main to audio: the map.
	basic::LockFreeBuffer<Snapshot> _snapshot_buf{false};
	uint32_t _main_learn_seq = 0;
	// Audio side.
	Snapshot _audio_snap;
	Binding _pending_arr[MAX_PENDING_LEARN];
	uint32_t _pending_seq_arr[MAX_PENDING_LEARN];
	int _nbr_pending = 0;
	uint32_t _audio_learn_seq = 0;
	// Audio to main: learn results.
	basic::LockFreeRingFifo<LearnMsg> _learn_fifo{256};
};

}  // namespace rizi
