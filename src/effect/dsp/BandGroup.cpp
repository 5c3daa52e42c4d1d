/*
 * Runs the bands of a sub-block stage by stage rather than band by band, so that the dynamics and
 * distortion stages can take several bands in one call. The playing bands are first packed into
 * dense arrays, and the later loops walk those. The work buffers carry the signal through the
 * chain, while the scratch split signals stay untouched until the final mix needs them.
 */
#include "effect/dsp/BandGroup.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"

using quarnel::dsp::BasicMixingAlign;

void BandGroup::process_stereo(BandModule* band_arr, const bool* active_arr, int nbr_active,
                               FeedbackLine2& feedback, ScratchArea& scratch, const float* key_l,
                               const float* key_r, long n)
{
	BandModule* run_arr[NBR_BANDS];
	int run_band_arr[NBR_BANDS];
	int nbr_run = 0;
	float* fb_l_arr[NBR_BANDS];
	float* fb_r_arr[NBR_BANDS];
	int fb_band_arr[NBR_BANDS];
	int nbr_fb = 0;
	for (int b = 0; b < nbr_active && b < NBR_BANDS; ++b) {
		float* l = scratch[2 + 2 * b].data();
		float* r = scratch[3 + 2 * b].data();
		BandModule& band = band_arr[b];
		if (active_arr[b]) {
			float* wl = band.use_work_buf(0);
			float* wr = band.use_work_buf(1);
			BasicMixingAlign::copy_2_2(wl, wr, l, r, int32_t(n));
			if (feedback.is_active(b)) {
				fb_l_arr[nbr_fb] = wl;
				fb_r_arr[nbr_fb] = wr;
				fb_band_arr[nbr_fb] = b;
				++nbr_fb;
			}
			run_arr[nbr_run] = &band;
			// Remembers the band number, since k counts playing bands only. With bands 0 and 2
			// playing, k = 1 stands for band 2, whose split signal is in scratch 6 and 7.
			run_band_arr[nbr_run] = b;
			++nbr_run;
		} else {
			band.process_block_bypass(n);
			BasicMixingAlign::clear(l, int32_t(n));
			BasicMixingAlign::clear(r, int32_t(n));
		}
	}
	// Feedback goes in before the gate and the compressor, so both act on the combined signal.
	if (nbr_fb > 0) {
		feedback.mix_feedback_stereo_group(fb_l_arr, fb_r_arr, fb_band_arr, nbr_fb, n);
	}
	for (int k = 0; k < nbr_run; ++k) {
		run_arr[k]->process_gate_stereo(run_arr[k]->use_work_buf(0), run_arr[k]->use_work_buf(1), key_l, key_r, n);
	}

	BandDynamic* dyn_arr[NBR_BANDS] = {};
	float* work_l_arr[NBR_BANDS] = {};
	float* work_r_arr[NBR_BANDS] = {};
	for (int k = 0; k < nbr_run; ++k) {
		dyn_arr[k] = &run_arr[k]->use_dynamic_rw();
		work_l_arr[k] = run_arr[k]->use_work_buf(0);
		work_r_arr[k] = run_arr[k]->use_work_buf(1);
	}
	BandDynamic::process_group(dyn_arr, work_l_arr, work_r_arr, nbr_run, n, false);
	for (int k = 0; k < nbr_run; ++k) {
		run_arr[k]->process_to_disto_stereo(work_l_arr[k], work_r_arr[k], n);
	}

	BandDistoModule* disto_arr[NBR_BANDS] = {};
	float* buf_l_arr[NBR_BANDS] = {};
	float* buf_r_arr[NBR_BANDS] = {};
	long len_arr[NBR_BANDS] = {};
	for (int k = 0; k < nbr_run; ++k) {
		BandModule& band = *run_arr[k];
		disto_arr[k] = &band.use_disto_rw();
		// Fetched after process_to_disto_stereo has run, because the distortion may work on
		// another buffer and length than the work buffers and n.
		buf_l_arr[k] = band.use_disto_buf(0, band.use_work_buf(0));
		buf_r_arr[k] = band.use_disto_buf(1, band.use_work_buf(1));
		len_arr[k] = band.get_disto_len(n);
	}
	BandDistoModule::process_group_stereo(disto_arr, buf_l_arr, buf_r_arr, len_arr, nbr_run);

	for (int k = 0; k < nbr_run; ++k) {
		run_arr[k]->process_from_disto_stereo(work_l_arr[k], work_r_arr[k], n);
	}
	BandDynamic::process_group(dyn_arr, work_l_arr, work_r_arr, nbr_run, n, true);
	for (int k = 0; k < nbr_run; ++k) {
		const int b = run_band_arr[k];
		run_arr[k]->process_mix_stereo(scratch[2 + 2 * b].data(), scratch[3 + 2 * b].data(), work_l_arr[k],
		                               work_r_arr[k], n);
	}
}
