// Instance object: construction, start (EffectInit), teardown, folders, MIDI callback, timer.

#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/BkgInterface.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/MidiDevSelectorInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/MidiReceiverInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/SettingMgr.h"
#include "lib/rizi/gui/GuiSetupInterface.h"
#include "lib/rizi/gui/SetupML.h"
#include "lib/rizi/gui/SetupMgr.h"
#include "lib/reviru/reviru_mac/WindowMachO.h"
#include "lib/rizi/rizi_rtasmacho/CBigOneControl.h"
#include "lib/rizi/rizi_rtasmacho/HostDspRtasMac.h"
#include "lib/rizi/rizi_rtasmacho/HostGuiRtasMac.h"
#include "lib/rizi/rizi_rtasmacho/MacFolders.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacMidiDevSelComp.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacProcessGroup.h"
#include "lib/rizi/rizi_rtasmacho/main_rtasmac.h"
#include "lib/sys/fnc.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"
#include "platform/files/Folders.h"
#include "platform/rtas/ProcessGroup.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace rizi {

namespace {

// Initial-exec: the bundle's thread-local block is then set up when a thread starts (or when
// the bundle is loaded), not by a heap allocation at the first render on the host's audio
// thread, as a library loaded at run time otherwise gets it.
__attribute__((tls_model("initial-exec"))) thread_local bool t_audio_thread_flag = false;

constexpr double kFxIdleInterval = 1.0 / 60.0;

// The start's steps write their lines as EffectInit's.
#define START_LOG_INFO(parts, ...) QLOG_AS((parts).function, ::quarnel::odbg::LogLevel_INFO, __VA_ARGS__)
#define START_LOG_WARNING(parts, ...) QLOG_AS((parts).function, ::quarnel::odbg::LogLevel_WARNING, __VA_ARGS__)

// The resource file made current at the start of EffectInit goes back on every path.
class ResourceFileScope {
public:
	ResourceFileScope()
	: _previous(CProcessGroup::UseResourceFile())
	{}
	~ResourceFileScope() { restore(); }
	void restore()
	{
		if (_active_flag) {
			_active_flag = false;
			CProcessGroup::RestoreResourceFile(_previous);
		}
	}
private:
	int16_t _previous;
	bool _active_flag = true;
};

// Turns a length-prefixed string into a zero-terminated one in the same buffer.
void p2cstrcpy_in_place(unsigned char* str)
{
	const size_t len = str[0];
	std::memmove(str, str + 1, len);
	str[len] = '\0';
}

}  // namespace

RtasMacProcess::AudioThreadScope::AudioThreadScope()
: _old(t_audio_thread_flag)
{
	t_audio_thread_flag = true;
}

RtasMacProcess::AudioThreadScope::~AudioThreadScope()
{
	t_audio_thread_flag = _old;
}

bool RtasMacProcess::is_audio_thread()
{
	return t_audio_thread_flag;
}

double RtasMacProcess::get_time_stamp()
{
	double t = 0.0;
	if (CProcess::GetHostClock(t)) {
		return t;
	}
	return sys::get_time_stamp();
}

// Construction and teardown ---------------------------------------------------------------

RtasMacProcess::RtasMacProcess()
: _dsp_ptr()
, _bkg_ptr()
, _dsp_ok_flag(false)
, _gui_ptr()
, _host_dsp_ptr(nullptr)
, _host_gui_ptr(nullptr)
, _process_group_ptr(nullptr)
, _view_ptr(nullptr)
, _win_ptr(nullptr)
, _height(-1)
, _width(-1)
, _num_inputs(-1)
, _num_outputs(-1)
, _last_control_id(0)
, _rel_plugin_dir()
, _midi_mgr_ptr()
, _midi_receiver_ptr(nullptr)
, _midi_dev_sel_rtas_comp_ptr(nullptr)
, _midi_dev_sel_dispatcher_ptr()
, _midi_comp_owned()
, _priority_list()
, _shared_bank(false)
, _bkg_running_flag(false)
, _released_param_flags()
, _touched_param_list()
, _tempo(120.0)
, _tempo_changed_flag(true)
, _win_handler_ref(nullptr)
, _win_timer_ref(nullptr)
, _fx_idle_timer_ref(nullptr)
, _win_tr(nullptr)
, _midi_node_ptr()
, _nbr_param(0)
{
	QLOG_INFO("RtasMacProcess::ctor called");
}

