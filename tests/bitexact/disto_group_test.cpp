// The joint paths of the distortion types (left and right of one band, or the channels of
// several bands) against the plain one-channel blocks: every type, one to eight channels,
// through control ramps and steady stretches, odd block lengths, three rates, must give
// the same bits.

#include "effect/disto/DistoFactory.h"
#include "effect/disto/DistType.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The unsigned seed wraps at 2^32, so a given seed yields the same signal on each run. Read as
// signed and scaled by 2^-31, x lies between -1 and 1; the smoothing weights 0.6 and 0.4 add up to
// 1, so the output stays within amp.
std::vector<float> noise(long n, uint32_t seed, float amp)
{
	std::vector<float> v(static_cast<size_t>(n));
	float y = 0.0f;
	for (long i = 0; i < n; ++i) {
		seed = seed * 1664525u + 1013904223u;
		const float x = float(int32_t(seed)) * (1.0f / 2147483648.0f);
		y = 0.6f * y + 0.4f * x;
		v[size_t(i)] = y * amp;
	}
	return v;
}

struct Controls {
	float gain;
	float bias;
	float alteration;
};

// do_update comes after the three setters, so a single update covers the whole set of controls.
void apply(DistoDspInterface& d, const Controls& c)
{
	d.do_set_bias(c.bias);
	d.do_set_additional_parameter(c.alteration);
	d.do_set_pre_gain(c.gain);
	d.do_update();
}

class DistoGroupTest : public ::testing::TestWithParam<int> {
};

// nbr channels of one type (the elements of nbr / 2 + 1 pairs, each pair with controls of
// its own) through the joint path and through plain blocks.
void check_group(int type, int nbr, float fs)
{
	// Rounded up, so an odd count gets a full pair for its last channel: 3 channels give (3 + 1) /
	// 2 = 2 pairs, and the second element of pair 1 receives controls but no audio.
	const int nbr_pairs = (nbr + 1) / 2;
	// Two sets of processors, set up alike, because state carried from block to block must evolve
	// separately in the plain path and the joint path.
	std::vector<DistoDspPair> ref(static_cast<size_t>(nbr_pairs));
	std::vector<DistoDspPair> dut(static_cast<size_t>(nbr_pairs));
	for (int p = 0; p < nbr_pairs; ++p) {
		for (std::vector<DistoDspPair>* v : {&ref, &dut}) {
			DistoDspPair& pair = (*v)[size_t(p)];
			ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(pair, type));
			for (int c = 0; c < 2; ++c) {
				pair[c]->do_set_sample_freq(fs);
				pair[c]->do_update();
			}
		}
	}
	const long total = 3000;
	std::vector<std::vector<float>> ref_buf;
	std::vector<std::vector<float>> dut_buf;
	for (int c = 0; c < nbr; ++c) {
		// Seed and level depend on the channel, so swapped channels would show up: type 2, channel
		// 1 gets seed 11 + 14 + 131 = 156 and level 0.4.
		ref_buf.push_back(noise(total, 11u + uint32_t(type) * 7u + uint32_t(c) * 131u, 0.3f + 0.1f * float(c)));
	}
	dut_buf = ref_buf;
	const Controls ctl_arr[] = {{4.0f, 0.0f, 0.0f}, {15.0f, 0.3f, 0.5f}, {0.7f, -0.6f, 1.0f}, {40.0f, 0.1f, 0.2f}};
	// One round of lengths adds up to 1249 samples, so 3000 take two rounds and six more blocks,
	// the last cut from 512 to 267.
	const long len_arr[] = {1, 64, 37, 128, 5, 512, 300, 2, 200};
	long pos = 0;
	int step = 0;
	while (pos < total) {
		// Controls change at steps 0, 3, 6 and so on; the two blocks in between keep them. At step
		// 3, pair 0 takes entry 1 and pair 1 entry 2, so neighbouring pairs of a group run with
		// different settings.
		if (step % 3 == 0) {
			for (int p = 0; p < nbr_pairs; ++p) {
				const Controls& c = ctl_arr[(step / 3 + p) % 4];
				for (std::vector<DistoDspPair>* v : {&ref, &dut}) {
					apply(*(*v)[size_t(p)][0], c);
					apply(*(*v)[size_t(p)][1], c);
				}
			}
		}
		const long n = std::min(len_arr[step % 9], total - pos);
		// Room for eight channels, so nbr must not exceed 8.
		DistoDspInterface* proc_arr[8];
		float* buf_arr[8];
		for (int c = 0; c < nbr; ++c) {
			ref[size_t(c / 2)][c % 2]->do_process_block(ref_buf[size_t(c)].data() + pos, n);
			proc_arr[c] = dut[size_t(c / 2)][c % 2].get();
			buf_arr[c] = dut_buf[size_t(c)].data() + pos;
		}
		// A false return means the group was refused with buffers and state untouched. The plain
		// blocks then do the work; had the refused call altered something, the comparison below
		// would fail.
		if (!proc_arr[0]->do_process_block_group(proc_arr, buf_arr, nbr, n)) {
			for (int c = 0; c < nbr; ++c) {
				proc_arr[c]->do_process_block(buf_arr[c], n);
			}
		}
		pos += n;
		++step;
	}
	for (int c = 0; c < nbr; ++c) {
		EXPECT_TRUE(testsupport::bits_equal(ref_buf[size_t(c)], dut_buf[size_t(c)]))
			<< DistType::_type_name_0_arr[type] << ", " << nbr << " channels at " << fs << " Hz, channel " << c;
	}
}

TEST_P(DistoGroupTest, JointBlocksGiveTheBitsOfSeparateBlocks)
{
	const int type = GetParam();
	for (const float fs : {44100.0f, 176400.0f}) {
		for (int nbr : {2, 8}) {
			check_group(type, nbr, fs);
		}
	}
	for (int nbr : {1, 3, 4, 5, 6, 7}) {
		check_group(type, nbr, 48000.0f);
	}
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DistoGroupTest, ::testing::Range(0, DistType::NBR_TYPES));

TEST(DistoGroupTest, RefusesAPartnerOfAnotherType)
{
	DistoDspPair a;
	DistoDspPair b;
	ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(a, 39));
	ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(b, 40));
	float l[16] = {0.5f};
	float r[16] = {0.25f};
	float* buf_arr[2] = {l, r};
	DistoDspInterface* other_type[2] = {a[0].get(), b[1].get()};
	DistoDspInterface* twice[2] = {a[0].get(), a[0].get()};
	// The processor that receives the call must also be the first entry of the array; here a[0] is
	// called but stands second.
	DistoDspInterface* not_first[2] = {a[1].get(), a[0].get()};
	EXPECT_FALSE(a[0]->do_process_block_group(other_type, buf_arr, 2, 16));
	EXPECT_FALSE(a[0]->do_process_block_group(twice, buf_arr, 2, 16));
	EXPECT_FALSE(a[0]->do_process_block_group(not_first, buf_arr, 2, 16));
	EXPECT_EQ(0.5f, l[0]);
	EXPECT_EQ(0.25f, r[0]);
}

}  // namespace
