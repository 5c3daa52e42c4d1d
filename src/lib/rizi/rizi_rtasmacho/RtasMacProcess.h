// One plug-in instance as the host's plug-in library sees it: a process of the library (the MIDI
// branch here, the audio branch in RtasMacProcessAS) and the framework's command side. It owns
// the audio object, the editor, the background container and the MIDI objects of its insert,
// carries parameter writes between them and the host controls, serves the state chunks, hands
// banks to the audio thread and runs the main-loop timer.
//
// Threads:
// - main thread: start, teardown, chunks, host control changes and texts, the timer (control
//   releases, tempo, background jobs, writes made on the audio thread passed on), the editor;
// - audio thread: RenderAudio with the bank hand-over and the MIDI drain, and the parameter
//   writes made there (mapped MIDI controllers, the preset morpher). Those never touch the
//   host controls, the touch bookkeeping or the editor: they queue the parameter in a
//   preallocated lock-free FIFO (host controls) and raise a flag (editor) for the timer;
// - the host's MIDI thread: HandleDirectMidiEvent, which only writes the MIDI FIFO.
#pragma once

#include "lib/basic/LockFreeBuffer.h"
#include "lib/basic/LockFreeRingFifo.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/ParamPriorityList.h"
#include "lib/rizi/ParamUpdateMarks.h"
#include "lib/rizi/PluginCmdInterface.h"
#include "platform/carbon_events/CarbonEvents.h"
#include "platform/rtas/Process.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CBigOneControl;
struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;

namespace reviru {
class WindowMachO;
}

namespace rizi {

class BkgInterface;
class DspInterface;
class GuiInterface;
class HostDspInterface;
class HostGuiInterface;
class MidiDevSelDispatcher;
class MidiMgr;
class MidiReceiverInterface;
class RtasMacMidiDevSelComp;
class RtasMacProcessGroup;

class RtasMacProcess : public PluginCmdInterface, public virtual CEffectProcessMIDI {
public:
	typedef platform::carbon_events::EventLoopTimerRef EventLoopTimerRef;

	// The chunks the instance serves itself.
	static constexpr OSType CHUNK_QVOC = make_plugin_fcc("QVOC");  // the whole state (registered)
	static constexpr OSType CHUNK_QVPS = make_plugin_fcc("QVPS");  // one preset
	static constexpr OSType CHUNK_QVPB = make_plugin_fcc("QVPB");  // a bare bank image
	static constexpr OSType CHUNK_QVBK = make_plugin_fcc("QVBK");  // the size of the waiting bank
	// Chunk restores that the instance refuses (0 is success).
	enum {
		ERR_CHUNK_SIZE = -1101,  // an announced size that is not the chunk's payload
		ERR_CHUNK_REFUSED = -1103  // the audio object's reader refused the state
	};

	RtasMacProcess();
	~RtasMacProcess() override;

	// rizi::PluginCmdInterface
	bool is_param_free(int index, int prio) override;
	bool reserve_param(int index, int prio) override;
	void release_param(int index, int prio) override;
	bool set_param_pi(long index, float val_norm, int prio) override;
	bool set_param_host(long index, float val_norm, int prio) override;
	bool set_param_pi_and_host(long index, float val_norm, int prio) override;
	void set_program_pi_and_host(const ProgramSlot& slot, int prio, bool flag_a, bool flag_b) override;

	// Library operations
	ComponentResult GetChunk(OSType chunk_id, SFicPlugInChunk* chunk) override;
	ComponentResult SetChunk(OSType chunk_id, SFicPlugInChunk* chunk) override;
	ComponentResult GetChunkSize(OSType chunk_id, int32_t* size) override;
	ComponentResult MapControlValToString(int32_t control, int32_t value, char* text, int32_t max_len) override;
	void EffectInit() override;
	// The editor's view: the host's window, idle time, control look-up and highlights.
	CPlugInView* CreateCPlugInView() override;
	void SetViewPort(GrafPtr port) override;
	void DoTokenIdle() override;
	ComponentResult UpdateControlGraphic(int32_t control, int32_t value) override;
	ComponentResult ChooseControl(Point point, int32_t* control) override;
	ComponentResult SetControlHighliteInfo(int32_t control, int16_t highlighted, int16_t color) override;
	void set_highlight_color(long control, short colour, short on);

	// Host controls
	void create_controls();
	int get_nbr_visible_param(DspInterface& dsp);

	// Banks
	void update_bank_from_dsp(const BankManager& bank);
	void update_bank_from_gui(const BankManager& bank);
	int load_bank_from_rsc(const char* name, BankManager& bank);

