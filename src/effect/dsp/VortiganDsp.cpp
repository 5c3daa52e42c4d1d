#include "effect/dsp/VortiganDsp.h"

#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamDirect.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/basic/IffChunk.h"
#include "lib/basic/fnc.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/PMorpherBkg.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/ParamReserved.h"
#include "lib/rizi/PluginInfo.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileHeader.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

VortiganDsp::VortiganDsp()
: rizi::PMorpherDspPart(10000.0f, 30000.0f)
, _program_name()
, _host_ptr(nullptr)
, _gui_ptr(nullptr)
, _input_pin_prop(2)
, _output_pin_prop(2)
, _state(*this, *this)
, _morph_mgr_ptr(nullptr)
, _bkg_ptr(nullptr)
, _param_tempo_ptr(nullptr)
, _param_bypass_ptr(nullptr)
, _param_dry_wet_ptr(nullptr)
, _param_master_vol_ptr(nullptr)
, _param_input_trim_ptr(nullptr)
, _param_dyn_link_ptr(nullptr)
, _param_tone_frq_ptr(nullptr)
, _param_tone_color_ptr(nullptr)
, _param_disto_amount_ptr(nullptr)
, _flag_tempo(true)
, _flag_stereo_link(true)
, _flag_split_frq(true)
, _flag_tone(true)
, _flag_master_vol(true)
, _flag_disto_amount(true)
, _flag_misc(true)
, _flag_reserved(true)
, _scratch_storage(1)
, _scratch_ptr(&_scratch_storage[0])
, _clear_buffers_flag(false)
, _output_clipping_detection_flag(false)
, _output_clipping_flag(false)
, _output_clipping_read_flag(false)
, _rms_flag(false)
, _sample_freq(44100.0f)
, _nbr_active_bands(1)
, _oversampling_cur_flag(false)
, _oversampling_flag(false)
, _stereo_link_flag(false)
, _bypass_flag(false)
, _inv_master_vol(1.0f)
, _input_trim_gain(1.0f)
, _inv_input_trim_gain(1.0f)
{
	for (int i = 0; i < 4; ++i) {
		_param_reserved_ptr_arr[i] = nullptr;
	}
	for (int i = 0; i < 3; ++i) {
		_param_split_frq_ptr_arr[i] = nullptr;
	}
	allocate_objects();
	_input_pin_prop.set_name("Input");
	_input_pin_prop.set_chn_name(0, "Left input");
	_input_pin_prop.set_chn_name(1, "Right input");
	_output_pin_prop.set_name("Output");
	_output_pin_prop.set_chn_name(0, "Left output");
	_output_pin_prop.set_chn_name(1, "Right output");
	for (bool& a : _band_active_arr) {
		a = false;
	}
	for (dsp::ParamInertia& in : _split_frq_inertia_arr) {
		in.inertia_time = 0.05f;
	}
	_dry_vol_inertia.inertia_time = 0.002f;
}

VortiganDsp::~VortiganDsp()
{
	if (_host_ptr != nullptr) {
		delete _host_ptr;
		_host_ptr = nullptr;
	}
	deallocate_objects();
}

void VortiganDsp::allocate_objects()
{
	try {
		_morph_mgr_ptr = new ZomiMidiMgr;
		_morph_mgr_ptr->set_consistency(_preset_consistency);
	} catch (...) {
		delete _morph_mgr_ptr;
		_morph_mgr_ptr = nullptr;
		throw;
	}
}

void VortiganDsp::deallocate_objects()
{
	if (_morph_mgr_ptr != nullptr) {
		delete _morph_mgr_ptr;
	}
	_morph_mgr_ptr = nullptr;
}

void VortiganDsp::set_host(rizi::HostDspInterface& host)
{
	// Owned from here on: the destructor deletes it.
	_host_ptr = &host;
}

void VortiganDsp::put_at_rest(dsp::ParamInertia& inertia, float val)
{
	inertia.ramp_start = val;
	inertia.target = val;
	inertia.current = val;
	inertia.step = 0.0;
}

void VortiganDsp::settle(dsp::ParamInertia& inertia)
{
	inertia.current = inertia.target;
	inertia.ramp_start = inertia.target;
	inertia.step = 0.0;
}

template <class P>
P* VortiganDsp::create_param(basic::SharedPtr<rizi::NormalizedParamInterface>& sptr)
{
	P* ptr = new P;
	sptr = basic::SharedPtr<rizi::NormalizedParamInterface>(ptr);
	return ptr;
}

void VortiganDsp::register_band_param(const basic::SharedPtr<rizi::NormalizedParamInterface>& param_sptr)
{
	register_param(param_sptr);
}

void VortiganDsp::notify_band_vol(float vol, int band)
{
	_feedback_line.notify_band_vol(vol, band);
}

