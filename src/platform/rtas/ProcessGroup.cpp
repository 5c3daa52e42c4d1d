/*
 * Starts a plug-in for a host, keeps the effect types its group offers and builds processes from
 * them, and gives the editors' event loop its clock. PlugInLib_StartPlugIn records the host, has
 * the factory make the group and initializes it; a CDSPProcessGroup creates and sorts its types at
 * that point. The host then addresses the types by index, and the chosen type's creator makes each
 * process. The host pointer, the current group and the editor time are shared by the whole
 * library, and the group's constructor and destructor decide when the host's clock may be asked.
 */
#include "platform/rtas/ProcessGroup.h"

#include "platform/carbon_events/EventLoop.h"
#include "platform/rtas/Process.h"
#if defined(PLATFORM_RTAS_X11)
#include "platform/x11/X11Display.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Answers nothing: the library reports to it until a host is recorded.
class NullHost : public IPlugInHost {
public:
	void ControlTouched(IProcess2&, int32_t) override {}
	void ControlReleased(IProcess2&, int32_t) override {}
	void ControlChanged(IProcess2&, int32_t, int32_t) override {}
	bool GetTempo(double&) override { return false; }
	bool HasMidi() override { return false; }
	void NodeAdded(IProcess2&, IMidiNode&) override {}
	void NodeRemoved(IProcess2&, IMidiNode&) override {}
	bool GetClock(double&) override { return false; }
	bool GetEditorClock(double&) override { return false; }
	bool IsSessionEnding() override { return false; }
};

// Not owned. Destroying the group leaves it set, so g_group tells whether the host's clock may
// still be asked.
IPlugInHost* g_host = nullptr;
CProcessGroup* g_group = nullptr;

// The editor time: the time given last, and where the running stretch started (the time given
// then and the reading of its clock, the host's or the system's).
struct EditorTime {
	// Guards the fields below; both clocks are read before it is taken.
	std::mutex _mutex;
	bool _started_flag = false;
	bool _host_flag = false;
	double _last = 0;
	double _start = 0;
	double _start_reading = 0;
};
EditorTime g_editor_time;

// The resource files: the plug-in's own is 1; 0 stands for the host's.
constexpr int16_t kPlugInResFile = 1;
int16_t g_cur_res_file = 0;
PlugInResourceFileRecord g_res_record = {0, 0, 0};

// Cuts the text to fit, with max_len counting the terminator: "Delay" with a max_len of 4 becomes
// "Del".
void copy_text(char* dst, int32_t max_len, const std::string& src)
{
	if (dst == nullptr || max_len <= 0) {
		return;
	}
	const size_t n = std::min(src.size(), size_t(max_len - 1));
	std::memcpy(dst, src.data(), n);
	dst[n] = '\0';
}

}  // namespace

IPlugInHost& PlugInLib_UseHost()
{
	static NullHost null_host;
	return (g_host != nullptr) ? *g_host : null_host;
}

double PlugInLib_GetEditorTime()
{
	const double sys_time = std::chrono::duration<double>(
								std::chrono::steady_clock::now().time_since_epoch())
	                            .count();
	double host_time = 0;
	// Without a plug-in started the host may be gone: only the system's clock is asked.
	const bool host_flag = g_group != nullptr && PlugInLib_UseHost().GetEditorClock(host_time)
	                       && std::isfinite(host_time);
	// A host time that is not finite counts as no host time; an infinity would otherwise stay in
	// _last for good through the max below.
	const double reading = host_flag ? host_time : sys_time;
	EditorTime& et = g_editor_time;
	std::lock_guard<std::mutex> lock(et._mutex);
	if (!et._started_flag) {
		// The first reading sets the scale: a host that paces the editors from the start
		// gives them its own time, so a render is repeatable.
		et._started_flag = true;
		et._host_flag = host_flag;
		et._last = reading;
		et._start = reading;
		et._start_reading = reading;
	} else if (host_flag != et._host_flag) {
		// The other clock takes over from the time given last: timers neither burst nor stall.
		et._host_flag = host_flag;
		// With _last at 10 and the new clock reading 5000, this call still gives 10, and a reading
		// of 5000.5 then gives 10.5.
		et._start = et._last;
		et._start_reading = reading;
	}
	// Time never runs backwards: if the clock drops from 103 to 101 within a stretch begun at 100,
	// 103 is given until the clock has passed it.
	et._last = std::max(et._last, et._start + (reading - et._start_reading));
	return et._last;
}

