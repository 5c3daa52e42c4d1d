/*
 * Checks the bookkeeping of a channel list that stores pointers: the count, the activity mark and
 * one slot per channel up to MAX_NBR_CHN. No test reads or writes a sample, so the buffers stay
 * uninitialised and just their addresses matter. The rules at stake are what happens to slots
 * beyond the count and which parts each kind of copy takes over.
 */
#include "lib/quarnel/dsp/AudioDataMultiChn.h"

#include <gtest/gtest.h>

using quarnel::dsp::AudioDataMultiChn;

TEST(AudioDataMultiChn, NewObjectIsEmpty)
{
	const AudioDataMultiChn a;
	EXPECT_EQ(0, a.get_nbr_chn());
	EXPECT_EQ(AudioDataMultiChn::Activity(0), a.get_activity());
	EXPECT_TRUE(a.is_valid());
	for (int c = 0; c < AudioDataMultiChn::MAX_NBR_CHN; ++c) {
		EXPECT_EQ(nullptr, a.use_chn(c));
	}
	a.set_activity(AudioDataMultiChn::Activity_ACTIVE);  // allowed on a const object
	EXPECT_EQ(AudioDataMultiChn::Activity_ACTIVE, a.get_activity());
}

TEST(AudioDataMultiChn, ValidOnceEveryChannelInUseHasABuffer)
{
	float buf[4][8];
	AudioDataMultiChn a(4);
	EXPECT_EQ(4, a.get_nbr_chn());
	EXPECT_FALSE(a.is_valid());
	for (int c = 0; c < 4; ++c) {
		a.set_chn(c, buf[c]);
	}
	EXPECT_TRUE(a.is_valid());

	// Shrinking keeps the pointers beyond; growing again clears them.
	a.set_nbr_chn(2);
	EXPECT_TRUE(a.is_valid());
	EXPECT_EQ(buf[3], a.use_chn(3));
	a.set_nbr_chn(4);
	EXPECT_EQ(nullptr, a.use_chn(2));
	EXPECT_EQ(nullptr, a.use_chn(3));
	EXPECT_FALSE(a.is_valid());
}

TEST(AudioDataMultiChn, SetAllAddsTheOffset)
{
	float buf[2][128];
	float* list[2] = {buf[0], buf[1]};
	AudioDataMultiChn a;
	a.set_all(2, list, 64);
	// The offset counts samples and is added on the way in, so all four accessors return shifted
	// pointers.
	EXPECT_EQ(2, a.get_nbr_chn());
	EXPECT_EQ(buf[0] + 64, a.use_chn(0));
	EXPECT_EQ(buf[1] + 64, a.use_chn_ro(1));
	EXPECT_EQ(buf[1] + 64, a.use_chn_list()[1]);
	EXPECT_EQ(buf[0] + 64, a.use_chn_list_ro()[0]);
}

TEST(AudioDataMultiChn, CopiesTakeThePointersInUse)
{
	float x[8][4];
	AudioDataMultiChn three(3);
	for (int c = 0; c < 3; ++c) {
		three.set_chn_ro(c, x[c]);
	}
	three.set_activity(AudioDataMultiChn::Activity_SILENT);

	AudioDataMultiChn five(5);
	for (int c = 0; c < 5; ++c) {
		five.set_chn(c, x[3 + c]);
	}
	// Only the three slots in use at the source are replaced; slots 3 and 4 still point to x[3 +
	// 3] and x[3 + 4], and count and activity stay.
	five.copy_chn_data(three);
	EXPECT_EQ(5, five.get_nbr_chn());
	EXPECT_EQ(x[0], five.use_chn(0));
	EXPECT_EQ(x[2], five.use_chn(2));
	EXPECT_EQ(x[6], five.use_chn(3));
	EXPECT_EQ(x[7], five.use_chn(4));
	EXPECT_EQ(AudioDataMultiChn::Activity(0), five.get_activity());

	const AudioDataMultiChn copy(three);
	EXPECT_EQ(3, copy.get_nbr_chn());
	EXPECT_EQ(AudioDataMultiChn::Activity_SILENT, copy.get_activity());
	EXPECT_EQ(x[1], copy.use_chn(1));
	EXPECT_EQ(nullptr, copy.use_chn(3));

	AudioDataMultiChn assigned(5);
	for (int c = 0; c < 5; ++c) {
		assigned.set_chn(c, x[3 + c]);
	}
	// Unlike copy_chn_data(), assignment takes over the count too.
	assigned = three;
	EXPECT_EQ(3, assigned.get_nbr_chn());
	EXPECT_EQ(x[0], assigned.use_chn(0));
	EXPECT_EQ(x[6], assigned.use_chn(3));  // beyond the count: kept
}
