#include "effect/dsp/VortiganDsp.h"

#include "effect/dsp/BandGroup.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamDirect.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/basic/IffChunk.h"
#include "lib/basic/fnc.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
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

#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <typeinfo>
#include <xmmintrin.h>

using quarnel::dsp::BasicMixing;
using quarnel::dsp::BasicMixingAlign;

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
, _host_tempo_next(0.0f)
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
	ret = _band_splitter.init(*_scratch_ptr);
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

	// Parameters 16 to 31, then 32 to 99.
	ret = _feedback_line.init(static_cast<rizi::PluginInternal&>(*this), *_scratch_ptr);
	if (ret != 0) {
		return ret;
	}
	for (int b = 0; b < NBR_BANDS; ++b) {
		ret = _band_arr[b].init(*this, *_scratch_ptr, b);
		if (ret != 0) {
			return ret;
		}
	}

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

	ret = init_settings();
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
	if (ret != 0) {
		return ret;
	}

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

	_bank_mgr.reserve_memory(164, EXTRA_BYTE_SIZE + 1024, 1024);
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
		_bank_mgr.reserve_memory(164, EXTRA_BYTE_SIZE + 1024, 1024);
		// Before audio starts: the main thread's copy for the state starts as the same bank.
		_state.set_bank(_bank_mgr);
	}
	return ret;
}

// ---------------------------------------------------------------------------
// Host contract

rizi::NormalizedParamInterface& VortiganDsp::get_param_ref(int index) const
{
	return use_registered_param(index);
}

double VortiganDsp::get_property(const char* key) const
{
	if (std::strcmp(key, "can_mono") == 0) {
		return 1.0;
	}
	if (std::strcmp(key, "can_scaled_val") == 0) {
		return 0.0;
	}
	if (std::strcmp(key, "plugin_version") == 0) {
		return 1.23;
	}
	if (std::strcmp(key, "force_chunk_storage") == 0) {
		return 1.0;
	}
	return 0.0;
}

std::string VortiganDsp::get_string_property(const char* key) const
{
	if (std::strcmp(key, "plugin_name") == 0) {
		return "Vortigan";
	}
	if (std::strcmp(key, "manufacturer") == 0) {
		return "Quarnel";
	}
	if (std::strcmp(key, "plugin_category") == 0) {
		return "effect";
	}
	return std::string();
}

void VortiganDsp::do_set_bkg(rizi::BkgInterface& bkg)
{
	rizi::BkgContainer& container = dynamic_cast<rizi::BkgContainer&>(bkg);
	_bkg_ptr = &container;
}

rizi::BkgInterface* VortiganDsp::do_get_bkg() const
{
	return _bkg_ptr;
}

void VortiganDsp::set_sample_freq(float fs)
{
	_sample_freq = fs;
	_limiter.set_sample_freq(fs);
	_rms_input.set_sample_freq(fs);
	_rms_output.set_sample_freq(fs);
	_fft_mgr_input.set_sample_freq(fs);
	_fft_mgr_output.set_sample_freq(fs);
	_morph_mgr_ptr->set_sample_freq(fs);
	set_sample_freq_morpher(fs);
	set_sample_freq_zomi(fs);
	update_child_sample_freq();
	// Every distortion processor gets four times the rate once here, on the
	// main thread, so none grows a buffer later on the audio thread.
	for (BandModule& band : _band_arr) {
		band.prepare_disto_sample_freq(4.0f * fs);
	}
}

void VortiganDsp::set_default_state()
{
	set_param_direct(*_param_tempo_ptr, 120.0);
	set_param_direct(*_param_bypass_ptr, 0.0);
	set_param_direct(*_param_dry_wet_ptr, 1.0);
	put_at_rest(_dry_vol_inertia, 0.0f);
	set_param_direct(*_param_master_vol_ptr, 1.0);
	set_param_direct(*_param_input_trim_ptr, 1.0);
	set_param_direct(*_param_dyn_link_ptr, 0.0);
	set_param_direct(*_param_tone_frq_ptr, 5000.0);
	set_param_direct(*_param_tone_color_ptr, 0.0);
	set_param_direct(*_param_disto_amount_ptr, double(0.1f));
	_feedback_line.set_default_state();
	for (rizi::ParamReserved* p : _param_reserved_ptr_arr) {
		set_param_direct(*p, 0.0);
	}
	for (int i = 0; i < 3; ++i) {
		set_param_direct(*_param_split_frq_ptr_arr[i], 20480.0);
		put_at_rest(_split_frq_inertia_arr[i], 1.0f);
	}
	for (BandModule& band : _band_arr) {
		band.set_default_state();
	}
	clear_buffers();
}