RtasMacProcess::~RtasMacProcess()
{
	QLOG_INFO("RtasMacProcess::dtor begin");
	// Nothing may call in while the objects go: no idle tick, and no MIDI from the host's
	// thread (the node goes before the component it writes to, whatever happens below).
	try {
		// The host's window must not call into an instance that is going.
		disconnect_window();
		if (_fx_idle_timer_ref != nullptr) {
			platform::carbon_events::RemoveEventLoopTimer(_fx_idle_timer_ref);
			_fx_idle_timer_ref = nullptr;
		}
		_dsp_ok_flag.store(false, std::memory_order_release);
		_midi_node_ptr.reset();
		_midi_dev_sel_rtas_comp_ptr.store(nullptr, std::memory_order_release);
	} catch (...) {
		QLOG_ERROR("*** RtasMacProcess::dtor unknown exception");
	}
	// The order matters, and the members' own destruction would not keep it, hence the explicit
	// resets: the three restores run before the first deletion, so that the audio object, the
	// MIDI manager and the editor still see one another while they release; the audio object
	// goes first, since the MIDI objects and the editor hold pointers to it (their destructors
	// do not use it); the editor takes its host object and the toolkit window with it; the
	// background container, whose jobs the audio object pushed, goes last.
	try {
		if (_dsp_ptr != nullptr) {
			_dsp_ptr->restore();
		}
		if (_midi_mgr_ptr != nullptr) {
			_midi_mgr_ptr->restore();
		}
		if (_gui_ptr != nullptr) {
			_gui_ptr->restore();
		}
		_dsp_ptr.reset();
		_midi_dev_sel_dispatcher_ptr.reset();
		_midi_comp_owned.reset();
		_midi_mgr_ptr.reset();
		_gui_ptr.reset();
		_win_ptr = nullptr;  // the editor deleted it
		if (_view_ptr != nullptr) {
			_view_ptr->set_win_ptr(nullptr);
		}
		_view_ptr = nullptr;
		_bkg_ptr.reset();
	} catch (const std::exception& e) {
		abandon_framework_objects();
		QLOG_ERROR("*** RtasMacProcess::dtor std::exception %1%", e.what());
	} catch (...) {
		abandon_framework_objects();
		QLOG_ERROR("*** RtasMacProcess::dtor unknown exception");
	}
	// Logged out in every case, so that the host's MIDI world forgets the instance.
	MIDILogOut();
	QLOG_INFO("RtasMacProcess::dtor end");
}

void RtasMacProcess::abandon_framework_objects()
{
	// A restore that failed leaves its object half released: deleting it, or the others that
	// point at it, could fault inside the host's teardown. They are left in memory instead.
	static_cast<void>(_dsp_ptr.release());
	static_cast<void>(_midi_dev_sel_dispatcher_ptr.release());
	static_cast<void>(_midi_comp_owned.release());
	static_cast<void>(_midi_mgr_ptr.release());
	static_cast<void>(_gui_ptr.release());
	_win_ptr = nullptr;
	static_cast<void>(_bkg_ptr.release());
}

// Instance start --------------------------------------------------------------------------

namespace {

// A step of the start that cannot go on. Not a std::exception: such a start is logged as the
// unknown exception it has always been, then with the step and the reason.
class StartError {
public:
	StartError(const char* step, std::string reason)
	: _step(step)
	, _reason(std::move(reason))
	{}
	const char* get_step() const { return _step; }
	const std::string& get_reason() const { return _reason; }
private:
	const char* _step;
	std::string _reason;
};

}  // namespace

// What lives only during the start, and the step that runs (for the failure's log line).
struct RtasMacProcess::StartParts {
	StartParts(const char*& step_ref, const char* function_ref)
	: step(step_ref)
	, function(function_ref)
	{}
	const char*& step;
	// EffectInit's own function text: the steps' log lines are EffectInit's.
	const char* function;
	// The bundle's resource file is the current one from after the group step until the
	// sample rate is set, and goes back on every path, after the objects below.
	std::optional<ResourceFileScope> res_file;
	// The factory bank: the hand-over buffer's content and the source of program 0.
	BankManager bank;
	// The host objects belong to the start until they are handed over.
	std::unique_ptr<HostDspRtasMac> host_dsp;
	std::unique_ptr<HostGuiRtasMac> host_gui;
};

