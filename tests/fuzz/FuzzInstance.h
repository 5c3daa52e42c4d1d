// The one effect instance a fuzz target feeds, made on first use and kept for the whole run
// (making one per input would cost more than the input), at 44.1 kHz stereo with the build's
// factory banks. reset() puts it back to the first factory program between inputs and drops
// what the stand-in host recorded.
#pragma once

#include "support/EffectRig.h"
#include "support/Signals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

inline testsupport::EffectRig& instance()
{
	static testsupport::EffectRig* rig = [] {
		auto* r = new testsupport::EffectRig;
		if (r->start(44100.0f, 2) != 0) {
			std::fprintf(stderr, "the effect failed to start\n");
			std::abort();
		}
		r->settle();
		return r;
	}();
	return *rig;
}

inline const rizi::BankManager& factory_bank()
{
	static const rizi::BankManager bank = testsupport::EffectRig::load_factory_bank("static_presets");
	return bank;
}

inline void reset()
{
	instance().apply_program(factory_bank()[0]);
	// The stand-in host records every write to a host control for tests to look at; nothing
	// here looks, and over millions of inputs the record alone grew to a gigabyte.
	instance().use_host().clear_host_writes();
}

// Runs len samples of noise through the instance in blocks of 128; aborts on output that is
// not finite.
inline void run_audio(long len)
{
	static const std::vector<std::vector<float>> noise = {
		testsupport::lcg_noise(4096, 3, 0.5f), testsupport::lcg_noise(4096, 5, 0.5f)};
	std::vector<std::vector<float>> in = {
		std::vector<float>(noise[0].begin(), noise[0].begin() + len),
		std::vector<float>(noise[1].begin(), noise[1].begin() + len)};
	std::vector<std::vector<float>> out;
	instance().process(in, out, 128);
	for (const std::vector<float>& ch : out) {
		for (float x : ch) {
			if (!std::isfinite(x)) {
				std::fprintf(stderr, "output not finite: %g\n", double(x));
				std::abort();
			}
		}
	}
}

}  // namespace fuzz
