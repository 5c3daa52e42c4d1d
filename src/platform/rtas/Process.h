// The plug-in library's process classes: one process is one plug-in instance.
//
//   DOA::CUnknown   IProcess2   CProcess (virtual base)
//          \           |        /
//               CDSPProcess
//                    |
//              CEffectProcess
//              /             \            (both virtual)
//   CEffectProcessMIDI   CEffectProcessRTAS
//
// A plug-in's instance class derives (virtually where it takes both) from the MIDI and the
// audio branch, so one object holds one CEffectProcess and one CProcess: both branches work on
// the same controls, chunks, sample rate and views. The destructor is virtual from every base;
// Release() deletes the process through DOA::CUnknown when the count falls to zero.
//
// Threads: everything runs on the host's main thread except HostRenderAudio (the audio
// thread) and the MIDI nodes' delivery (the host's MIDI thread).
#pragma once

#include "platform/rtas/PlugInHostApi.h"
#include "platform/rtas/PlugInLibError.h"
#include "platform/rtas/PluginControls.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEffectType;
class CPlugInView;
class CEffectMIDIWorld;
class CEffectMIDITransport;

namespace DOA {

// COM-style reference count. A new object holds one reference.
class CUnknown {
public:
	CUnknown() = default;
	virtual ~CUnknown() = default;
	CUnknown(const CUnknown&) = delete;
	CUnknown& operator=(const CUnknown&) = delete;

	virtual int32_t AddRef();
	// Deletes the object (through this base) when the count falls to zero.
	virtual int32_t Release();
	int32_t GetRefCount() const { return _ref_count.load(std::memory_order_acquire); }

private:
	std::atomic<int32_t> _ref_count{1};
};

}  // namespace DOA

class CProcess {
public:
	// The library's own chunk of the control values (a big-endian count, then the values).
	static constexpr OSType kControlSettingsChunkID = make_plugin_fcc("Ctls");

	CProcess();
	virtual ~CProcess();
	CProcess(const CProcess&) = delete;
	CProcess& operator=(const CProcess&) = delete;

	// Controls are numbered from 1 in the order they are added. AddControl takes ownership and
	// returns the control's number.
	int32_t AddControl(CPluginControl* control);
	int32_t GetNumControls() const { return int32_t(_control_arr.size()); }
	// Throws CPlugInLibError (kPlugInLib_BadControlIndex) for a number the process does not hold.
	CPluginControl* GetControl(int32_t control) const;
	bool HasControl(int32_t control) const { return control >= 1 && control <= GetNumControls(); }
	// The plug-in writes a control's value; the host hears of it. Does not call
	// UpdateControlValueInAlgorithm (only changes from the host do).
	void SetControlValue(int32_t control, int32_t value);
	int32_t GetControlValue(int32_t control) const;
	// Touches are counted per control: the host hears only of the first touch and of the
	// release that brings the count back to 0. A release without a touch is ignored.
	void TouchControl(int32_t control);
	void ReleaseControl(int32_t control);
	int32_t GetTouchCount(int32_t control) const;

	int32_t GetSampleRate() const { return _sample_rate; }
	void SetSampleRate(int32_t sample_rate) { _sample_rate = sample_rate; }
	CEffectType* GetProcessType() const { return _process_type; }
	void SetProcessType(CEffectType* type) { _process_type = type; }
	CPlugInView* GetView() const { return _view.get(); }
	bool IsInitialized() const { return _initialized_flag; }

	// The host's clock, when the host offers one to its plug-ins.
	static bool GetHostClock(double& seconds);

