#pragma once

// Every available algorithm inside the tube amplifier and between the
// frequency shifters, bare (without the control-smoothing wrapper).

#include "effect/disto/DistoDspInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace disto_wrap {

struct WrapEntry {
	std::string name;
	int algo;  // 0 to 36
	std::function<std::unique_ptr<DistoDspInterface>()> make;
};

const std::vector<WrapEntry>& tube_catalogue();
const std::vector<WrapEntry>& freq_shift_catalogue();
const std::vector<WrapEntry>& plain_catalogue();

}  // namespace disto_wrap
