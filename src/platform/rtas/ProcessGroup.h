// The plug-in library's process group and effect types. One group per load of the bundle:
// the plug-in defines CProcessGroup::CreateProcessGroup, the bundle entry calls it and then
// the group's Initialize, inside which the plug-in declares its effect types.
//
//   CProcessGroupInterface <- CProcessGroup <- CDSPProcessGroup <- CEffectGroup
//   CEffectGroupMIDI derives virtually from CEffectGroup.
#pragma once

#include "platform/rtas/PlugInHostApi.h"

#include <memory>
#include <string>
#include <vector>

class CEffectProcess;

class CEffectType {
public:
	typedef CEffectProcess* (*ProcessCreator)();

	// type_id: the type's code (the host's key); plugin_id: the plug-in code.
	CEffectType(OSType type_id, OSType plugin_id, uint32_t category);
	virtual ~CEffectType() = default;
	CEffectType(const CEffectType&) = delete;
	CEffectType& operator=(const CEffectType&) = delete;

	void DefineTypeNames(const char* names);
	void DefineSampleRateSupport(int32_t support) { _sample_rate_support = support; }
	void DefineStemFormats(EPlugIn_StemFormat input, EPlugIn_StemFormat output, EPlugIn_StemFormat third);
	void AttachEffectProcessCreator(ProcessCreator creator, void* ref);
	virtual void AddGestalt(int32_t selector);

	OSType GetTypeID() const { return _type_id; }
	OSType GetPlugInID() const { return _plugin_id; }
	uint32_t GetCategory() const { return _category; }
	const std::string& GetTypeNames() const { return _names; }
	void GetStemFormats(EPlugIn_StemFormat* input, EPlugIn_StemFormat* output) const;
	int32_t GetSampleRateSupport() const { return _sample_rate_support; }
	const std::vector<int32_t>& GetGestalts() const { return _gestalt_arr; }
	// The type's name as a length byte and at most max_chars characters (max_chars <= 255).
	void GetProcessTypeName(int32_t max_chars, unsigned char* name) const;
	// A new process from the attached creator; null without one or when it gives none.
	CEffectProcess* CreateProcess() const;

private:
	OSType _type_id;
	OSType _plugin_id;
	uint32_t _category;
	std::string _names;
	int32_t _sample_rate_support = 0;
	EPlugIn_StemFormat _input = ePlugIn_StemFormat_Mono;
	EPlugIn_StemFormat _output = ePlugIn_StemFormat_Mono;
	EPlugIn_StemFormat _third = ePlugIn_StemFormat_Mono;
	ProcessCreator _creator = nullptr;
	std::vector<int32_t> _gestalt_arr;
};

class CEffectTypeRTAS : public CEffectType {
public:
	CEffectTypeRTAS(OSType type_id, OSType plugin_id, uint32_t category);
	void AddGestalt(int32_t selector) override;
};

class CProcessGroup : public CProcessGroupInterface {
public:
	CProcessGroup();
	~CProcessGroup() override;
	CProcessGroup(const CProcessGroup&) = delete;
	CProcessGroup& operator=(const CProcessGroup&) = delete;

	// Defined by the plug-in: its group, or null when it cannot be made.
	static CProcessGroupInterface* CreateProcessGroup();
	// The group of this load of the bundle, null before the entry has made it.
	static CProcessGroup* GetLibGroup();

	// Makes the plug-in's resource file current and returns the one that was; give it back
	// with RestoreResourceFile. The library records both.
	static int16_t UseResourceFile();
	static void RestoreResourceFile(int16_t previous);
	static PlugInResourceFileRecord GetResourceFileRecord();

	void Initialize() override;

	OSType GetManufacturerID() const { return _manufacturer_id; }
	int32_t GetVersion() const { return _version; }
	OSType GetPlugInID() const;
	int32_t GetNumEffectTypes() const { return int32_t(_type_arr.size()); }
	CEffectType* GetEffectType(int32_t index) const { return _type_arr[size_t(index)].get(); }

	// CProcessGroupInterface
	ComponentResult HostGetPlugInNames(char* names, int32_t max_len, int32_t* version) override;
	ComponentResult HostGetManufacturer(char* names, int32_t max_len, OSType* id) override;
	int32_t HostGetNumEffectTypes() override;
	ComponentResult HostGetEffectTypeInfo(int32_t index, PlugInEffectTypeInfo* info) override;
	IProcess2* HostCreateProcess(int32_t type_index, int32_t sample_rate) override;
	int32_t HostRunEventLoop(double max_wait) override;
	ComponentResult HostGetResourceFileRecord(PlugInResourceFileRecord* record) override;
	ComponentResult HostOpenDisplay(const char* name) override;
	ComponentResult HostNewWindow(int32_t width, int32_t height, const char* title, GrafPtr* port) override;
	void HostDisposeWindow(GrafPtr port) override;
	bool HostIsWindowVisible(GrafPtr port) override;
	ComponentResult HostSaveWindowPng(GrafPtr port, const char* path) override;
	bool HostIsDisplayLost() override;
	void HostReleasePlugIn() override;

protected:
	void SetNames(const char* names, int32_t version);
	void SetManufacturer(const char* names, OSType id);
	void AddGroupGestalt(int32_t selector) { _gestalt_arr.push_back(selector); }
	// The group owns the type from here on.
	void AppendEffectType(CEffectType* type);
	// Orders the types by input and then output channels, keeping the declaration order of equals.
	void SortEffectTypes();

private:
	std::string _names;
	int32_t _version = 0;
	std::string _manufacturer_names;
	OSType _manufacturer_id = 0;
	std::vector<int32_t> _gestalt_arr;
	std::vector<std::unique_ptr<CEffectType>> _type_arr;
};

class CDSPProcessGroup : public CProcessGroup {
public:
	// Builds the list of process types: calls CreateEffectTypes once, then sorts them.
	void Initialize() override;
	virtual void CreateEffectTypes();
};

class CEffectGroup : public CDSPProcessGroup {
public:
	// names: up to four names of decreasing length separated by '\n'.
	void DefinePlugInNamesAndVersion(const char* names, int32_t version) { SetNames(names, version); }
	void DefineManufacturerNamesAndID(const char* names, OSType id) { SetManufacturer(names, id); }
	void AddGestalt(int32_t selector) { AddGroupGestalt(selector); }
	// The group owns the type from here on.
	void AddEffectType(CEffectType* type) { AppendEffectType(type); }
};

class CEffectGroupMIDI : public virtual CEffectGroup {
public:
	virtual ComponentResult GetUniqueNodeInfo(int32_t* info);
	virtual ComponentResult DeleteUniqueNodeInfo(int32_t info);

private:
	int32_t _last_node_info = 0;
};

// Starts a plug-in for a host: records the host, makes the group with the factory, runs its
// Initialize and returns it; null when the factory gives none or something throws. The bundle
// entry calls it with CProcessGroup::CreateProcessGroup.
CProcessGroupInterface* PlugInLib_StartPlugIn(IPlugInHost* host, CProcessGroupInterface* (*factory)());
// The host the library reports to (a host that answers nothing before a start).
IPlugInHost& PlugInLib_UseHost();
// The time of the plug-in's editors and main-thread timers, in seconds: it moves with the
// host's editor clock while the host offers one, with the system's (steady) clock otherwise,
// and never goes back when the host switches. The first reading sets the scale: the host's
// time when it offers its clock from the start, the steady clock's otherwise. From a start
// on, the main thread's event loop times its timers with it. Not for the audio thread.
double PlugInLib_GetEditorTime();
