// Types 75 to 111: the algorithms between the frequency shifters, with the
// gain map of their plain type. Null entries (algorithms not in this build)
// build the pass-through.

#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/DistoDspFreqShift2.h"
#include "effect/disto/DistoDspInterpolator.h"
#include "effect/disto/DistoTypeTable.h"

namespace {

template <int A>
constexpr DistoTypeTable::SetupFnc freq_shift_setup()
{
	if constexpr (DistoAlgoDef<A>::AVAILABLE) {
		typedef DistoAlgoDef<A> Def;
		return &DistoFactoryHelper<
			DistoDspInterpolator<DistoDspFreqShift2<typename Def::Algo>, typename Def::GainMap>>::setup_disto;
	} else {
		return nullptr;
	}
}

}  // namespace

#define DISTO_FS4(a) freq_shift_setup<a>(), freq_shift_setup<a + 1>(), freq_shift_setup<a + 2>(), freq_shift_setup<a + 3>()

const DistoTypeTable::SetupFnc DistoTypeTable::_freq_shift_arr[DistoTypeTable::NBR_ALGOS] = {
	DISTO_FS4(0), DISTO_FS4(4), DISTO_FS4(8), DISTO_FS4(12), DISTO_FS4(16),
	DISTO_FS4(20), DISTO_FS4(24), DISTO_FS4(28), DISTO_FS4(32), freq_shift_setup<36>()};

#undef DISTO_FS4
