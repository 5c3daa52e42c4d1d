#pragma once

// The algorithms of this suite with a setup each, for the tests that run the
// same checks over all of them.

#include "effect/disto/DistoDspInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace disto_algos2 {

struct AlgoEntry {
	std::string name;
	std::function<std::unique_ptr<DistoDspInterface>()> make;
	// The block forms drive with g*x + g*b instead of (x + b)*g: equal to the
	// sample path only up to float rounding.
	bool block_rounds_differently;
	// Largest output magnitude for inputs of peak 1.5 and pre-gains up to 100
	// (a shaping table may overshoot its end values between its points).
	float bound;
};

const std::vector<AlgoEntry>& algo_catalogue();

// Sets rate, controls and update as the control-smoothing wrapper does.
void setup_algo(DistoDspInterface& d, float fs, float pre_gain, float bias, float alteration);

}  // namespace disto_algos2
