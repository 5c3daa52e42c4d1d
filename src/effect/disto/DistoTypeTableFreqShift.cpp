// Types 75 to 111: the algorithms between the frequency shifters.
// Filled by the frequency-shift wrapper; null entries build the pass-through.

#include "effect/disto/DistoTypeTable.h"

const DistoTypeTable::SetupFnc DistoTypeTable::_freq_shift_arr[DistoTypeTable::NBR_ALGOS] = {};