void VortiganDsp::restore()
{
	if (_host_ptr != nullptr) {
		_host_ptr->stop_bkg_thread();
	}
	if (_bkg_ptr != nullptr) {
		_bkg_ptr->restore();
	}
	_midi_receiver.clear_receivers();
	_morph_mgr_ptr->restore();
	restore_zomi();
	restore_morpher();
	restore_prog_change();
	restore_hp();
	restore_settings();
	restore_plugin_internal();
	for (BandModule& band : _band_arr) {
		band.restore();
	}
	_feedback_line.restore();
	_rms_input.restore();
	_rms_output.restore();
	_disto_input.restore();
	_band_splitter.restore();
}

void VortiganDsp::clear_buffers()
{
	_clear_buffers_flag.store(true, std::memory_order_release);
	const double can_tempo = (_host_ptr != nullptr) ? _host_ptr->get_property("can_tempo") : 0.0;
	_param_tempo_ptr->set_can_host_do_tempo(can_tempo != 0);
}

void VortiganDsp::update_bank(basic::LockFreeBuffer<rizi::BankManager>& bank_buf)
{
	if (bank_buf.take()) {
		// Programs are copied into the storage reserved at init; the count
		// stays, so nothing is allocated here.
		const rizi::BankManager& src = bank_buf.use_read_slot();
		const int nbr = std::min(src.get_nbr_prog(), _bank_mgr.get_nbr_prog());
		for (int i = 0; i < nbr; ++i) {
			_bank_mgr.store(i, src[i]);
		}
		_bank_converter.convert_bank(_bank_mgr);
		// The main thread writes the next state with the bank now playing.
		_state.publish_bank_from_audio(_bank_mgr);
	}
}

void VortiganDsp::do_get_program(rizi::ProgramSlot& prog)
{
	prog.set_nbr_param(NBR_PARAM);
	for (int i = 0; i < NBR_PARAM; ++i) {
		prog[i] = get_param_ref(i).get_val_norm();
	}
	prog.set_extra_byte_size(EXTRA_BYTE_SIZE);
	write_chunk_v0(prog);
}

bool VortiganDsp::write_chunk_v0(rizi::ProgramSlot& prog) const
{
	return _bank_converter.write_chunk_v0(prog);
}

void VortiganDsp::apply_program(const rizi::ProgramSlot& prog, bool morphable_only_flag, const char* fnc_name)
{
	VortiganState::apply_program(*this, prog, morphable_only_flag, fnc_name);
}

void VortiganDsp::apply_program_full(const rizi::ProgramSlot& prog)
{
	apply_program(prog, false, "VortiganDsp::apply_program_full ()");
}

void VortiganDsp::apply_program_morphable_only(const rizi::ProgramSlot& prog)
{
	apply_program(prog, true, "VortiganDsp::apply_program_morphable_only ()");
}

// ---------------------------------------------------------------------------
// State block

long VortiganDsp::get_object_size() const
{
	return _state.get_object_size();
}

int VortiganDsp::write_to_memory(unsigned char* image) const
{
	return _state.write_to_memory(image);
}

int VortiganDsp::read_from_memory(const unsigned char* image)
{
	return _state.read_from_memory(image, _state.get_object_size());
}

int VortiganDsp::read_from_memory(const unsigned char* image, long size)
{
	return _state.read_from_memory(image, size);
}

