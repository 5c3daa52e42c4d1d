/*
 * Checks the contract of the DistoDspInterface base class and of DistoDspNone, the processor that
 * leaves the signal alone. A small subclass that doubles its input shows what the defaults do when
 * the optional controls are not overridden, and DistoDspNone must return its input bit for bit
 * through the block and sample paths, whatever the drive.
 */
#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoDspNone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Overrides only the pure operations.
class MinimalDisto : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}
	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = src[i] * 2;
		}
	}
	// Forwarding with dst equal to src works because each sample is read before its own slot is
	// written.
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return x * 2; }
	float do_process_sample_tube(float x) override { return x * 2; }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float) override {}
};

}  // namespace

TEST(DistoDspInterface, DefaultsAnswerNoCapabilitiesAndIgnoreControls)
{
	MinimalDisto d;
	DistoDspInterface& i = d;
	EXPECT_FALSE(i.do_has_bias());
	EXPECT_FALSE(i.do_has_additional_parameter());
	// These optional setters must leave the result untouched: 0.25 still gives 0.5.
	i.do_set_bias(0.7f);
	i.do_set_additional_parameter(0.3f);
	i.do_update();
	EXPECT_EQ(i.do_process_sample(0.25f), 0.5f);
}

TEST(DistoDspNone, CopiesOutOfPlaceAndKeepsInPlace)
{
	DistoDspNone none;
	DistoDspInterface& d = none;
	// The tiny value and the negative zero catch a path that does arithmetic or flushes values;
	// memcmp sees the sign of zero, which == would not.
	std::vector<float> src{0.5f, -1.0f, 3.0f, 1e-30f, -0.0f};
	// Filled with 9 so that samples left unwritten are noticed.
	std::vector<float> dst(src.size(), 9.0f);
	d.do_set_pre_gain(100.0f);
	d.do_process_block(dst.data(), src.data(), static_cast<long>(src.size()));
	EXPECT_EQ(0, std::memcmp(dst.data(), src.data(), src.size() * sizeof(float)));
	std::vector<float> buf = src;
	d.do_process_block(buf.data(), static_cast<long>(buf.size()));
	EXPECT_EQ(0, std::memcmp(buf.data(), src.data(), src.size() * sizeof(float)));
	// The two-pointer form must also accept the same buffer for both.
	d.do_process_block(buf.data(), buf.data(), static_cast<long>(buf.size()));
	EXPECT_EQ(0, std::memcmp(buf.data(), src.data(), src.size() * sizeof(float)));
}

TEST(DistoDspNone, SamplePathsReturnTheInputForAnyDrive)
{
	DistoDspNone d;
	for (float g : {0.1f, 1.0f, 1000.0f}) {
		d.do_set_pre_gain(g);
		d.do_update();
		EXPECT_EQ(d.do_process_sample(0.75f), 0.75f);
		EXPECT_EQ(d.do_process_sample_tube(-0.75f), -0.75f);
	}
	EXPECT_FALSE(d.do_has_bias());
	EXPECT_FALSE(d.do_has_additional_parameter());
}
