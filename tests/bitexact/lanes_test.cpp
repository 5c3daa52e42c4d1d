// Lane kernels against the scalar code they stand for, on values the renders rarely reach:
// zeros, denormals, infinities, NaN, huge exponents, and envelopes with a hold time.

#include "effect/dsp/DynamicsLanes.h"
#include "lib/dsp/AllPassLanes.h"
#include "lib/dsp/EnvFollowerRms.h"
#include "lib/rizi/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using dsp::simd::F4;

// Lets the tests tell -0.0 from 0.0 and match NaNs by their bits, which a float comparison cannot
// do. The memcpy reads the representation without breaking the aliasing rules.
uint32_t bits_of(float x)
{
	uint32_t b;
	std::memcpy(&b, &x, sizeof(b));
	return b;
}

std::vector<float> awkward_values()
{
	const float inf = std::numeric_limits<float>::infinity();
	// The values sit around the limits of the format: 2^127 is finite and 2^128 overflows, 2^-126
	// is the smallest normal number and 2^-149 the smallest denormal, while 1.0737418e9 is 2^30
	// and 2.1e9 lies near the top of int32_t.
	std::vector<float> v = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 1.17549435e-38f, 1e-20f, 0.5f, 1.0f, -1.0f,
	                        1.5f, 3.0f, 10.0f, -10.0f, 126.9f, 127.0f, 128.0f, -126.0f, -149.0f, -150.0f,
	                        1e9f, -1e9f, 1.0737418e9f, -1.0737418e9f, 2.1e9f, 3e30f, -3e30f, inf, -inf,
	                        std::numeric_limits<float>::quiet_NaN(), 3.4e38f};
	uint32_t seed = 12345u;
	for (int i = 0; i < 400; ++i) {
		seed = seed * 1664525u + 1013904223u;
		float x;
		const uint32_t b = seed;
		std::memcpy(&x, &b, sizeof(x));
		v.push_back(x);  // any bit pattern
	}
	return v;
}

TEST(LanesTest, FastLogAndPowerKeepTheScalarBits)
{
	const std::vector<float> v = awkward_values();
	// The window moves by one value, not four, so away from the ends of the list a value passes
	// through all four lanes. The bound keeps the load of four floats inside the vector.
	for (size_t i = 0; i + 4 <= v.size(); i += 1) {
		const F4 x = F4::load(&v[i]);
		alignas(16) float lg[4];
		alignas(16) float pw[4];
		dynamics_lanes::flog2_lanes(x).store_a(lg);
		dynamics_lanes::fexp2_lanes(x).store_a(pw);
		for (int k = 0; k < 4; ++k) {
			const float s = v[i + size_t(k)];
			EXPECT_EQ(bits_of(rizi::fast_log2(s)), bits_of(lg[k])) << "log2 of " << s;
			EXPECT_EQ(bits_of(rizi::fast_pow2(s)), bits_of(pw[k])) << "pow2 of " << s;
		}
	}
}

TEST(LanesTest, EnvelopeStepsWithHoldKeepTheScalarBits)
{
	dsp::EnvFollowerRms ref[2];
	// Left runs without a hold and right with one of 0.002 s, about 88 samples at 44100 Hz, so the
	// two lanes must take different branches in the same step.
	const float hold_arr[2] = {0.0f, 0.002f};
	for (int c = 0; c < 2; ++c) {
		ref[c].set_sample_freq(44100.0f);
		ref[c].set_attack_time(0.001f * float(c + 1));
		ref[c].set_release_time(0.05f);
		ref[c].set_hold_time(hold_arr[c]);
		ref[c].clear_buffers();
	}
	dynamics_lanes::EnvLanes lanes;
	// step is given nothing but the input pair, so the coefficients, envelopes and hold counts
	// have to be in place before this call.
	lanes.load(ref[0], ref[1]);
	uint32_t seed = 99u;
	for (int i = 0; i < 5000; ++i) {
		seed = seed * 1664525u + 1013904223u;
		// Bursts and silences, so that holds start, run out and restart.
		const float level = ((i / 300) % 2 == 0) ? 1.0f : 0.001f;
		const float xl = float(int32_t(seed)) * (level / 2147483648.0f);
		// Right is exactly zero for 170 of every 510 samples, longer than its hold of about 88, so
		// the hold can run out within one silence.
		const float xr = ((i / 170) % 3 == 0) ? 0.0f : xl * 0.5f;
		const F4 e = lanes.step(F4::set(xl, xr));
		// The scalar step works on local hold counts; they are written back below together with
		// the envelopes, before the next sample needs them.
		int32_t h[2] = {ref[0].hold_cnt, ref[1].hold_cnt};
		const float el = dsp::EnvFollowerRms::step(ref[0].envelope, xl, ref[0].attack_coef, ref[0].release_coef,
		                                           ref[0].hold_len, h[0]);
		const float er = dsp::EnvFollowerRms::step(ref[1].envelope, xr, ref[1].attack_coef, ref[1].release_coef,
		                                           ref[1].hold_len, h[1]);
		ref[0].envelope = el;
		ref[1].envelope = er;
		ref[0].hold_cnt = h[0];
		ref[1].hold_cnt = h[1];
		// An assertion rather than an expectation: the envelope feeds back, so one wrong sample
		// would spoil those after it.
		ASSERT_EQ(bits_of(el), bits_of(e.lane0())) << "sample " << i;
		ASSERT_EQ(bits_of(er), bits_of(e.lane1())) << "sample " << i;
	}
	dsp::EnvFollowerRms back[2] = {ref[0], ref[1]};
	lanes.store(back[0], back[1]);
	for (int c = 0; c < 2; ++c) {
		EXPECT_EQ(ref[c].hold_cnt, back[c].hold_cnt);
		EXPECT_EQ(bits_of(ref[c].envelope), bits_of(back[c].envelope));
	}
	// Confirms that the right follower really had a hold; with a length of zero the test would
	// pass without exercising one.
	EXPECT_GT(ref[1].hold_len, 0);
}

TEST(LanesTest, AllPassLanesStoreOnlyTheMaskedFilters)
{
	dsp::AllPassZ2p f[4];
	dsp::AllPassZ2p ref[4];
	for (int k = 0; k < 4; ++k) {
		// Different coefficients per filter make the four lanes give different outputs for the
		// same input, so lanes in the wrong order are caught.
		f[k].a1 = 0.1f * float(k + 1);
		f[k].a2 = -0.3f + 0.05f * float(k);
		ref[k] = f[k];
	}
	dsp::AllPassZ2p* p[4] = {&f[0], &f[1], &f[2], &f[3]};
	dsp::AllPass2pLanes lanes;
	lanes.load(p);
	for (int i = 0; i < 100; ++i) {
		const float x = std::sin(0.1f * float(i));
		const F4 y = lanes.step(F4::set1(x));
		alignas(16) float t[4];
		y.store_a(t);
		for (int k = 0; k < 4; ++k) {
			ASSERT_EQ(bits_of(ref[k].process_sample(x)), bits_of(t[k]));
		}
	}
	// 0x5 is binary 0101, so bits 0 and 2 select filters 0 and 2. The loop advanced the lanes and
	// the reference filters but not f, so filters 1 and 3 must still hold their zero state.
	lanes.store(p, 0x5u);
	EXPECT_EQ(bits_of(ref[0].y1), bits_of(f[0].y1));
	EXPECT_EQ(bits_of(ref[2].y2), bits_of(f[2].y2));
	EXPECT_EQ(0.0f, f[1].y1);
	EXPECT_EQ(0.0f, f[3].x1);
}

}  // namespace
