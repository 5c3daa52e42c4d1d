#pragma once

// The building functions of the 112 distortion types, by family. Each family
// lives in its own translation unit and fills its slice; an entry is null
// while the type is not available in this build.

#include "effect/disto/DistoFactory.h"

struct DistoTypeTable {
	enum {
		NBR_TYPES = 112,
		NBR_ALGOS = 37,
		FAMILY_PLAIN_BEG = 1,
		FAMILY_TUBE_BEG = 38,
		FAMILY_FREQ_SHIFT_BEG = 75
	};

	typedef DistoFactory::SetupFnc SetupFnc;

	// Type 0, the pass-through.
	static const SetupFnc _none;
	// Indexed by algorithm (type - 1, type - 38, type - 75).
	static const SetupFnc _plain_arr[NBR_ALGOS];
	static const SetupFnc _tube_arr[NBR_ALGOS];
	static const SetupFnc _freq_shift_arr[NBR_ALGOS];
};
