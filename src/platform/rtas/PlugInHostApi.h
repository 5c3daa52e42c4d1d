// The boundary between a host and a plug-in bundle built on the plug-in library.
//
// The host loads the bundle, looks up the exported entry NewMachOPlugIn and calls it with its
// own services (IPlugInHost). The library builds the plug-in's process group, initialises it
// (the effect types are declared then) and hands it back as a CProcessGroupInterface. From
// there the host creates processes (one per insert) and drives them through IProcess2, and
// delivers MIDI to the nodes the processes register.
//
// Only abstract classes and plain structures cross the boundary: a host compiles against this
// header and the types header alone, and never against the library's classes. Every host
// entry catches what the plug-in code throws and reports an error result instead.
#pragma once

#include "platform/rtas/PlugInLibTypes.h"

class IProcess2;

// A MIDI node that a process registered with the host.
class IMidiNode {
public:
	// The host delivers count packets of one kind, in time order.
	virtual void HostDeliver(char kind, DirectMidiPacket* packet_arr, int32_t count) = 0;
	virtual const char* HostGetName() const = 0;

protected:
	virtual ~IMidiNode() = default;
};

// What the library asks of the host. Called on the host's main thread unless noted.
class IPlugInHost {
public:
	// Automation: a plug-in's first touch and last release of a control, and the values the
	// plug-in writes to it. Control numbers start at 1.
	virtual void ControlTouched(IProcess2& process, int32_t control) = 0;
	virtual void ControlReleased(IProcess2& process, int32_t control) = 0;
	virtual void ControlChanged(IProcess2& process, int32_t control, int32_t value) = 0;
	// Transport: false while the host has no tempo.
	virtual bool GetTempo(double& bpm) = 0;
	// MIDI: false when the host offers no MIDI (the process's log-in then fails).
	virtual bool HasMidi() = 0;
	// A node starts or stops receiving. After NodeRemoved returns the host never calls the
	// node again (it may be delivering on another thread until then).
	virtual void NodeAdded(IProcess2& process, IMidiNode& node) = 0;
	virtual void NodeRemoved(IProcess2& process, IMidiNode& node) = 0;
	// The host's clock in seconds, when it offers one to its plug-ins; false otherwise.
	virtual bool GetClock(double& seconds) = 0;
	// The time in seconds the plug-ins' editors and main-thread timers run on, when the host
	// paces them itself (an offline host that renders faster than real time moves it with the
	// audio); false: they run on the system's clock. Called on any thread but the audio thread.
	virtual bool GetEditorClock(double& seconds) = 0;
	// True once the host must end its session (a signal, a time limit) while the plug-in waits
	// modally on the main thread (a file dialog, a message box): the wait then ends, its dialog
	// cancelled. Asked a few times a second during such a wait.
	virtual bool IsSessionEnding() = 0;

protected:
	virtual ~IPlugInHost() = default;
};

// One process (plug-in instance) as the host sees it. Reference counted: the host releases
// its reference with Release(), which deletes the process when the count falls to zero.
class IProcess2 {
public:
	virtual int32_t AddRef() = 0;
	virtual int32_t Release() = 0;

	// Controls, numbered from 1 in the order the plug-in added them.
	virtual int32_t HostGetNumControls() = 0;
	virtual ComponentResult HostGetControlInfo(int32_t control, PlugInControlInfo* info) = 0;
	virtual ComponentResult HostGetControlValue(int32_t control, int32_t* value) = 0;
	// The host (automation, a control surface) changes a control.
	virtual ComponentResult HostSetControlValue(int32_t control, int32_t value) = 0;
	virtual ComponentResult HostGetControlText(int32_t control, int32_t value, char* text, int32_t max_len) = 0;
	virtual ComponentResult HostContinuousToValue(int32_t control, double continuous, int32_t* value) = 0;
	virtual ComponentResult HostValueToContinuous(int32_t control, int32_t value, double* continuous) = 0;
	// 0 when the plug-in defined none.
	virtual int32_t HostGetMasterBypassControl() = 0;

