// A generator's draws, and the seeds it draws from: CI's bounded first ones, or as many as an
// environment variable NAME=COUNT[,SEED] asks for, from SEED (1 when not given) on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

// A draw: rng() % n, the same on every machine.
struct Draw {
	uint64_t x;
	uint64_t operator()(uint64_t n)
	{
		x = x * 6364136223846793005ull + 1442695040888963407ull;
		return (x >> 33) % n;
	}
	bool one_in(uint64_t n) { return (*this)(n) == 0; }
	template <class T, size_t N>
	T of(const T (&a)[N])
	{
		return a[(*this)(N)];
	}
};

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