void RtasMacProcess::EffectInit()
{
	QLOG_INFO("RtasMacProcess::EffectInit begin");
	const char* step = "";
	try {
		StartParts parts(step, __PRETTY_FUNCTION__);
		run_start_step("process group", &RtasMacProcess::start_find_group, parts);
		parts.res_file.emplace();
		run_start_step("getting dsp", &RtasMacProcess::start_create_dsp, parts);
		run_start_step("getting bkg", &RtasMacProcess::start_create_bkg, parts);
		run_start_step("load_bank_from_rsc", &RtasMacProcess::start_load_factory_bank, parts);
		run_start_step("getting gui", &RtasMacProcess::start_create_gui, parts);
		run_start_step("linking", &RtasMacProcess::start_link, parts);
		run_start_step("new window", &RtasMacProcess::start_create_window, parts);
		run_start_step("_priority_list", &RtasMacProcess::start_size_param_tables, parts);
		run_start_step("midi", &RtasMacProcess::start_create_midi, parts);
		run_start_step("dsp init", &RtasMacProcess::start_init_dsp, parts);
		run_start_step("midi init", &RtasMacProcess::start_init_midi, parts);
		run_start_step("gui init", &RtasMacProcess::start_init_gui, parts);
		run_start_step("SettingMgr", &RtasMacProcess::start_autoload_settings, parts);
		run_start_step("dsp default state", &RtasMacProcess::start_dsp_default_state, parts);
		run_start_step("midi default state", &RtasMacProcess::start_midi_default_state, parts);
		run_start_step("gui default state", &RtasMacProcess::start_gui_default_state, parts);
		run_start_step("dsp sample freq", &RtasMacProcess::start_set_sample_freq, parts);
		parts.res_file->restore();
		_dsp_ok_flag.store(true, std::memory_order_release);
		run_start_step("configuring format for dsp", &RtasMacProcess::start_read_channels, parts);
		run_start_step("create controls", &RtasMacProcess::start_create_controls, parts);
		run_start_step("set_program 0", &RtasMacProcess::start_apply_program_0, parts);
		run_start_step("MIDILogIn", &RtasMacProcess::start_create_midi_node, parts);
		run_start_step("install fx_idle", &RtasMacProcess::start_install_timer, parts);
		run_start_step("show rtas menu", &RtasMacProcess::start_show_rtas_menu, parts);
		QLOG_INFO("RtasMacProcess::EffectInit end");
	} catch (const StartError& e) {
		forget_host_objects_not_handed_over();
		QLOG_ERROR("RtasMacProcess::EffectInit unkown exception");
		QLOG_ERROR("RtasMacProcess::EffectInit step '%1%' failed: %2%", e.get_step(), e.get_reason().c_str());
	} catch (const std::exception& e) {
		forget_host_objects_not_handed_over();
		QLOG_ERROR("RtasMacProcess::EffectInit exception : %1%", e.what());
		QLOG_ERROR("RtasMacProcess::EffectInit step '%1%' failed", step);
	} catch (...) {
		forget_host_objects_not_handed_over();
		QLOG_ERROR("RtasMacProcess::EffectInit unkown exception");
		QLOG_ERROR("RtasMacProcess::EffectInit step '%1%' failed", step);
	}
}

void RtasMacProcess::run_start_step(const char* name, StartStep step, StartParts& parts)
{
	parts.step = name;
	(this->*step)(parts);
}

void RtasMacProcess::start_find_group(StartParts& parts)
{
	extra_init_plugin();
	_process_group_ptr = RtasMacProcessGroup::get_process_group_ptr();
	if (_process_group_ptr == nullptr) {
		throw StartError(parts.step, "no process group");
	}
}