	// Called by the library after the host changed a control's value.
	virtual void UpdateControlValueInAlgorithm(int32_t control);
	// The text of a control value; the library's own writes the control's plain value text.
	virtual ComponentResult MapControlValToString(int32_t control, int32_t value, char* text, int32_t max_len);
	// Chunks: the library serves its control-settings chunk; other ids give kPlugInLib_UnknownChunk.
	virtual ComponentResult GetChunkSize(OSType chunk_id, int32_t* size);
	virtual ComponentResult GetChunk(OSType chunk_id, SFicPlugInChunk* chunk);
	virtual ComponentResult SetChunk(OSType chunk_id, SFicPlugInChunk* chunk);
	// Editor and idle time.
	virtual void SetViewPort(GrafPtr port);
	virtual void DoTokenIdle();
	virtual ComponentResult UpdateControlGraphic(int32_t control, int32_t value);
	// The view tree of the process; the library owns what it returns. The library's own is an
	// empty container.
	virtual CPlugInView* CreateCPlugInView();
	virtual ComponentResult ChooseControl(Point point, int32_t* control);
	virtual ComponentResult SetControlHighliteInfo(int32_t control, int16_t highlighted, int16_t color);
	// The library completes a process: makes its view tree (a null view fails the process with
	// CPlugInLibError) and sizes its per-control tables.
	virtual void Initialize();

protected:
	// Audio thread: the render entry; the library's own writes silence.
	virtual void RenderAudioWorker(float** input_arr, float** output_arr, int32_t n);
	// The process as the host knows it, for the reports to the host.
	IProcess2* GetHostProcess() const { return _host_process; }
	void SetHostProcess(IProcess2* process) { _host_process = process; }
	void SetInitialized() { _initialized_flag = true; }
	int32_t GetNumOutputChannels() const;

private:
	std::vector<std::unique_ptr<CPluginControl>> _control_arr;
	std::vector<int32_t> _touch_count_arr;
	std::unique_ptr<CPlugInView> _view;
	IProcess2* _host_process = nullptr;
	CEffectType* _process_type = nullptr;
	int32_t _sample_rate = 44100;
	bool _initialized_flag = false;
};

class CDSPProcess : public DOA::CUnknown, public IProcess2, public virtual CProcess {
public:
	CDSPProcess();
	~CDSPProcess() override;

	int32_t AddRef() override;
	int32_t Release() override;
};

// A connection record: the buffer of one channel and its count of frames.
struct SPlugInConnection {
	float* fBuffer = nullptr;
	int32_t fNumFrames = 0;
};

class CEffectProcess : public CDSPProcess {
public:
	CEffectProcess();
	~CEffectProcess() override;

	// The plug-in's start, which the library calls from Initialize; the library's own does nothing.
	virtual void EffectInit();
	// Runs EffectInit, then completes the process (CProcess::Initialize).
	void Initialize() override;

	void DefineMasterBypassControlIndex(uint32_t control) { _bypass_control = int32_t(control); }
	int32_t GetMasterBypassControlIndex() const { return _bypass_control; }
	// Registers a chunk the host saves with its project.
	void AddChunk(OSType chunk_id, const char* name, int32_t version);
	// Channels of the process's effect type: 1 or 2, 0 without a type.
	int32_t GetNumInputs() const;
	int32_t GetNumOutputs() const;

	// IProcess2
	int32_t HostGetNumControls() override;
	ComponentResult HostGetControlInfo(int32_t control, PlugInControlInfo* info) override;
	ComponentResult HostGetControlValue(int32_t control, int32_t* value) override;
	ComponentResult HostSetControlValue(int32_t control, int32_t value) override;
	ComponentResult HostGetControlText(int32_t control, int32_t value, char* text, int32_t max_len) override;
	ComponentResult HostContinuousToValue(int32_t control, double continuous, int32_t* value) override;
	ComponentResult HostValueToContinuous(int32_t control, int32_t value, double* continuous) override;
	int32_t HostGetMasterBypassControl() override;
	int32_t HostGetNumChunks() override;
	ComponentResult HostGetChunkInfo(int32_t index, OSType* id, char* name, int32_t max_len) override;
	ComponentResult HostGetChunkSize(OSType id, int32_t* size) override;
	ComponentResult HostGetChunk(OSType id, SFicPlugInChunk* chunk, int32_t buf_size) override;
	ComponentResult HostSetChunk(OSType id, const SFicPlugInChunk* chunk, int32_t buf_size) override;
	int32_t HostGetNumInputs() override;
	int32_t HostGetNumOutputs() override;
	ComponentResult HostRenderAudio(float** input_arr, float** output_arr, int32_t n) override;
	ComponentResult HostGetViewSize(int32_t* width, int32_t* height) override;
	ComponentResult HostSetViewPort(GrafPtr port) override;
	ComponentResult HostIdle() override;
	ComponentResult HostChooseControl(Point point, int32_t* control) override;
	ComponentResult HostSetControlHighlight(int32_t control, int16_t highlighted, int16_t color) override;

private:
	struct ChunkEntry {
		OSType _id;
		std::string _name;
		int32_t _version;
	};
	std::vector<ChunkEntry> _chunk_arr;
	int32_t _bypass_control = 0;
};

// The MIDI branch: log-in to the host's MIDI, the process's MIDI world with its nodes and the
// host transport. Serves the library's MIDI chunk.
class CEffectProcessMIDI : public virtual CEffectProcess {
public:
	static constexpr OSType kMidiChunkID = make_plugin_fcc("Midi");

	CEffectProcessMIDI();
	~CEffectProcessMIDI() override;

