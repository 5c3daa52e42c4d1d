/*
 * Cuts a host block into sub-blocks, brings the parameters up to date before each one and sends it
 * to the bypass or the processing path. Cuts fall at MIDI events and at the maximum sub-block
 * length, and the feedback line may shorten the pieces further. Setters elsewhere only raise
 * flags; tick() consumes them, recomputes what depends on them and passes the results to the
 * bands, filters and limiter. Within a pass the order is events, tick, input guard, audio, so a
 * change takes effect from the first sample after its event.
 */
#include "effect/dsp/VortiganDsp.h"

#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamGlobal.h"
#include "effect/dsp/ZomiMidiMgr.h"
#include "lib/basic/fnc.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/rizi/HostDspInterface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using quarnel::dsp::BasicMixing;
using quarnel::dsp::BasicMixingAlign;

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
	// Done before the first tick(), so the split flag raised by the clearing is consumed ahead of
	// any audio.
	if (_clear_buffers_flag.load(std::memory_order_acquire)) {
		sync_clear_buffers();
	}
	long pos = 0;
	do {
		long len = std::min(nbr_spl - pos, long(MAX_SUB_BLOCK));
		if (!_midi_receiver.is_queue_empty()) {
			// d is the distance in samples to the next event. Late or due events (d <= 0) are
			// handled at once; a later one limits the pass. For an event 100 samples ahead, len
			// becomes at most 100, tick() advances the position by len, and the event is handled
			// when d reaches 0. Since d is positive after the loop, len is at least 1 and the
			// outer loop moves on.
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
		// The bypass argument of the host calls is ignored; this flag follows the bypass parameter
		// and is refreshed in tick().
		if (_bypass_flag) {
			process_block_synced_bypass(out_arr, in_arr, len, mix_flag);
		} else {
			process_block_synced(out_arr, in_arr, len, mix_flag);
		}
		pos += len;
	} while (pos < nbr_spl);
	_midi_receiver.end_block();
}

// Replaces a channel pointer in in_arr when its samples are out of range, leaving the host's
// buffer unmodified. Clean channels are passed through without a copy. With one input connected,
// channel 1 is not examined, as the processing paths then do not read it.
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
			// Finite samples beyond the limit are clamped to it with their sign. Infinities fail
			// the FLT_MAX tests and NaN fails them all, so both end up as 0.
			dst[i] = (x >= -INPUT_LIMIT && x <= INPUT_LIMIT) ? x
			         : (x > INPUT_LIMIT && x <= FLT_MAX)     ? INPUT_LIMIT
			         : (x < -INPUT_LIMIT && x >= -FLT_MAX)   ? -INPUT_LIMIT
			                                                 : 0.0f;
		}
		in_arr[c] = dst;
	}
}

// Updates control values for the next len samples. The morpher and MIDI parts run first because
// they can change parameters, whose flags are then handled in the same pass. Flags are reset
// before the values are read, so a change that arrives in between raises the flag again and is
// caught by the next tick.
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
	// While a split frequency is gliding, the splitter is recomputed on each tick even if no
	// parameter changed.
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
		// The wet gain contains the inverse input trim, so a new trim needs the output gains
		// redone.
		output_flag = true;
	}
	if (output_flag) {
		const float m = float(_param_master_vol_ptr->get_val());
		const double x = _param_dry_wet_ptr->get_val();
		// Smoothstep curve with an equal-power dry side: with master m = 1 and trim 1, x = 0.5
		// gives s = 0.25 * 2 = 0.5 and dry = sqrt(0.75), about 0.866. The formula needs x between
		// 0 and 1, or the square root could get a negative argument. The wet gain also divides the
		// input trim back out.
		const float s = float(x * x * (3.0 - 2.0 * x));
		const float dry = m * std::sqrt(1.0f - s * s);
		const float wet = s * (m * _inv_input_trim_gain);
		for (BandModule& band : _band_arr) {
			band.notify_master_vol(wet);
		}
		_feedback_line.notify_master_vol(wet);
		_dry_vol_inertia.set_val(dry);
		// The small constant keeps the limiter level above 0 when the mix is fully dry; threshold
		// is its square, so the two must change together.
		const float level = float(double(0.75f * s) + 0.000001);
		_limiter.level = level;
		_limiter.threshold = level * level;
		_inv_master_vol = (m > 0.0f) ? 1.0f / m : 0.0f;
	}

	// Must follow the splitter update, which sets the band count used here, and precede the audio,
	// which reads the resulting active flags.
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
		// Maps 0..1 to 20..20480 Hz exponentially: the constant is 10 * ln 2, so 0.5 gives 20 *
		// 2^5 = 640 Hz.
		const float f = float(std::exp(double(v) * 6.931471805599453) * 20.0);
		_band_splitter.set_split_freq(f, i);
	}
	_band_splitter.update();
	// Limits are read back after update(), so the bands and the feedback line hear what the
	// splitter holds rather than what was requested. The top edge is 0.475 of the rate, 22800 Hz
	// at 48 kHz.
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

// Solo takes priority over mute: a soloed band plays even if muted, and the others stop. Solo on a
// band beyond the active count is not considered; if just band 3 is soloed while two bands are
// active, the mute flags decide instead.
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
	// Coefficients that depend on the rate are not computed here; the raised flags leave that to
	// tick().
	_flag_tone.set();
	_flag_split_frq.set();
}

void VortiganDsp::process_block_synced(float** out_ptr_arr, const float** in_ptr_arr, long nbr_spl, bool mix_flag)
{
	const bool in_stereo = (_host_ptr == nullptr) || _host_ptr->is_input_connected(0, 1);
	const bool out_stereo = (_host_ptr == nullptr) || _host_ptr->is_output_connected(0, 1);
	// A missing host counts as stereo on both sides. The feedback line then chooses the piece
	// length k, and start_block() and end_block() must enclose the same k samples. k has to be
	// positive for the loop to finish.
	_feedback_line.set_next_process_state(out_stereo);
	long pos = 0;
	do {
		const long k = _feedback_line.start_block(std::min(nbr_spl - pos, long(MAX_SUB_BLOCK)));
		float* out_arr[2] = {out_ptr_arr[0] + pos, out_ptr_arr[1] + pos};
		const float* in_arr[2] = {in_ptr_arr[0] + pos, in_ptr_arr[1] + pos};
		if (out_stereo) {
			if (!in_stereo) {
				// A mono input feeds both channels of the stereo path.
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

// Passes the input on at unity gain, adapting the channel count. The input meter still applies the
// trim, to read as it does when processing, and the output meter is fed silence. The filters and
// bands do not process audio here.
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
	// Lowered before the work starts, so a request made during the clearing stays pending for the
	// next block.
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
	// Settling the glides can move the split values without a step left to trigger an update, so
	// the flag forces one.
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
	// Folds into 60..240: 20 becomes 80 and 300 becomes 150. Doubling a value below 60 stays under
	// 120, so the second loop cannot undo the first.
	while (bpm < 60.0f) {
		bpm *= 2.0f;
	}
	while (bpm > 240.0f) {
		bpm *= 0.5f;
	}
	// The audio thread reads the tempo parameter's value and host flag too (the preset morpher
	// writes the parameter there): both are atomics, so forcing it here is safe.
	_param_tempo_ptr->force_tempo(bpm);
	update_tempo_lfos();
	update_tempo_zomi();
}
