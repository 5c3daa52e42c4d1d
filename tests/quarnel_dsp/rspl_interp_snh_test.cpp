// Fixed-point numbers, the two interpolators and the sample-and-hold stage.
#include "lib/quarnel/dsp/rspl/Interpolators.h"
#include "lib/quarnel/dsp/rspl/SnhTool.h"
#include "lib/quarnel/math/FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using quarnel::math::FixedPoint;
using namespace quarnel::dsp::rspl;

TEST(FixedPoint, ConversionsAndArithmetic)
{
	struct Case {
		double x;
		int32_t ip;
		uint32_t fp;
	};
	// The integer part is rounded down and the fraction counts upwards from it in units of 1/2^32,
	// also for negative numbers: -0.25 is -1 + 0.75, and 0.75 * 2^32 is 0xC0000000. The fourth row
	// is the smallest step above 3.
	const Case cases[] = {
		{0.0, 0, 0},
		{1.5, 1, 0x80000000u},
		{-0.25, -1, 0xC0000000u},
		{3.0 + 1.0 / 4294967296.0, 3, 1},
		{-2.0, -2, 0},
	};
	for (const Case& c : cases) {
		const FixedPoint f(c.x);
		EXPECT_EQ(c.ip, f.get_int_val()) << c.x;
		EXPECT_EQ(c.fp, f.get_frac_val()) << c.x;
		EXPECT_EQ(c.x, f.get_val_dbl());
	}
	EXPECT_EQ(0.5f, FixedPoint(7.5).get_frac_val_flt());

	// Carry into the integer part, products by integers, halving with the sign kept.
	EXPECT_EQ(FixedPoint(2.25), FixedPoint(1.5) + FixedPoint(0.75));
	EXPECT_EQ(FixedPoint(-4.5), FixedPoint(1.5) * -3);
	EXPECT_EQ(FixedPoint(-0.75), FixedPoint(-1.5).half());
	// The lowest bit is dropped: raw 3 halves to raw 1.
	EXPECT_EQ(FixedPoint::from_raw(1), FixedPoint::from_raw(3).half());
	// Out-of-range doubles are clipped instead of overflowing.
	EXPECT_EQ(2147483647, FixedPoint(1e20).get_int_val());
	EXPECT_EQ(-2147483647 - 1, FixedPoint(-1e20).get_int_val());
}

namespace {

// Ties an interpolator to the offset of its output. The four-point window has one sample before
// the interpolated interval, so at fraction 0 it returns the second sample of the window; the
// two-point one returns the first. The pointer is borrowed from a local of the test.
struct InterpCase {
	const char* name;
	InterpolatorInterface* interp;
	int first;  // the source sample heard at fraction 0
};

// Each sample holds its own index, so an output value is directly the position that was read.
std::vector<float> ramp_src(int len)
{
	std::vector<float> v(static_cast<size_t>(len));
	for (int k = 0; k < len; ++k) {
		v[size_t(k)] = float(k);
	}
	return v;
}

}  // namespace

TEST(Interpolators, ImpulseLengthAndGroupDelay)
{
	InterpolatorLerp lerp;
	InterpolatorHermite43 herm;
	EXPECT_EQ(2, lerp.get_impulse_len());
	EXPECT_EQ(FixedPoint(1.0), lerp.get_group_delay());
	EXPECT_EQ(4, herm.get_impulse_len());
	EXPECT_EQ(FixedPoint(2.0), herm.get_group_delay());
}

TEST(Interpolators, RateOneCopiesUntilTheWindowWouldPassTheSource)
{
	InterpolatorLerp lerp;
	InterpolatorHermite43 herm;
	const InterpCase cases[] = {{"lerp", &lerp, 0}, {"hermite", &herm, 1}};
	for (const InterpCase& c : cases) {
		const int src_len = 20;
		// Values beyond the source are NaN: reading them would show.
		std::vector<float> src(64, std::numeric_limits<float>::quiet_NaN());
		for (int k = 0; k < src_len; ++k) {
			src[size_t(k)] = std::sin(float(k) * 0.7f) + 0.1f * float(k);
		}
		std::vector<float> dst(64, -99.0f);
		float* d = dst.data();
		const float* s = src.data();
		c.interp->start(1);
		// The request for 64 samples is more than the source can feed, so the return value is set
		// by the window: 20 - 2 + 1 = 19 samples for the two-point interpolator and 20 - 4 + 1 =
		// 17 for the four-point one.
		const int32_t n = c.interp->process_block(&d, &s, 64, src_len, FixedPoint(0, 0),
		                                          FixedPoint(1, 0), FixedPoint(0, 0));
		EXPECT_EQ(src_len - c.interp->get_impulse_len() + 1, n) << c.name;
		for (int32_t k = 0; k < n; ++k) {
			EXPECT_EQ(src[size_t(k + c.first)], dst[size_t(k)]) << c.name << " " << k;
		}
		// The element after the last reported one must still hold its fill value, so the return
		// value and the amount written agree.
		EXPECT_EQ(-99.0f, dst[size_t(n)]) << c.name;

		// Stopping early: the block asked for fits, nbr_spl bounds the count.
		const int32_t n3 = c.interp->process_block(&d, &s, 3, src_len, FixedPoint(0, 0),
		                                           FixedPoint(1, 0), FixedPoint(0, 0));
		EXPECT_EQ(3, n3);
	}
}

