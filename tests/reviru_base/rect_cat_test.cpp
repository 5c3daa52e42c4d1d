// Dirty-rectangle stores: merge cases, overflow, and the swap between collecting and reading.
#include "lib/reviru/RectCat.h"
#include "lib/reviru/RectCatManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

using reviru::Rect;
using reviru::RectCat;
using reviru::RectCatManager;

std::vector<Rect> merged(const std::vector<Rect>& in)
{
	std::unique_ptr<RectCat> cat(new RectCat);
	for (const Rect& r : in) {
		cat->push_back_rect(r);
	}
	std::vector<Rect> out;
	// Ask for the count first, then read indices 0 to n - 1. The rectangles are copied out, so the
	// result outlives the store.
	const int32_t n = cat->get_nbr_rect();
	for (int32_t i = 0; i < n; ++i) {
		out.push_back(cat->get_rect(i));
	}
	return out;
}

// The rows follow one rule: two rectangles merge when their bounding box covers no more pixels
// than their two areas added up, shared pixels counting twice. Side by side gives 200 against 200
// and merges; the one-pixel gap gives 200 against 190 and does not; the diagonal pair gives 225
// against 200 and does not. In the grown-head row the head first skips its neighbour (300 against
// 200), takes the third to become 20 wide, and only then can absorb the second (300 against 300).
TEST(RectCat, MergesPairsThatCostNoExtraPixels)
{
	struct Case {
		const char* name;
		std::vector<Rect> in;
		std::vector<Rect> out;
	};
	const Case case_arr[] = {
		{"side by side", {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)}, {Rect(0, 0, 20, 10)}},
		{"diagonal overlap: corners outweigh the shared part",
	     {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)},
	     {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}},
		{"large overlap", {Rect(0, 0, 10, 10), Rect(0, 2, 10, 12)}, {Rect(0, 0, 10, 12)}},
		{"inside", {Rect(0, 0, 10, 10), Rect(2, 2, 8, 8)}, {Rect(0, 0, 10, 10)}},
		{"one-pixel gap", {Rect(0, 0, 10, 10), Rect(11, 0, 20, 10)}, {Rect(0, 0, 10, 10), Rect(11, 0, 20, 10)}},
		{"corner touch", {Rect(0, 0, 10, 10), Rect(10, 10, 20, 20)}, {Rect(0, 0, 10, 10), Rect(10, 10, 20, 20)}},
		{"part of an edge", {Rect(0, 0, 10, 10), Rect(10, 5, 20, 15)}, {Rect(0, 0, 10, 10), Rect(10, 5, 20, 15)}},
		{"grown head is compared again from the start",
	     {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10), Rect(10, 0, 20, 10)},
	     {Rect(0, 0, 30, 10)}},
		{"order follows the first of each group",
	     {Rect(50, 50, 60, 60), Rect(0, 0, 10, 10), Rect(60, 50, 70, 60), Rect(0, 10, 10, 20)},
	     {Rect(50, 50, 70, 60), Rect(0, 0, 10, 20)}},
		{"empty rectangles count 0 and fold into anything that spans them",
	     {Rect(5, 5, 5, 5), Rect(0, 0, 10, 10)},
	     {Rect(0, 0, 10, 10)}},
		{"duplicates", {Rect(1, 1, 4, 4), Rect(1, 1, 4, 4), Rect(1, 1, 4, 4)}, {Rect(1, 1, 4, 4)}},
		{"nothing", {}, {}},
	};
	for (const Case& c : case_arr) {
		// Comparing vectors checks the order of the results as well as their contents.
		EXPECT_EQ(merged(c.in), c.out) << c.name;
	}
}

