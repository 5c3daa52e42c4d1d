// A small plug-in built against the plug-in library alone, for the host's tests. It reports what
// it saw through chunks the host reads by id:
//   'Prtr' the order of its start ("ctor;EffectInit ...;CreateCPlugInView ...;")
//   'Prmi' the MIDI it received ("<time>:<status>,<d1>,<d2>;" and "kind<k>;")
//   'Prtk' its timer ticks and the last tempo it read ("ticks=<n> tempo=<bpm or none>")
// and keeps one registered chunk 'Prst' (its gain and mode, 8 bytes big-endian).
// Controls: 1 master bypass, 2 gain (linear 0..1), 3 a mirror of the gain that the plug-in
// writes itself (touched and released twice per write), 4 mode (three steps).

#include "platform/carbon_events/CarbonEvents.h"
#include "platform/rtas/Process.h"
#include "platform/rtas/ProcessGroup.h"
#include "platform/rtas/Views.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

namespace ce = platform::carbon_events;

// The only id passed to AddChunk and the only one SetChunk handles itself. The three others are
// answered in GetChunkSize and GetChunk alone; writing one of them goes to the library.
constexpr OSType kStateChunk = make_plugin_fcc("Prst");
constexpr OSType kTraceChunk = make_plugin_fcc("Prtr");
constexpr OSType kMidiChunk = make_plugin_fcc("Prmi");
constexpr OSType kTickChunk = make_plugin_fcc("Prtk");