TEST(Interpolators, GlidingRateReadsAtTheClosedFormPosition)
{
	// On a ramp both interpolators give back the read position itself.
	InterpolatorLerp lerp;
	InterpolatorHermite43 herm;
	const InterpCase cases[] = {{"lerp", &lerp, 0}, {"hermite", &herm, 1}};
	const std::vector<float> src = ramp_src(400);
	for (const InterpCase& c : cases) {
		std::vector<float> dst(100);
		float* d = dst.data();
		const float* s = src.data();
		const double pos = 2.25;
		const double rate = 0.75;
		const double step = 1.0 / 64;
		c.interp->start(1);
		const int32_t n = c.interp->process_block(&d, &s, 100, 400, FixedPoint(pos), FixedPoint(rate),
		                                          FixedPoint(step));
		// The last read position is about 152, well inside the 400 samples, so here the requested
		// count is the limit and not the source.
		ASSERT_EQ(100, n);
		for (int k = 0; k < n; ++k) {
			// The rate grows by step after each sample, so sample k has gathered step * (0 + 1 +
			// ... + (k - 1)). For k = 2 that is 2.25 + 1.5 + 1/64 = 3.765625, plus the window
			// offset.
			const double expected = pos + k * rate + step * k * (k - 1) / 2 + c.first;
			EXPECT_NEAR(expected, dst[size_t(k)], 1e-4) << c.name << " " << k;
		}
	}
}

TEST(Interpolators, HermiteCurveBetweenTheMiddleSamples)
{
	// Fraction 0 gives the second argument exactly and a fraction near 1 approaches the third; the
	// outer two shape the curve in between.
	EXPECT_EQ(2.0f, InterpolatorHermite43::interpolate(7, 2, -3, 5, 0));
	EXPECT_NEAR(-3.0f, InterpolatorHermite43::interpolate(7, 2, -3, 5, 0.999999f), 1e-4);
	// A parabola is followed exactly by the cubic at the half point.
	EXPECT_FLOAT_EQ(2.25f, InterpolatorHermite43::interpolate(0, 1, 4, 9, 0.5f));
}

// Sample-and-hold

TEST(SnhTool, HoldLengthRule)
{
	struct Case {
		int ovrspl_l2;
		double rate;
		int hold;
	};
	// The hold is the largest power of two not above 1 / rate, limited to 2^ovrspl_l2 and at least
	// 1. Rate 0.3 allows 3.33 and gives 2; rate 0.07 allows 14.3 and gives 8; rate 0.01 allows 100
	// but stops at 8 for an exponent of 3. Rate 0 is a case of its own and gives 1.
	const Case cases[] = {
		{3, 1.0, 1},
		{3, 0.6, 1},
		{3, 0.5, 2},
		{3, 0.3, 2},
		{3, 0.25, 4},
		{3, 0.1, 8},
		{3, 0.01, 8},
		{2, 0.1, 4},
		{3, 0.0, 1},
		{0, 0.1, 1},
		{3, 2.5, 1},
		{4, 0.05, 16},
		{4, 0.0625, 16},
		{4, 0.07, 8},
	};
	for (const Case& c : cases) {
		SnhTool snh;
		snh.set_ovrspl(c.ovrspl_l2);
		EXPECT_EQ(c.hold, snh.compute_hold_len(FixedPoint(c.rate))) << c.ovrspl_l2 << " " << c.rate;
	}
}

TEST(SnhTool, WithoutOversamplingTheDataPassUnchanged)
{
	SnhTool snh;
	snh.set_nbr_chn(2);
	snh.set_ovrspl(0);
	std::vector<float> a = ramp_src(100);
	std::vector<float> b(100, 3.0f);
	float* p[2] = {a.data(), b.data()};
	// Rate 0.1 would call for a hold of 8 with an exponent of 3. With exponent 0 the limit is 1,
	// so nothing is held and no cross-fade starts.
	snh.process_data(p, 100, FixedPoint(0.1), FixedPoint(0, 0));
	EXPECT_EQ(ramp_src(100), a);
	EXPECT_EQ(std::vector<float>(100, 3.0f), b);
}

