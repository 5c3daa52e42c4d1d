// The band chains of one stereo sub-block. Every playing band first gets its split signal
// with its feedback subtracted and runs its chain up to the distortion; then the bands'
// distortions run, side by side where their types allow it (see
// BandDistoModule::process_group_stereo); then every band runs the rest of its chain and
// mixes into its split signal. Bands never share state within a sub-block, so the bits
// are those of running the bands one after the other.
#pragma once

#include "effect/dsp/BandModule.h"
#include "effect/dsp/FeedbackLine2.h"
#include "effect/dsp/ScratchArea.h"

class BandGroup {
public:
	enum {
		NBR_BANDS = 4
	};

	// Bands 0 to nbr_active - 1: those with active_arr set play, the others are bypassed
	// and their split signals (scratch 2 + 2 b and 3 + 2 b) silenced. key_l and key_r:
	// the gate keys.
	static void process_stereo(BandModule* band_arr, const bool* active_arr, int nbr_active,
	                           FeedbackLine2& feedback, ScratchArea& scratch, const float* key_l,
	                           const float* key_r, long n);
};
