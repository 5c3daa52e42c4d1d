/*
 * Walks the algorithm numbers at compile time and makes one factory for each available algorithm
 * inside a given wrapper template. Each list is a function-local static, built at the first call
 * and returned by reference afterwards.
 */
#include "WrapCatalogue.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/DistoDspAmpTubeSim.h"
#include "effect/disto/DistoDspFreqShift2.h"

#include <utility>

namespace disto_wrap {

namespace {

template <template <class> class W, int A>
void add_entry(std::vector<WrapEntry>& v)
{
	if constexpr (DistoAlgoDef<A>::AVAILABLE) {
		typedef typename DistoAlgoDef<A>::Algo Algo;
		// The name table is read one place further than the algorithm number: algorithm 0 takes
		// entry 1.
		v.push_back(WrapEntry{DistType::_type_name_0_arr[A + 1], A,
		                      [] { return std::unique_ptr<DistoDspInterface>(new W<Algo>); }});
	}
}

// Identity wrapper: W<Algo> becomes the algorithm itself, so build() serves the plain list too.
template <class T>
using Bare = T;

template <template <class> class W, int... A>
std::vector<WrapEntry> build(std::integer_sequence<int, A...>)
{
	std::vector<WrapEntry> v;
	(add_entry<W, A>(v), ...);
	return v;
}

}  // namespace

const std::vector<WrapEntry>& tube_catalogue()
{
	static const auto v = build<DistoDspAmpTubeSim>(std::make_integer_sequence<int, DistoAlgo_NBR_ELT>());
	return v;
}

const std::vector<WrapEntry>& freq_shift_catalogue()
{
	static const auto v = build<DistoDspFreqShift2>(std::make_integer_sequence<int, DistoAlgo_NBR_ELT>());
	return v;
}

const std::vector<WrapEntry>& plain_catalogue()
{
	static const auto v = build<Bare>(std::make_integer_sequence<int, DistoAlgo_NBR_ELT>());
	return v;
}

}  // namespace disto_wrap
