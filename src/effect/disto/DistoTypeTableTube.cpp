// Types 38 to 74: the algorithms inside the three-stage tube amplifier.
// Filled by the tube-amplifier wrapper; null entries build the pass-through.

#include "effect/disto/DistoTypeTable.h"

const DistoTypeTable::SetupFnc DistoTypeTable::_tube_arr[DistoTypeTable::NBR_ALGOS] = {};
