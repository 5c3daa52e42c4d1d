/*
 * Declares the plug-in to the host library and finds out which mono and stereo layouts it can
 * offer by running a real audio object once. The constructor publishes the group through a
 * class-level pointer and makes sure a clock is installed; the destructor withdraws pointer and
 * clock if they are still its own. CreateEffectTypes links and initialises a temporary audio
 * object, reads its pins, then builds and adds the effect types whose creator is
 * NewRtasMacProcessAS. Exceptions in the constructor and in CreateEffectTypes are logged and go no
 * further.
 */
#include "lib/rizi/rizi_rtasmacho/RtasMacProcessGroup.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/quarnel/util/LogMgr.h"
#include "lib/reviru/Clock.h"
#include "lib/rizi/BkgInterface.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/PinProperty.h"
#include "lib/rizi/PluginInfo.h"
#include "lib/rizi/rizi_rtasmacho/CBigOneControl.h"
#include "lib/rizi/rizi_rtasmacho/HostDspRtasMac.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include <memory>
#include <stdexcept>

namespace rizi {

RtasMacProcessGroup* RtasMacProcessGroup::_process_group_ptr = nullptr;
std::string RtasMacProcessGroup::_rel_plugin_dir;

namespace {

// What a throw-away audio object needs back, in the order it must go: the instance after the
// audio object is done with it, the audio object (with the host object it owns), the container.
class ProbeObjects {
public:
	~ProbeObjects()
	{
		// Covers the case where a step after init threw. The catch matters because an exception
		// leaving a destructor during unwinding would end the program.
		if (_restore_flag && _dsp_ptr != nullptr) {
			try {
				_dsp_ptr->restore();
			} catch (...) {
			}
		}
		delete _plugin_ptr;
		if (_dsp_ptr != nullptr) {
			delete _dsp_ptr;
		} else {
			delete _host_ptr;  // never handed over
		}
		// The audio object was given a reference to this one through set_bkg, so it has to be gone
		// first. Null is fine here: the creator may return none.
		delete _bkg_ptr;
	}