// MIDI forwarding into the queue.
int VortiganDsp::do_send_midi_note_on(int chn, int note, float pitch, float pitch2, float velo, bool flag)
{
	_midi_receiver.send_midi_note_on(chn, note, pitch, pitch2, velo, flag);
	return 0;
}
int VortiganDsp::do_send_midi_note_off(int chn, int note, float velo)
{
	_midi_receiver.send_midi_note_off(chn, note, velo);
	return 0;
}
int VortiganDsp::do_send_midi_velo(int chn, int note, float val)
{
	_midi_receiver.send_midi_velo(chn, note, val);
	return 0;
}
int VortiganDsp::do_send_midi_pitch_bend(int chn, float bend)
{
	_midi_receiver.send_midi_pitch_bend(chn, bend);
	return 0;
}
int VortiganDsp::do_send_midi_program_change(int chn, long prog)
{
	_midi_receiver.send_midi_program_change(chn, prog);
	return 0;
}
int VortiganDsp::do_send_midi_cc(int chn, int ctrl, int val)
{
	_midi_receiver.send_midi_cc(chn, ctrl, val);
	return 0;
}
int VortiganDsp::do_send_midi_chn_cmd(int chn, int cmd, int data1, int data2)
{
	_midi_receiver.send_midi_chn_cmd(chn, cmd, data1, data2);
	return 0;
}

// ---------------------------------------------------------------------------
// Block loop and tick

void VortiganDsp::do_process_replacing(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool /*bypass*/)
{
	process_block(out_ptr_arr, in_ptr_arr, nbr_spl, false);
}

void VortiganDsp::do_process_mix(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool /*bypass*/)
{
	process_block(out_ptr_arr, in_ptr_arr, nbr_spl, true);
}

void VortiganDsp::process_block(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag)
{
	if (nbr_spl <= 0) {
		return;
	}
	rizi::MetaPLoaderDspInterface* loader_ptr = use_metapatch_loader_dsp();
	if (loader_ptr != nullptr) {
		loader_ptr->post_load_check();
	}
	if (_clear_buffers_flag.load(std::memory_order_acquire)) {
		sync_clear_buffers();
	}
	if (_host_tempo_next.load(std::memory_order_relaxed) != 0.0f) {
		const float bpm = _host_tempo_next.exchange(0.0f, std::memory_order_acquire);
		if (bpm != 0.0f) {
			sync_tempo(bpm);
		}
	}
	long pos = 0;
	do {
		long len = std::min(nbr_spl - pos, long(MAX_SUB_BLOCK));
		if (!_midi_receiver.is_queue_empty()) {
			long d = _midi_receiver.get_next_time_stamp() - _midi_receiver.get_proc_pos();
			bool empty_flag = false;
			while (d <= 0) {
				_midi_receiver.process_next_event();
				if (_midi_receiver.is_queue_empty()) {
					empty_flag = true;
					break;
				}
				d = _midi_receiver.get_next_time_stamp() - _midi_receiver.get_proc_pos();
			}
			if (!empty_flag) {
				len = std::min(len, d);
			}
		}
		tick(len);
		float* out_arr[2] = {out_ptr_arr[0] + pos, out_ptr_arr[1] + pos};
		const float* in_arr[2] = {in_ptr_arr[0] + pos, in_ptr_arr[1] + pos};
		guard_input(in_arr, len);
		if (_bypass_flag) {
			process_block_synced_bypass(out_arr, in_arr, len, mix_flag);
		} else {
			process_block_synced(out_arr, in_arr, len, mix_flag);
		}
		pos += len;
	} while (pos < nbr_spl);
	_midi_receiver.end_block();
}

void VortiganDsp::guard_input(const float* in_arr[2], long nbr_spl)
{
	const bool in_stereo = (_host_ptr == nullptr) || _host_ptr->is_input_connected(0, 1);
	const int nbr_chn = in_stereo ? 2 : 1;
	for (int c = 0; c < nbr_chn; ++c) {
		const float* src = in_arr[c];
		// NaN fails every comparison, so it counts as out of range.
		bool in_range_flag = true;
		for (long i = 0; i < nbr_spl; ++i) {
			in_range_flag &= (std::fabs(src[i]) <= INPUT_LIMIT);
		}
		if (in_range_flag) {
			continue;
		}
		float* dst = _safe_input_arr[c];
		for (long i = 0; i < nbr_spl; ++i) {
			const float x = src[i];
			dst[i] = (x >= -INPUT_LIMIT && x <= INPUT_LIMIT) ? x
			       : (x > INPUT_LIMIT && x <= FLT_MAX) ? INPUT_LIMIT
			       : (x < -INPUT_LIMIT && x >= -FLT_MAX) ? -INPUT_LIMIT
			       : 0.0f;
		}
		in_arr[c] = dst;
	}
}

