/*
 * Implements the process side of the host boundary: controls, state chunks, audio and MIDI. The
 * Host... entries check their arguments, then call the process's own methods, turning exceptions
 * into result codes where plug-in code may throw. A process must go through Initialize before
 * HostRenderAudio accepts a block; audio then passes through RenderAudioWorker to RenderAudio.
 * Changes made by the plug-in are reported to the host, while changes made by the host go to
 * UpdateControlValueInAlgorithm instead. MIDI nodes hang on a world that exists between MIDILogIn
 * and MIDILogOut.
 */
#include "platform/rtas/Process.h"

#include "platform/rtas/ProcessGroup.h"
#include "platform/rtas/Views.h"

#include <algorithm>
#include <cstring>

namespace {

// Stores the most significant byte first whatever the machine's own order, so that saved payloads
// read back alike everywhere: 0x01020304 becomes the bytes 01 02 03 04.
void write_be32(unsigned char* p, uint32_t v)
{
	p[0] = uint8_t(v >> 24);
	p[1] = uint8_t(v >> 16);
	p[2] = uint8_t(v >> 8);
	p[3] = uint8_t(v);
}

uint32_t read_be32(const unsigned char* p)
{
	// Each byte is widened to unsigned before the shift; a plain byte would promote to signed int,
	// and a top byte of 0x80 or more would reach its sign bit.
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Cuts the text to max_len - 1 bytes so that the terminating zero always fits: "Cutoff" into 4
// bytes gives "Cut". A null or empty destination is left alone.
void copy_text(char* dst, int32_t max_len, const std::string& src)
{
	if (dst == nullptr || max_len <= 0) {
		return;
	}
	const size_t n = std::min(src.size(), size_t(max_len - 1));
	std::memcpy(dst, src.data(), n);
	dst[n] = '\0';
}

int32_t chn_count(EPlugIn_StemFormat format)
{
	return (format == ePlugIn_StemFormat_Stereo) ? 2 : 1;
}

}  // namespace

// DOA::CUnknown ---------------------------------------------------------------------------

namespace DOA {

int32_t CUnknown::AddRef()
{
	// fetch_add returns the count before the change, hence the + 1.
	return _ref_count.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t CUnknown::Release()
{
	// The new count is kept in a local because the member is gone after delete this. The
	// acquire-release order makes the writes other threads did before their own Release visible to
	// the thread that deletes.
	const int32_t count = _ref_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
	if (count == 0) {
		delete this;
	}
	return count;
}

}  // namespace DOA

// CProcess --------------------------------------------------------------------------------

CProcess::CProcess() = default;

CProcess::~CProcess() = default;

// Takes ownership of the control and returns its number, which is the new size of the list: the
// first control gets 1. The touch counts grow in step, so control - 1 indexes both arrays.
int32_t CProcess::AddControl(CPluginControl* control)
{
	if (control == nullptr) {
		throw CPlugInLibError(kPlugInLib_BadParam, "CProcess::AddControl: null control");
	}
	_control_arr.emplace_back(control);
	_touch_count_arr.push_back(0);
	return int32_t(_control_arr.size());
}

// Converts the 1-based number to an index and throws for an unknown one. Host entries therefore
// ask HasControl first, and other methods here call it just for this check.
CPluginControl* CProcess::GetControl(int32_t control) const
{
	if (!HasControl(control)) {
		throw CPlugInLibError(kPlugInLib_BadControlIndex, "CProcess::GetControl: no such control");
	}
	return _control_arr[size_t(control - 1)].get();
}

void CProcess::SetControlValue(int32_t control, int32_t value)
{
	CPluginControl* ctrl = GetControl(control);
	ctrl->SetValue(value);
	if (_host_process != nullptr) {
		// Reports the value read back from the control, as SetValue may have clamped it. Without a
		// host process the change stays local.
		PlugInLib_UseHost().ControlChanged(*_host_process, control, ctrl->GetValue());
	}
}

int32_t CProcess::GetControlValue(int32_t control) const
{
	return GetControl(control)->GetValue();
}

// Touches nest: the host hears only of the first. Two touches followed by two releases produce one
// ControlTouched and one ControlReleased.
void CProcess::TouchControl(int32_t control)
{
	// Called for its range check alone; it throws before the count array is indexed.
	GetControl(control);
	int32_t& count = _touch_count_arr[size_t(control - 1)];
	++count;
	if (count == 1 && _host_process != nullptr) {
		PlugInLib_UseHost().ControlTouched(*_host_process, control);
	}
}

void CProcess::ReleaseControl(int32_t control)
{
	GetControl(control);
	int32_t& count = _touch_count_arr[size_t(control - 1)];
	// A release without a matching touch is ignored, so the count never goes negative and the next
	// touch is still reported.
	if (count <= 0) {
		return;
	}
	--count;
	if (count == 0 && _host_process != nullptr) {
		PlugInLib_UseHost().ControlReleased(*_host_process, control);
	}
}

int32_t CProcess::GetTouchCount(int32_t control) const
{
	GetControl(control);
	return _touch_count_arr[size_t(control - 1)];
}

bool CProcess::GetHostClock(double& seconds)
{
	return PlugInLib_UseHost().GetClock(seconds);
}

// Does nothing here. SetChunk and HostSetControlValue call it after the control holds its new
// value, so an implementation can read that value from the control.
void CProcess::UpdateControlValueInAlgorithm(int32_t /*control*/)
{
}

ComponentResult CProcess::MapControlValToString(int32_t control, int32_t value, char* text, int32_t max_len)
{
	copy_text(text, max_len, GetControl(control)->GetValueString(value));
	return kPlugInLib_NoErr;
}

// Must agree with what GetChunk writes, since HostGetChunk checks the host's buffer against this
// size. Three controls need 56 + 4 + 12 = 72 bytes.
ComponentResult CProcess::GetChunkSize(OSType chunk_id, int32_t* size)
{
	if (size == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (chunk_id != kControlSettingsChunkID) {
		return kPlugInLib_UnknownChunk;
	}
	*size = kSFicPlugInChunkHeaderSize + 4 + 4 * GetNumControls();
	return kPlugInLib_NoErr;
}

ComponentResult CProcess::GetChunk(OSType chunk_id, SFicPlugInChunk* chunk)
{
	if (chunk == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (chunk_id != kControlSettingsChunkID) {
		return kPlugInLib_UnknownChunk;
	}
	unsigned char* data = chunk->fData;
	write_be32(data, uint32_t(GetNumControls()));
	for (int32_t c = 1; c <= GetNumControls(); ++c) {
		// Control c lands at offset 4 * c because the count fills the first four bytes. This
		// writes beyond the declared four bytes of fData, so the caller's buffer must have the
		// size GetChunkSize gave.
		write_be32(data + 4 * c, uint32_t(GetControlValue(c)));
	}
	chunk->fSize = kSFicPlugInChunkHeaderSize + 4 + 4 * GetNumControls();
	return kPlugInLib_NoErr;
}

ComponentResult CProcess::SetChunk(OSType chunk_id, SFicPlugInChunk* chunk)
{
	if (chunk == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (chunk_id != kControlSettingsChunkID) {
		return kPlugInLib_UnknownChunk;
	}
	// Computed in 64 bits so that a strongly negative size field cannot wrap round to a positive
	// payload.
	const int64_t payload = int64_t(chunk->fSize) - kSFicPlugInChunkHeaderSize;
	if (payload < 4) {
		return kPlugInLib_BadChunkSize;
	}
	const uint32_t count = read_be32(chunk->fData);
	// The stored count must account for the payload exactly: 3 values need 16 bytes. The product
	// is taken in 64 bits, since a large count times 4 would wrap in 32 and could match by
	// accident.
	if (int64_t(count) * 4 + 4 != payload) {
		return kPlugInLib_BadChunkSize;
	}
	// A chunk may hold fewer or more values than there are controls now. Surplus values are
	// ignored, and controls without a stored value keep their current one.
	const int32_t nbr = std::min(int32_t(std::min<uint32_t>(count, INT32_MAX)), GetNumControls());
	for (int32_t c = 1; c <= nbr; ++c) {
		// Sets the control directly, so the value is clamped but no ControlChanged goes back to
		// the host that is loading the state.
		GetControl(c)->SetValue(int32_t(read_be32(chunk->fData + 4 * c)));
		UpdateControlValueInAlgorithm(c);
	}
	return kPlugInLib_NoErr;
}

void CProcess::SetViewPort(GrafPtr port)
{
	if (_view) {
		_view->SetViewPort(port);
	}
}

void CProcess::DoTokenIdle()
{
}

ComponentResult CProcess::UpdateControlGraphic(int32_t control, int32_t /*value*/)
{
	return HasControl(control) ? kPlugInLib_NoErr : kPlugInLib_BadControlIndex;
}

// The caller owns the returned view; Initialize puts it in _view.
CPlugInView* CProcess::CreateCPlugInView()
{
	return new CNoResourceView;
}

// Answers 0, which is no control since numbers start at 1.
ComponentResult CProcess::ChooseControl(Point /*point*/, int32_t* control)
{
	if (control != nullptr) {
		*control = 0;
	}
	return kPlugInLib_NoErr;
}

ComponentResult CProcess::SetControlHighliteInfo(int32_t /*control*/, int16_t /*highlighted*/, int16_t /*color*/)
{
	return kPlugInLib_NoErr;
}

// The flag is set last: if creating the view throws or yields null, the process stays
// uninitialised and HostRenderAudio refuses blocks.
void CProcess::Initialize()
{
	_view.reset(CreateCPlugInView());
	if (!_view) {
		throw CPlugInLibError(kPlugInLib_ProcessFailed, "CProcess::Initialize: the process gave no view");
	}
	_touch_count_arr.resize(_control_arr.size(), 0);
	_initialized_flag = true;
}

// Gives 0 until the process has a type, so the default RenderAudioWorker then touches no buffer.
int32_t CProcess::GetNumOutputChannels() const
{
	if (_process_type == nullptr) {
		return 0;
	}
	EPlugIn_StemFormat in = ePlugIn_StemFormat_Mono;
	EPlugIn_StemFormat out = ePlugIn_StemFormat_Mono;
	_process_type->GetStemFormats(&in, &out);
	return chn_count(out);
}

// Writes silence to each output that has a buffer, so the host does not play stale samples from a
// process that renders nothing itself.
void CProcess::RenderAudioWorker(float** /*input_arr*/, float** output_arr, int32_t n)
{
	if (output_arr == nullptr || n <= 0) {
		return;
	}
	for (int32_t c = 0; c < GetNumOutputChannels(); ++c) {
		if (output_arr[c] != nullptr) {
			std::fill(output_arr[c], output_arr[c] + n, 0.0f);
		}
	}
}

// CDSPProcess -----------------------------------------------------------------------------

CDSPProcess::CDSPProcess()
{
	// Gives the CProcess part the object it names in its calls to the host. While that pointer is
	// null, touches and value changes are not reported.
	SetHostProcess(this);
}

CDSPProcess::~CDSPProcess() = default;

int32_t CDSPProcess::AddRef()
{
	// Forwards to the single count in CUnknown, so references taken through different bases add up
	// to one lifetime.
	return DOA::CUnknown::AddRef();
}

int32_t CDSPProcess::Release()
{
	return DOA::CUnknown::Release();
}

// CEffectProcess --------------------------------------------------------------------------

CEffectProcess::CEffectProcess() = default;

CEffectProcess::~CEffectProcess() = default;

void CEffectProcess::EffectInit()
{
}

// EffectInit goes first so that the controls and other state it sets up exist when the view is
// created and the touch counts are sized.
void CEffectProcess::Initialize()
{
	EffectInit();
	CProcess::Initialize();
}

// Registering an id again replaces its name and version but keeps its place, so the indices used
// by HostGetChunkInfo do not move.
void CEffectProcess::AddChunk(OSType chunk_id, const char* name, int32_t version)
{
	for (ChunkEntry& e : _chunk_arr) {
		if (e._id == chunk_id) {
			e._name = (name != nullptr) ? name : "";
			e._version = version;
			return;
		}
	}
	_chunk_arr.push_back(ChunkEntry{chunk_id, (name != nullptr) ? name : "", version});
}

int32_t CEffectProcess::GetNumInputs() const
{
	if (GetProcessType() == nullptr) {
		return 0;
	}
	EPlugIn_StemFormat in = ePlugIn_StemFormat_Mono;
	EPlugIn_StemFormat out = ePlugIn_StemFormat_Mono;
	GetProcessType()->GetStemFormats(&in, &out);
	return chn_count(in);
}

int32_t CEffectProcess::GetNumOutputs() const
{
	return GetNumOutputChannels();
}

int32_t CEffectProcess::HostGetNumControls()
{
	return GetNumControls();
}

ComponentResult CEffectProcess::HostGetControlInfo(int32_t control, PlugInControlInfo* info)
{
	if (info == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (!HasControl(control)) {
		return kPlugInLib_BadControlIndex;
	}
	const CPluginControl* c = GetControl(control);
	std::memset(info, 0, sizeof(*info));
	info->fID = c->GetID();
	info->fKind = c->GetKind();
	info->fNumSteps = c->GetNumSteps();
	info->fDefaultValue = c->GetDefaultValue();
	info->fAutomatable = c->IsAutomatable() ? 1 : 0;
	// Asks for at most 63 characters, leaving room for the zero in the 64-byte field; a shorter
	// alternative name is thus preferred to a cut one.
	copy_text(info->fName, int32_t(sizeof(info->fName)), c->GetNameOfLength(int32_t(sizeof(info->fName)) - 1));
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostGetControlValue(int32_t control, int32_t* value)
{
	if (value == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (!HasControl(control)) {
		return kPlugInLib_BadControlIndex;
	}
	*value = GetControlValue(control);
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostSetControlValue(int32_t control, int32_t value)
{
	if (!HasControl(control)) {
		return kPlugInLib_BadControlIndex;
	}
	try {
		// Bypasses SetControlValue on purpose of the direction: the change came from the host, so
		// it is not echoed through ControlChanged. The control is set before the algorithm is
		// told.
		GetControl(control)->SetValue(value);
		UpdateControlValueInAlgorithm(control);
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostGetControlText(int32_t control, int32_t value, char* text, int32_t max_len)
{
	if (text == nullptr || max_len <= 0) {
		return kPlugInLib_BadParam;
	}
	if (!HasControl(control)) {
		return kPlugInLib_BadControlIndex;
	}
	try {
		return MapControlValToString(control, value, text, max_len);
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
}

ComponentResult CEffectProcess::HostContinuousToValue(int32_t control, double continuous, int32_t* value)
{
	if (value == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (!HasControl(control)) {
		return kPlugInLib_BadControlIndex;
	}
	// Only continuous controls have a range to map. For others the number is taken as a step: 1.7
	// is truncated to 1, then clamped to the existing steps.
	const auto* c = dynamic_cast<const CPluginControl_Continuous*>(GetControl(control));
	if (c == nullptr) {
		*value = GetControl(control)->ClampValue(int32_t(continuous));
		return kPlugInLib_NoErr;
	}
	*value = c->ConvertContinuousToControl(continuous);
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostValueToContinuous(int32_t control, int32_t value, double* continuous)
{
	if (continuous == nullptr) {
		return kPlugInLib_BadParam;
	}
	if (!HasControl(control)) {
		return kPlugInLib_BadControlIndex;
	}
	// A control without a continuous range reports its clamped step as a double: value 7 on a
	// three-step control gives 2.0.
	const auto* c = dynamic_cast<const CPluginControl_Continuous*>(GetControl(control));
	*continuous = (c != nullptr) ? c->ConvertControlToContinuous(value) : double(GetControl(control)->ClampValue(value));
	return kPlugInLib_NoErr;
}

int32_t CEffectProcess::HostGetMasterBypassControl()
{
	return _bypass_control;
}

int32_t CEffectProcess::HostGetNumChunks()
{
	return int32_t(_chunk_arr.size());
}

ComponentResult CEffectProcess::HostGetChunkInfo(int32_t index, OSType* id, char* name, int32_t max_len)
{
	if (index < 0 || index >= int32_t(_chunk_arr.size()) || id == nullptr) {
		return kPlugInLib_BadParam;
	}
	*id = _chunk_arr[size_t(index)]._id;
	// The name is optional, since copy_text ignores a null destination, whereas a null id was
	// refused above.
	copy_text(name, max_len, _chunk_arr[size_t(index)]._name);
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostGetChunkSize(OSType id, int32_t* size)
{
	if (size == nullptr) {
		return kPlugInLib_BadParam;
	}
	try {
		return GetChunkSize(id, size);
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
}

// Works in a fixed order: ask for the size, check the buffer, fill the header, then let GetChunk
// write the payload. Nothing is written to the host's buffer before the size is known to fit.
ComponentResult CEffectProcess::HostGetChunk(OSType id, SFicPlugInChunk* chunk, int32_t buf_size)
{
	if (chunk == nullptr || buf_size < kSFicPlugInChunkHeaderSize) {
		return kPlugInLib_BadParam;
	}
	try {
		int32_t size = 0;
		ComponentResult ret = GetChunkSize(id, &size);
		if (ret != kPlugInLib_NoErr) {
			return ret;
		}
		if (size < kSFicPlugInChunkHeaderSize || size > buf_size) {
			return kPlugInLib_BufferTooSmall;
		}
		// The size field is the plug-in's to fill: it goes in as the host left it.
		const int32_t host_size_field = chunk->fSize;
		// Clears the header only; the payload bytes keep the host's content until GetChunk writes
		// them.
		std::memset(chunk, 0, kSFicPlugInChunkHeaderSize);
		chunk->fSize = host_size_field;
		const CProcessGroup* group = CProcessGroup::GetLibGroup();
		if (group != nullptr) {
			chunk->fVersion = group->GetVersion();
			chunk->fManufacturerID = group->GetManufacturerID();
			chunk->fProductID = group->GetPlugInID();
		}
		chunk->fChunkID = id;
		// An id that was never registered with AddChunk can still be served; its name then stays
		// empty.
		for (const ChunkEntry& e : _chunk_arr) {
			if (e._id == id) {
				copy_text(chunk->fName, int32_t(sizeof(chunk->fName)), e._name);
			}
		}
		ret = GetChunk(id, chunk);
		// GetChunk may use less than the announced size but not claim more, because only that many
		// bytes were checked against the buffer.
		if (ret == kPlugInLib_NoErr && (chunk->fSize < kSFicPlugInChunkHeaderSize || chunk->fSize > size)) {
			return kPlugInLib_BadChunkSize;
		}
		return ret;
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
}

ComponentResult CEffectProcess::HostSetChunk(OSType id, const SFicPlugInChunk* chunk, int32_t buf_size)
{
	if (chunk == nullptr || buf_size < kSFicPlugInChunkHeaderSize) {
		return kPlugInLib_BadParam;
	}
	// Checked before the copy below, which reads fSize bytes from the host's buffer. The field
	// itself is readable because buf_size covers at least the header.
	if (chunk->fSize < kSFicPlugInChunkHeaderSize || chunk->fSize > buf_size) {
		return kPlugInLib_BadChunkSize;
	}
	const CProcessGroup* group = CProcessGroup::GetLibGroup();
	// Without a group there is no maker code to compare with, so the chunk is refused as well.
	if (group == nullptr || chunk->fManufacturerID != group->GetManufacturerID()) {
		return kPlugInLib_WrongManufacturer;
	}
	try {
		// The plug-in gets its own aligned copy of exactly the chunk's bytes.
		std::vector<uint64_t> copy((size_t(chunk->fSize) + 7) / 8 + 1, 0);
		// The extra word leaves zeros behind the chunk and room for the whole 60-byte structure
		// even when the payload is empty: fSize 56 gives 7 + 1 words, or 64 bytes. SetChunk can
		// alter this copy without touching the host's const data.
		std::memcpy(copy.data(), chunk, size_t(chunk->fSize));
		return SetChunk(id, reinterpret_cast<SFicPlugInChunk*>(copy.data()));
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
}

int32_t CEffectProcess::HostGetNumInputs()
{
	return GetNumInputs();
}

int32_t CEffectProcess::HostGetNumOutputs()
{
	return GetNumOutputs();
}

ComponentResult CEffectProcess::HostRenderAudio(float** input_arr, float** output_arr, int32_t n)
{
	if (output_arr == nullptr || n < 0) {
		return kPlugInLib_BadParam;
	}
	// Comes before any rendering, as the process may lack its view and other state until
	// Initialize has finished. A block of 0 frames is accepted.
	if (!IsInitialized()) {
		return kPlugInLib_NotInitialized;
	}
	RenderAudioWorker(input_arr, output_arr, n);
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostGetViewSize(int32_t* width, int32_t* height)
{
	if (width == nullptr || height == nullptr) {
		return kPlugInLib_BadParam;
	}
	// Without a view the size is reported as 0 by 0 and still counts as success.
	const CPlugInView* view = GetView();
	*width = (view != nullptr) ? view->GetWidth() : 0;
	*height = (view != nullptr) ? view->GetHeight() : 0;
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostSetViewPort(GrafPtr port)
{
	try {
		SetViewPort(port);
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostIdle()
{
	try {
		DoTokenIdle();
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcess::HostChooseControl(Point point, int32_t* control)
{
	if (control == nullptr) {
		return kPlugInLib_BadParam;
	}
	try {
		return ChooseControl(point, control);
	} catch (...) {
		*control = 0;
		return kPlugInLib_ProcessFailed;
	}
}

ComponentResult CEffectProcess::HostSetControlHighlight(int32_t control, int16_t highlighted, int16_t color)
{
	try {
		return SetControlHighliteInfo(control, highlighted, color);
	} catch (...) {
		return kPlugInLib_ProcessFailed;
	}
}

// CEffectProcessMIDI ----------------------------------------------------------------------

CEffectProcessMIDI::CEffectProcessMIDI() = default;

CEffectProcessMIDI::~CEffectProcessMIDI() = default;

// Logging in again keeps the existing world and the nodes attached to it. The host process is
// needed because the world names it whenever it adds or removes a node.
ComponentResult CEffectProcessMIDI::MIDILogIn()
{
	if (_world) {
		return kPlugInLib_NoErr;
	}
	if (!PlugInLib_UseHost().HasMidi() || GetHostProcess() == nullptr) {
		return kPlugInLib_NoMidi;
	}
	_world.reset(new CEffectMIDIWorld(*GetHostProcess()));
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcessMIDI::MIDILogOut()
{
	// Destroying the world detaches its listed nodes from the host; doing this without a log-in
	// has no effect.
	_world.reset();
	return kPlugInLib_NoErr;
}

CEffectMIDITransport* CEffectProcessMIDI::GetMIDITransport() const
{
	// Null while logged out. The transport belongs to the world, so the pointer must not be used
	// after MIDILogOut.
	return _world ? &_world->UseTransport() : nullptr;
}

// Handles the MIDI chunk here and passes other ids on to the base class, as GetChunk and SetChunk
// do. Its payload is a single 32-bit count, 60 bytes with the header.
ComponentResult CEffectProcessMIDI::GetChunkSize(OSType chunk_id, int32_t* size)
{
	if (chunk_id != kMidiChunkID) {
		return CEffectProcess::GetChunkSize(chunk_id, size);
	}
	if (size == nullptr) {
		return kPlugInLib_BadParam;
	}
	*size = kSFicPlugInChunkHeaderSize + 4;
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcessMIDI::GetChunk(OSType chunk_id, SFicPlugInChunk* chunk)
{
	if (chunk_id != kMidiChunkID) {
		return CEffectProcess::GetChunk(chunk_id, chunk);
	}
	if (chunk == nullptr) {
		return kPlugInLib_BadParam;
	}
	// Records how many nodes the world has, or 0 when logged out.
	write_be32(chunk->fData, uint32_t(_world ? _world->GetNumNodes() : 0));
	chunk->fSize = kSFicPlugInChunkHeaderSize + 4;
	return kPlugInLib_NoErr;
}

ComponentResult CEffectProcessMIDI::SetChunk(OSType chunk_id, SFicPlugInChunk* chunk)
{
	if (chunk_id != kMidiChunkID) {
		return CEffectProcess::SetChunk(chunk_id, chunk);
	}
	if (chunk == nullptr) {
		return kPlugInLib_BadParam;
	}
	// Only the size is checked. Nothing is restored, as the node count describes the session and
	// not a setting.
	return (chunk->fSize == kSFicPlugInChunkHeaderSize + 4) ? kPlugInLib_NoErr : kPlugInLib_BadChunkSize;
}

// CEffectProcessRTAS ----------------------------------------------------------------------

CEffectProcessRTAS::CEffectProcessRTAS() = default;

CEffectProcessRTAS::~CEffectProcessRTAS() = default;

// The default effect passes audio through. A single input feeds every output, and outputs beyond
// the last input repeat that input: with 2 inputs, output 2 would read input 1. Outputs whose
// source is missing get silence.
void CEffectProcessRTAS::RenderAudio(float** input_arr, float** output_arr, int32_t n)
{
	const int32_t nbr_in = GetNumInputs();
	for (int32_t c = 0; c < GetNumOutputs(); ++c) {
		float* out = output_arr[c];
		if (out == nullptr) {
			continue;
		}
		const float* in = nullptr;
		if (input_arr != nullptr && nbr_in > 0) {
			in = input_arr[(nbr_in == 1) ? 0 : std::min(c, nbr_in - 1)];
		}
		if (in == nullptr) {
			std::fill(out, out + n, 0.0f);
		} else if (in != out) {
			std::memmove(out, in, sizeof(float) * size_t(n));
		}
	}
}

// Passes the two connected channels straight through. Input 0 alone sets the frame count for both;
// when it is not connected n is 0, so nothing is copied and connected outputs report 0 frames.
int32_t CEffectProcessRTAS::ProcessAudio(bool /*bypassed*/)
{
	const SPlugInConnection* in0 = GetInputConnection(0);
	const int32_t n = (in0 != nullptr) ? in0->fNumFrames : 0;
	for (int32_t c = 0; c < 2; ++c) {
		SPlugInConnection* out = GetOutputConnection(c);
		if (out == nullptr || out->fBuffer == nullptr) {
			continue;
		}
		const SPlugInConnection* in = GetInputConnection(c);
		if (in != nullptr && in->fBuffer != nullptr) {
			std::memmove(out->fBuffer, in->fBuffer, sizeof(float) * size_t(n));
		} else {
			std::fill(out->fBuffer, out->fBuffer + n, 0.0f);
		}
		out->fNumFrames = n;
	}
	return n;
}

// Gives null for a channel other than 0 or 1 as well as for one not connected, so callers need a
// single test.
SPlugInConnection* CEffectProcessRTAS::GetInputConnection(int32_t chn) const
{
	return (chn >= 0 && chn < 2) ? _input_arr[chn] : nullptr;
}

SPlugInConnection* CEffectProcessRTAS::GetOutputConnection(int32_t chn) const
{
	return (chn >= 0 && chn < 2) ? _output_arr[chn] : nullptr;
}

void CEffectProcessRTAS::SetInputConnection(int32_t chn, SPlugInConnection* connection)
{
	if (chn >= 0 && chn < 2) {
		_input_arr[chn] = connection;
	}
}

void CEffectProcessRTAS::SetOutputConnection(int32_t chn, SPlugInConnection* connection)
{
	if (chn >= 0 && chn < 2) {
		_output_arr[chn] = connection;
	}
}

void CEffectProcessRTAS::RenderAudioWorker(float** input_arr, float** output_arr, int32_t n)
{
	try {
		RenderAudio(input_arr, output_arr, n);
	} catch (...) {
		// The host's audio thread never sees a plug-in's exception.
	}
}

// MIDI ------------------------------------------------------------------------------------

ComponentResult CEffectMIDITransport::GetCurrentTempo(double* bpm) const
{
	if (bpm == nullptr) {
		return kPlugInLib_BadParam;
	}
	// A local receives the tempo so that the caller's variable stays untouched when the host has
	// none.
	double t = 0.0;
	if (!PlugInLib_UseHost().GetTempo(t)) {
		return kPlugInLib_NoTempo;
	}
	*bpm = t;
	return kPlugInLib_NoErr;
}

CEffectMIDIWorld::~CEffectMIDIWorld()
{
	// Nodes that outlive the world are detached and forget it.
	for (CEffectMIDINode* node : _node_arr) {
		// Detach has to precede the clearing of _world, because it uses the world to name the
		// process to the host. With _world null, the node's destructor no longer calls RemoveNode.
		node->Detach();
		node->_world = nullptr;
	}
}

void CEffectMIDIWorld::AddNode(CEffectMIDINode& node)
{
	// A node that was detached but is still listed can be attached again; the search keeps it from
	// being listed twice, while the host is told each time.
	if (std::find(_node_arr.begin(), _node_arr.end(), &node) == _node_arr.end()) {
		_node_arr.push_back(&node);
	}
	PlugInLib_UseHost().NodeAdded(_process, node);
}

void CEffectMIDIWorld::RemoveNode(CEffectMIDINode& node)
{
	// Tells the host first, then drops the pointer from the list. A node that was never attached
	// passes through both steps without effect.
	node.Detach();
	_node_arr.erase(std::remove(_node_arr.begin(), _node_arr.end(), &node), _node_arr.end());
}

CEffectMIDINode::CEffectMIDINode(CEffectMIDIWorld* world, int32_t node_type, const char* name)
: _world(world)
, _name((name != nullptr) ? name : "")
, _node_type(node_type)
{
}

CEffectMIDINode::~CEffectMIDINode()
{
	// A null world means it was destroyed first and has already detached this node.
	if (_world != nullptr) {
		_world->RemoveNode(*this);
	}
}

ComponentResult CEffectMIDINode::Initialize(uint32_t /*num_channels*/, uint8_t /*flag*/)
{
	if (_world == nullptr) {
		return kPlugInLib_NotInitialized;
	}
	// Repeated calls succeed without announcing the node twice. The flag also tells Detach whether
	// there is anything to take back.
	if (!_attached_flag) {
		_attached_flag = true;
		_world->AddNode(*this);
	}
	return kPlugInLib_NoErr;
}

// Pairs each NodeAdded with at most one NodeRemoved: the flag is cleared first, so a second call
// does nothing.
void CEffectMIDINode::Detach()
{
	if (_attached_flag && _world != nullptr) {
		_attached_flag = false;
		PlugInLib_UseHost().NodeRemoved(_world->_process, *this);
	}
}

CEffectMIDIDirectDeliveryNode::CEffectMIDIDirectDeliveryNode(CEffectMIDIWorld* world, int32_t /*unique_id*/,
                                                             Callback callback, uintptr_t ref,
                                                             int32_t node_type, const char* name)
: CEffectMIDINode(world, node_type, name)
, _callback(callback)
, _ref(ref)
{
}

void CEffectMIDIDirectDeliveryNode::HostDeliver(char kind, DirectMidiPacket* packet_arr, int32_t count)
{
	if (_callback == nullptr) {
		return;
	}
	// Other kinds carry no message, so the callback runs once with a null packet, whatever the
	// array and count are.
	if (kind != kDirectMidi_Packet) {
		_callback(kind, nullptr, _ref);
		return;
	}
	if (packet_arr == nullptr) {
		return;
	}
	// One callback per packet, in the order of the array, which keeps the host's time order. A
	// count of 0 or less makes no call.
	for (int32_t i = 0; i < count; ++i) {
		_callback(kind, &packet_arr[i], _ref);
	}
}
