#pragma once

// Shared checks for distortion processors: block path against sample path,
// in-place against out-of-place, finite output on hostile input.

#include "effect/disto/DistoDspInterface.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace disto_test {

typedef std::function<std::unique_ptr<DistoDspInterface>()> Maker;

template <class C>
Maker maker()
{
	return [] { return std::unique_ptr<DistoDspInterface>(new C); };
}

// The controls most checks run with, at 44.1 kHz, then the update.
inline void set_controls(DistoDspInterface& d, float additional, float bias, float pre_gain)
{
	d.do_set_sample_freq(44100.0f);
	d.do_set_additional_parameter(additional);
	d.do_set_bias(bias);
	d.do_set_pre_gain(pre_gain);
	d.do_update();
}

// A test signal: sine plus noise, with the given peak level.
inline std::vector<float> make_signal(size_t len, float peak, uint32_t seed = 1)
{
	std::mt19937 rng(seed);
	std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
	std::vector<float> v(len);
	for (size_t i = 0; i < len; ++i) {
		const float s = std::sin(0.031f * static_cast<float>(i)) * 0.7f + dist(rng) * 0.3f;
		v[i] = s * peak;
	}
	return v;
}

using testsupport::same_bits;

// Block lengths that cover the unrolled remainders, then longer ones.
inline std::vector<long> block_lengths()
{
	return {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 64, 100, 1};
}

// Processes the signal as consecutive blocks with do_process_block (out of
// place, or in place), or sample by sample with do_process_sample.
enum class Path { SAMPLE,
	              BLOCK,
	              BLOCK_IN_PLACE };

inline std::vector<float> run(DistoDspInterface& d, const std::vector<float>& in, Path path)
{
	std::vector<float> out(in.size(), 12345.0f);
	size_t pos = 0;
	const auto lens = block_lengths();
	size_t li = 0;
	while (pos < in.size()) {
		long n = lens[li++ % lens.size()];
		n = std::min<long>(n, static_cast<long>(in.size() - pos));
		switch (path) {
		case Path::SAMPLE:
			for (long k = 0; k < n; ++k) {
				out[pos + k] = d.do_process_sample(in[pos + k]);
			}
			break;
		case Path::BLOCK:
			d.do_process_block(&out[pos], &in[pos], n);
			break;
		case Path::BLOCK_IN_PLACE:
			std::memcpy(&out[pos], &in[pos], sizeof(float) * n);
			d.do_process_block(&out[pos], n);
			break;
		}
		pos += n;
	}
	return out;
}

// setup: called on each fresh object before processing (controls, rate, update).
inline void expect_paths_agree(const std::string& name, const Maker& make,
                               const std::function<void(DistoDspInterface&)>& setup,
                               bool compare_sample_path = true, float peak = 1.5f)
{
	SCOPED_TRACE(name);
	const auto in = make_signal(600, peak);
	auto a = make();
	auto b = make();
	auto c = make();
	setup(*a);
	setup(*b);
	setup(*c);
	const auto blk = run(*a, in, Path::BLOCK);
	const auto ip = run(*b, in, Path::BLOCK_IN_PLACE);
	int bad = 0;
	for (size_t i = 0; i < in.size() && bad < 5; ++i) {
		if (!same_bits(blk[i], ip[i])) {
			ADD_FAILURE() << "in-place differs at " << i << ": " << blk[i] << " vs " << ip[i];
			++bad;
		}
	}
	if (compare_sample_path) {
		const auto smp = run(*c, in, Path::SAMPLE);
		for (size_t i = 0; i < in.size() && bad < 5; ++i) {
			if (!same_bits(blk[i], smp[i])) {
				ADD_FAILURE() << "sample path differs at " << i << ": " << blk[i] << " vs "
							  << smp[i];
				++bad;
			}
		}
	}
}

// Silence, full scale (constant and alternating), and loud noise give finite output.
inline void expect_finite_output(const std::string& name, const Maker& make,
                                 const std::function<void(DistoDspInterface&)>& setup)
{
	SCOPED_TRACE(name);
	std::vector<std::vector<float>> inputs;
	inputs.push_back(std::vector<float>(512, 0.0f));
	inputs.push_back(std::vector<float>(512, 1.0f));
	std::vector<float> alt(512);
	for (size_t i = 0; i < alt.size(); ++i) {
		alt[i] = (i & 1) ? -1.0f : 1.0f;
	}
	inputs.push_back(alt);
	inputs.push_back(make_signal(2048, 1.0f, 7));
	inputs.push_back(make_signal(2048, 30.0f, 9));
	for (size_t k = 0; k < inputs.size(); ++k) {
		auto d = make();
		setup(*d);
		auto out = inputs[k];
		d->do_process_block(out.data(), static_cast<long>(out.size()));
		for (size_t i = 0; i < out.size(); ++i) {
			if (!std::isfinite(out[i])) {
				ADD_FAILURE() << "input " << k << " sample " << i << " gives " << out[i];
				break;
			}
		}
	}
}

}  // namespace disto_test