void VortiganDsp::tick(long len)
{
	_morph_mgr_ptr->tick(len);
	tick_zomi(int(len));
	tick_morpher(int(len));
	_midi_receiver.add_proc_pos(len);

	if (_flag_stereo_link()) {
		_flag_stereo_link.reset();
		const bool link = (basic::round_int(_param_dyn_link_ptr->get_val()) != 0);
		if (link != _stereo_link_flag) {
			_stereo_link_flag = link;
			_feedback_line.notify_stereo_link(link);
			for (BandModule& band : _band_arr) {
				band.notify_comp_link(link);
			}
		}
	}
	if (_flag_tone()) {
		_flag_tone.reset();
		update_tone_filter();
	}
	bool split_flag = false;
	if (_flag_split_frq()) {
		_flag_split_frq.reset();
		for (int i = 0; i < 3; ++i) {
			_split_frq_inertia_arr[i].set_val(_param_split_frq_ptr_arr[i]->get_val_norm());
		}
		split_flag = true;
	}
	for (dsp::ParamInertia& in : _split_frq_inertia_arr) {
		if (in.step != 0.0) {
			in.tick(len);
			split_flag = true;
		}
	}
	if (split_flag) {
		update_band_splitters();
	}
	if (_flag_disto_amount()) {
		_flag_disto_amount.reset();
		update_disto();
	}
	bool output_flag = false;
	if (_flag_master_vol()) {
		_flag_master_vol.reset();
		output_flag = true;
	}
	if (_flag_misc()) {
		_flag_misc.reset();
		const bool os = _oversampling_flag.load(std::memory_order_acquire);
		if (os != _oversampling_cur_flag) {
			_oversampling_cur_flag = os;
			update_child_sample_freq();
		}
		const float t = float(_param_input_trim_ptr->get_val());
		const float inv = 1.0f / t;
		_rms_output.apply_volume(inv * _inv_input_trim_gain);
		_input_trim_gain = t;
		_inv_input_trim_gain = inv;
		const bool b = (basic::round_int(_param_bypass_ptr->get_val()) != 0);
		if (b != _bypass_flag) {
			_bypass_flag = b;
			_rms_input.apply_volume(b ? inv : t);
		}
		output_flag = true;
	}
	if (output_flag) {
		const float m = float(_param_master_vol_ptr->get_val());
		const double x = _param_dry_wet_ptr->get_val();
		const float s = float(x * x * (3.0 - 2.0 * x));
		const float dry = m * std::sqrt(1.0f - s * s);
		const float wet = s * (m * _inv_input_trim_gain);
		for (BandModule& band : _band_arr) {
			band.notify_master_vol(wet);
		}
		_feedback_line.notify_master_vol(wet);
		_dry_vol_inertia.set_val(dry);
		const float level = float(double(0.75f * s) + 0.000001);
		_limiter.level = level;
		_limiter.threshold = level * level;
		_inv_master_vol = (m > 0.0f) ? 1.0f / m : 0.0f;
	}

	update_solo_flag();
	_feedback_line.tick();
	_disto_input.tick();
	for (BandModule& band : _band_arr) {
		band.tick(len);
	}
}

void VortiganDsp::update_disto()
{
	_disto_input.set_pre_gain(float(_param_disto_amount_ptr->get_val()));
}

void VortiganDsp::update_tone_filter()
{
	const float f = float(_param_tone_frq_ptr->get_val());
	const float c = float(_param_tone_color_ptr->get_val());
	_tone_filter.set_color(c);
	_feedback_line.notify_tone_filter_color(c);
	_tone_filter.set_freq(f);
	_tone_filter.update();
}

void VortiganDsp::update_band_splitters()
{
	for (int i = 0; i < 3; ++i) {
		const float v = float(_split_frq_inertia_arr[i].current);
		const float f = float(std::exp(double(v) * 6.931471805599453) * 20.0);
		_band_splitter.set_split_freq(f, i);
	}
	_band_splitter.update();
	const float f0 = _band_splitter.get_split_freq(0);
	const float f1 = _band_splitter.get_split_freq(1);
	const float f2 = _band_splitter.get_split_freq(2);
	const float lo[NBR_BANDS] = {5.0f, f0, f1, f2};
	const float hi[NBR_BANDS] = {f0, f1, f2, 0.475f * _sample_freq};
	for (int b = 0; b < NBR_BANDS; ++b) {
		_band_arr[b].notify_band_cutoff(lo[b], hi[b]);
		_feedback_line.notify_band_cutoff(lo[b], hi[b], b);
	}
	_nbr_active_bands = _band_splitter.get_nbr_active_bands();
}