// ---------------------------------------------------------------------------
// init: modules, then the parameter set in program-layout order, then the
// framework services, the hidden parameters and the default bank.

int VortiganDsp::init()
{
	int ret = (_host_ptr != nullptr) ? _host_ptr->init() : 0;
	if (ret != 0) {
		return ret;
	}
	ret = init_modules();
	if (ret != 0) {
		return ret;
	}
	init_global_params();
	ret = init_bands();
	if (ret != 0) {
		return ret;
	}
	init_host_links();
	ret = init_services();
	if (ret != 0) {
		return ret;
	}
	init_hidden_params();

	_bank_mgr.reserve_memory(BANK_RESERVE_NBR_PARAM, BANK_RESERVE_EXTRA_SIZE, 1024);
	ret = load_default_bank();
	if (ret != 0) {
		return ret;
	}

	_midi_receiver.add_receiver(*_morph_mgr_ptr);
	_midi_receiver.add_receiver(use_metapatch_loader_dsp()->use_midi_filter());

	// The key handler starts in the state its hidden parameters say (the octave parameter's
	// default is "No MIDI control"), not in the active state its set-up leaves.
	apply_zomi_state();

	if (_host_ptr != nullptr) {
		_host_ptr->start_bkg_thread();
	}
	return 0;
}

// Band splitter, input stage, limiter, level meters and shelves.
int VortiganDsp::init_modules()
{
	int ret = _band_splitter.init(*_scratch_ptr);
	if (ret == 0) {
		ret = _disto_input.init();
	}
	if (ret != 0) {
		return ret;
	}
	_limiter.set_analysis_time(0.03f);
	for (LevelDetector* m : {&_rms_input, &_rms_output}) {
		const int r = m->init(*_scratch_ptr);
		m->set_attack_time(0.1f);
		m->set_hold_time(0.1f);
		m->set_release_time(0.02f);
		if (r != 0) {
			return r;
		}
	}
	for (dsp::Shelf& s : _low_shelf_arr) {
		s.freq = 5.0f;
		s.gain = 0.0f;
	}
	return 0;
}

void VortiganDsp::init_global_params()
{
	// Parameters 0 to 8.
	basic::SharedPtr<rizi::NormalizedParamInterface> sptr_arr[9];
	_param_tempo_ptr = create_param<ParamTempo>(sptr_arr[0]);
	_param_bypass_ptr = create_param<ParamBypassFlag>(sptr_arr[1]);
	_param_dry_wet_ptr = create_param<ParamDryWet>(sptr_arr[2]);
	_param_master_vol_ptr = create_param<ParamMasterVol>(sptr_arr[3]);
	_param_input_trim_ptr = create_param<ParamInputTrim>(sptr_arr[4]);
	_param_dyn_link_ptr = create_param<ParamDynLinkFlag>(sptr_arr[5]);
	_param_tone_frq_ptr = create_param<ParamToneFrq>(sptr_arr[6]);
	_param_tone_color_ptr = create_param<ParamToneColor>(sptr_arr[7]);
	_param_disto_amount_ptr = create_param<ParamDistoAmount>(sptr_arr[8]);
	_param_tempo_ptr->init(120.0, 0, get_time_unit());
	_param_bypass_ptr->init(0.0, 0);
	_param_dry_wet_ptr->init(1.0, 0);
	put_at_rest(_dry_vol_inertia, 0.0f);
	_param_master_vol_ptr->init(1.0, 0);
	_param_input_trim_ptr->init(1.0, 0);
	_param_dyn_link_ptr->init(0.0, 0);
	_param_tone_frq_ptr->init(5000.0, 0);
	_param_tone_color_ptr->init(0.0, 0);
	_param_disto_amount_ptr->init(double(0.1f), 0);
	for (auto& sptr : sptr_arr) {
		register_param(sptr);
	}
	_param_tempo_ptr->set_notified(&_flag_tempo);
	_param_bypass_ptr->set_notified(&_flag_misc);
	_param_dry_wet_ptr->set_notified(&_flag_misc);
	_param_master_vol_ptr->set_notified(&_flag_master_vol);
	_param_input_trim_ptr->set_notified(&_flag_misc);
	_param_dyn_link_ptr->set_notified(&_flag_stereo_link);
	_param_tone_frq_ptr->set_notified(&_flag_tone);
	_param_tone_color_ptr->set_notified(&_flag_tone);
	_param_disto_amount_ptr->set_notified(&_flag_disto_amount);

	// Parameters 9 to 12.
	for (int i = 0; i < 4; ++i) {
		basic::SharedPtr<rizi::NormalizedParamInterface> sptr;
		_param_reserved_ptr_arr[i] = create_param<rizi::ParamReserved>(sptr);
		_param_reserved_ptr_arr[i]->init(0.0, 0);
		register_param(sptr);
		_param_reserved_ptr_arr[i]->set_notified(&_flag_reserved);
	}

	// Parameters 13 to 15.
	for (int i = 0; i < 3; ++i) {
		basic::SharedPtr<rizi::NormalizedParamInterface> sptr;
		_param_split_frq_ptr_arr[i] = create_param<ParamBandSplitFrq>(sptr);
		_param_split_frq_ptr_arr[i]->init(20480.0, 0, i);
		register_param(sptr);
		_param_split_frq_ptr_arr[i]->set_notified(&_flag_split_frq);
		put_at_rest(_split_frq_inertia_arr[i], 1.0f);
	}
}

