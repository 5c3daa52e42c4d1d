/*
 * Plays the host's side for one plug-in bundle. BundleHost loads the executable, calls its entry
 * point with itself as the argument and gets back a group, from which it creates processes; each
 * is wrapped in a HostInstance that turns test-style calls into calls on that process. In the
 * other direction the plug-in calls BundleHost, which logs control events, tracks MIDI nodes per
 * process and answers tempo and clock queries. The log and the node map each have their own mutex,
 * while the tempo and the flags are atomics. Instances must go before the group, and the group
 * before the bundle reference.
 */
#include "host/standin_host/BundleHost.h"

#include "platform/corefoundation/CoreFoundation.h"

#include <algorithm>
#include <cstring>

namespace rizihost {

// HostChunk -------------------------------------------------------------------------------

void HostChunk::resize(int32_t size)
{
	// Never smaller than a header, so the header fields can be reached even after resize(0).
	_size = std::max(size, int32_t(kSFicPlugInChunkHeaderSize));
	// Rounds up to whole 8-byte units, so 21 bytes take (21 + 7) / 8 = 3 of them. Assigning also
	// zeroes whatever an earlier chunk left.
	_mem.assign((size_t(_size) + 7) / 8, 0);
}

int32_t HostChunk::get_payload_size() const
{
	if (_mem.empty()) {
		return 0;
	}
	// fSize comes from the chunk's own header and may disagree with the buffer, so the result is
	// held between 0 and the room really there. With room for 10 payload bytes, a header that
	// claims 50 still gives 10.
	const int32_t n = use()->fSize - int32_t(kSFicPlugInChunkHeaderSize);
	return std::max(0, std::min(n, _size - int32_t(kSFicPlugInChunkHeaderSize)));
}

// HostInstance ----------------------------------------------------------------------------

int HostInstance::get_nbr_controls()
{
	return _process->HostGetNumControls();
}

PlugInControlInfo HostInstance::get_control_info(int control)
{
	PlugInControlInfo info;
	// The call's result is not passed on; if the plug-in refuses and writes nothing, the caller
	// gets an all-zero record.
	std::memset(&info, 0, sizeof(info));
	_process->HostGetControlInfo(control, &info);
	return info;
}

ComponentResult HostInstance::set_control(int control, double continuous)
{
	// The plug-in's own conversion picks the integer value, so the scale of each control stays its
	// business.
	return _process->HostSetControlValue(control, to_control_value(control, continuous));
}

ComponentResult HostInstance::set_control_value(int control, int32_t value)
{
	return _process->HostSetControlValue(control, value);
}

double HostInstance::get_control(int control)
{
	// Stays 0.0 when the conversion writes nothing, so a refused control reads the same as one at
	// zero.
	double v = 0.0;
	_process->HostValueToContinuous(control, get_control_value(control), &v);
	return v;
}

int32_t HostInstance::get_control_value(int control)
{
	int32_t v = 0;
	_process->HostGetControlValue(control, &v);
	return v;
}

int32_t HostInstance::to_control_value(int control, double continuous)
{
	int32_t v = 0;
	_process->HostContinuousToValue(control, continuous, &v);
	return v;
}

std::string HostInstance::get_control_text(int control, int32_t value, int32_t max_len)
{
	// One byte more than max_len, and at least two in all: a max_len of 4 gives 5 bytes, the last
	// kept for the terminator.
	std::vector<char> txt(size_t(std::max(max_len, 1)) + 1, '\0');
	txt[0] = '\0';
	if (_process->HostGetControlText(control, value, txt.data(), max_len) != 0) {
		return std::string();
	}
	// Ends the string even if the plug-in filled all max_len bytes without a terminator.
	txt.back() = '\0';
	return std::string(txt.data());
}

std::string HostInstance::get_control_text(int control)
{
	return get_control_text(control, get_control_value(control));
}

ComponentResult HostInstance::set_bypass(bool bypass_flag)
{
	const int control = _process->HostGetMasterBypassControl();
	// Control numbers start at 1 here, so zero or less means that the plug-in has no master
	// bypass.
	if (control <= 0) {
		return kPlugInLib_BadControlIndex;
	}
	return _process->HostSetControlValue(control, bypass_flag ? 1 : 0);
}

std::vector<OSType> HostInstance::list_chunks()
{
	std::vector<OSType> list;
	for (int32_t i = 0; i < _process->HostGetNumChunks(); ++i) {
		OSType id = 0;
		// Chunks whose info is refused are skipped, so the list can be shorter than the plug-in's
		// count.
		if (_process->HostGetChunkInfo(i, &id, nullptr, 0) == 0) {
			list.push_back(id);
		}
	}
	return list;
}

ComponentResult HostInstance::get_chunk_size(OSType id, int32_t& size)
{
	size = 0;
	return _process->HostGetChunkSize(id, &size);
}

// Asks for the size first, makes the buffer fit, then reads into it. The first error ends the
// sequence and is returned.
ComponentResult HostInstance::save_chunk(OSType id, HostChunk& chunk)
{
	int32_t size = 0;
	ComponentResult ret = _process->HostGetChunkSize(id, &size);
	if (ret == 0) {
		chunk.resize(size);
		ret = _process->HostGetChunk(id, chunk.use(), chunk.get_buf_size());
	}
	if (ret != 0) {
		// Nothing of a refused read is left for a caller to take as the chunk.
		chunk.resize(0);
		// resize() has zeroed the header, so its size is written again to describe a chunk with a
		// header and no payload.
		chunk.use()->fSize = kSFicPlugInChunkHeaderSize;
	}
	return ret;
}

ComponentResult HostInstance::restore_chunk(OSType id, const HostChunk& chunk)
{
	return _process->HostSetChunk(id, chunk.use(), chunk.get_buf_size());
}

HostChunk HostInstance::make_chunk(OSType id, const unsigned char* payload, int32_t size, OSType maker,
                                   int32_t version)
{
	// A negative size counts as 0 and gives a chunk with only a header.
	HostChunk chunk(kSFicPlugInChunkHeaderSize + std::max(size, 0));
	SFicPlugInChunk* c = chunk.use();
	c->fSize = kSFicPlugInChunkHeaderSize + std::max(size, 0);
	c->fVersion = version;
	c->fManufacturerID = maker;
	c->fChunkID = id;
	// Without a payload pointer the chunk keeps its full size and its data stays zero from the
	// resize.
	if (size > 0 && payload != nullptr) {
		std::memcpy(c->fData, payload, size_t(size));
	}
	return chunk;
}

int HostInstance::get_nbr_inputs()
{
	return _process->HostGetNumInputs();
}

int HostInstance::get_nbr_outputs()
{
	return _process->HostGetNumOutputs();
}

ComponentResult HostInstance::render(float** input_arr, float** output_arr, int32_t n)
{
	return _process->HostRenderAudio(input_arr, output_arr, n);
}

int HostInstance::deliver_midi(const DirectMidiPacket* packet_arr, int32_t count)
{
	// HostDeliver takes a non-const pointer, so the nodes get a copy and the caller's packets
	// cannot change. A negative count becomes an empty delivery.
	std::vector<DirectMidiPacket> copy(packet_arr, packet_arr + std::max(count, 0));
	return _host.deliver(*_process, kDirectMidi_Packet, copy.data(), int32_t(copy.size()));
}

int HostInstance::deliver_midi_kind(char kind)
{
	// Sends a bare event of the given kind, with no packets attached.
	return _host.deliver(*_process, kind, nullptr, 0);
}

int HostInstance::get_nbr_midi_nodes() const
{
	return _host.count_nodes(*_process);
}

DirectMidiPacket HostInstance::make_packet(int32_t time_stamp, std::initializer_list<int> bytes)
{
	DirectMidiPacket p;
	std::memset(&p, 0, sizeof(p));
	p.mTimestamp = time_stamp;
	// The length is capped at the packet's data capacity, and the loop below drops the bytes
	// beyond it, so length and content agree.
	p.mLength = int32_t(std::min<size_t>(bytes.size(), sizeof(p.mData)));
	int i = 0;
	for (int b : bytes) {
		if (i < int(sizeof(p.mData))) {
			p.mData[i++] = uint8_t(b);
		}
	}
	return p;
}

ComponentResult HostInstance::idle()
{
	return _process->HostIdle();
}

ComponentResult HostInstance::open_editor(const std::string& title)
{
	// Opening an editor that is already open succeeds and keeps the existing window; the new title
	// is not used.
	if (_editor_port != nullptr) {
		return kPlugInLib_NoErr;
	}
	int32_t w = 0;
	int32_t h = 0;
	ComponentResult ret = _process->HostGetViewSize(&w, &h);
	if (ret != kPlugInLib_NoErr) {
		return ret;
	}
	if (w <= 0 || h <= 0) {
		return kPlugInLib_NoWindow;
	}
	GrafPtr port = nullptr;
	ret = _host._group->HostNewWindow(w, h, title.c_str(), &port);
	if (ret != kPlugInLib_NoErr) {
		return ret;
	}
	// Stored before the plug-in sees the port, because close_editor() works from this member and
	// has to undo the window if the plug-in refuses it.
	_editor_port = port;
	ret = _process->HostSetViewPort(port);
	if (ret != kPlugInLib_NoErr) {
		close_editor();
	}
	return ret;
}

void HostInstance::close_editor()
{
	if (_editor_port == nullptr) {
		return;
	}
	// The plug-in must let go of the port before the window under it is disposed of.
	_process->HostSetViewPort(nullptr);
	_host._group->HostDisposeWindow(_editor_port);
	_editor_port = nullptr;
}

bool HostInstance::is_editor_visible()
{
	return _editor_port != nullptr && _host._group->HostIsWindowVisible(_editor_port);
}

ComponentResult HostInstance::save_editor_png(const std::string& path)
{
	if (_editor_port == nullptr) {
		return kPlugInLib_NoWindow;
	}
	// Gives the plug-in one idle pass before its window is captured.
	_process->HostIdle();
	return _host._group->HostSaveWindowPng(_editor_port, path.c_str());
}

int32_t HostInstance::choose_control(int x, int y)
{
	int32_t control = 0;
	Point pt;
	pt.h = SInt16(x);
	pt.v = SInt16(y);
	// Failure is reported as 0, which is no control number.
	if (_process->HostChooseControl(pt, &control) != kPlugInLib_NoErr) {
		return 0;
	}
	return control;
}

// BundleHost ------------------------------------------------------------------------------

BundleHost::BundleHost() = default;

BundleHost::~BundleHost()
{
	unload();
}

bool BundleHost::load(const std::string& bundle_path)
{
	// One host object holds one plug-in at a time; unload() has to come before another load.
	if (is_loaded()) {
		_error = "a plug-in is loaded already";
		return false;
	}
	// Core Foundation objects from Create functions belong to the caller. Each is released as soon
	// as the next object has been made from it, and the null checks let a failure fall through to
	// the single bundle test below.
	CFStringRef path_str = CFStringCreateWithCString(nullptr, bundle_path.c_str(), kCFStringEncodingUTF8);
	CFURLRef url = (path_str != nullptr)
	                   ? CFURLCreateWithFileSystemPath(nullptr, path_str, kCFURLPOSIXPathStyle, true)
	                   : nullptr;
	if (path_str != nullptr) {
		CFRelease(path_str);
	}
	CFBundleRef bundle = (url != nullptr) ? CFBundleCreate(nullptr, url) : nullptr;
	if (url != nullptr) {
		CFRelease(url);
	}
	if (bundle == nullptr) {
		_error = "no bundle at " + bundle_path;
		return false;
	}
	if (!CFBundleLoadExecutable(bundle)) {
		CFRelease(bundle);
		_error = "cannot load the executable of " + bundle_path;
		return false;
	}
	CFStringRef entry_name = CFStringCreateWithCString(nullptr, PLUGIN_BUNDLE_ENTRY_NAME, kCFStringEncodingUTF8);
	void* entry = CFBundleGetFunctionPointerForName(bundle, entry_name);
	CFRelease(entry_name);
	if (entry == nullptr) {
		CFRelease(bundle);
		_error = "the bundle exports no " PLUGIN_BUNDLE_ENTRY_NAME;
		return false;
	}
	// Kept before start() runs, so that unload() still releases the reference when the plug-in
	// fails to start.
	_bundle_ref = const_cast<void*>(static_cast<const void*>(bundle));
	if (!start(reinterpret_cast<NewMachOPlugInProc>(entry))) {
		// The executable stays loaded: code of it may still be referenced by the process.
		return false;
	}
	return true;
}

bool BundleHost::start(NewMachOPlugInProc entry)
{
	if (entry == nullptr) {
		_error = "no entry";
		return false;
	}
	// The plug-in receives this object for its callbacks, so the host must outlive the group.
	_group = entry(this);
	if (_group == nullptr) {
		_error = "the plug-in failed to start";
		return false;
	}
	return true;
}

void BundleHost::unload()
{
	// release_instance() removes the entry it is given, which is what ends this loop. All
	// processes are released before the group that created them.
	while (!_instance_arr.empty()) {
		release_instance(_instance_arr.back().get());
	}
	if (_group != nullptr) {
		_group->HostReleasePlugIn();
		_group = nullptr;
	}
	// The executable stays mapped (a bundle is loaded once per process), and so does the
	// bundle object the registry keeps.
	if (_bundle_ref != nullptr) {
		CFRelease(static_cast<CFBundleRef>(_bundle_ref));
		_bundle_ref = nullptr;
	}
}

std::string BundleHost::get_plugin_names()
{
	char txt[256] = {0};
	int32_t version = 0;
	// The version is required by the call but not wanted here; get_version() makes the same call
	// and drops the names instead.
	if (_group == nullptr || _group->HostGetPlugInNames(txt, sizeof(txt), &version) != 0) {
		return std::string();
	}
	return txt;
}

std::string BundleHost::get_manufacturer_names(OSType* id)
{
	char txt[256] = {0};
	if (_group == nullptr || _group->HostGetManufacturer(txt, sizeof(txt), id) != 0) {
		return std::string();
	}
	return txt;
}

int32_t BundleHost::get_version()
{
	char txt[256] = {0};
	int32_t version = 0;
	if (_group != nullptr) {
		_group->HostGetPlugInNames(txt, sizeof(txt), &version);
	}
	return version;
}

std::vector<HostEffectType> BundleHost::list_effect_types()
{
	std::vector<HostEffectType> list;
	if (_group == nullptr) {
		return list;
	}
	for (int32_t i = 0; i < _group->HostGetNumEffectTypes(); ++i) {
		PlugInEffectTypeInfo info;
		if (_group->HostGetEffectTypeInfo(i, &info) != 0) {
			continue;
		}
		HostEffectType t;
		t._id = info.fTypeID;
		t._plugin_id = info.fPlugInID;
		t._manufacturer_id = info.fManufacturerID;
		t._category = info.fCategory;
		// Stereo counts as two channels and every other stem format as one.
		t._nbr_in = (info.fInputStemFormat == ePlugIn_StemFormat_Stereo) ? 2 : 1;
		t._nbr_out = (info.fOutputStemFormat == ePlugIn_StemFormat_Stereo) ? 2 : 1;
		t._sample_rate_support = info.fSampleRateSupport;
		// Copies at most 8 entries, even if the reported count is higher.
		t._gestalt_arr.assign(info.fGestalts, info.fGestalts + std::min(info.fNumGestalts, int32_t(8)));
		t._name = info.fName;
		list.push_back(t);
	}
	return list;
}

int BundleHost::find_effect_type(OSType id)
{
	const std::vector<HostEffectType> list = list_effect_types();
	for (size_t i = 0; i < list.size(); ++i) {
		if (list[i]._id == id) {
			return int(i);
		}
	}
	return -1;
}

HostInstance* BundleHost::create_instance(int type_index, int32_t sample_rate)
{
	if (_group == nullptr) {
		return nullptr;
	}
	IProcess2* process = _group->HostCreateProcess(type_index, sample_rate);
	if (process == nullptr) {
		return nullptr;
	}
	// The host owns the wrapper; the returned pointer is valid until release_instance() or
	// unload().
	_instance_arr.emplace_back(new HostInstance(*this, process, type_index));
	return _instance_arr.back().get();
}

bool BundleHost::open_display(const char* name)
{
	return _group != nullptr && _group->HostOpenDisplay(name) == kPlugInLib_NoErr;
}

bool BundleHost::is_display_lost()
{
	return _group != nullptr && _group->HostIsDisplayLost();
}

void BundleHost::release_instance(HostInstance* inst)
{
	// A pointer that is not in the list, such as one already released, is ignored without being
	// dereferenced.
	auto it = std::find_if(_instance_arr.begin(), _instance_arr.end(),
	                       [inst](const std::unique_ptr<HostInstance>& p) { return p.get() == inst; });
	if (it == _instance_arr.end()) {
		return;
	}
	(*it)->close_editor();
	// Taken out first, because erasing the entry destroys the wrapper that holds it.
	IProcess2* process = (*it)->_process;
	_instance_arr.erase(it);
	process->Release();
	// Locked only after Release(): a process that removes its nodes while going away enters
	// NodeRemoved(), which takes this same non-recursive mutex.
	std::lock_guard<std::mutex> lock(_node_mutex);
	// Clears nodes the process did not remove itself. The pointer is only a key by now and must
	// not be dereferenced.
	_node_map.erase(process);
}

int BundleHost::run_event_loop(double max_wait)
{
	return (_group != nullptr) ? _group->HostRunEventLoop(max_wait) : 0;
}

PlugInResourceFileRecord BundleHost::get_resource_file_record()
{
	PlugInResourceFileRecord rec = {0, 0, 0};
	if (_group != nullptr) {
		_group->HostGetResourceFileRecord(&rec);
	}
	return rec;
}

void BundleHost::set_tempo(double bpm)
{
	// Value first, flag second: with release and acquire ordering, a GetTempo() that sees the flag
	// set here also sees this tempo or a later one.
	_tempo.store(bpm, std::memory_order_release);
	_tempo_flag.store(true, std::memory_order_release);
}

void BundleHost::remove_tempo()
{
	_tempo_flag.store(false, std::memory_order_release);
}

std::vector<HostControlEvent> BundleHost::get_control_log(const HostInstance* inst) const
{
	std::lock_guard<std::mutex> lock(_log_mutex);
	std::vector<HostControlEvent> list;
	for (const LogEntry& e : _log) {
		// A null instance selects the events of all processes. The result is a copy, so callers
		// read it without holding the lock.
		if (inst == nullptr || e._process == inst->_process) {
			list.push_back(e._event);
		}
	}
	return list;
}

void BundleHost::clear_control_log()
{
	std::lock_guard<std::mutex> lock(_log_mutex);
	_log.clear();
}

int BundleHost::count_control_events(HostControlEvent::Kind kind, int control, const HostInstance* inst) const
{
	int n = 0;
	for (const HostControlEvent& e : get_control_log(inst)) {
		// A control of zero or less matches any control, so (VALUE, 0) counts all value changes
		// and (VALUE, 3) those of control 3.
		if (e._kind == kind && (control <= 0 || e._control == control)) {
			++n;
		}
	}
	return n;
}

void BundleHost::log_event(IProcess2& process, HostControlEvent::Kind kind, int control, int32_t value)
{
	std::lock_guard<std::mutex> lock(_log_mutex);
	// Callbacks may arrive on different threads, so each entry is appended under the lock and
	// carries its process for later filtering.
	_log.push_back(LogEntry{&process, HostControlEvent{kind, control, value}});
}

void BundleHost::ControlTouched(IProcess2& process, int32_t control)
{
	// Touch and release events carry no value, so 0 is logged.
	log_event(process, HostControlEvent::TOUCH, control, 0);
}

void BundleHost::ControlReleased(IProcess2& process, int32_t control)
{
	log_event(process, HostControlEvent::RELEASE, control, 0);
}

void BundleHost::ControlChanged(IProcess2& process, int32_t control, int32_t value)
{
	log_event(process, HostControlEvent::VALUE, control, value);
}

bool BundleHost::GetTempo(double& bpm)
{
	// With no tempo set, the caller's variable is left as it was and false tells it so.
	if (!_tempo_flag.load(std::memory_order_acquire)) {
		return false;
	}
	bpm = _tempo.load(std::memory_order_acquire);
	return true;
}

bool BundleHost::HasMidi()
{
	return _midi_flag.load(std::memory_order_acquire);
}

void BundleHost::NodeAdded(IProcess2& process, IMidiNode& node)
{
	std::lock_guard<std::mutex> lock(_node_mutex);
	// One process can register several nodes, each under the same key.
	_node_map.emplace(&process, &node);
}

void BundleHost::NodeRemoved(IProcess2& process, IMidiNode& node)
{
	std::lock_guard<std::mutex> lock(_node_mutex);
	auto range = _node_map.equal_range(&process);
	for (auto it = range.first; it != range.second;) {
		// Erasing invalidates the current iterator, so the loop goes on from the one erase()
		// returns.
		it = (it->second == &node) ? _node_map.erase(it) : std::next(it);
	}
}

bool BundleHost::GetClock(double& seconds)
{
	if (!_clock_flag.load(std::memory_order_acquire)) {
		return false;
	}
	seconds = get_clock();
	return true;
}

bool BundleHost::GetEditorClock(double& seconds)
{
	// Has its own flag, so the editor can run on the host's clock independently of GetClock(),
	// though both read the same time.
	if (!_editor_clock_flag.load(std::memory_order_acquire)) {
		return false;
	}
	seconds = get_clock();
	return true;
}

int BundleHost::deliver(IProcess2& process, char kind, DirectMidiPacket* packet_arr, int32_t count)
{
	// Held during the whole delivery so that no node is removed halfway. A node must therefore not
	// add or remove nodes from within HostDeliver(), as that would lock the mutex twice.
	std::lock_guard<std::mutex> lock(_node_mutex);
	int n = 0;
	auto range = _node_map.equal_range(&process);
	for (auto it = range.first; it != range.second; ++it) {
		it->second->HostDeliver(kind, packet_arr, count);
		++n;
	}
	// Counts the nodes reached, not the packets; 0 means that the process has no node registered.
	return n;
}

int BundleHost::count_nodes(IProcess2& process) const
{
	std::lock_guard<std::mutex> lock(_node_mutex);
	return int(_node_map.count(&process));
}

}  // namespace rizihost
