// The picture store: rows loaded from the bundle's artwork in table order with their hot
// points, names mapped to rows, a failing row, shorter and empty tables, and the font.
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/rizi/gui/GraphRscMixin.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Gives each test a fresh mixin while the resource manager stays one shared instance, so SetUp()
// points that instance at the test bundle and TearDown() resets it; otherwise the bundle path
// would carry over into later tests.
class GraphRscTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		testsupport::point_resources_at(VORTIGAN_BUNDLE_DIR);
	}
	void TearDown() override { sys::ResourceManager::use_instance().reset_for_tests(); }

	// Destroyed with the fixture, which gtest does after TearDown(), so loaded pictures and fonts
	// outlive the reset of the resource manager.
	rizi::GraphRscMixin mixin;
};

// Hot points differ between rows, one coordinate being negative, so a mix-up of rows or a lost
// sign shows in the checks.
const rizi::GraphRscMixinPicRef TABLE[] = {
	{"bkg", 0, 0},
	{"amt00", 3, 4},
	{"amt01", 3, 4},
	{"amt02", -2, 7},
};

TEST_F(GraphRscTest, RowsNamesAndHotPoints)
{
	ASSERT_EQ(0, mixin.graph_rsc_load_pic(TABLE, 4));
	EXPECT_EQ(4, mixin.get_nbr_pic());
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(i, mixin.get_pic_index(TABLE[i]._name)) << TABLE[i]._name;
		EXPECT_TRUE(mixin.get_pic(long(i)).has_data()) << i;
		// Comparing addresses shows that both lookups reach the same stored picture. The long
		// argument selects the lookup by row; a plain 0 could also convert to a null name.
		EXPECT_EQ(&mixin.get_pic(long(i)), &mixin.get_pic(TABLE[i]._name)) << i;
	}
	EXPECT_EQ(reviru::Coord2D(-2, 7), mixin.get_pic(3L).get_hot());
	EXPECT_EQ(reviru::Coord2D(3, 4), mixin.get_pic("amt01").get_hot());
	// The background is the whole editor; a frame is a knob.
	EXPECT_EQ(reviru::Coord2D(736, 617), mixin.get_pic("bkg").get_data()->get_size());
	// Frames follow each other: the first one's index plus the frame number.
	EXPECT_EQ(mixin.get_pic_index("amt00") + 2, mixin.get_pic_index("amt02"));

	EXPECT_EQ(-1, mixin.get_pic_index("never_loaded"));
	EXPECT_FALSE(mixin.get_pic("never_loaded").has_data());
	// Rows past either end give a picture without data, not an exception.
	EXPECT_FALSE(mixin.get_pic(99L).has_data());
	EXPECT_FALSE(mixin.get_pic(-1L).has_data());
}

TEST_F(GraphRscTest, NameTwiceMapsToItsLastRow)
{
	// The name stands at rows 0 and 2 with different hot points, so (1, 1) proves that row 2
	// answers.
	const rizi::GraphRscMixinPicRef table[] = {{"amt05", 0, 0}, {"bkg", 0, 0}, {"amt05", 1, 1}};
	ASSERT_EQ(0, mixin.graph_rsc_load_pic(table, 3));
	EXPECT_EQ(2, mixin.get_pic_index("amt05"));
	EXPECT_EQ(reviru::Coord2D(1, 1), mixin.get_pic("amt05").get_hot());
}

TEST_F(GraphRscTest, FailingRowKeepsTheRowsBefore)
{
	const rizi::GraphRscMixinPicRef table[] = {
		{"amt10", 0, 0}, {"amt11", 0, 0}, {"no_such_picture_x", 0, 0}, {"amt12", 0, 0}};
	// The resource reader refuses the missing picture; the store lets its exception through.
	EXPECT_THROW(mixin.graph_rsc_load_pic(table, 4), std::runtime_error);
	// The count is the table's size even though loading stopped at row 2. Rows 2 and 3 exist but
	// stay empty, and their names are not mapped.
	EXPECT_EQ(4, mixin.get_nbr_pic());
	EXPECT_EQ(0, mixin.get_pic_index("amt10"));
	EXPECT_EQ(1, mixin.get_pic_index("amt11"));
	EXPECT_TRUE(mixin.get_pic(0L).has_data());
	EXPECT_TRUE(mixin.get_pic(1L).has_data());
	EXPECT_FALSE(mixin.get_pic(2L).has_data());
	EXPECT_FALSE(mixin.get_pic(3L).has_data());
	EXPECT_EQ(-1, mixin.get_pic_index("no_such_picture_x"));
	EXPECT_EQ(-1, mixin.get_pic_index("amt12"));
}

TEST_F(GraphRscTest, ShorterAndEmptyTables)
{
	ASSERT_EQ(0, mixin.graph_rsc_load_pic(TABLE, 4));
	// A second load replaces the first: going from 4 rows to 2 leaves row 3 without data.
	ASSERT_EQ(0, mixin.graph_rsc_load_pic(TABLE, 2));
	EXPECT_EQ(2, mixin.get_nbr_pic());
	EXPECT_FALSE(mixin.get_pic(3L).has_data());
	EXPECT_TRUE(mixin.get_pic(1L).has_data());
	ASSERT_EQ(0, mixin.graph_rsc_load_pic(TABLE, 0));
	EXPECT_EQ(0, mixin.get_nbr_pic());
	EXPECT_FALSE(mixin.get_pic(0L).has_data());
}

TEST_F(GraphRscTest, Fonts)
{
	const char* names[] = {"font_08"};
	ASSERT_EQ(0, mixin.graph_rsc_load_font(names, 1));
	EXPECT_EQ(1, mixin.get_nbr_font());
	EXPECT_NE(nullptr, mixin.get_font(0));
	EXPECT_EQ(nullptr, mixin.get_font(1));
	// "bkg" is a picture, not a font, so the second row throws while row 0 still holds a font
	// afterwards.
	const char* bad[] = {"font_08", "bkg"};
	EXPECT_THROW(mixin.graph_rsc_load_font(bad, 2), std::runtime_error);
	EXPECT_NE(nullptr, mixin.get_font(0));
	EXPECT_EQ(nullptr, mixin.get_font(1));
	EXPECT_EQ(0, mixin.graph_rsc_load_font(names, 0));
	EXPECT_EQ(nullptr, mixin.get_font(0));
}

}  // namespace
