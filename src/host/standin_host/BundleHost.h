// The stand-in host's bundle road: loads a plug-in bundle (a folder with Contents/Info.plist
// and Contents/MacOS/<executable>) and drives it only through the plug-in library's host
// interface, as a host application does: it lists the effect types, creates, initialises and
// releases instances, sets and reads controls and their texts (keeping the plug-in's touch,
// release and value writes in a log), saves and restores chunks, renders audio blocks, toggles
// the master bypass, delivers time-stamped MIDI packets, sets or removes its tempo and pumps the
// main thread's event loop.
//
// The host offers its plug-ins a clock it steps itself (set_clock / advance_clock), so that
// nothing waits on wall-clock time for a parameter hold to run out; on request their editors
// and main-thread timers run on it too (set_editor_clock_offered).
//
// Typical use:
//   rizihost::BundleHost host;
//   host.load(bundle_path);
//   rizihost::HostInstance* inst = host.create_instance(host.find_effect_type(make_plugin_fcc("ssRT")), 44100);
//   inst->render(in, out, 256);
//   host.run_event_loop(0);          // the plug-ins' timers
//   host.release_instance(inst);
#pragma once

#include "platform/rtas/PlugInHostApi.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rizihost {

class BundleHost;

// One effect type as the host lists it.
struct HostEffectType {
	OSType _id = 0;
	OSType _plugin_id = 0;
	OSType _manufacturer_id = 0;
	uint32_t _category = 0;
	int _nbr_in = 0;
	int _nbr_out = 0;
	int _sample_rate_support = 0;
	std::vector<int32_t> _gestalt_arr;
	std::string _name;
};

// What the plug-in did to a control, in order.
struct HostControlEvent {
	enum Kind { TOUCH,
		        RELEASE,
		        VALUE };
	Kind _kind;
	int _control;
	int32_t _value;  // VALUE only
};

// A state chunk as the host keeps it: header and payload.
class HostChunk {
public:
	HostChunk() = default;
	explicit HostChunk(int32_t size) { resize(size); }
	void resize(int32_t size);
	int32_t get_buf_size() const { return _size; }
	SFicPlugInChunk* use() { return reinterpret_cast<SFicPlugInChunk*>(_mem.data()); }
	const SFicPlugInChunk* use() const { return reinterpret_cast<const SFicPlugInChunk*>(_mem.data()); }
	unsigned char* use_bytes() { return reinterpret_cast<unsigned char*>(_mem.data()); }
	const unsigned char* use_bytes() const { return reinterpret_cast<const unsigned char*>(_mem.data()); }
	// The payload, as the header's size field gives it, never past the buffer; an empty chunk
	// (none read yet, or a read refused) has none.
	const unsigned char* use_payload() const { return _mem.empty() ? nullptr : use()->fData; }
	int32_t get_payload_size() const;

private:
	std::vector<uint64_t> _mem;  // 8-byte aligned
	int32_t _size = 0;
};

class HostInstance {
public:
	IProcess2& use_process() { return *_process; }
	int get_type_index() const { return _type_index; }

	// Controls, numbered from 1.
	int get_nbr_controls();
	PlugInControlInfo get_control_info(int control);
	// Host automation: the control moves to the value (continuous 0..1 for continuous ones).
	ComponentResult set_control(int control, double continuous);
	ComponentResult set_control_value(int control, int32_t value);
	double get_control(int control);
	int32_t get_control_value(int control);
	int32_t to_control_value(int control, double continuous);
	// The plug-in's text of a value (of the current one without value).
	std::string get_control_text(int control, int32_t value, int32_t max_len = 64);
	std::string get_control_text(int control);
	// The master bypass, through its control.
	ComponentResult set_bypass(bool bypass_flag);

	// Chunks.
	std::vector<OSType> list_chunks();
	ComponentResult get_chunk_size(OSType id, int32_t& size);
	ComponentResult save_chunk(OSType id, HostChunk& chunk);
	ComponentResult restore_chunk(OSType id, const HostChunk& chunk);
	// A chunk of the given payload under this host's plug-in header (maker code as given).
	static HostChunk make_chunk(OSType id, const unsigned char* payload, int32_t size, OSType maker, int32_t version);

	// Audio thread.
	int get_nbr_inputs();
	int get_nbr_outputs();
	ComponentResult render(float** input_arr, float** output_arr, int32_t n);

	// MIDI: delivers packets to every node of the instance, at once, on the calling thread.
	// Returns the number of nodes reached.
	int deliver_midi(const DirectMidiPacket* packet_arr, int32_t count);
	int deliver_midi_kind(char kind);
	int get_nbr_midi_nodes() const;
	// One message of len bytes (at most 4) at the time stamp.
	static DirectMidiPacket make_packet(int32_t time_stamp, std::initializer_list<int> bytes);

	// Idle time and the editor.
	ComponentResult idle();
	// Opens the editor in a new host window of the view's size (shown on the display when the
	// host opened one); a second call keeps the open one. Closing withdraws the port, then the
	// window goes.
	ComponentResult open_editor(const std::string& title);
	void close_editor();
	bool is_editor_open() const { return _editor_port != nullptr; }
	// False once the user closed the editor's window.
	bool is_editor_visible();
	// The editor's window as it shows now, as a PNG file.
	ComponentResult save_editor_png(const std::string& path);
	GrafPtr get_editor_port() const { return _editor_port; }
	// The host control under a window point, 0 for none.
	int32_t choose_control(int x, int y);

private:
	friend class BundleHost;
	HostInstance(BundleHost& host, IProcess2* process, int type_index)
	: _host(host)
	, _process(process)
	, _type_index(type_index)
	{}