CProcessGroupInterface* PlugInLib_StartPlugIn(IPlugInHost* host, CProcessGroupInterface* (*factory)())
{
	if (factory == nullptr) {
		return nullptr;
	}
	// Host and time source are in place before the factory runs, so constructors and Initialize
	// already reach this host and its time.
	g_host = host;
	platform::carbon_events::EventLoop::use_main().set_time_source(&PlugInLib_GetEditorTime);
	CProcessGroupInterface* group = nullptr;
	try {
		group = factory();
		if (group == nullptr) {
			// No group was handed over whose destructor would take the time source away.
			platform::carbon_events::EventLoop::use_main().set_time_source(nullptr);
			return nullptr;
		}
		group->Initialize();
	} catch (...) {
		if (group != nullptr) {
			// The factory succeeded and Initialize threw. Releasing the group deletes it, and
			// ~CProcessGroup removes the time source.
			group->HostReleasePlugIn();
		} else {
			platform::carbon_events::EventLoop::use_main().set_time_source(nullptr);
		}
		return nullptr;
	}
	return group;
}

// CEffectType -----------------------------------------------------------------------------

CEffectType::CEffectType(OSType type_id, OSType plugin_id, uint32_t category)
: _type_id(type_id)
, _plugin_id(plugin_id)
, _category(category)
{
}

void CEffectType::DefineTypeNames(const char* names)
{
	_names = (names != nullptr) ? names : "";
}

void CEffectType::DefineStemFormats(EPlugIn_StemFormat input, EPlugIn_StemFormat output, EPlugIn_StemFormat third)
{
	_input = input;
	_output = output;
	_third = third;
}

void CEffectType::AttachEffectProcessCreator(ProcessCreator creator, void* /*ref*/)
{
	_creator = creator;
}

void CEffectType::AddGestalt(int32_t selector)
{
	_gestalt_arr.push_back(selector);
}

void CEffectType::GetStemFormats(EPlugIn_StemFormat* input, EPlugIn_StemFormat* output) const
{
	if (input != nullptr) {
		*input = _input;
	}
	if (output != nullptr) {
		*output = _output;
	}
}

// Writes a Pascal string: a length byte, then the characters, without a terminator, so the buffer
// needs max_chars + 1 bytes. Only the name before the first line break is taken: "Reverb\nRvb"
// with max_chars 4 gives 4, 'R', 'e', 'v', 'e'.
void CEffectType::GetProcessTypeName(int32_t max_chars, unsigned char* name) const
{
	if (name == nullptr) {
		return;
	}
	const std::string first = _names.substr(0, _names.find('\n'));
	// A negative max_chars counts as 0, and 255 is the most the length byte can hold.
	const size_t limit = size_t(std::max(0, std::min<int32_t>(max_chars, 255)));
	const size_t n = std::min(first.size(), limit);
	name[0] = uint8_t(n);
	std::memcpy(name + 1, first.data(), n);
}

CEffectProcess* CEffectType::CreateProcess() const
{
	return (_creator != nullptr) ? _creator() : nullptr;
}

CEffectTypeRTAS::CEffectTypeRTAS(OSType type_id, OSType plugin_id, uint32_t category)
: CEffectType(type_id, plugin_id, category)
{
}

void CEffectTypeRTAS::AddGestalt(int32_t selector)
{
	CEffectType::AddGestalt(selector);
}

// CProcessGroup ---------------------------------------------------------------------------

CProcessGroup::CProcessGroup()
{
	g_group = this;
}