void VortiganDsp::update_solo_flag()
{
	for (int b = 0; b < NBR_BANDS; ++b) {
		_band_active_arr[b] = _band_arr[b].get_solo_flag();
	}
	for (int b = 0; b < _nbr_active_bands && b < NBR_BANDS; ++b) {
		if (_band_active_arr[b]) {
			return;
		}
	}
	for (int b = 0; b < NBR_BANDS; ++b) {
		_band_active_arr[b] = !_band_arr[b].get_mute_flag();
	}
}

void VortiganDsp::update_child_sample_freq()
{
	const float fs = _sample_freq;
	_band_splitter.set_sample_freq(fs);
	_disto_input.set_sample_freq(fs);
	for (BandModule& band : _band_arr) {
		band.notify_oversampling(_oversampling_cur_flag);
		band.set_sample_freq(fs);
	}
	for (dsp::ParamInertia& in : _split_frq_inertia_arr) {
		in.set_sample_freq(fs);
	}
	_dry_vol_inertia.set_sample_freq(fs);
	for (dsp::Shelf& s : _low_shelf_arr) {
		s.sample_freq = fs;
		s.transform_s_to_z();
		s.make_low_shelf();
	}
	_tone_filter.set_sample_freq(fs);
	_feedback_line.set_sample_freq(fs);
	_flag_tone.set();
	_flag_split_frq.set();
}

void VortiganDsp::process_block_synced(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag)
{
	const bool in_stereo = (_host_ptr == nullptr) || _host_ptr->is_input_connected(0, 1);
	const bool out_stereo = (_host_ptr == nullptr) || _host_ptr->is_output_connected(0, 1);
	_feedback_line.set_next_process_state(out_stereo);
	long pos = 0;
	do {
		const long k = _feedback_line.start_block(std::min(nbr_spl - pos, long(MAX_SUB_BLOCK)));
		float* out_arr[2] = {out_ptr_arr[0] + pos, out_ptr_arr[1] + pos};
		const float* in_arr[2] = {in_ptr_arr[0] + pos, in_ptr_arr[1] + pos};
		if (out_stereo) {
			if (!in_stereo) {
				in_arr[1] = in_arr[0];
			}
			process_core_stereo(out_arr, in_arr, k, mix_flag);
		} else {
			process_core_mono(out_arr[0], in_arr[0], k, mix_flag);
		}
		_feedback_line.end_block(k);
		pos += k;
	} while (pos < nbr_spl);
}

void VortiganDsp::process_block_synced_bypass(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl,
                                              bool mix_flag)
{
	const bool in_stereo = (_host_ptr == nullptr) || _host_ptr->is_input_connected(0, 1);
	const bool out_stereo = (_host_ptr == nullptr) || _host_ptr->is_output_connected(0, 1);
	const int32_t n = int32_t(nbr_spl);
	if (_rms_flag.load(std::memory_order_acquire)) {
		if (in_stereo) {
			_rms_input.process_stereo(in_ptr_arr[0], in_ptr_arr[1], n, _input_trim_gain);
		} else {
			_rms_input.process_mono(in_ptr_arr[0], n, _input_trim_gain);
		}
		_rms_output.process_zero(n);
	}
	if (out_stereo) {
		if (in_stereo) {
			if (mix_flag) {
				BasicMixing::mix_2_2(out_ptr_arr[0], out_ptr_arr[1], in_ptr_arr[0], in_ptr_arr[1], n);
			} else {
				BasicMixing::copy_2_2(out_ptr_arr[0], out_ptr_arr[1], in_ptr_arr[0], in_ptr_arr[1], n);
			}
		} else {
			if (mix_flag) {
				BasicMixing::mix_1_2(out_ptr_arr[0], out_ptr_arr[1], in_ptr_arr[0], n);
			} else {
				BasicMixing::copy_1_2(out_ptr_arr[0], out_ptr_arr[1], in_ptr_arr[0], n);
			}
		}
	} else {
		if (in_stereo) {
			if (mix_flag) {
				BasicMixing::mix_2_1(out_ptr_arr[0], in_ptr_arr[0], in_ptr_arr[1], n);
			} else {
				BasicMixing::copy_2_1(out_ptr_arr[0], in_ptr_arr[0], in_ptr_arr[1], n);
			}
		} else {
			if (mix_flag) {
				BasicMixing::mix_1_1(out_ptr_arr[0], in_ptr_arr[0], n);
			} else {
				BasicMixing::copy_1_1(out_ptr_arr[0], in_ptr_arr[0], n);
			}
		}
	}
}