	BundleHost& _host;
	IProcess2* _process;
	int _type_index;
	GrafPtr _editor_port = nullptr;
};

class BundleHost : public IPlugInHost {
public:
	BundleHost();
	~BundleHost() override;
	BundleHost(const BundleHost&) = delete;
	BundleHost& operator=(const BundleHost&) = delete;

	// Loads the bundle and starts its plug-in. False with get_error() on failure.
	bool load(const std::string& bundle_path);
	// Starts a plug-in through an entry of this process (a plug-in linked into the host).
	bool start(NewMachOPlugInProc entry);
	// Releases every instance, then the plug-in.
	void unload();
	bool is_loaded() const { return _group != nullptr; }
	const std::string& get_error() const { return _error; }
	CProcessGroupInterface* use_group() const { return _group; }

	std::string get_plugin_names();
	std::string get_manufacturer_names(OSType* id = nullptr);
	int32_t get_version();
	std::vector<HostEffectType> list_effect_types();
	// -1 when the plug-in has no type of that code.
	int find_effect_type(OSType id);

	// Null when the plug-in cannot make or initialise the instance.
	HostInstance* create_instance(int type_index, int32_t sample_rate);
	void release_instance(HostInstance* inst);
	int get_nbr_instances() const { return int(_instance_arr.size()); }

	// Runs the plug-ins' main-thread event loop: what is due, waiting at most max_wait seconds.
	int run_event_loop(double max_wait);
	PlugInResourceFileRecord get_resource_file_record();
	// Editors show on the display (name null: $DISPLAY) from now on; false when there is none.
	bool open_display(const char* name = nullptr);
	// True once that display was lost (the server went away, the connection was killed); the
	// editors' windows were closed then.
	bool is_display_lost();

	// The host's clock (seconds) offered to the plug-ins; on by default.
	void set_clock(double t) { _clock.store(t, std::memory_order_release); }
	void advance_clock(double dt) { set_clock(get_clock() + dt); }
	double get_clock() const { return _clock.load(std::memory_order_acquire); }
	void set_clock_offered(bool flag) { _clock_flag.store(flag, std::memory_order_release); }
	// The plug-ins' editors and main-thread timers run on that clock instead of the system's, as
	// an offline host runs them on its time line; off by default.
	void set_editor_clock_offered(bool flag) { _editor_clock_flag.store(flag, std::memory_order_release); }

	// Transport.
	void set_tempo(double bpm);
	void remove_tempo();
	void set_midi_offered(bool flag) { _midi_flag.store(flag, std::memory_order_release); }
	// Asked (main thread) while a plug-in waits modally: true ends the wait, its dialog cancelled.
	void set_session_end_check(std::function<bool()> check) { _end_check = std::move(check); }

	// What the plug-ins did to their controls.
	std::vector<HostControlEvent> get_control_log(const HostInstance* inst = nullptr) const;
	void clear_control_log();
	int count_control_events(HostControlEvent::Kind kind, int control, const HostInstance* inst = nullptr) const;

	// IPlugInHost
	void ControlTouched(IProcess2& process, int32_t control) override;
	void ControlReleased(IProcess2& process, int32_t control) override;
	void ControlChanged(IProcess2& process, int32_t control, int32_t value) override;
	bool GetTempo(double& bpm) override;
	bool HasMidi() override;
	void NodeAdded(IProcess2& process, IMidiNode& node) override;
	void NodeRemoved(IProcess2& process, IMidiNode& node) override;
	bool GetClock(double& seconds) override;
	bool GetEditorClock(double& seconds) override;
	bool IsSessionEnding() override { return _end_check && _end_check(); }

private:
	friend class HostInstance;
	struct LogEntry {
		IProcess2* _process;
		HostControlEvent _event;
	};

	void log_event(IProcess2& process, HostControlEvent::Kind kind, int control, int32_t value);
	int deliver(IProcess2& process, char kind, DirectMidiPacket* packet_arr, int32_t count);
	int count_nodes(IProcess2& process) const;

	std::string _error;
	void* _bundle_ref = nullptr;  // the loaded bundle (a CFBundleRef)
	CProcessGroupInterface* _group = nullptr;
	std::vector<std::unique_ptr<HostInstance>> _instance_arr;
	std::atomic<double> _clock{1000.0};
	std::atomic<bool> _clock_flag{true};
	std::atomic<bool> _editor_clock_flag{false};
	std::atomic<double> _tempo{120.0};
	std::atomic<bool> _tempo_flag{true};
	std::atomic<bool> _midi_flag{true};
	mutable std::mutex _log_mutex;
	std::vector<LogEntry> _log;
	mutable std::mutex _node_mutex;  // delivery holds it: a removed node is never called again
	std::multimap<IProcess2*, IMidiNode*> _node_map;
	std::function<bool()> _end_check;
};

}  // namespace rizihost