namespace {

// The transition output of the naive rule, written out for a single channel.
std::vector<float> expected_transition(const std::vector<float>& in, int beg, float x0, float step,
                                       int short_len, int ratio)
{
	std::vector<float> out(in);
	float x = x0;
	float a = 0;
	float b = 0;
	for (int i = beg; i < beg + 256; ++i) {
		const int k = i - beg;
		// a follows the short hold and b the long one, which is refreshed once every ratio short
		// groups. With lengths 1 and 4, sample 5 has a = in[5] and b = in[4].
		if (k % short_len == 0) {
			a = in[size_t(i)];
			if ((k / short_len) % ratio == 0) {
				b = a;
			}
		}
		// x is the weight of the short hold and is advanced after use, so the first sample gets x0
		// itself. Steps of 1/256 are exact in float, and 256 of them end precisely on 0 or 1.
		out[size_t(i)] = x * (a - b) + b;
		x += step;
	}
	return out;
}

}  // namespace

TEST(SnhTool, TransitionsCrossFadeOver256Samples)
{
	SnhTool snh;
	snh.set_nbr_chn(1);
	snh.set_ovrspl(3);

	// 1 -> 4: from the unheld signal (x = 1) to the 4-sample hold, across two blocks.
	const std::vector<float> in = ramp_src(512);
	std::vector<float> data = in;
	float* p = data.data();
	// This block covers 100 of the 256 transition samples. The fade position, the held values and
	// the phase have to survive until the next call, which does the remaining 156 before the
	// steady hold begins.
	snh.process_data(&p, 100, FixedPoint(0.25), FixedPoint(0, 0));
	EXPECT_TRUE(snh.is_in_transition());
	p = data.data() + 100;
	snh.process_data(&p, 412, FixedPoint(0.25), FixedPoint(0, 0));
	EXPECT_FALSE(snh.is_in_transition());
	EXPECT_EQ(4, snh.get_hold_len());
	std::vector<float> exp = expected_transition(in, 0, 1.0f, -1.0f / 256, 1, 4);
	for (int i = 256; i < 512; ++i) {
		// After the fade the output repeats the first sample of each group of four, so index 258
		// gives in[256].
		exp[size_t(i)] = in[size_t(i - i % 4)];
	}
	EXPECT_EQ(exp, data);

	// 4 -> 1: from the long hold (x = 0) back to the unheld signal.
	std::vector<float> data2 = in;
	p = data2.data();
	// The same object goes on from a hold of 4. The previous 512 samples ended on a group
	// boundary, so the new transition can start at sample 0.
	snh.process_data(&p, 512, FixedPoint(1.0), FixedPoint(0, 0));
	EXPECT_EQ(1, snh.get_hold_len());
	EXPECT_EQ(1.0f, snh.get_xfade_pos());
	std::vector<float> exp2 = expected_transition(in, 0, 0.0f, 1.0f / 256, 1, 4);
	EXPECT_EQ(exp2, data2);
}

TEST(SnhTool, ChangeInsideAHoldGroupFinishesTheGroupFirst)
{
	SnhTool snh;
	snh.set_nbr_chn(1);
	snh.set_ovrspl(2);
	std::vector<float> warm(512, 1.0f);
	float* p = warm.data();
	// The first 256 samples are the fade from 1 to 4 and the other 256 are 64 full groups, so the
	// phase is back at 0 when the real data begin.
	snh.process_data(&p, 512, FixedPoint(0.25), FixedPoint(0, 0));  // now holding 4
	ASSERT_EQ(4, snh.get_hold_len());

	std::vector<float> data = ramp_src(300);
	p = data.data();
	snh.process_data(&p, 2, FixedPoint(0.25), FixedPoint(0, 0));
	EXPECT_EQ(2, snh.get_phase());
	// The rate rises: one sample is left in the group, then the transition starts, and
	// while the block ends inside the group no transition starts.
	p = data.data() + 2;
	snh.process_data(&p, 1, FixedPoint(1.0), FixedPoint(0, 0));
	EXPECT_EQ(3, snh.get_phase());
	EXPECT_FALSE(snh.is_in_transition());
	p = data.data() + 3;
	// Index 3 completes the old group with the held 0. The transition then takes indices 4 to 259,
	// and from 260 on the input passes unchanged.
	snh.process_data(&p, 297, FixedPoint(1.0), FixedPoint(0, 0));
	EXPECT_EQ(0.0f, data[1]);
	EXPECT_EQ(0.0f, data[2]);
	EXPECT_EQ(0.0f, data[3]);
	EXPECT_FALSE(snh.is_in_transition());
	EXPECT_EQ(1, snh.get_hold_len());
	const std::vector<float> in = ramp_src(300);
	const std::vector<float> exp = expected_transition(in, 4, 0.0f, 1.0f / 256, 1, 4);
	for (int i = 4; i < 260; ++i) {
		EXPECT_EQ(exp[size_t(i)], data[size_t(i)]) << i;
	}
	for (int i = 260; i < 300; ++i) {
		EXPECT_EQ(in[size_t(i)], data[size_t(i)]) << i;
	}
}