void VortiganDsp::sync_clear_buffers()
{
	_clear_buffers_flag.store(false, std::memory_order_release);
	_feedback_line.clear_buffers();
	for (BandModule& band : _band_arr) {
		band.clear_buffers();
	}
	_band_splitter.clear_buffers();
	_tone_filter.clear_buffers();
	_disto_input.clear_buffers();
	for (dsp::Shelf& s : _low_shelf_arr) {
		s.clear_buffers();
	}
	for (dsp::ParamInertia& in : _split_frq_inertia_arr) {
		settle(in);
	}
	_flag_split_frq.set();
	settle(_dry_vol_inertia);
	for (int i = 0; i < 16; ++i) {
		BasicMixingAlign::clear(scr(i), 512);
	}
	_rms_input.clear_buffers();
	_rms_output.clear_buffers();
	_limiter.clear_buffers();
	_output_clipping_flag.store(false, std::memory_order_relaxed);
	_output_clipping_read_flag.store(false, std::memory_order_relaxed);
}

void VortiganDsp::set_tempo(float bpm)
{
	const double can_tempo = (_host_ptr != nullptr) ? _host_ptr->get_property("can_tempo") : 0.0;
	_param_tempo_ptr->set_can_host_do_tempo(can_tempo != 0);
	// Folding by octaves needs a finite, positive tempo: anything else is
	// ignored rather than looped on forever.
	if (!(bpm > 0.0f) || !std::isfinite(bpm)) {
		return;
	}
	while (bpm < 60.0f) {
		bpm *= 2.0f;
	}
	while (bpm > 240.0f) {
		bpm *= 0.5f;
	}
	// The tempo parameter is the audio thread's too (the preset morpher writes it there): the
	// audio thread forces the tempo itself, before the first tick of its next block. A newer
	// tempo given before that replaces this one.
	_host_tempo_next.store(bpm, std::memory_order_release);
}

void VortiganDsp::sync_tempo(float bpm)
{
	_param_tempo_ptr->force_tempo(bpm);
	update_tempo_lfos();
	update_tempo_zomi();
}

// ---------------------------------------------------------------------------
// Core signal path

void VortiganDsp::add_denormal(float* buf, long nbr_spl) const
{
	// Up to the last pair before the final two samples, +1e-10 and -1e-10 alternately;
	// four at a time first (x - d and x + -d are the same number).
	const long end = (nbr_spl > 2) ? ((nbr_spl - 1) / 2) * 2 : 0;
	const __m128 d = _mm_setr_ps(1.0e-10f, -1.0e-10f, 1.0e-10f, -1.0e-10f);
	long pos = 0;
	for (; pos + 4 <= end; pos += 4) {
		_mm_storeu_ps(buf + pos, _mm_add_ps(_mm_loadu_ps(buf + pos), d));
	}
	for (; pos < end; pos += 2) {
		buf[pos] += 1.0e-10f;
		buf[pos + 1] -= 1.0e-10f;
	}
}