void RtasMacProcess::start_create_dsp(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit getting dsp...");
	_dsp_ptr.reset(_process_group_ptr->exec_dsp_callback());
	if (_dsp_ptr == nullptr) {
		throw StartError(parts.step, "the creator gave no audio object");
	}
	// A rate outside the audio object's range is refused before anything is sized for it:
	// at 1 Hz the filters give no numbers, at billions of hertz the delay lines would take
	// the machine's memory.
	if (GetSampleRate() < _dsp_ptr->get_min_sample_freq() || GetSampleRate() > _dsp_ptr->get_max_sample_freq()) {
		throw StartError(parts.step, "sample rate " + std::to_string(GetSampleRate()) + " Hz out of the audio object's range");
	}
	parts.host_dsp.reset(new HostDspRtasMac);
	_host_dsp_ptr = parts.host_dsp.get();
}

void RtasMacProcess::start_create_bkg(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit getting bkg...");
	_bkg_ptr.reset(_process_group_ptr->exec_bkg_callback());
	// The audio object's init pushes its background jobs into the container: without one
	// the start cannot go on.
	if (_bkg_ptr == nullptr) {
		throw StartError(parts.step, "the creator gave no background container");
	}
	_dsp_ptr->set_bkg(*_bkg_ptr);
	_bkg_ptr->set_dsp(*_dsp_ptr);
}

void RtasMacProcess::start_load_factory_bank(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit load_bank_from_rsc...");
	if (load_bank_from_rsc("static_presets", parts.bank) != 0 || parts.bank.get_nbr_prog() < 1) {
		throw StartError(parts.step, "no factory bank with a program");
	}

	START_LOG_INFO(parts, "RtasMacProcess::EffectInit _shared_bank.init...");
	write_shared_bank(parts.bank);
}

void RtasMacProcess::start_create_gui(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit getting gui...");
	_gui_ptr.reset(_process_group_ptr->exec_gui_callback());
	// The linking, the editor's init and its default state all need the editor.
	if (_gui_ptr == nullptr) {
		throw StartError(parts.step, "the creator gave no editor");
	}
	parts.host_gui.reset(new HostGuiRtasMac);
	_host_gui_ptr = parts.host_gui.get();
}

void RtasMacProcess::start_link(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit linking...");
	parts.host_dsp->set_plugin(*this);
	parts.host_gui->set_plugin(*this);
	_dsp_ptr->set_host(*parts.host_dsp.release());
	_gui_ptr->set_host(*parts.host_gui.release());
	_dsp_ptr->set_gui(*_gui_ptr);
	_gui_ptr->set_dsp(*_dsp_ptr);
}

void RtasMacProcess::start_create_window(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit new window...");
	{
		// The editor owns the window once it has it.
		std::unique_ptr<reviru::WindowMachO> win(new reviru::WindowMachO(reviru::Coord2D(100, 100)));
		_gui_ptr->set_msg_mgr_ptr(static_cast<reviru::WindowInterface*>(win.get()));
		_win_ptr = win.release();
	}
	int w = -1;
	int h = -1;
	_gui_ptr->get_max_window_size(w, h);
	_width = w;
	_height = h;
}

void RtasMacProcess::start_size_param_tables(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit _priority_list...");
	size_param_tables(_dsp_ptr->get_nbr_param());
}

void RtasMacProcess::start_create_midi(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit midi...");
	if (_process_group_ptr->is_midi_enabled()) {
		_midi_mgr_ptr.reset(new MidiMgr);
		_midi_comp_owned.reset(new RtasMacMidiDevSelComp);
		_midi_dev_sel_dispatcher_ptr.reset(new MidiDevSelDispatcher);
		_midi_receiver_ptr = dynamic_cast<MidiReceiverInterface*>(_dsp_ptr.get());
		if (_midi_receiver_ptr != nullptr) {
			_midi_mgr_ptr->connect_obj(*_midi_receiver_ptr, *_dsp_ptr, *_midi_dev_sel_dispatcher_ptr, *this);
		}
		_midi_dev_sel_dispatcher_ptr->register_dev_list(*_midi_comp_owned);
		_midi_comp_owned->set_midi_mgr(*_midi_mgr_ptr);
		_midi_dev_sel_rtas_comp_ptr.store(_midi_comp_owned.get(), std::memory_order_release);
	}
}

void RtasMacProcess::start_init_dsp(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit dsp init...");
	_dsp_ptr->init();
	// An audio object may register its parameters only in init.
	if (_dsp_ptr->get_nbr_param() != _nbr_param) {
		size_param_tables(_dsp_ptr->get_nbr_param());
	}
	_released_param_flags.assign(size_t(_nbr_param), true);
}