CProcessGroup::~CProcessGroup()
{
	// When a newer group has taken over, destroying the older one must leave the newer one's
	// pointer and time source alone.
	if (g_group == this) {
		g_group = nullptr;
		// The host may go once its plug-in is released: the loop no longer asks it the time.
		platform::carbon_events::EventLoop& loop = platform::carbon_events::EventLoop::use_main();
		// A time source that someone else has set since then stays.
		if (loop.get_time_source() == &PlugInLib_GetEditorTime) {
			loop.set_time_source(nullptr);
		}
	}
}

CProcessGroup* CProcessGroup::GetLibGroup()
{
	return g_group;
}

// Returns the file that was current, to be handed to RestoreResourceFile. Pairs may nest if undone
// in reverse order: from 0, two calls return 0 and 1, and restoring 1 and then 0 brings the depth
// back to 0.
int16_t CProcessGroup::UseResourceFile()
{
	const int16_t previous = g_cur_res_file;
	g_cur_res_file = kPlugInResFile;
	++g_res_record.fUses;
	++g_res_record.fDepth;
	return previous;
}

void CProcessGroup::RestoreResourceFile(int16_t previous)
{
	g_cur_res_file = previous;
	++g_res_record.fRestores;
	--g_res_record.fDepth;
}

PlugInResourceFileRecord CProcessGroup::GetResourceFileRecord()
{
	return g_res_record;
}

void CProcessGroup::Initialize()
{
}

OSType CProcessGroup::GetPlugInID() const
{
	// The first type speaks for the whole plug-in; without types the ID is 0.
	return _type_arr.empty() ? 0 : _type_arr.front()->GetPlugInID();
}

void CProcessGroup::SetNames(const char* names, int32_t version)
{
	_names = (names != nullptr) ? names : "";
	_version = version;
}

void CProcessGroup::SetManufacturer(const char* names, OSType id)
{
	_manufacturer_names = (names != nullptr) ? names : "";
	_manufacturer_id = id;
}

void CProcessGroup::AppendEffectType(CEffectType* type)
{
	// The group owns the type from here on; a null is ignored.
	if (type != nullptr) {
		_type_arr.emplace_back(type);
	}
}

void CProcessGroup::SortEffectTypes()
{
	// Orders by input format, then by output: (2,2), (1,2), (1,1) become (1,1), (1,2), (2,2).
	// Equal pairs keep the order they were appended in. Sorting changes the indices the host uses,
	// so it belongs before the host's first query.
	std::stable_sort(_type_arr.begin(), _type_arr.end(),
	                 [](const std::unique_ptr<CEffectType>& a, const std::unique_ptr<CEffectType>& b) {
						 EPlugIn_StemFormat ai, ao, bi, bo;
						 a->GetStemFormats(&ai, &ao);
						 b->GetStemFormats(&bi, &bo);
						 return (ai != bi) ? (ai < bi) : (ao < bo);
					 });
}

ComponentResult CProcessGroup::HostGetPlugInNames(char* names, int32_t max_len, int32_t* version)
{
	if (names == nullptr || max_len <= 0) {
		return kPlugInLib_BadParam;
	}
	copy_text(names, max_len, _names);
	if (version != nullptr) {
		*version = _version;
	}
	return kPlugInLib_NoErr;
}

ComponentResult CProcessGroup::HostGetManufacturer(char* names, int32_t max_len, OSType* id)
{
	if (names == nullptr || max_len <= 0) {
		return kPlugInLib_BadParam;
	}
	copy_text(names, max_len, _manufacturer_names);
	if (id != nullptr) {
		*id = _manufacturer_id;
	}
	return kPlugInLib_NoErr;
}

int32_t CProcessGroup::HostGetNumEffectTypes()
{
	return GetNumEffectTypes();
}