void VortiganDsp::process_core_stereo(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag)
{
	const int32_t n = int32_t(nbr_spl);
	float* a0 = scr(0);
	float* a1 = scr(1);
	BasicMixing::copy_2_2_v(a0, a1, in_ptr_arr[0], in_ptr_arr[1], n, _input_trim_gain);
	add_denormal(a0, n);
	add_denormal(a1, n);
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_input.process_stereo(a0, a1, n);
	}
	if (_fft_mgr_input.is_enabled()) {
		_fft_mgr_input.push_block_stereo(a0, a1, n, 1.0f);
	}
	_disto_input.process_block_stereo(a0, a1, n);
	add_denormal(a0, n);
	add_denormal(a1, n);
	_band_splitter.split_block_stereo(a0, a1, n);
	for (int b = 0; b < _nbr_active_bands; ++b) {
		add_denormal(scr(2 + 2 * b), n);
		add_denormal(scr(3 + 2 * b), n);
	}
	BandGroup::process_stereo(_band_arr, _band_active_arr, _nbr_active_bands, _feedback_line, *_scratch_ptr, a0, a1, n);
	for (int b = 0; b < _nbr_active_bands; ++b) {
		add_denormal(scr(2 + 2 * b), n);
		add_denormal(scr(3 + 2 * b), n);
	}
	for (int b = _nbr_active_bands; b < NBR_BANDS; ++b) {
		_band_arr[b].process_block_bypass(n);
		BasicMixingAlign::clear(scr(2 + 2 * b), n);
		BasicMixingAlign::clear(scr(3 + 2 * b), n);
		add_denormal(scr(2 + 2 * b), n);
		add_denormal(scr(3 + 2 * b), n);
	}
	float* a12 = scr(12);
	float* a13 = scr(13);
	_band_splitter.combine_block_stereo(a12, a13, n);
	dsp::OnePole::process_block_nd_pair(_low_shelf_arr[0], _low_shelf_arr[1], a12, a13, n);
	float* wet_arr[2] = {a12, a13};
	_tone_filter.process_block_stereo(wet_arr, n);
	_limiter.process_block_stereo(a12, a13, a12, a13, n);
	if (_feedback_line.is_active()) {
		const float* fb_arr[2] = {a12, a13};
		_feedback_line.read_feedback_stereo(fb_arr, n);
	}
	const float* wet_c_arr[2] = {a12, a13};
	process_output_stereo(out_ptr_arr, wet_c_arr, in_ptr_arr, n, mix_flag);
	if (_fft_mgr_output.is_enabled()) {
		_fft_mgr_output.push_block_stereo(out_ptr_arr[0], out_ptr_arr[1], n, _inv_master_vol);
	}
}

void VortiganDsp::process_core_mono(float* out_ptr, const float* in_ptr, long nbr_spl, bool mix_flag)
{
	const int32_t n = int32_t(nbr_spl);
	float* a0 = scr(0);
	BasicMixing::copy_1_1_v(a0, in_ptr, n, _input_trim_gain);
	add_denormal(a0, n);
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_input.process_mono(a0, n);
	}
	if (_fft_mgr_input.is_enabled()) {
		_fft_mgr_input.push_block(a0, n);
	}
	_disto_input.process_block_mono(a0, n);
	add_denormal(a0, n);
	_band_splitter.split_block_mono(a0, n);
	for (int b = 0; b < _nbr_active_bands; ++b) {
		add_denormal(scr(2 + 2 * b), n);
	}
	float* a14 = scr(14);
	for (int b = 0; b < _nbr_active_bands; ++b) {
		float* x = scr(2 + 2 * b);
		if (_band_active_arr[b]) {
			BasicMixingAlign::copy_1_1(a14, x, n);
			if (_feedback_line.is_active(b)) {
				_feedback_line.mix_feedback_mono(a14, n, b);
			}
			_band_arr[b].process_block_mono(x, a14, a0, n);
		} else {
			_band_arr[b].process_block_bypass(n);
			BasicMixingAlign::clear(x, n);
		}
		add_denormal(x, n);
	}
	for (int b = _nbr_active_bands; b < NBR_BANDS; ++b) {
		_band_arr[b].process_block_bypass(n);
		BasicMixingAlign::clear(scr(2 + 2 * b), n);
		add_denormal(scr(2 + 2 * b), n);
	}
	float* a12 = scr(12);
	_band_splitter.combine_block_mono(a12, n);
	_low_shelf_arr[0].process_block_nd(a12, n);
	_tone_filter.process_block_mono(a12, n);
	_limiter.process_block(a12, a12, n);
	if (_feedback_line.is_active()) {
		_feedback_line.read_feedback_mono(a12, n);
	}
	process_output_mono(out_ptr, a12, in_ptr, n, mix_flag);
	if (_fft_mgr_output.is_enabled()) {
		_fft_mgr_output.push_block_stereo(out_ptr, out_ptr, n, _inv_master_vol);
	}
}