	// State chunks. The registered ones are those the host saves with a project.
	virtual int32_t HostGetNumChunks() = 0;
	virtual ComponentResult HostGetChunkInfo(int32_t index, OSType* id, char* name, int32_t max_len) = 0;
	virtual ComponentResult HostGetChunkSize(OSType id, int32_t* size) = 0;
	// chunk points to buf_size bytes.
	virtual ComponentResult HostGetChunk(OSType id, SFicPlugInChunk* chunk, int32_t buf_size) = 0;
	// The chunk's size field must lie within buf_size; chunks of another maker are refused.
	virtual ComponentResult HostSetChunk(OSType id, const SFicPlugInChunk* chunk, int32_t buf_size) = 0;

	// Audio thread: one block of n frames.
	virtual int32_t HostGetNumInputs() = 0;
	virtual int32_t HostGetNumOutputs() = 0;
	virtual ComponentResult HostRenderAudio(float** input_arr, float** output_arr, int32_t n) = 0;

	// Editor and idle time.
	virtual ComponentResult HostGetViewSize(int32_t* width, int32_t* height) = 0;
	virtual ComponentResult HostSetViewPort(GrafPtr port) = 0;
	virtual ComponentResult HostIdle() = 0;
	virtual ComponentResult HostChooseControl(Point point, int32_t* control) = 0;
	virtual ComponentResult HostSetControlHighlight(int32_t control, int16_t highlighted, int16_t color) = 0;

	// Virtual, so that deleting a process through any of its bases runs its whole destructor;
	// a host calls Release() instead.
	virtual ~IProcess2() = default;
};

// The plug-in as the host sees it: one group per load of the bundle.
class CProcessGroupInterface {
public:
	// The library's group initialisation; the entry has run it before it returns the group.
	virtual void Initialize() = 0;

	virtual ComponentResult HostGetPlugInNames(char* names, int32_t max_len, int32_t* version) = 0;
	virtual ComponentResult HostGetManufacturer(char* names, int32_t max_len, OSType* id) = 0;
	virtual int32_t HostGetNumEffectTypes() = 0;
	virtual ComponentResult HostGetEffectTypeInfo(int32_t index, PlugInEffectTypeInfo* info) = 0;
	// Creates and initialises a process of the effect type; null when that fails.
	virtual IProcess2* HostCreateProcess(int32_t type_index, int32_t sample_rate) = 0;
	// Runs the main thread's event loop: what is due, waiting at most max_wait seconds for
	// something to come due. Returns the number of callbacks run.
	virtual int32_t HostRunEventLoop(double max_wait) = 0;
	virtual ComponentResult HostGetResourceFileRecord(PlugInResourceFileRecord* record) = 0;

	// Windows for the editors. The window system a plug-in draws with is its bundle's own copy of
	// the platform, so a host asks the library for the windows it hands to its processes
	// (HostSetViewPort), and for what it shows of them. Main thread only.
	// Shows the windows on a display (name null: $DISPLAY) from now on; 0 on success,
	// kPlugInLib_NoDisplay when there is none. Without it windows exist off-screen only.
	virtual ComponentResult HostOpenDisplay(const char* name) = 0;
	// A new document window with a content of width by height, shown; *port receives its port.
	virtual ComponentResult HostNewWindow(int32_t width, int32_t height, const char* title, GrafPtr* port) = 0;
	// Null and unknown ports are ignored.
	virtual void HostDisposeWindow(GrafPtr port) = 0;
	// False once the user closed the window, and for a port that is no window.
	virtual bool HostIsWindowVisible(GrafPtr port) = 0;
	// Draws what is pending, then writes the window's content as a PNG file; 0 on success.
	virtual ComponentResult HostSaveWindowPng(GrafPtr port, const char* path) = 0;
	// True once the display opened with HostOpenDisplay was lost (the server went away, the
	// connection was killed): its windows were closed then, as by their close boxes.
	virtual bool HostIsDisplayLost() = 0;
	// The host is done with the plug-in: the group is destroyed. Release every process first.
	virtual void HostReleasePlugIn() = 0;

protected:
	virtual ~CProcessGroupInterface() = default;
	friend class CProcessGroup;
};

// The bundle's exported entry. Null when the plug-in could not be set up.
extern "C" {
typedef CProcessGroupInterface* (*NewMachOPlugInProc)(IPlugInHost* host);
}
#define PLUGIN_BUNDLE_ENTRY_NAME "NewMachOPlugIn"
