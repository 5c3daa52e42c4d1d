/*
 * Runs one sub-block of audio through the effect, in stereo or mono: trimmed input, input
 * distortion, band split, band processing, recombination, shelf, tone filter, limiter, then the
 * blend with the dry input. Intermediate signals live in shared scratch buffers: 0 and 1 hold the
 * trimmed input, 2 + 2b and 3 + 2b the two channels of band b, 12 and 13 the recombined wet
 * signal; mono uses the first of each pair. tick() must have run before, because the gains, the
 * band count and the set of active bands are read here as it left them.
 */
#include "effect/dsp/VortiganDsp.h"

#include "effect/dsp/BandGroup.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"

#include <cmath>
#include <xmmintrin.h>

using quarnel::dsp::BasicMixing;
using quarnel::dsp::BasicMixingAlign;

// ---------------------------------------------------------------------------
// Core signal path

void VortiganDsp::add_denormal(float* buf, long nbr_spl) const
{
	// Up to the last pair before the final two samples, +1e-10 and -1e-10 alternately;
	// four at a time first (x - d and x + -d are the same number).
	const long end = (nbr_spl > 2) ? ((nbr_spl - 1) / 2) * 2 : 0;
	// Alternating signs keep the offset free of DC, and 1e-10 lies far above the subnormal range
	// that slows down decaying filters. With 8 samples, end is (7 / 2) * 2 = 6: the vector loop
	// covers 0 to 3, the pair loop 4 and 5, and samples 6 and 7 keep their value.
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
	// Bands beyond the active count still get a bypass call of the same length. Their buffers are
	// cleared so that no audio stays in them from a block where more bands were active.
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
	// Feedback is taken after the limiter and before the dry mix, so the loop carries the limited
	// wet signal without the direct input.
	if (_feedback_line.is_active()) {
		const float* fb_arr[2] = {a12, a13};
		_feedback_line.read_feedback_stereo(fb_arr, n);
	}
	const float* wet_c_arr[2] = {a12, a13};
	process_output_stereo(out_ptr_arr, wet_c_arr, in_ptr_arr, n, mix_flag);
	// Dry and wet gains both contain the master volume; the inverse takes it out again for the
	// analyser.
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
			// Feedback goes into a copy, so x still holds the band without it when
			// process_block_mono() receives both.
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

// Writes the dry signal first, then adds the wet one on top. mix_flag therefore matters for the
// dry step alone: it chooses between adding to the output buffer and overwriting it. No wet gain
// appears here because tick() hands it to the bands and the feedback line.
void VortiganDsp::process_output_stereo(float** out_ptr_arr, const float* const* wet_ptr_arr,
                                        const float* const* dry_ptr_arr, long nbr_spl, bool mix_flag)
{
	const int32_t n = int32_t(nbr_spl);
	float* o0 = out_ptr_arr[0];
	float* o1 = out_ptr_arr[1];
	// A zero step means the dry gain is at rest. Otherwise the gain is read before and after
	// advancing by n samples and ramped between the two, which avoids a jump at the block edge.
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

// Advances the same _dry_vol_inertia as the stereo version, so a sub-block must pass through one
// of the two, not both.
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
	// While the flag is up the scan is skipped. A magnitude of exactly 1.0 already counts, and the
	// first hit ends the loop.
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