	DspInterface* _dsp_ptr = nullptr;
	HostDspRtasMac* _host_ptr = nullptr;  // owned by the audio object once handed over
	RtasMacProcess* _plugin_ptr = nullptr;
	BkgInterface* _bkg_ptr = nullptr;
	bool _restore_flag = false;  // init returned: restore before deleting
};

// The resource file made current goes back on every path.
class ResourceFileScope {
public:
	ResourceFileScope()
	: _previous(CProcessGroup::UseResourceFile())
	{}
	~ResourceFileScope() { restore(); }
	void restore()
	{
		if (_active_flag) {
			// Cleared before the call, so the destructor does nothing after an explicit restore.
			_active_flag = false;
			CProcessGroup::RestoreResourceFile(_previous);
		}
	}
private:
	int16_t _previous;
	bool _active_flag = true;
};

// The editor's clock is the library's editor time, which follows the host's when the host
// paces its editors (an offline render moves it with the audio).
class EditorClock : public reviru::ClockSourceInterface {
public:
	double get_time_stamp() const override { return PlugInLib_GetEditorTime(); }
};
// Lives at namespace scope so that the pointer given to the clock outlasts a single group; its
// address is also how the destructor recognises its own clock.
EditorClock g_editor_clock;

// One row per effect type: the two log texts, the four-character code that tells the types apart,
// and the input and output formats.
struct TypeDecl {
	const char* _log;
	const char* _log_add;
	const char* _code;
	EPlugIn_StemFormat _in;
	EPlugIn_StemFormat _out;
};

}  // namespace

RtasMacProcessGroup::RtasMacProcessGroup(const std::string& name, long id, DspCreator create_dsp,
                                         BkgCreator create_bkg, GuiCreator create_gui, UInt32 category,
                                         std::string rel_plugin_dir, bool midi_flag)
: _plugin_name(name)
, _plugin_id(id)
, _dsp_callback(create_dsp)
, _bkg_callback(create_bkg)
, _gui_callback(create_gui)
, _category(category)
, _midi_flag(midi_flag)
{
	QLOG_INFO("RtasMacProcessGroup::RtasMacProcessGroup begin");
	try {
		// Fetched before the static members change: if this throws, the class-level pointer still
		// has its earlier value.
		const PluginInfo& info = PluginInfo::use_instance();
		_rel_plugin_dir = rel_plugin_dir;
		_process_group_ptr = this;
		// A clock already installed (a test's) stays.
		if (reviru::Clock::get_source() == nullptr) {
			reviru::Clock::set_source(&g_editor_clock);
		}
		QLOG_INFO("RtasMacProcessGroup::RtasMacProcessGroup DefinePlugInNamesAndVersion...");
		DefinePlugInNamesAndVersion(name.c_str(), info.version_int());
		QLOG_INFO("RtasMacProcessGroup::RtasMacProcessGroup DefineManufacturerNamesAndID...");
		DefineManufacturerNamesAndID(info.rtas_company_name().c_str(), info.company_fcc_id_rtas());
		QLOG_INFO("RtasMacProcessGroup::RtasMacProcessGroup pluginGestalt_IsCacheable...");
		AddGestalt(pluginGestalt_IsCacheable);
		QLOG_INFO("RtasMacProcessGroup::ctor end");
	} catch (const std::exception& e) {
		QLOG_ERROR("RtasMacProcessGroup::ctor exception : %1%", e.what());
	} catch (...) {
		QLOG_ERROR("RtasMacProcessGroup::ctor unkown exception");
	}
	QLOG_INFO("RtasMacProcessGroup::RtasMacProcessGroup end");
}

RtasMacProcessGroup::~RtasMacProcessGroup()
{
	QLOG_INFO("RtasMacProcessGroup::~RtasMacProcessGroup called");
	// No instance start may reach a destroyed group through the class-level pointer.
	if (_process_group_ptr == this) {
		_process_group_ptr = nullptr;
	}
	// Another source installed in the meantime, or one that was there before this group, is left
	// in place.
	if (reviru::Clock::get_source() == &g_editor_clock) {
		reviru::Clock::set_source(nullptr);
	}
	if (_close_log_flag) {
		quarnel::util::LogMgr::use_instance().close_file();
	}
}

void RtasMacProcessGroup::Initialize()
{
	QLOG_INFO("RtasMacProcessGroup::Initialize begin");
	CDSPProcessGroup::Initialize();
	// The name must match the one in the view string that CreateCPlugInView passes to AddView2.
	CCustomView::AddNewViewProc("CBigOneControl", &CreateCBigOneControl);
	QLOG_INFO("RtasMacProcessGroup::Initialize end");
}

void RtasMacProcessGroup::CreateEffectTypes()
{
	QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes begin");
	try {
		// Declared before the probe, so on an exception the probe objects are destroyed first and
		// the resource file goes back last.
		ResourceFileScope res_file;
		ProbeObjects probe;

		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes dummy dsp");
		probe._dsp_ptr = _dsp_callback();
		if (probe._dsp_ptr == nullptr) {
			// An int is no std::exception, so this ends in the catch-all handler and no effect
			// type is declared.
			throw -1;
		}
		DspInterface& dsp = *probe._dsp_ptr;
		probe._host_ptr = new HostDspRtasMac;
		probe._plugin_ptr = new RtasMacProcess;

		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes dummy bkg");
		probe._bkg_ptr = _bkg_callback();

		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes linking...");
		if (probe._bkg_ptr != nullptr) {
			dsp.set_bkg(*probe._bkg_ptr);
			probe._bkg_ptr->set_dsp(dsp);
		}
		probe._host_ptr->set_plugin(*probe._plugin_ptr);
		dsp.set_host(*probe._host_ptr);

		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes dsp init...");
		dsp.init();
		// Set only once init has returned, so an audio object whose init threw is deleted without
		// a restore call.
		probe._restore_flag = true;
		// The plug-in's resource file is needed no further than init; the host's library calls
		// below run with the previous one current again.
		res_file.restore();

		const int nbr_in_pin = dsp.get_nbr_in_pin();
		// Without an input pin the test stops at its first half, so pin 0 is not asked for; such
		// an audio object counts as having stereo input.
		const bool in_stereo = (nbr_in_pin <= 0) || dsp.get_input_pin_prop(0).get_nbr_chn() == 2;
		const bool out_stereo = dsp.get_output_pin_prop(0).get_nbr_chn() == 2;
		// Only an exact 0.0 denies mono; any other value, NaN included, accepts it.
		const bool accepts_mono = (nbr_in_pin <= 0) || !(dsp.get_property("can_mono") == 0.0);

		const bool can_stereo_to_stereo = in_stereo && out_stereo;
		// A first input pin that is not stereo permits mono whatever the property says. Stereo in
		// and out with can_mono at 0.0 gives only stereo to stereo; the same pins with can_mono at
		// 1.0 give all three types. Mono in and stereo out gives the two mono input types.
		const bool can_mono_to_mono = accepts_mono || !in_stereo;
		const bool can_mono_to_stereo = can_mono_to_mono && out_stereo;
		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes can_stereo_to_stereo = %1%", can_stereo_to_stereo ? 1 : 0);
		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes can_mono_to_mono = %1%", can_mono_to_mono ? 1 : 0);
		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes can_mono_to_stereo = %1%", can_mono_to_stereo ? 1 : 0);

		static const TypeDecl decl_arr[3] = {
			{"RtasMacProcessGroup::CreateEffectTypes mono to mono...",
		     "RtasMacProcessGroup::CreateEffectTypes adding mono to mono...",
		     "mmRT", ePlugIn_StemFormat_Mono, ePlugIn_StemFormat_Mono},
			{"RtasMacProcessGroup::CreateEffectTypes mono to stereo...",
		     "RtasMacProcessGroup::CreateEffectTypes adding mono to stereo...",
		     "msRT", ePlugIn_StemFormat_Mono, ePlugIn_StemFormat_Stereo},
			{"RtasMacProcessGroup::CreateEffectTypes stereo to stereo...",
		     "RtasMacProcessGroup::CreateEffectTypes adding stereo to stereo...",
		     "ssRT", ePlugIn_StemFormat_Stereo, ePlugIn_StemFormat_Stereo}};
		// Same order as the rows of decl_arr, since one index reads both arrays.
		const bool flag_arr[3] = {can_mono_to_mono, can_mono_to_stereo, can_stereo_to_stereo};

		// All types are built before the first is added; a type built and not added is freed.
		std::unique_ptr<CEffectTypeRTAS> type_arr[3];
		for (int t = 0; t < 3; ++t) {
			if (!flag_arr[t]) {
				continue;
			}
			QLOG_INFO(decl_arr[t]._log);
			// The types share the plug-in id, name and category; only the code and the stem
			// formats differ.
			type_arr[t].reset(new CEffectTypeRTAS(make_plugin_fcc(decl_arr[t]._code), OSType(_plugin_id), _category));
			type_arr[t]->DefineTypeNames(_plugin_name.c_str());
			type_arr[t]->AddGestalt(pluginGestalt_SupportsVariableQuanta);
			type_arr[t]->DefineSampleRateSupport(kSampleRateSupport_44_48 | kSampleRateSupport_88_96);
			type_arr[t]->DefineStemFormats(decl_arr[t]._in, decl_arr[t]._out, ePlugIn_StemFormat_Mono);
			// The creator takes no argument, so a new instance learns nothing here about which
			// group or type it belongs to; the group is reachable through get_process_group_ptr.
			type_arr[t]->AttachEffectProcessCreator(&NewRtasMacProcessAS, nullptr);
			type_arr[t]->AddGestalt(pluginGestalt_WantsStateReset);
		}
		for (int t = 0; t < 3; ++t) {
			if (type_arr[t]) {
				QLOG_INFO(decl_arr[t]._log_add);
				// The release passes ownership to the group, so type_arr no longer frees this
				// type.
				AddEffectType(type_arr[t].release());
			}
		}

		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes dsp restore...");
		// Lowered before the call: if restore throws, the probe's destructor must not call it a
		// second time.
		probe._restore_flag = false;
		dsp.restore();
		QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes deleting...");
	} catch (const std::exception& e) {
		QLOG_ERROR("RtasMacProcessGroup::CreateEffectTypes exception : %1%", e.what());
	} catch (...) {
		QLOG_ERROR("RtasMacProcessGroup::CreateEffectTypes unkown exception");
	}
	QLOG_INFO("RtasMacProcessGroup::CreateEffectTypes end");
}

// Called through a plain function pointer by the library, so an exception from the constructor is
// turned into null here.
CEffectProcess* NewRtasMacProcessAS()
{
	try {
		return new RtasMacProcessAS;
	} catch (...) {
		return nullptr;
	}
}

}  // namespace rizi