void RtasMacProcess::start_init_midi(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit midi init...");
	if (_midi_mgr_ptr != nullptr) {
		_midi_mgr_ptr->init();
		_midi_dev_sel_dispatcher_ptr->init();
		_midi_dev_sel_dispatcher_ptr->select_default_dev(true, false);
	}
}

void RtasMacProcess::start_init_gui(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit gui init...");
	_gui_ptr->init();
}

void RtasMacProcess::start_autoload_settings(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit SettingMgr...");
	SettingAutoload* autoload_ptr = _dsp_ptr->use_settings().use_autoload();
	if (autoload_ptr != nullptr) {
		autoload_ptr->execute_autoloading();
	}
}

void RtasMacProcess::start_dsp_default_state(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit dsp default state...");
	_dsp_ptr->set_default_state();
}

void RtasMacProcess::start_midi_default_state(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit midi default state...");
	if (_midi_mgr_ptr != nullptr) {
		_midi_mgr_ptr->set_default_state();
	}
}

void RtasMacProcess::start_gui_default_state(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit gui default state...");
	_gui_ptr->set_default_state();
}

void RtasMacProcess::start_set_sample_freq(StartParts& parts)
{
	const float sample_freq = float(GetSampleRate());
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit dsp sample freq %1% = ", double(sample_freq));
	_dsp_ptr->set_sample_freq(sample_freq);
}

void RtasMacProcess::start_read_channels(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit configuring format for dsp");
	if (GetProcessType() != nullptr) {
		EPlugIn_StemFormat in_format = EPlugIn_StemFormat(-1);
		EPlugIn_StemFormat out_format = EPlugIn_StemFormat(-1);
		GetProcessType()->GetStemFormats(&in_format, &out_format);
		if (in_format == ePlugIn_StemFormat_Mono) {
			_num_inputs = 1;
		} else if (in_format == ePlugIn_StemFormat_Stereo) {
			_num_inputs = 2;
		}
		if (out_format == ePlugIn_StemFormat_Mono) {
			_num_outputs = 1;
		} else if (out_format == ePlugIn_StemFormat_Stereo) {
			_num_outputs = 2;
		}
	}
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit _num_inputs = %1%", _num_inputs);
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit _num_outputs = %1%", _num_outputs);
}

void RtasMacProcess::start_create_controls(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit create controls");
	create_controls();
}

void RtasMacProcess::start_apply_program_0(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit loading bank 0");
	ProgramSlot slot;
	parts.bank.load(0, slot);

	START_LOG_INFO(parts, "RtasMacProcess::EffectInit set_program 0");
	_dsp_ptr->set_program_name(slot.get_name());
	_dsp_ptr->set_program(slot);
}

void RtasMacProcess::start_create_midi_node(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit MIDILogIn");
	if (MIDILogIn() == 0) {
		START_LOG_INFO(parts, "RtasMacProcess::EffectInit MIDILogIn OK");
		// The node is named after the effect type; without a type there is no node, but
		// the timer and the setup menu still come.
		CEffectType* type_ptr = GetProcessType();
		if (type_ptr != nullptr) {
			unsigned char name[64 + 1];
			type_ptr->GetProcessTypeName(63, name);
			p2cstrcpy_in_place(name);
			START_LOG_INFO(parts, "RtasMacProcess::EffectInit new CEffectMIDIDirectDeliveryNode");
			_midi_node_ptr.reset(new CEffectMIDIDirectDeliveryNode(
				GetMIDIWorld(), 0, &RtasMacProcess::HandleDirectMidiEvent, reinterpret_cast<uintptr_t>(this), 0,
				reinterpret_cast<const char*>(name)));
			START_LOG_INFO(parts, "RtasMacProcess::EffectInit CEffectMIDIDirectDeliveryNode Initialize");
			_midi_node_ptr->Initialize(1, 0);
		}
	}
}

void RtasMacProcess::start_install_timer(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit install fx_idle");
	platform::carbon_events::InstallEventLoopTimer(
		platform::carbon_events::GetCurrentEventLoop(), 0.0, kFxIdleInterval,
		&RtasMacProcess::fx_idle_proc, this, &_fx_idle_timer_ref);
}