	// Folders
	const std::string get_plugin_dir();
	void set_rel_plugin_dir(std::string dir);
	// Length-prefixed strings of at most 255 characters; what does not fit is cut.
	static void pstrcat(unsigned char* dst, const unsigned char* src);
	static void pstrinsert(unsigned char* dst, const unsigned char* src);
	// The colon-separated path of a folder ("Volume:Folder:Sub:"); an empty string when a
	// look-up fails or the path does not fit.
	static void pathname_from_dirid(long dir_id, short vol_ref, unsigned char* path);

	// MIDI
	static void HandleDirectMidiEvent(char kind, DirectMidiPacket* packet, uintptr_t ref);

	// Editor window: the Carbon handler on the host's window and the editor's idle timer.
	static OSStatus event_handler_proc(EventHandlerCallRef call, EventRef event, void* instance);
	static void idle_proc(EventLoopTimerRef timer, void* instance);

	// Main-loop timer and background jobs
	static void fx_idle_proc(EventLoopTimerRef timer, void* instance);
	void fx_idle();
	int start_bkg_thread();
	void stop_bkg_thread();
	void exec_bkg_thread();
	void set_tempo_gui(double tempo);

	// Accessors
	bool is_dsp_ok() const { return _dsp_ok_flag.load(std::memory_order_acquire); }
	DspInterface* get_dsp_ptr() const { return _dsp_ptr.get(); }
	GuiInterface* get_gui_ptr() const { return _gui_ptr.get(); }
	BkgInterface* get_bkg_ptr() const { return _bkg_ptr.get(); }
	MidiMgr* get_midi_mgr_ptr() const { return _midi_mgr_ptr.get(); }
	RtasMacMidiDevSelComp* get_midi_dev_sel_rtas_comp_ptr() const
	{
		return _midi_dev_sel_rtas_comp_ptr.load(std::memory_order_acquire);
	}
	basic::LockFreeBuffer<BankManager>& use_shared_bank() { return _shared_bank; }
	int get_num_inputs() const { return _num_inputs; }
	int get_num_outputs() const { return _num_outputs; }
	double get_tempo() const { return _tempo; }
	bool is_bkg_running() const { return _bkg_running_flag; }
	bool is_param_touched(int index) const;
	CBigOneControl* get_view_ptr() const { return _view_ptr; }
	reviru::WindowMachO* get_win_ptr() const { return _win_ptr; }
	int32_t get_width() const { return _width; }
	int32_t get_height() const { return _height; }
	bool is_window_connected() const { return _win_handler_ref != nullptr || _win_timer_ref != nullptr; }
	int get_nbr_touched() const { return int(_touched_param_list.size()); }

	// The time stamp of the priority tests: the host's clock when the host offers one to its
	// plug-ins, else the system's.
	static double get_time_stamp();
	// True inside the audio entry, on the audio thread.
	static bool is_audio_thread();

protected:
	// Marks the calling thread as the audio thread for the scope's life.
	class AudioThreadScope {
	public:
		AudioThreadScope();
		~AudioThreadScope();
	private:
		bool _old;
	};

	// The instance start, step by step; a step that fails names itself in the log.
	struct StartParts;
	typedef void (RtasMacProcess::*StartStep)(StartParts& parts);
	void run_start_step(const char* name, StartStep step, StartParts& parts);
	void start_find_group(StartParts& parts);
	void start_create_dsp(StartParts& parts);
	void start_create_bkg(StartParts& parts);
	void start_load_factory_bank(StartParts& parts);
	void start_create_gui(StartParts& parts);
	void start_link(StartParts& parts);
	void start_create_window(StartParts& parts);
	void start_size_param_tables(StartParts& parts);
	void start_create_midi(StartParts& parts);
	void start_init_dsp(StartParts& parts);
	void start_init_midi(StartParts& parts);
	void start_init_gui(StartParts& parts);
	void start_autoload_settings(StartParts& parts);
	void start_dsp_default_state(StartParts& parts);
	void start_midi_default_state(StartParts& parts);
	void start_gui_default_state(StartParts& parts);
	void start_set_sample_freq(StartParts& parts);
	void start_read_channels(StartParts& parts);
	void start_create_controls(StartParts& parts);
	void start_apply_program_0(StartParts& parts);
	void start_create_midi_node(StartParts& parts);
	void start_install_timer(StartParts& parts);
	void start_show_rtas_menu(StartParts& parts);
	// A failed start freed the host objects it had not handed over yet.
	void forget_host_objects_not_handed_over();
	// The per-parameter tables: priorities, editor flags, the queue of host-control writes.
	void size_param_tables(int nbr_param);
	// One bank into the hand-over buffer (main thread only).
	void write_shared_bank(const BankManager& bank);
	// Main thread: what the audio thread left for the host controls and the editor.
	void pass_on_audio_writes();
	// Main thread: every parameter to the host controls and the editor (after a state restore).
	void push_all_params(int prio);
	bool is_index_ok(long index) const;
	void release_touched_controls();
	// Removes the editor's handler and timer from the host's window, when installed.
	void disconnect_window();
	void follow_host_tempo();
	// Lets go of the framework objects without deleting them, after a teardown step failed.
	void abandon_framework_objects();