int VortiganDsp::init_bands()
{
	// Parameters 16 to 31, then 32 to 99.
	int ret = _feedback_line.init(static_cast<rizi::PluginInternal&>(*this), *_scratch_ptr);
	if (ret != 0) {
		return ret;
	}
	for (int b = 0; b < NBR_BANDS; ++b) {
		ret = _band_arr[b].init(*this, *_scratch_ptr, b);
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}

void VortiganDsp::init_host_links()
{
	// Tempo source.
	const double can_tempo = (_host_ptr != nullptr) ? _host_ptr->get_property("can_tempo") : 0.0;
	_param_tempo_ptr->set_can_host_do_tempo(can_tempo != 0);

	// MIDI defaults: parameter i answers NRPN i.
	rizi::MidiMgr* midi_ptr = (_host_ptr != nullptr) ? _host_ptr->use_midi_interface() : nullptr;
	if (midi_ptr != nullptr) {
		const std::string name = get_string_property("plugin_name");
		midi_ptr->set_persistent_midi_settings(name.c_str());
		midi_ptr->set_default_nrpn_mapping();
		for (long i = 0; i < get_nbr_lfo(); ++i) {
			midi_ptr->associate_param(int(NBR_PARAM + i), 99, int(NBR_PARAM + i));
		}
	}
}

// Framework services: settings, hidden-parameter manager, morpher and program change.
int VortiganDsp::init_services()
{
	int ret = init_settings();
	if (ret == 0) {
		ret = use_settings().register_client(*use_metapatch_loader_settings());
	}
	if (ret == 0) {
		ret = init_hp();
	}
	if (ret == 0) {
		ret = init_morpher();
		if (ret == 0 && _bkg_ptr != nullptr) {
			_bkg_ptr->push(*use_preset_morpher_bkg());
		}
	}
	if (ret == 0) {
		ret = init_prog_change(rizi::QvpbFileHeader::FILE_EXT);
		if (ret == 0 && _bkg_ptr != nullptr) {
			_bkg_ptr->push(*use_metapatch_loader_bkg());
		}
	}
	return ret;
}

void VortiganDsp::init_hidden_params()
{
	// Cordovan: hidden parameters 0 to 4, then its key-algorithm manager.
	init_zomi(*_morph_mgr_ptr, -1, true);
	_morph_mgr_ptr->init(*this, *use_preset_morpher_cmd(), _bank_mgr, use_led_mgr_dsp());
	_morph_mgr_ptr->set_mode(0);
	_morph_mgr_ptr->set_activity(true);
	_morph_mgr_ptr->set_base_key(0);
	_morph_mgr_ptr->set_kbd_loop(true);

	// Hidden parameters 5 and 6: the spectrum displays.
	for (int i = 0; i < 2; ++i) {
		basic::SharedPtr<rizi::NormalizedParamInterface> sptr;
		ParamSpectrumDisplay* p = create_param<ParamSpectrumDisplay>(sptr);
		use_hp_dsp_mgr().register_param(sptr);
		p->init(1.0, 0);
	}
}

int VortiganDsp::load_default_bank()
{
	void* data = nullptr;
	int32_t size = 0;
	try {
		sys::ResourceManager::use_instance().get_resource(data, size, "QVPB", "default_preset_bank");
	} catch (...) {
		data = nullptr;
	}
	if (data == nullptr || size <= 0) {
		return -1;
	}
	const int ret = rizi::QvpbFileOp::load_bank_mem(data, size, _bank_mgr, do_get_converter(), false);
	if (ret == 0) {
		// Programs the load added have only the room of their own contents: give every one
		// the reserve, so that banks taken later on the audio thread are copied without
		// allocating.
		_bank_mgr.reserve_memory(BANK_RESERVE_NBR_PARAM, BANK_RESERVE_EXTRA_SIZE, 1024);
		// Before audio starts: the main thread's copy for the state starts as the same bank.
		_state.set_bank(_bank_mgr);
	}
	return ret;
}
