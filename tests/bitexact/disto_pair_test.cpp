// The joint left/right paths of the distortion types against the plain one-channel blocks:
// every type, through control ramps and steady stretches, odd block lengths, two rates,
// must give the same bits.

#include "effect/disto/DistoFactory.h"
#include "effect/disto/DistType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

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

// Compares representations, since == would accept 0.0 against -0.0 and reject two identical NaNs.
// The index is written to first just on a mismatch; otherwise it keeps the caller's value.
bool same_bits(const float* a, const float* b, long n, long& first)
{
	for (long i = 0; i < n; ++i) {
		if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
			first = i;
			return false;
		}
	}
	return true;
}

struct Controls
{
	float gain;
	float bias;
	float alteration;
};

// The setters run before do_update, so the new bias, parameter and gain are taken up together.
void apply(DistoDspInterface& d, const Controls& c)
{
	d.do_set_bias(c.bias);
	d.do_set_additional_parameter(c.alteration);
	d.do_set_pre_gain(c.gain);
	d.do_update();
}

class DistoPairTest : public ::testing::TestWithParam<int>
{
};

TEST_P(DistoPairTest, JointBlocksGiveTheBitsOfSeparateBlocks)
{
	const int type = GetParam();
	for (const float fs : {44100.0f, 176400.0f}) {
		// Fresh pairs for each rate, so no state from the 44100 Hz run leaks into the 176400 Hz
		// run.
		DistoDspPair ref;
		DistoDspPair dut;
		ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(ref, type));
		ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(dut, type));
		for (DistoDspPair* p : {&ref, &dut}) {
			for (int c = 0; c < 2; ++c) {
				(*p)[c]->do_set_sample_freq(fs);
				(*p)[c]->do_update();
			}
		}
		const long total = 3000;
		const std::vector<float> in_l = noise(total, 11u + uint32_t(type), 0.7f);
		// The right channel has its own seed and level, so a joint path that swapped or shared the
		// sides would not match.
		const std::vector<float> in_r = noise(total, 977u + uint32_t(type), 0.5f);
		std::vector<float> ref_l = in_l;
		std::vector<float> ref_r = in_r;
		std::vector<float> dut_l = in_l;
		std::vector<float> dut_r = in_r;
		const Controls ctl_arr[] = {{4.0f, 0.0f, 0.0f}, {15.0f, 0.3f, 0.5f}, {0.7f, -0.6f, 1.0f}, {40.0f, 0.1f, 0.2f}};
		// Single samples, odd lengths and long blocks follow each other, so block ends fall on
		// varied offsets: after the first four blocks pos is 1 + 64 + 37 + 128 = 230.
		const long len_arr[] = {1, 64, 37, 128, 5, 512, 300, 2, 200};
		long pos = 0;
		int step = 0;
		while (pos < total) {
			if (step % 3 == 0) {
				// Both sides get the same controls, which hold for three blocks: steps 0 to 2 use
				// entry 0, steps 3 to 5 entry 1, and step 12 is back at entry 0.
				const Controls& c = ctl_arr[(step / 3) % 4];
				for (DistoDspPair* p : {&ref, &dut}) {
					apply(*(*p)[0], c);
					apply(*(*p)[1], c);
				}
			}
			const long n = std::min(len_arr[step % 9], total - pos);
			ref[0]->do_process_block(ref_l.data() + pos, n);
			ref[1]->do_process_block(ref_r.data() + pos, n);
			// The partner is passed by reference and the call is made on the left processor. When
			// it returns false, neither buffer may have been touched, because the plain blocks
			// then process the same samples.
			if (!dut[0]->do_process_block_pair(*dut[1], dut_l.data() + pos, dut_r.data() + pos, n)) {
				dut[0]->do_process_block(dut_l.data() + pos, n);
				dut[1]->do_process_block(dut_r.data() + pos, n);
			}
			pos += n;
			++step;
		}
		// Shared by both checks. A message is built just when its check has failed, and by then
		// same_bits has stored the index for that side.
		long first = -1;
		EXPECT_TRUE(same_bits(ref_l.data(), dut_l.data(), total, first))
		    << DistType::_type_name_0_arr[type] << " at " << fs << " Hz, left, sample " << first;
		EXPECT_TRUE(same_bits(ref_r.data(), dut_r.data(), total, first))
		    << DistType::_type_name_0_arr[type] << " at " << fs << " Hz, right, sample " << first;
	}
}

// The end of Range is exclusive, so the types run from 0 to NBR_TYPES - 1.
INSTANTIATE_TEST_SUITE_P(AllTypes, DistoPairTest, ::testing::Range(0, DistType::NBR_TYPES));

TEST(DistoPairTest, RefusesAPartnerOfAnotherType)
{
	DistoDspPair a;
	DistoDspPair b;
	ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(a, 39));
	ASSERT_EQ(0, DistoFactory::use_instance().create_gain_mapped_disto(b, 40));
	float l[16] = {0.5f};
	float r[16] = {0.25f};
	EXPECT_FALSE(a[0]->do_process_block_pair(*b[1], l, r, 16));
	// A processor cannot be its own partner either: its one state would have to serve both sides.
	EXPECT_FALSE(a[0]->do_process_block_pair(*a[0], l, r, 16));
	EXPECT_EQ(0.5f, l[0]);
	EXPECT_EQ(0.25f, r[0]);
}

}  // namespace
