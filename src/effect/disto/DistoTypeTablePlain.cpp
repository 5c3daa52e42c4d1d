// Types 0 to 37: the pass-through and the algorithms alone.

#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/DistoDspInterpolator.h"
#include "effect/disto/DistoDspNone.h"
#include "effect/disto/DistoTypeTable.h"

#include <utility>

namespace {

// Maps an algorithm number at compile time to the setup function for that algorithm, wrapped with
// its gain map in the interpolator, or to null; the arrays below store these pointers.
template <int A>
constexpr DistoTypeTable::SetupFnc plain_setup()
{
	// The untaken branch is discarded, so an unavailable algorithm needs no Algo or GainMap in its
	// definition.
	if constexpr (DistoAlgoDef<A>::AVAILABLE) {
		typedef DistoAlgoDef<A> Def;
		return &DistoFactoryHelper<
			DistoDspInterpolator<typename Def::Algo, typename Def::GainMap>>::setup_disto;
	} else {
		return nullptr;
	}
}

}  // namespace

const DistoTypeTable::SetupFnc DistoTypeTable::_none =
	&DistoFactoryHelper<DistoDspInterpolator<DistoDspNone, DistoGainMapNone>>::setup_disto;

#define DISTO_PLAIN4(a) plain_setup<a>(), plain_setup<a + 1>(), plain_setup<a + 2>(), plain_setup<a + 3>()

// Entry i serves type i + 1: nine groups of four cover algorithms 0 to 35 and the last call adds
// 36. A missing entry would compile silently as null.
const DistoTypeTable::SetupFnc DistoTypeTable::_plain_arr[DistoTypeTable::NBR_ALGOS] = {
	DISTO_PLAIN4(0), DISTO_PLAIN4(4), DISTO_PLAIN4(8), DISTO_PLAIN4(12), DISTO_PLAIN4(16),
	DISTO_PLAIN4(20), DISTO_PLAIN4(24), DISTO_PLAIN4(28), DISTO_PLAIN4(32), plain_setup<36>()};

#undef DISTO_PLAIN4