// Takes the highest byte first, so 0x70725353 gives "prSS". The final 0 ends the text for the
// conversion to std::string.
std::string fcc_text(OSType id)
{
	char txt[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
	return txt;
}

// Stores the highest byte first on any machine, so the state bytes do not depend on the processor.
// The buffer needs room for four bytes.
void write_be32(unsigned char* p, uint32_t v)
{
	p[0] = uint8_t(v >> 24);
	p[1] = uint8_t(v >> 16);
	p[2] = uint8_t(v >> 8);
	p[3] = uint8_t(v);
}

uint32_t read_be32(const unsigned char* p)
{
	// Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or
	// more would be shifted into the sign bit.
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

class ProbeProcess : public virtual CEffectProcessMIDI, public CEffectProcessRTAS {
public:
	ProbeProcess() { _trace += "ctor;"; }

	~ProbeProcess() override
	{
		// The timer and the MIDI node both hold a raw pointer to this object, so they are taken
		// down here, while the members their callbacks use still exist.
		if (_timer != nullptr) {
			ce::RemoveEventLoopTimer(_timer);
		}
		delete _node;
	}

	void EffectInit() override
	{
		EPlugIn_StemFormat in = ePlugIn_StemFormat_Mono;
		EPlugIn_StemFormat out = ePlugIn_StemFormat_Mono;
		GetProcessType()->GetStemFormats(&in, &out);
		// Written before the first AddControl, so the control count is the one the library starts
		// with.
		_trace += "EffectInit sr=" + std::to_string(GetSampleRate()) + " type="
		          + fcc_text(GetProcessType()->GetTypeID()) + " in=" + std::to_string(GetNumInputs())
		          + " out=" + std::to_string(GetNumOutputs()) + " controls=" + std::to_string(GetNumControls()) + ";";
		// The order of these calls gives the numbers 1 to 4 that the other methods use as
		// literals. Inserting a control in between means changing those too.
		AddControl(new CPluginControl_OnOff(int32_t(make_plugin_fcc("bypa")), "Master Bypass\nByp", false, true,
		                                    nullptr, nullptr));
		DefineMasterBypassControlIndex(1);
		AddControl(new CPluginControl_Linear(int32_t(make_plugin_fcc("gain")), "Gain\nGn", 0.0, 1.0, 0.01, 0.5, true));
		AddControl(new CPluginControl_Linear(int32_t(make_plugin_fcc("mirr")), "Mirror\nMir", 0.0, 1.0, 0.01, 0.5, true));
		AddControl(new CPluginControl_Discrete(int32_t(make_plugin_fcc("mode")), "Mode", 3, 0, true));
		AddChunk(kStateChunk, "Probe state", 1);
		// Zero means the login worked. Otherwise _node stays null and the process starts all the
		// same, just without receiving MIDI.
		if (MIDILogIn() == 0) {
			_node = new CEffectMIDIDirectDeliveryNode(GetMIDIWorld(), 0, &ProbeProcess::midi_proc,
			                                          reinterpret_cast<uintptr_t>(this), 0, "Probe MIDI");
			_node->Initialize(1, 0);
		}
		// Fires at once and then 60 times a second. The reference is kept so that the destructor
		// can remove the timer.
		ce::InstallEventLoopTimer(ce::GetCurrentEventLoop(), 0.0, 1.0 / 60, &ProbeProcess::tick_proc, this, &_timer);
	}

	CPlugInView* CreateCPlugInView() override
	{
		_trace += "CreateCPlugInView controls=" + std::to_string(GetNumControls()) + ";";
		// The start needs a view, since the library refuses a process that returns none, so an
		// empty one is enough.
		CNoResourceView* view = new CNoResourceView;
		view->SetSize(100, 50);
		return view;
	}

	void UpdateControlValueInAlgorithm(int32_t control) override
	{
		if (control == 1) {
			_bypass = static_cast<CPluginControl_Discrete*>(GetControl(1))->GetDiscrete() != 0;
		} else if (control == 2) {
			// Gain and mirror have the same range, so the raw value can be copied without
			// converting it.
			const int32_t v = GetControlValue(2);
			_gain = float(static_cast<CPluginControl_Continuous*>(GetControl(2))->GetContinuous());
			// Touched twice and released twice on purpose: the library counts touches, so the host
			// should see a single touch, the value and a single release.
			TouchControl(3);
			TouchControl(3);
			SetControlValue(3, v);
			ReleaseControl(3);
			ReleaseControl(3);
		}
	}

	ComponentResult MapControlValToString(int32_t control, int32_t value, char* text, int32_t max_len) override
	{
		// Formats the value passed in, not the control's current one: INT32_MAX gives "gain 1.00".
		// The text is cut to max_len, including its ending zero.
		if (control == 2) {
			const double g = static_cast<CPluginControl_Continuous*>(GetControl(2))->ConvertControlToContinuous(value);
			std::snprintf(text, size_t(max_len), "gain %.2f", g);
			return 0;
		}
		return CProcess::MapControlValToString(control, value, text, max_len);
	}

	void RenderAudio(float** input_arr, float** output_arr, int32_t n) override
	{
		// In bypass the RTAS base class renders the block and the gain is not applied.
		if (_bypass) {
			CEffectProcessRTAS::RenderAudio(input_arr, output_arr, n);
			return;
		}
		for (int32_t c = 0; c < GetNumOutputs(); ++c) {
			// A mono input feeds every output; otherwise each output takes the input with its own
			// number.
			const float* in = input_arr[(GetNumInputs() == 1) ? 0 : c];
			for (int32_t i = 0; i < n; ++i) {
				output_arr[c][i] = in[i] * _gain;
			}
		}
	}

	ComponentResult GetChunkSize(OSType id, int32_t* size) override
	{
		if (id == kStateChunk) {
			*size = kSFicPlugInChunkHeaderSize + 8;
			return 0;
		}
		// The info chunks vary in length, so their text is built here just to measure it.
		if (id == kTraceChunk || id == kMidiChunk || id == kTickChunk) {
			*size = kSFicPlugInChunkHeaderSize + int32_t(info_text(id).size());
			return 0;
		}
		return CEffectProcessMIDI::GetChunkSize(id, size);
	}

	ComponentResult GetChunk(OSType id, SFicPlugInChunk* chunk) override
	{
		if (id == kStateChunk) {
			// The gain takes bytes 0 to 3 and the mode bytes 4 to 7. The cast keeps the bits of
			// negative values: INT32_MIN is stored as 80 00 00 00.
			write_be32(chunk->fData, uint32_t(GetControlValue(2)));
			write_be32(chunk->fData + 4, uint32_t(GetControlValue(4)));
			chunk->fSize = kSFicPlugInChunkHeaderSize + 8;
			return 0;
		}
		if (id == kTraceChunk || id == kMidiChunk || id == kTickChunk) {
			const std::string txt = info_text(id);
			// The text goes in without an ending zero, so a reader has to take its length from
			// fSize minus the header.
			std::memcpy(chunk->fData, txt.data(), txt.size());
			chunk->fSize = kSFicPlugInChunkHeaderSize + int32_t(txt.size());
			return 0;
		}
		return CEffectProcessMIDI::GetChunk(id, chunk);
	}

	ComponentResult SetChunk(OSType id, SFicPlugInChunk* chunk) override
	{
		if (id == kStateChunk) {
			// The size must match exactly and is checked before anything is written, so a refused
			// chunk leaves both controls as they were.
			if (chunk->fSize != kSFicPlugInChunkHeaderSize + 8) {
				return kPlugInLib_BadChunkSize;
			}
			GetControl(2)->SetValue(int32_t(read_be32(chunk->fData)));
			GetControl(4)->SetValue(int32_t(read_be32(chunk->fData + 4)));
			// RenderAudio uses the cached _gain and not the control, so it is worked out again
			// after the restore.
			_gain = float(static_cast<CPluginControl_Continuous*>(GetControl(2))->GetContinuous());
			return 0;
		}
		return CEffectProcessMIDI::SetChunk(id, chunk);
	}

private:
	// Any id other than the trace or MIDI one gives the tick text, so callers check the id first.
	std::string info_text(OSType id)
	{
		if (id == kTraceChunk) {
			return _trace;
		}
		if (id == kMidiChunk) {
			// The text is copied under the lock, as midi_proc may be appending to it.
			std::lock_guard<std::mutex> lock(_midi_mutex);
			return _midi_txt;
		}
		char txt[64];
		// A tempo of -1 stands for none, so only positive values are printed, as in "ticks=3
		// tempo=120".
		if (_tempo > 0) {
			std::snprintf(txt, sizeof(txt), "ticks=%d tempo=%g", _ticks, _tempo);
		} else {
			std::snprintf(txt, sizeof(txt), "ticks=%d tempo=none", _ticks);
		}
		return txt;
	}

	// The node takes a plain function, so the object comes back through ref, which holds the
	// pointer given in EffectInit.
	static void midi_proc(char kind, DirectMidiPacket* packet, uintptr_t ref)
	{
		ProbeProcess* self = reinterpret_cast<ProbeProcess*>(ref);
		std::lock_guard<std::mutex> lock(self->_midi_mutex);
		// Other kinds of call, or one without a packet, are recorded by their kind number and
		// return before the packet is read.
		if (kind != kDirectMidi_Packet || packet == nullptr) {
			self->_midi_txt += "kind" + std::to_string(int(kind)) + ";";
			return;
		}
		self->_midi_txt += std::to_string(packet->mTimestamp) + ":";
		// Prints at most three of the packet's four data bytes, in decimal: time 64 with 0x90 0x3C
		// 0x64 becomes "64:144,60,100;".
		for (int32_t i = 0; i < packet->mLength && i < 3; ++i) {
			self->_midi_txt += (i > 0 ? "," : "") + std::to_string(int(packet->mData[i]));
		}
		self->_midi_txt += ";";
	}

	static void tick_proc(ce::EventLoopTimerRef, void* user_data)
	{
		ProbeProcess* self = static_cast<ProbeProcess*>(user_data);
		++self->_ticks;
		double tempo = -1.0;
		CEffectMIDITransport* transport = self->GetMIDITransport();
		// A failed read resets the tempo, so _tempo reflects the latest tick and not the last
		// successful one.
		if (transport == nullptr || transport->GetCurrentTempo(&tempo) != 0) {
			tempo = -1.0;
		}
		self->_tempo = tempo;
	}

	std::string _trace;
	// Guards _midi_txt only; the other members are used without a lock.
	std::mutex _midi_mutex;
	std::string _midi_txt;
	CEffectMIDIDirectDeliveryNode* _node = nullptr;
	ce::EventLoopTimerRef _timer = nullptr;
	int _ticks = 0;
	double _tempo = -1.0;
	// Same value as the one given to the Gain control, because the start brings no update that
	// would set it.
	float _gain = 0.5f;
	bool _bypass = false;
};

CEffectProcess* new_probe_process()
{
	return new ProbeProcess;
}

class ProbeGroup : public virtual CEffectGroup, public CEffectGroupMIDI {
public:
	ProbeGroup()
	{
		DefinePlugInNamesAndVersion("Probe\nPrb", 7);
		DefineManufacturerNamesAndID("Tester\nTstr\n", make_plugin_fcc("Tstr"));
		AddGestalt(pluginGestalt_IsCacheable);
	}

	void CreateEffectTypes() override
	{
		// Declared stereo first: the library sorts mono first.
		static const struct {
			const char* code;
			EPlugIn_StemFormat in, out;
		} decl[2] = {
			{"prSS", ePlugIn_StemFormat_Stereo, ePlugIn_StemFormat_Stereo},
			{"prMM", ePlugIn_StemFormat_Mono, ePlugIn_StemFormat_Mono}};
		// After the library's sorting the host finds "prMM" at index 0 and "prSS" at index 1, the
		// reverse of this order.
		for (const auto& d : decl) {
			CEffectTypeRTAS* type = new CEffectTypeRTAS(make_plugin_fcc(d.code), make_plugin_fcc("Prob"), 0);
			type->DefineTypeNames("Probe");
			type->DefineStemFormats(d.in, d.out, ePlugIn_StemFormat_Mono);
			// Both types share one creator, so a process learns its type and channel counts only
			// from the library in EffectInit.
			type->AttachEffectProcessCreator(&new_probe_process, nullptr);
			AddEffectType(type);
		}
	}
};

}  // namespace

// The library declares this member and calls it for the plug-in's group; each plug-in supplies the
// body. It has to stand outside the unnamed namespace, as it belongs to a library class.
CProcessGroupInterface* CProcessGroup::CreateProcessGroup()
{
	return new ProbeGroup;
}
