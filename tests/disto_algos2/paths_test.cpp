// For every algorithm of the suite: block path against sample path over
// random block partitions, in place against out of place, no allocation
// while processing, and sample-rate changes from 8 kHz to 768 kHz and back.

#include "AlgoCatalogue.h"
#include "support/AllocCounter.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using disto_algos2::algo_catalogue;
using disto_algos2::AlgoEntry;
using disto_algos2::setup_algo;

struct Controls {
	float pre_gain;
	float bias;
	float alteration;
};

const Controls CONTROL_SETS[] = {
	{1.0f, 0.0f, 0.0f},
	{4.0f, 0.3f, 0.5f},
	{100.0f, -0.7f, 1.0f},
	{0.5f, 0.9f, 0.25f},
};

std::vector<float> make_signal(size_t len, float peak, uint32_t seed)
{
	std::mt19937 rng(seed);
	std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
	std::vector<float> v(len);
	for (size_t i = 0; i < len; ++i) {
		v[i] = (std::sin(0.021f * static_cast<float>(i)) * 0.7f + dist(rng) * 0.3f) * peak;
	}
	return v;
}

std::vector<long> random_partition(size_t len, uint32_t seed)
{
	std::mt19937 rng(seed);
	std::uniform_int_distribution<long> dist(1, 97);
	std::vector<long> parts;
	size_t pos = 0;
	while (pos < len) {
		long n = std::min<long>(dist(rng), static_cast<long>(len - pos));
		parts.push_back(n);
		pos += static_cast<size_t>(n);
	}
	return parts;
}

using testsupport::same_bits;

void expect_same(const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
	int bad = 0;
	for (size_t i = 0; i < a.size() && bad < 3; ++i) {
		if (!same_bits(a[i], b[i])) {
			ADD_FAILURE() << what << " differs at " << i << ": " << a[i] << " vs " << b[i];
			++bad;
		}
	}
}

TEST(AlgoPaths, BlockEqualsSampleAndInPlaceEqualsOutOfPlace)
{
	const auto in = make_signal(3000, 1.5f, 3);
	uint32_t seed = 11;
	for (const AlgoEntry& e : algo_catalogue()) {
		for (const Controls& c : CONTROL_SETS) {
			SCOPED_TRACE(e.name + " g=" + std::to_string(c.pre_gain) + " a=" + std::to_string(c.alteration));
			auto blk = e.make();
			auto ip = e.make();
			auto smp = e.make();
			setup_algo(*blk, 44100.0f, c.pre_gain, c.bias, c.alteration);
			setup_algo(*ip, 44100.0f, c.pre_gain, c.bias, c.alteration);
			setup_algo(*smp, 44100.0f, c.pre_gain, c.bias, c.alteration);

			std::vector<float> out_blk(in.size());
			std::vector<float> out_ip(in);
			std::vector<float> out_smp(in.size());
			size_t pos = 0;
			const auto parts = random_partition(in.size(), seed++);
			{
				testsupport::AllocScope scope;
				for (long n : parts) {
					blk->do_process_block(&out_blk[pos], &in[pos], n);
					ip->do_process_block(&out_ip[pos], n);
					pos += static_cast<size_t>(n);
				}
				for (size_t i = 0; i < in.size(); ++i) {
					// The block forms drive with g*x + g*b; feed the tube path
					// the same driven value where the sample entry rounds
					// differently.
					out_smp[i] = e.block_rounds_differently
					                 ? smp->do_process_sample_tube(c.pre_gain * in[i] + c.pre_gain * c.bias)
					                 : smp->do_process_sample(in[i]);
				}
				EXPECT_EQ(scope.count(), 0u);
			}
			expect_same(out_blk, out_ip, "in place");
			expect_same(out_blk, out_smp, "sample path");
		}
	}
}

TEST(AlgoPaths, SampleEntryIsTheDrivenTubePathUpToRounding)
{
	const auto in = make_signal(400, 1.0f, 5);
	for (const AlgoEntry& e : algo_catalogue()) {
		if (!e.block_rounds_differently || e.name == "Clicks" || e.name == "Freezer") {
			continue;  // Clicks add the click before the drive; the Freezer's cycle is chaotic
		}
		SCOPED_TRACE(e.name);
		auto a = e.make();
		auto b = e.make();
		setup_algo(*a, 44100.0f, 3.0f, 0.2f, 0.6f);
		setup_algo(*b, 44100.0f, 3.0f, 0.2f, 0.6f);
		for (float x : in) {
			const float ya = a->do_process_sample(x);
			const float yb = b->do_process_sample_tube((x + 0.2f) * 3.0f);
			ASSERT_EQ(ya, yb);
		}
	}
}

TEST(AlgoPaths, RateChangesKeepOutputFiniteAndBounded)
{
	const float rates[] = {8000.0f, 11025.0f, 44100.0f, 768000.0f, 8000.0f, 192000.0f, 22050.0f, 768000.0f, 44100.0f};
	for (const AlgoEntry& e : algo_catalogue()) {
		for (const Controls& c : CONTROL_SETS) {
			SCOPED_TRACE(e.name + " g=" + std::to_string(c.pre_gain) + " a=" + std::to_string(c.alteration));
			auto d = e.make();
			setup_algo(*d, 44100.0f, c.pre_gain, c.bias, c.alteration);
			uint32_t seed = 1;
			for (float fs : rates) {
				d->do_set_sample_freq(fs);
				d->do_update();
				auto buf = make_signal(2500, 1.5f, seed++);
				for (size_t pos = 0; pos < buf.size(); pos += 250) {
					d->do_process_block(&buf[pos], 250);
				}
				for (size_t i = 0; i < buf.size(); ++i) {
					ASSERT_TRUE(std::isfinite(buf[i])) << fs << " Hz, sample " << i;
					ASSERT_LE(std::fabs(buf[i]), e.bound) << fs << " Hz, sample " << i;
				}
				// Silence after signal decays without blowing up either.
				std::vector<float> sil(2000, 0.0f);
				d->do_process_block(sil.data(), static_cast<long>(sil.size()));
				for (float y : sil) {
					ASSERT_TRUE(std::isfinite(y)) << fs;
				}
			}
		}
	}
}

TEST(AlgoPaths, ClearThenSilenceMatchesAFreshObject)
{
	for (const AlgoEntry& e : algo_catalogue()) {
		if (e.name == "Clicks") {
			continue;  // its generators run on through a clear (by design)
		}
		SCOPED_TRACE(e.name);
		auto used = e.make();
		auto fresh = e.make();
		setup_algo(*used, 44100.0f, 4.0f, 0.1f, 0.3f);
		setup_algo(*fresh, 44100.0f, 4.0f, 0.1f, 0.3f);
		auto buf = make_signal(1000, 1.0f, 2);
		used->do_process_block(buf.data(), static_cast<long>(buf.size()));
		used->do_clear_buffers();
		std::vector<float> a(300, 0.0f);
		std::vector<float> b(300, 0.0f);
		used->do_process_block(a.data(), 300);
		fresh->do_process_block(b.data(), 300);
		if (e.name == "Decimator") {
			// Step corrections started before the clear finish their 16 samples.
			a.erase(a.begin(), a.begin() + 16);
			b.erase(b.begin(), b.begin() + 16);
		}
		if (e.name == "Freezer") {
			// Its envelope and reference gain stay by design; the driven
			// silence (bias * gain) is passed and recorded like any input.
			for (float y : a) {
				ASSERT_TRUE(std::isfinite(y));
				ASSERT_LE(std::fabs(y), 1.0f);
			}
			continue;
		}
		expect_same(a, b, "after clear");
	}
}

}  // namespace
