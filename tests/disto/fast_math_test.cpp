#include "effect/disto/DistoFastMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DistoFastMath, Pow2ExactAtIntegersAndTypicalBetween)
{
	for (int k = -126; k <= 127; ++k) {
		EXPECT_EQ(DistoFastMath::pow2(static_cast<float>(k)), std::ldexp(1.0f, k)) << k;
	}
	EXPECT_NEAR(DistoFastMath::pow2(0.5f), 1.41667f, 1e-5f);
	EXPECT_NEAR(DistoFastMath::pow2(-3.5f), 1.41667f / 16, 1e-6f);
	// Continuous at integers from below.
	EXPECT_NEAR(DistoFastMath::pow2(std::nextafter(3.0f, 0.0f)), 8.0f, 1e-5f);
}

TEST(DistoFastMath, Pow2SaturatesOutsideTheFloatRange)
{
	EXPECT_EQ(DistoFastMath::pow2(-200.0f), 0.0f);
	EXPECT_TRUE(std::isinf(DistoFastMath::pow2(200.0f)));
	EXPECT_TRUE(std::isnan(DistoFastMath::pow2(NAN)));
}

TEST(DistoFastMath, Log2ExactAtPowersOfTwoAndClose)
{
	for (int k = -126; k <= 127; ++k) {
		// Exact up to the rounding of the stored 1/3 and 2/3 (one ulp of 1).
		EXPECT_NEAR(DistoFastMath::log2(std::ldexp(1.0f, k)), static_cast<float>(k), 1.2e-7f) << k;
	}
	for (float r : {0.3f, 1.5f, 3.0f, 10.0f, 1000.0f}) {
		EXPECT_NEAR(DistoFastMath::log2(r), std::log2(r), 0.01f) << r;
	}
	// Monotonic across an octave boundary.
	EXPECT_LT(DistoFastMath::log2(std::nextafter(2.0f, 0.0f)), DistoFastMath::log2(2.0f) + 1e-6f);
}

TEST(DistoParkMiller, MinimalStandardSequence)
{
	DistoParkMiller a;
	EXPECT_EQ(a.get_state(), 1);
	EXPECT_EQ(a.next(), 16807);
	EXPECT_EQ(a.next(), 282475249);
	EXPECT_EQ(a.next(), 1622650073);
	// The generator's published check value after 10000 draws from 1.
	DistoParkMiller b;
	int32_t v = 0;
	for (int i = 0; i < 10000; ++i) {
		v = b.next();
	}
	EXPECT_EQ(v, 1043618065);
}