	// 0 when the host offers MIDI; the process then has a MIDI world and a transport.
	ComponentResult MIDILogIn();
	// Detaches every node of the world from the host and frees the world. 0 on success.
	ComponentResult MIDILogOut();
	CEffectMIDIWorld* GetMIDIWorld() const { return _world.get(); }
	// The host transport, null while the process is not logged in.
	CEffectMIDITransport* GetMIDITransport() const;

	ComponentResult GetChunkSize(OSType chunk_id, int32_t* size) override;
	ComponentResult GetChunk(OSType chunk_id, SFicPlugInChunk* chunk) override;
	ComponentResult SetChunk(OSType chunk_id, SFicPlugInChunk* chunk) override;

private:
	std::unique_ptr<CEffectMIDIWorld> _world;
};

// The audio branch.
class CEffectProcessRTAS : public virtual CEffectProcess {
public:
	CEffectProcessRTAS();
	~CEffectProcessRTAS() override;

	// Audio thread: one block. The library's own copies input to output (a mono input to
	// every output, silence without input).
	virtual void RenderAudio(float** input_arr, float** output_arr, int32_t n);
	// Audio thread: a block taken from the connection records. Returns its length.
	virtual int32_t ProcessAudio(bool bypassed);

	// Connection records, null for a channel without connection (channels 0 and 1).
	SPlugInConnection* GetInputConnection(int32_t chn) const;
	SPlugInConnection* GetOutputConnection(int32_t chn) const;
	void SetInputConnection(int32_t chn, SPlugInConnection* connection);
	void SetOutputConnection(int32_t chn, SPlugInConnection* connection);

protected:
	// Calls RenderAudio and catches whatever it throws.
	void RenderAudioWorker(float** input_arr, float** output_arr, int32_t n) override;

private:
	SPlugInConnection* _input_arr[2] = {nullptr, nullptr};
	SPlugInConnection* _output_arr[2] = {nullptr, nullptr};
};

// The host transport as a process sees it.
class CEffectMIDITransport {
public:
	// 0 and the tempo in bpm while the host has one; kPlugInLib_NoTempo otherwise, bpm untouched.
	ComponentResult GetCurrentTempo(double* bpm) const;
};

class CEffectMIDINode;

// The MIDI side of one logged-in process.
class CEffectMIDIWorld {
public:
	explicit CEffectMIDIWorld(IProcess2& process)
	: _process(process)
	{}
	~CEffectMIDIWorld();
	CEffectMIDIWorld(const CEffectMIDIWorld&) = delete;
	CEffectMIDIWorld& operator=(const CEffectMIDIWorld&) = delete;

	CEffectMIDITransport& UseTransport() { return _transport; }
	int32_t GetNumNodes() const { return int32_t(_node_arr.size()); }

private:
	friend class CEffectMIDINode;
	void AddNode(CEffectMIDINode& node);
	void RemoveNode(CEffectMIDINode& node);

	IProcess2& _process;
	CEffectMIDITransport _transport;
	std::vector<CEffectMIDINode*> _node_arr;
};

// A MIDI input of a process. It receives nothing until Initialize registers it with the host;
// deleting it, or logging the process out, detaches it.
class CEffectMIDINode : public IMidiNode {
public:
	CEffectMIDINode(CEffectMIDIWorld* world, int32_t node_type, const char* name);
	~CEffectMIDINode() override;
	CEffectMIDINode(const CEffectMIDINode&) = delete;
	CEffectMIDINode& operator=(const CEffectMIDINode&) = delete;

	// Registers the node with the host. 0 on success.
	ComponentResult Initialize(uint32_t num_channels, uint8_t flag);
	bool IsAttached() const { return _attached_flag; }
	int32_t GetNodeType() const { return _node_type; }
	const char* HostGetName() const override { return _name.c_str(); }

private:
	friend class CEffectMIDIWorld;
	void Detach();

	CEffectMIDIWorld* _world;
	std::string _name;
	int32_t _node_type;
	bool _attached_flag = false;
};

// A node that hands each message to a callback at once, on the host's MIDI thread.
class CEffectMIDIDirectDeliveryNode : public CEffectMIDINode {
public:
	typedef void (*Callback)(char kind, DirectMidiPacket* packet, uintptr_t ref);

	CEffectMIDIDirectDeliveryNode(CEffectMIDIWorld* world, int32_t unique_id, Callback callback,
	                              uintptr_t ref, int32_t node_type, const char* name);

	// Kind 0: one callback per packet; any other kind: one callback with a null packet.
	void HostDeliver(char kind, DirectMidiPacket* packet_arr, int32_t count) override;

private:
	Callback _callback;
	uintptr_t _ref;
};
