// Types 38 to 74: the algorithms inside the three-stage tube amplifier, with
// the gain map of their plain type ("3x Valve" has a map of its own).
// Null entries (algorithms not in this build) build the pass-through.

#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/DistoDspAmpTubeSim.h"
#include "effect/disto/DistoDspInterpolator.h"
#include "effect/disto/DistoTypeTable.h"

#include <type_traits>

namespace {

enum {
	ALGO_VALVE = 36
};

template <int A>
constexpr DistoTypeTable::SetupFnc tube_setup()
{
	if constexpr (DistoAlgoDef<A>::AVAILABLE) {
		typedef DistoAlgoDef<A> Def;
		typedef typename std::conditional<A == ALGO_VALVE, DistoGainMap<DistoGainMapLog::MapAmpSimValve, 4, 40>,
		                                  typename Def::GainMap>::type GainMap;
		return &DistoFactoryHelper<DistoDspInterpolator<DistoDspAmpTubeSim<typename Def::Algo>, GainMap>>::setup_disto;
	} else {
		return nullptr;
	}
}

}  // namespace

#define DISTO_TUBE4(a) tube_setup<a>(), tube_setup<a + 1>(), tube_setup<a + 2>(), tube_setup<a + 3>()

const DistoTypeTable::SetupFnc DistoTypeTable::_tube_arr[DistoTypeTable::NBR_ALGOS] = {
	DISTO_TUBE4(0), DISTO_TUBE4(4), DISTO_TUBE4(8), DISTO_TUBE4(12), DISTO_TUBE4(16),
	DISTO_TUBE4(20), DISTO_TUBE4(24), DISTO_TUBE4(28), DISTO_TUBE4(32), tube_setup<36>()};

#undef DISTO_TUBE4
