// Makes a new program by mutating the values of an existing one.
#pragma once

namespace rizi {

class ProgramSlot;

class PresetMutatorInterface {
public:
	PresetMutatorInterface() = default;
	virtual ~PresetMutatorInterface() = default;

	void mutate(ProgramSlot& dst, const ProgramSlot& src, float amount)
	{
		do_mutate(dst, src, amount);
	}
	// Mutates only the run of nbr_param parameters starting at first_param.
	void mutate(ProgramSlot& dst, const ProgramSlot& src, float amount, int first_param, int nbr_param)
	{
		do_mutate(dst, src, amount, first_param, nbr_param);
	}

protected:
	virtual void do_mutate(ProgramSlot& dst, const ProgramSlot& src, float amount) = 0;
	virtual void do_mutate(ProgramSlot& dst, const ProgramSlot& src, float amount,
	                       int first_param, int nbr_param) = 0;
};

}  // namespace rizi
