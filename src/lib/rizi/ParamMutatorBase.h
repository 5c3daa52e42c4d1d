// A mutator with its own pseudo-random generator, so a sequence of mutations is reproducible
// from construction. The generator starts from 1 for every mutator.
#pragma once

#include "lib/rizi/ParamMutatorInterface.h"

#include <cstdint>

namespace rizi {

class ParamMutatorBase : public ParamMutatorInterface {
public:
	ParamMutatorBase() = default;
	~ParamMutatorBase() override = default;

	int32_t get_rnd_state() const { return _rnd_state; }

protected:
	// One generator step: a uniform float in [0, 1].
	float gen_rnd()
	{
		const uint32_t next = uint32_t(_rnd_state) * 1103515245u + 12345u;
		_rnd_state = int32_t(next & 0x7FFFFFFFu);
		return float(double(_rnd_state) / 2147483647.0);
	}

private:
	int32_t _rnd_state = 1;
};

}  // namespace rizi