void RtasMacProcess::start_show_rtas_menu(StartParts& parts)
{
	START_LOG_INFO(parts, "RtasMacProcess::EffectInit show rtas menu");
	GuiSetupInterface* setup_ptr = dynamic_cast<GuiSetupInterface*>(_gui_ptr.get());
	if (setup_ptr != nullptr) {
		START_LOG_INFO(parts, "show rtas menu ...");
		SetupMgr& setup_mgr = setup_ptr->use_setup_mgr();
		setup_mgr.show_rtas_menu(true);
		SetupMLRtasShowAuto show_auto;
		show_auto.set_setup_mgr(setup_mgr);
		show_auto.update_gui();
	} else {
		START_LOG_WARNING(parts, "Warning : Gui class does not inherit from GuiSetupInterface ...");
	}
}

void RtasMacProcess::forget_host_objects_not_handed_over()
{
	if (_dsp_ptr == nullptr || _dsp_ptr->get_host() != _host_dsp_ptr) {
		_host_dsp_ptr = nullptr;
	}
	if (_gui_ptr == nullptr || _gui_ptr->get_host() != _host_gui_ptr) {
		_host_gui_ptr = nullptr;
	}
}

void RtasMacProcess::size_param_tables(int nbr_param)
{
	_nbr_param = (nbr_param > 0) ? nbr_param : 0;
	_priority_list.set_nbr_param(_nbr_param);
	_gui_marks.set_nbr_param(_nbr_param);
	_host_write_fifo_ptr.reset(new basic::LockFreeRingFifo<int32_t>(_nbr_param + 1));
	_host_write_pending_arr.reset(new std::atomic<bool>[size_t(_nbr_param) + 1]);
	for (int i = 0; i <= _nbr_param; ++i) {
		_host_write_pending_arr[size_t(i)].store(false, std::memory_order_relaxed);
	}
}

// Folders ---------------------------------------------------------------------------------

const std::string RtasMacProcess::get_plugin_dir()
{
	QLOG_INFO("RtasMacProcess::get_plugin_dir begin");
	std::string dir_name;
	SInt16 vol_ref = 0;
	SInt32 dir_id = 0;
	if (find_folder(kLocalDomain, kDomainLibraryFolderType, vol_ref, dir_id) == noErr) {
		const std::string lib = sys::sys_mac_fnc::pathname_from_dirid(dir_id, vol_ref);
		if (!lib.empty()) {
			dir_name = lib + RtasMacProcessGroup::get_rel_plugin_dir();
		}
	}
	QLOG_INFO("RtasMacProcess::get_plugin_dir end with dir_name = '%1%'", dir_name.c_str());
	return dir_name;
}

void RtasMacProcess::set_rel_plugin_dir(std::string dir)
{
	QLOG_INFO("RtasMacProcess::set_rel_plugin_dir '%1%'", dir.c_str());
	_rel_plugin_dir = dir;
}

void RtasMacProcess::pstrcat(unsigned char* dst, const unsigned char* src)
{
	const size_t len = dst[0];
	const size_t add = std::min<size_t>(src[0], 255 - len);
	std::memmove(dst + 1 + len, src + 1, add);
	dst[0] = uint8_t(len + add);
}

void RtasMacProcess::pstrinsert(unsigned char* dst, const unsigned char* src)
{
	const size_t len = dst[0];
	const size_t add = std::min<size_t>(src[0], 255 - len);
	std::memmove(dst + 1 + add, dst + 1, len);
	std::memmove(dst + 1, src + 1, add);
	dst[0] = uint8_t(len + add);
}

void RtasMacProcess::pathname_from_dirid(long dir_id, short vol_ref, unsigned char* path)
{
	path[0] = 0;
	SInt32 cur = SInt32(dir_id);
	// Each turn climbs one folder; a tree deeper than a full path can hold is refused.
	for (int depth = 0; depth < 256; ++depth) {
		Str255 name;
		name[0] = 0;
		CInfoPBRec pb;
		std::memset(&pb, 0, sizeof(pb));
		pb.ioNamePtr = name;
		pb.ioVRefNum = vol_ref;
		pb.ioFDirIndex = -1;
		pb.ioDrDirID = cur;
		if (PBGetCatInfoSync(&pb) != noErr) {
			path[0] = 0;
			return;
		}
		static const unsigned char colon[2] = {1, ':'};
		if (name[0] >= 255) {
			path[0] = 0;
			return;
		}
		pstrcat(name, colon);
		if (size_t(path[0]) + name[0] > 255) {
			path[0] = 0;
			return;
		}
		pstrinsert(path, name);
		if (cur == fsRtDirID) {
			return;
		}
		cur = pb.ioDrParID;
	}
	path[0] = 0;
}

