// One mutation rule per parameter. A rule object may serve several parameters: they then draw
// from its one random generator, in the order they are mutated.
#pragma once

#include "lib/basic/SharedPtr.h"
#include "lib/rizi/ParamMutatorInterface.h"

namespace rizi {

template <int N>
class ParamMutatorList {
public:
	static constexpr int NBR_PARAM = N;
	typedef basic::SharedPtr<ParamMutatorInterface> MutatorSPtr;

	ParamMutatorList() = default;
	virtual ~ParamMutatorList()
	{
		// Last entry first.
		for (int i = N - 1; i >= 0; --i) {
			_mutator_arr[i].destroy();
		}
	}
	ParamMutatorList(const ParamMutatorList&) = delete;
	ParamMutatorList& operator=(const ParamMutatorList&) = delete;

	MutatorSPtr _mutator_arr[N];
};

}  // namespace rizi