void VortiganDsp::process_output_stereo(float** out_ptr_arr, const float* const* wet_ptr_arr,
                                        const float* const* dry_ptr_arr, long nbr_spl, bool mix_flag)
{
	const int32_t n = int32_t(nbr_spl);
	float* o0 = out_ptr_arr[0];
	float* o1 = out_ptr_arr[1];
	if (_dry_vol_inertia.step == 0.0) {
		const float g = float(_dry_vol_inertia.current);
		if (mix_flag) {
			BasicMixing::mix_2_2_v(o0, o1, dry_ptr_arr[0], dry_ptr_arr[1], n, g);
		} else {
			BasicMixing::copy_2_2_v(o0, o1, dry_ptr_arr[0], dry_ptr_arr[1], n, g);
		}
	} else {
		const float g0 = float(_dry_vol_inertia.current);
		_dry_vol_inertia.tick(n);
		const float g1 = float(_dry_vol_inertia.current);
		if (mix_flag) {
			BasicMixing::mix_2_2_vlr(o0, o1, dry_ptr_arr[0], dry_ptr_arr[1], n, g0, g1);
		} else {
			BasicMixing::copy_2_2_vlr(o0, o1, dry_ptr_arr[0], dry_ptr_arr[1], n, g0, g1);
		}
	}
	BasicMixing::mix_2_2(o0, o1, wet_ptr_arr[0], wet_ptr_arr[1], n);
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_output.process_stereo(o0, o1, n, _inv_input_trim_gain);
	}
}

void VortiganDsp::process_output_mono(float* out_ptr, const float* wet_ptr, const float* dry_ptr, long nbr_spl,
                                      bool mix_flag)
{
	const int32_t n = int32_t(nbr_spl);
	if (_dry_vol_inertia.step == 0.0) {
		const float g = float(_dry_vol_inertia.current);
		if (mix_flag) {
			BasicMixing::mix_1_1_v(out_ptr, dry_ptr, n, g);
		} else {
			BasicMixing::copy_1_1_v(out_ptr, dry_ptr, n, g);
		}
	} else {
		const float g0 = float(_dry_vol_inertia.current);
		_dry_vol_inertia.tick(n);
		const float g1 = float(_dry_vol_inertia.current);
		if (mix_flag) {
			BasicMixing::mix_1_1_vlr(out_ptr, dry_ptr, n, g0, g1);
		} else {
			BasicMixing::copy_1_1_vlr(out_ptr, dry_ptr, n, g0, g1);
		}
	}
	BasicMixing::mix_1_1(out_ptr, wet_ptr, n);
	if (_rms_flag.load(std::memory_order_acquire)) {
		_rms_output.process_mono(out_ptr, n, _inv_input_trim_gain);
	}
}

void VortiganDsp::scan_output_clipping(const float* buf, long nbr_spl)
{
	if (_output_clipping_read_flag.load(std::memory_order_relaxed)) {
		_output_clipping_flag.store(false, std::memory_order_relaxed);
	}
	if (_output_clipping_detection_flag.load(std::memory_order_relaxed)
	    && !_output_clipping_flag.load(std::memory_order_relaxed)) {
		for (long i = 0; i < nbr_spl; ++i) {
			if (std::fabs(buf[i]) >= 1.0f) {
				_output_clipping_flag.store(true, std::memory_order_relaxed);
				break;
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Editor side

void VortiganDsp::enable_rms(bool flag)
{
	_rms_flag.store(flag, std::memory_order_release);
	for (BandModule& band : _band_arr) {
		band.set_rms_flag(flag);
	}
}

void VortiganDsp::enable_output_clipping_detection(bool flag)
{
	_output_clipping_detection_flag.store(flag, std::memory_order_relaxed);
	if (flag) {
		_output_clipping_flag.store(false, std::memory_order_relaxed);
		_output_clipping_read_flag.store(false, std::memory_order_relaxed);
	}
}

bool VortiganDsp::is_output_clipping()
{
	const bool f = _output_clipping_flag.load(std::memory_order_relaxed);
	_output_clipping_read_flag.store(true, std::memory_order_relaxed);
	return f;
}

void VortiganDsp::notify_oversampling(bool flag)
{
	_oversampling_flag.store(flag, std::memory_order_release);
	_flag_misc.set();
}

bool VortiganDsp::are_all_flags_raised() const
{
	return _flag_tempo() && _flag_stereo_link() && _flag_split_frq() && _flag_tone() && _flag_master_vol()
	       && _flag_disto_amount() && _flag_misc() && _flag_reserved();
}