TEST(SnhTool, BlockFormsEqualThePerSampleRule)
{
	const std::vector<float> in = ramp_src(700);
	for (int start_phase : {0, 1, 3}) {
		// Steady state: hold 8, from a phase inside a group over a range with a remainder.
		SnhTool a;
		a.set_ovrspl(3);
		std::vector<float> warm(600, 0.5f);
		float* w = warm.data();
		// The fade takes 256 of the 600 samples and the remaining 344 are 43 groups of 8, so the
		// tool stops at phase 0 with a hold of 8.
		a.process_data(&w, 600, FixedPoint(0.1), FixedPoint(0, 0));
		ASSERT_EQ(8, a.get_hold_len());
		std::vector<float> pre(size_t(start_phase), 2.0f);
		float* pp = pre.data();
		if (start_phase > 0) {
			// Moves the phase into a group and leaves 2.0 as the held value, so the block form
			// must first finish a group begun in an earlier call.
			a.process_data_steady_state_naive(&pp, 0, start_phase);
		}
		// Copying the tool gives both forms the same phase and held values; without that the
		// outputs could not be compared.
		SnhTool b = a;
		std::vector<float> da = in;
		std::vector<float> db = in;
		float* pa = da.data();
		float* pb = db.data();
		a.process_data_steady_state(&pa, 5, 650);
		b.process_data_steady_state_naive(&pb, 5, 650);
		EXPECT_EQ(db, da) << start_phase;
		EXPECT_EQ(b.get_phase(), a.get_phase());
	}

	// Transition: 8 -> 1 started, then long groups of 8 short groups of 1.
	SnhTool a;
	a.set_ovrspl(3);
	std::vector<float> warm(600, 0.5f);
	float* w = warm.data();
	a.process_data(&w, 600, FixedPoint(0.1), FixedPoint(0, 0));
	std::vector<float> one(1, 1.0f);
	float* po = one.data();
	a.process_data(&po, 1, FixedPoint(1.0), FixedPoint(0, 0));
	ASSERT_TRUE(a.is_in_transition());
	SnhTool b = a;
	std::vector<float> da = in;
	std::vector<float> db = in;
	float* pa = da.data();
	float* pb = db.data();
	// One transition sample is already done, so this run starts inside a long group, and it ends
	// at 204 of 256, inside both the transition and a long group.
	a.process_data_interpolate(&pa, 0, 203);
	b.process_data_interpolate_naive(&pb, 0, 203);
	EXPECT_EQ(db, da);
	EXPECT_EQ(b.get_xfade_pos(), a.get_xfade_pos());
}

TEST(SnhTool, BlockDataAndRateConversion)
{
	SnhTool snh;
	snh.set_ovrspl(3);
	int len = 0;
	int pos = 0;
	snh.compute_snh_data(len, pos, 64, FixedPoint(0.1), FixedPoint(0, 0));
	EXPECT_EQ(1, len);  // the hold length in force is still 1
	EXPECT_EQ(0, pos);

	SnhTool none;
	none.compute_snh_data(len, pos, 64, FixedPoint(0.1), FixedPoint(0, 0));
	EXPECT_EQ(1, len);

	const FixedPoint r0(0.125);
	const FixedPoint s0(1.0 / 1024);
	FixedPoint p(10.0);
	FixedPoint r = r0;
	FixedPoint s = s0;
	int32_t skip = -1;
	// With a hold of 4 and phase 1, three samples are left in the group, so reading resumes after
	// skip = 3. The position moves by 3 * r0 + (0 + 1 + 2) * s0. One new step then spans four old
	// ones, so the rate becomes 4 * r3 + (0 + 1 + 2 + 3) * s0 and the rate's step grows by 4 * 4 =
	// 16.
	snh.adjust_rate_param(skip, p, r, s, 4, 1);
	EXPECT_EQ(3, skip);
	EXPECT_EQ(FixedPoint(10.0) + r0 * 3 + s0 * 3, p);
	const FixedPoint r3 = r0 + s0 * 3;
	EXPECT_EQ(r3 * 4 + s0 * 6, r);
	EXPECT_EQ(s0 * 16, s);
}
