// Makes a random variant of a program of N parameters, each value through its own rule.
// The owner fills the rules (use_list()) before the first mutation.
//
// Audio thread: a mutation allocates nothing.
#pragma once

#include "lib/rizi/PresetMutatorBase.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/zomi/ParamMutatorList.h"

namespace rizi {

template <int N>
class PresetMutator : public PresetMutatorBase {
public:
	PresetMutator() = default;
	~PresetMutator() override = default;
	PresetMutator(const PresetMutator&) = delete;
	PresetMutator& operator=(const PresetMutator&) = delete;

	ParamMutatorList<N>& use_list() { return _list; }
	const ParamMutatorList<N>& use_list() const { return _list; }

protected:
	void do_mutate(ProgramSlot& dst, const ProgramSlot& src, float amount) override
	{
		do_mutate(dst, src, amount, 0, N);
	}

	// Values outside the list, outside either program, or without a rule are left alone.
	void do_mutate(ProgramSlot& dst, const ProgramSlot& src, float amount, int first,
	               int count) override
	{
		int end = first + count;
		if (end > N) {
			end = N;
		}
		if (end > dst.get_nbr_param()) {
			end = dst.get_nbr_param();
		}
		if (end > src.get_nbr_param()) {
			end = src.get_nbr_param();
		}
		for (int i = (first < 0) ? 0 : first; i < end; ++i) {
			ParamMutatorInterface* mut_ptr = _list._mutator_arr[i].get();
			if (mut_ptr != nullptr) {
				dst[i] = mut_ptr->mutate(src[i], amount);
			}
		}
	}

private:
	ParamMutatorList<N> _list;
};

}  // namespace rizi