	// The framework objects the instance owns are created by the start and deleted by the
	// teardown, which releases them in an order of its own (see the destructor): the
	// declaration order here is not the order they go in.
	std::unique_ptr<DspInterface> _dsp_ptr;
	std::unique_ptr<BkgInterface> _bkg_ptr;
	std::atomic<bool> _dsp_ok_flag;
	std::unique_ptr<GuiInterface> _gui_ptr;
	HostDspInterface* _host_dsp_ptr;
	HostGuiInterface* _host_gui_ptr;
	RtasMacProcessGroup* _process_group_ptr;
	CBigOneControl* _view_ptr;
	reviru::WindowMachO* _win_ptr;
	int32_t _height;
	int32_t _width;
	int32_t _num_inputs;
	int32_t _num_outputs;
	int32_t _last_control_id;
	std::string _rel_plugin_dir;
	std::unique_ptr<MidiMgr> _midi_mgr_ptr;
	MidiReceiverInterface* _midi_receiver_ptr;
	// Read by the host's MIDI thread.
	std::atomic<RtasMacMidiDevSelComp*> _midi_dev_sel_rtas_comp_ptr;
	std::unique_ptr<MidiDevSelDispatcher> _midi_dev_sel_dispatcher_ptr;
	// Owns the component that _midi_dev_sel_rtas_comp_ptr publishes.
	std::unique_ptr<RtasMacMidiDevSelComp> _midi_comp_owned;
	ParamPriorityList _priority_list;
	// The bank hand-over to the audio thread; the main thread is its only writer.
	basic::LockFreeBuffer<BankManager> _shared_bank;
	std::atomic<bool> _bkg_running_flag;
	std::vector<bool> _released_param_flags;
	std::list<int32_t> _touched_param_list;
	double _tempo;
	bool _tempo_changed_flag;
	EventHandlerRef _win_handler_ref;
	EventLoopTimerRef _win_timer_ref;
	EventLoopTimerRef _fx_idle_timer_ref;
	WindowRef _win_tr;
	std::unique_ptr<CEffectMIDIDirectDeliveryNode> _midi_node_ptr;

	int _nbr_param;
	// The last bank written into _shared_bank, for the size query (main thread).
	BankManager _last_shared_bank;
	// The total size the last GetChunkSize answered for the object chunk, the size of the
	// buffer the host gives GetChunk; -1 before the first answer (main thread).
	int32_t _object_chunk_size_answered = -1;
	// Audio thread -> timer: parameters whose host control must be set (each queued once until
	// the timer takes it), and parameters the editor must show.
	std::unique_ptr<basic::LockFreeRingFifo<int32_t>> _host_write_fifo_ptr;
	std::unique_ptr<std::atomic<bool>[]> _host_write_pending_arr;
	ParamUpdateMarks _gui_marks;
	// Audio thread -> main thread: a bank the audio object reported on the audio thread.
	basic::LockFreeBuffer<BankManager> _bank_from_audio{false};
};

// The instance with its audio branch: the class the effect types create.
class RtasMacProcessAS : public RtasMacProcess, public CEffectProcessRTAS {
public:
	// Frames of the silent input and the scratch output of ProcessAudio's bypass.
	static constexpr int32_t DUMMY_LEN = 32;

	RtasMacProcessAS();
	~RtasMacProcessAS() override;

	void UpdateControlValueInAlgorithm(int32_t control) override;
	int32_t ProcessAudio(bool bypassed) override;
	void RenderAudio(float** input_arr, float** output_arr, int32_t n) override;

	bool is_bypassed() const { return _bypass_flag.load(std::memory_order_acquire); }

private:
	// Runs the audio object over n frames; an input without buffer reads silence, in pieces
	// no longer than the silent buffer.
	void process_dsp(float** out_arr, const float* in_0, const float* in_1, int32_t n);
	void hand_over_bank_and_midi();

	std::atomic<bool> _bypass_flag;
	// The scratch output the audio object writes while ProcessAudio's bypass keeps it running.
	float _dummy_buf2[2 * DUMMY_LEN];
	float* _dummy_buf2_ptr_ptr[2];

	static const float _dummy_buf[2 * DUMMY_LEN];
	static const float* const _dummy_buf_ptr_ptr[2];
};

}  // namespace rizi
