// The seeds a test's generator draws: CI's bounded first ones, or as many as an environment
// variable NAME=COUNT[,SEED] asks for, from SEED (1 when not given) on.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

// The seeds 1 to ci_count when `name` is not set (asked_flag false), else those it asks for.
inline std::vector<uint64_t> drawn_seeds(const char* name, uint64_t ci_count, bool& asked_flag)
{
	const char* const asked = std::getenv(name);
	asked_flag = asked != nullptr && asked[0] != '\0';
	uint64_t count = ci_count;
	uint64_t first = 1;
	if (asked_flag) {
		char* end = nullptr;
		count = std::strtoull(asked, &end, 10);
		first = (*end == ',') ? std::strtoull(end + 1, nullptr, 10) : 1;
	}
	std::vector<uint64_t> seeds;
	for (uint64_t k = 0; k < count; ++k) {
		seeds.push_back(first + k);
	}
	return seeds;
}

}  // namespace testsupport