ComponentResult CProcessGroup::HostGetEffectTypeInfo(int32_t index, PlugInEffectTypeInfo* info)
{
	if (info == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (index < 0 || index >= GetNumEffectTypes()) {
		return kPlugInLib_BadTypeIndex;
	}
	const CEffectType& t = *_type_arr[size_t(index)];
	// Clears the gestalt entries that the loop below does not reach.
	std::memset(info, 0, sizeof(*info));
	info->fTypeID = t.GetTypeID();
	info->fPlugInID = t.GetPlugInID();
	info->fManufacturerID = _manufacturer_id;
	info->fCategory = t.GetCategory();
	EPlugIn_StemFormat in = ePlugIn_StemFormat_Mono;
	EPlugIn_StemFormat out = ePlugIn_StemFormat_Mono;
	t.GetStemFormats(&in, &out);
	info->fInputStemFormat = in;
	info->fOutputStemFormat = out;
	info->fThirdStemFormat = 0;
	info->fSampleRateSupport = t.GetSampleRateSupport();
	const std::vector<int32_t>& g = t.GetGestalts();
	// The record takes at most eight gestalts; later ones are dropped without an error.
	info->fNumGestalts = int32_t(std::min<size_t>(g.size(), 8));
	for (int32_t i = 0; i < info->fNumGestalts; ++i) {
		info->fGestalts[i] = g[size_t(i)];
	}
	copy_text(info->fName, int32_t(sizeof(info->fName)), t.GetTypeNames());
	return kPlugInLib_NoErr;
}

// Every failure, including an exception from the creator or from Initialize, reaches the host as
// null. A process that is returned still carries the single reference it was born with.
IProcess2* CProcessGroup::HostCreateProcess(int32_t type_index, int32_t sample_rate)
{
	if (type_index < 0 || type_index >= GetNumEffectTypes() || sample_rate <= 0) {
		return nullptr;
	}
	CEffectType* type = _type_arr[size_t(type_index)].get();
	CEffectProcess* process = nullptr;
	try {
		process = type->CreateProcess();
	} catch (...) {
		process = nullptr;
	}
	if (process == nullptr) {
		return nullptr;
	}
	// Type and sample rate come before Initialize because EffectInit runs inside it, and the
	// channel counts are 0 without a type. The process keeps a plain pointer to the type, so the
	// group must outlive it.
	process->SetProcessType(type);
	process->SetSampleRate(sample_rate);
	try {
		process->Initialize();
	} catch (...) {
		// Drops the only reference, which deletes the half-built process, unless the plug-in took
		// further ones.
		process->Release();
		return nullptr;
	}
	return process;
}

int32_t CProcessGroup::HostRunEventLoop(double max_wait)
{
#if defined(PLATFORM_RTAS_X11)
	// Input that Xlib already read along with a reply leaves no mark on the connection's
	// descriptor, which is all the loop watches: it is handled here first.
	if (platform::x11::is_open()) {
		const int n = platform::x11::dispatch_pending();
		if (n > 0) {
			// Something was already handled, so the loop gets a wait of 0 instead of max_wait, and
			// both counts are added up.
			return n + platform::carbon_events::EventLoop::use_current().run_once(0);
		}
	}
#endif
	return platform::carbon_events::EventLoop::use_current().run_once(max_wait);
}

ComponentResult CProcessGroup::HostGetResourceFileRecord(PlugInResourceFileRecord* record)
{
	if (record == nullptr) {
		return kPlugInLib_BadParam;
	}
	*record = g_res_record;
	return kPlugInLib_NoErr;
}

void CProcessGroup::HostReleasePlugIn()
{
	// The group must come from new, and nothing may touch it after this call.
	delete this;
}

// CDSPProcessGroup ------------------------------------------------------------------------

void CDSPProcessGroup::Initialize()
{
	CProcessGroup::Initialize();
	CreateEffectTypes();
	SortEffectTypes();
}

// Hook for the plug-in to append its types; without an override the group offers none of its own
// accord.
void CDSPProcessGroup::CreateEffectTypes()
{
}

// CEffectGroupMIDI ------------------------------------------------------------------------

ComponentResult CEffectGroupMIDI::GetUniqueNodeInfo(int32_t* info)
{
	// Each successful call hands out the next higher number; a null pointer uses none up.
	if (info == nullptr) {
		return kPlugInLib_BadParam;
	}
	*info = ++_last_node_info;
	return kPlugInLib_NoErr;
}

ComponentResult CEffectGroupMIDI::DeleteUniqueNodeInfo(int32_t /*info*/)
{
	// Nothing to give back: the counter only rises, so a deleted number is not handed out again.
	return kPlugInLib_NoErr;
}