TEST(RectCat, AreasDoNotOverflow)
{
	// The area of a window-wide invalidation does not fit in 32 bits.
	const Rect huge(-536870912, -536870912, 536870911, 536870911);
	// Each side is 1073741823 long. The cast has to come before the multiplication, or the product
	// would be formed in 32 bits.
	EXPECT_EQ(RectCat::rect_surf(huge), uint64_t(1073741823) * 1073741823);
	// An inverted side counts as 0. The next check inverts both sides, where -10 times -10 would
	// give a plausible 100, so each side has to be tested on its own.
	EXPECT_EQ(RectCat::rect_surf(Rect(10, 10, 0, 20)), 0u);
	EXPECT_EQ(RectCat::rect_surf(Rect(10, 10, 0, 0)), 0u);
	const Rect everything(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
	// Each side is 4294967295 long, which does not fit in int32_t, so even the subtraction of the
	// corners needs a wider type.
	EXPECT_EQ(RectCat::rect_surf(everything), uint64_t(UINT32_MAX) * uint64_t(UINT32_MAX));
	// Two such areas add up to more than 64 bits hold. A wrapped sum would come out smaller than
	// the bounding box and wrongly deny the merge.
	EXPECT_TRUE(RectCat::need_merge(everything, everything));
	EXPECT_TRUE(RectCat::need_merge(Rect(0, 0, 1, 1), everything));
	// A small box inside a huge one merges into it; two far-apart small ones do not merge.
	EXPECT_EQ(merged({Rect(0, 0, 10, 10), huge}), (std::vector<Rect>{huge}));
	// The bounding box would be 60010 on a side, 3601200100 pixels against 200. In signed 32 bits
	// that area would turn negative and look cheap.
	EXPECT_EQ(merged({Rect(-30000, -30000, -29990, -29990), Rect(30000, 30000, 30010, 30010)}).size(), 2u);
}

TEST(RectCat, OverflowCollapsesToOneFullRectangle)
{
	std::unique_ptr<RectCat> cat(new RectCat);
	// Far apart, so no two of them merge.
	for (int i = 0; i < RectCat::MAX_NBR_RECT; ++i) {
		// Boxes of 25 pixels alternate between two rows. Neighbours would need a 25 x 25 box, 625
		// pixels against 50; the nearest two in one row need 45 x 5, 225 against 50.
		cat->push_back_rect(Rect(i * 20, (i % 2) * 20, i * 20 + 5, (i % 2) * 20 + 5));
	}
	EXPECT_EQ(cat->get_nbr_rect(), RectCat::MAX_NBR_RECT);
	cat->push_back_rect(Rect(1, 1, 2, 2));  // the 2049th
	ASSERT_EQ(cat->get_nbr_rect(), 1);
	EXPECT_EQ(cat->get_rect(0), Rect(0, 0, 10000, 10000));
	cat->flush();
	EXPECT_EQ(cat->get_nbr_rect(), 0);
}

TEST(RectCatManager, AlternatesBetweenCollectingAndReading)
{
	std::unique_ptr<RectCatManager> mgr(new RectCatManager);
	// A new manager asks for an update before anything is pushed; the first pass then finds no
	// rectangle and clears the request.
	EXPECT_TRUE(mgr->is_update_needed());
	EXPECT_EQ(mgr->get_nbr_rect(), 0);
	EXPECT_FALSE(mgr->is_update_needed());

	mgr->push_back_rect(Rect(0, 0, 10, 10));
	mgr->push_back_rect(Rect(10, 0, 20, 10));
	EXPECT_TRUE(mgr->is_update_needed());
	// get_nbr_rect() is more than a getter: it swaps the stores and so begins a pass. Call it once
	// per pass and use get_rect() for the rest.
	ASSERT_EQ(mgr->get_nbr_rect(), 1);
	EXPECT_FALSE(mgr->is_update_needed());

	// Pushed during the pass: waits for the next one and leaves this one alone.
	mgr->push_back_rect(Rect(100, 100, 110, 110));
	EXPECT_TRUE(mgr->is_update_needed());
	EXPECT_EQ(mgr->get_rect(0), Rect(0, 0, 20, 10));

	ASSERT_EQ(mgr->get_nbr_rect(), 1);
	EXPECT_EQ(mgr->get_rect(0), Rect(100, 100, 110, 110));
	// The old rectangles were flushed when their store went back to collecting.
	EXPECT_EQ(mgr->get_nbr_rect(), 0);
}

}  // namespace