// MIDI input ------------------------------------------------------------------------------

void RtasMacProcess::HandleDirectMidiEvent(char kind, DirectMidiPacket* packet, uintptr_t ref)
{
	if (kind != kDirectMidi_Packet || packet == nullptr || ref == 0) {
		return;
	}
	const int32_t count = packet->mLength;
	if (count <= 0) {
		return;
	}
	const int status = packet->mData[0];
	const int data1 = (count >= 2) ? packet->mData[1] : 0;
	const int data2 = (count >= 3) ? packet->mData[2] : 0;
	const RtasMacProcess* plugin = reinterpret_cast<const RtasMacProcess*>(ref);
	RtasMacMidiDevSelComp* comp_ptr = plugin->get_midi_dev_sel_rtas_comp_ptr();
	if (comp_ptr == nullptr) {
		return;
	}
	comp_ptr->push_back_midi_event(status, data1, data2, long(packet->mTimestamp));
}

// Main-loop timer -------------------------------------------------------------------------

void RtasMacProcess::fx_idle_proc(EventLoopTimerRef /*timer*/, void* instance)
{
	try {
		static_cast<RtasMacProcess*>(instance)->fx_idle();
	} catch (const std::runtime_error& e) {
		QLOG_ERROR("runtime_error catched in RtasMacProcess::fx_idle_proc : '%1%'", e.what());
	} catch (const std::bad_alloc&) {
		QLOG_ERROR("bad_alloc catched in RtasMacProcess::fx_idle_proc.");
	} catch (...) {
		QLOG_ERROR("Unknow exception catched in RtasMacProcess::fx_idle_proc.");
	}
}

void RtasMacProcess::fx_idle()
{
	pass_on_audio_writes();
	release_touched_controls();
	follow_host_tempo();
	if (_tempo_changed_flag) {
		if (_gui_ptr != nullptr) {
			_gui_ptr->set_tempo(float(_tempo));
		}
		_tempo_changed_flag = false;
	}
	if (_midi_mgr_ptr != nullptr) {
		_midi_mgr_ptr->process_idle();
	}
	exec_bkg_thread();
}

void RtasMacProcess::release_touched_controls()
{
	for (auto it = _touched_param_list.begin(); it != _touched_param_list.end();) {
		const int32_t index = *it;
		if (is_param_free(index, 1)) {
			it = _touched_param_list.erase(it);
			_released_param_flags[size_t(index)] = true;
			ReleaseControl(index + 2);
		} else {
			++it;
		}
	}
}

void RtasMacProcess::follow_host_tempo()
{
	double tempo = 120.0;
	CEffectMIDITransport* transport = GetMIDITransport();
	if (transport != nullptr) {
		transport->GetCurrentTempo(&tempo);
	}
	// A tempo that is no number of beats per minute is no tempo.
	if (!(std::isfinite(tempo) && tempo > 0.0)) {
		return;
	}
	if (tempo != _tempo) {
		if (_dsp_ptr != nullptr) {
			_dsp_ptr->set_tempo(float(tempo));
		}
		_tempo_changed_flag = true;
		_tempo = tempo;
	}
}

int RtasMacProcess::start_bkg_thread()
{
	QLOG_INFO("RtasMacProcess::start_bkg_thread called");
	_bkg_running_flag.store(true, std::memory_order_release);
	return 0;
}

void RtasMacProcess::stop_bkg_thread()
{
	QLOG_INFO("RtasMacProcess::stop_bkg_thread called");
	_bkg_running_flag.store(false, std::memory_order_release);
}

void RtasMacProcess::exec_bkg_thread()
{
	if (_bkg_running_flag.load(std::memory_order_acquire) && _bkg_ptr != nullptr) {
		_bkg_ptr->process();
	}
}

void RtasMacProcess::set_tempo_gui(double tempo)
{
	_tempo = tempo;
	_tempo_changed_flag = true;
}

}  // namespace rizi
