/*
 * Checks the left/right to mid/side conversion and the mapping between distortion types and slots
 * against tables of inputs and exact results, in both directions and with out-of-range values.
 */
#include "effect/dsp/BandMidSideModule.h"
#include "effect/dsp/DistTypeMap.h"

#include <gtest/gtest.h>

namespace {

TEST(BandMidSideModule, Conversions)
{
	BandMidSideModule ms;
	struct Case {
		float l, r, m, s;
	};
	// These values halve exactly in binary, so the exact comparisons hold.
	const Case cases[] = {{1, 1, 1, 0}, {1, -1, 0, 1}, {0.5f, 0.25f, 0.375f, 0.125f}};
	for (const Case& c : cases) {
		float a = c.l, b = c.r;
		ms.process_block_lr_to_ms(&a, &b, 1);
		EXPECT_EQ(c.m, a);
		EXPECT_EQ(c.s, b);
		ms.process_block_ms_to_lr(&a, &b, 1);
		EXPECT_EQ(c.l, a);
		EXPECT_EQ(c.r, b);
	}
	float a = 3, b = 4;
	ms.process_block_lr_to_ms(&a, &b, 0);
	ms.process_block_ms_to_lr(&a, &b, -1);
	EXPECT_EQ(3, a);
	EXPECT_EQ(4, b);
}

TEST(DistTypeMap, TypeToSlot)
{
	// Types 38 to 74 move up by 13 and 75 to 111 by 26: 74 gives 87, 111 gives 137.
	const int cases[][2] = {{-5, 0}, {0, 0}, {1, 1}, {37, 37}, {38, 51}, {74, 87}, {75, 101}, {111, 137}, {112, 1}, {1000, 1}};
	for (const auto& c : cases) {
		EXPECT_EQ(c[1], DistTypeMap::convert_type_to_slot(c[0])) << c[0];
	}
}

TEST(DistTypeMap, SlotToType)
{
	// A slot in a gap falls back to the last type before it: 40 and 50 give 37.
	const int cases[][2] = {{-1, 0}, {0, 0}, {1, 1}, {37, 37}, {38, 37}, {40, 37}, {50, 37}, {51, 38}, {53, 40}, {88, 74}, {100, 74}, {101, 75}, {137, 111}, {138, 111}, {150, 111}, {151, 0}, {500, 0}};
	for (const auto& c : cases) {
		EXPECT_EQ(c[1], DistTypeMap::convert_slot_to_type(c[0])) << c[0];
	}
}

TEST(DistTypeMap, EveryTypeRoundTrips)
{
	for (int t = 0; t < 112; ++t) {
		EXPECT_EQ(t, DistTypeMap::convert_slot_to_type(DistTypeMap::convert_type_to_slot(t)));
	}
}

}  // namespace
