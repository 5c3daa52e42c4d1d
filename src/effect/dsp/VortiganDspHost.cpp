/*
 * Answers the host and the editor: properties, sample rate, default state, programs, saved state,
 * MIDI input and metering switches. Little of this touches the signal path directly. Requests that
 * concern the audio thread are left as atomics or raised flags, which process_block() and tick()
 * pick up later, and MIDI events wait in the receiver until their time stamp is reached. Program
 * and state calls are passed on to _state and _bank_converter, which hold the actual formats.
 */
#include "effect/dsp/VortiganDsp.h"

#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamDirect.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/rizi/BkgContainer.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/ParamReserved.h"
#include "lib/rizi/ProgramSlot.h"

#include <algorithm>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Host contract

rizi::NormalizedParamInterface& VortiganDsp::get_param_ref(int index) const
{
	return use_registered_param(index);
}

// An unknown key gives 0.0, the same answer as an unsupported feature such as can_scaled_val, so a
// caller cannot tell the two apart.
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
	// The cast is on a reference, so an object that is not a BkgContainer throws std::bad_cast and
	// leaves _bkg_ptr as it was. Only the address is kept: the object must outlive its use here.
	rizi::BkgContainer& container = dynamic_cast<rizi::BkgContainer&>(bkg);
	_bkg_ptr = &container;
}

rizi::BkgInterface* VortiganDsp::do_get_bkg() const
{
	return _bkg_ptr;
}

void VortiganDsp::set_sample_freq(float fs)
{
	// Stored first because update_child_sample_freq() takes the rate from this member, as does the
	// top band limit in update_band_splitters().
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
	// Matches the fully wet default: with dry/wet at 1.0, tick() computes a dry gain of 0, so
	// starting at rest on 0 avoids an audible fade of the dry signal.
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
		// 1.0 is the normalized form of 20480 Hz, since update_band_splitters() maps it to 20 *
		// 2^10. Setting the inertia directly spares a glide from the previous split.
		put_at_rest(_split_frq_inertia_arr[i], 1.0f);
	}
	for (BandModule& band : _band_arr) {
		band.set_default_state();
	}
	clear_buffers();
}

// Stops the background thread before the rest is restored, so its work does not overlap with the
// changes below. Host and background container may be absent and are checked; the morph manager is
// required.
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
	// Clearing is only requested here. process_block() sees the flag at its next call and runs
	// sync_clear_buffers() there, so buffers are not wiped while a block is using them.
	_clear_buffers_flag.store(true, std::memory_order_release);
	const double can_tempo = (_host_ptr != nullptr) ? _host_ptr->get_property("can_tempo") : 0.0;
	_param_tempo_ptr->set_can_host_do_tempo(can_tempo != 0);
}

void VortiganDsp::update_bank(basic::LockFreeBuffer<rizi::BankManager>& bank_buf)
{
	if (bank_buf.take()) {
		// Programs are copied into the storage reserved at init; the count
		// stays, so nothing is allocated here. A program larger than that room
		// (only a foreign or damaged bank has one, the converter would refuse it
		// or not use its surplus) stays as it was.
		const rizi::BankManager& src = bank_buf.use_read_slot();
		// With fewer incoming programs than slots, the remaining slots keep their old content.
		const int nbr = std::min(src.get_nbr_prog(), _bank_mgr.get_nbr_prog());
		for (int i = 0; i < nbr; ++i) {
			if (src[i].get_nbr_param() <= BANK_RESERVE_NBR_PARAM
			    && src[i].get_extra_byte_size() <= BANK_RESERVE_EXTRA_SIZE) {
				_bank_mgr.store(i, src[i]);
			}
		}
		// Conversion comes after the copies and before publishing, so the saved state gets the
		// converted programs.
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

// Common path of the two wrappers below, which differ in the morphable-only flag and in the caller
// name they pass.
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
	// Without a size argument the image is taken to be get_object_size() bytes long; a caller with
	// a different length needs the overload below.
	return _state.read_from_memory(image, _state.get_object_size());
}

int VortiganDsp::read_from_memory(const unsigned char* image, long size)
{
	return _state.read_from_memory(image, size);
}

// MIDI forwarding into the queue.
int VortiganDsp::do_send_midi_note_on(int chn, int note, float pitch, float pitch2, float velo, bool flag)
{
	// The event is handed over here and acted on when process_block() reaches its time stamp. The
	// 0 returned by these forwarding calls says nothing about its outcome.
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
// Editor side

void VortiganDsp::enable_rms(bool flag)
{
	// The bands keep their own copy of the switch, so both places must be updated together.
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
	// Reading has a side effect: this mark makes the next scan_output_clipping() lower the flag
	// before it scans.
	_output_clipping_read_flag.store(true, std::memory_order_relaxed);
	return f;
}

void VortiganDsp::notify_oversampling(bool flag)
{
	// The value is stored before the flag is raised, so the tick() that consumes the flag finds
	// the new setting.
	_oversampling_flag.store(flag, std::memory_order_release);
	_flag_misc.set();
}

bool VortiganDsp::are_all_flags_raised() const
{
	return _flag_tempo() && _flag_stereo_link() && _flag_split_frq() && _flag_tone() && _flag_master_vol()
	       && _flag_disto_amount() && _flag_misc() && _flag_reserved();
}
