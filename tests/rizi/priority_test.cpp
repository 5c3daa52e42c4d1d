/*
 * Checks who may write a parameter when several sources compete. A list entry remembers its
 * holder's priority and the time of the last successful claim; a lower priority gets in once the
 * hold time, 0.5 s by default, has passed. Each scenario runs a table of steps against entry 2 of
 * a fresh list and checks the holder after each step. Times are passed in as plain numbers, so no
 * test waits on a clock.
 */
#include "lib/rizi/ParamPriorityList.h"

#include <gtest/gtest.h>

namespace {

struct Step {
	enum Op { GET,
		      IS_FREE,
		      RELEASE,
		      RELEASE_ALL };
	Op op;
	double time;
	int prio;
	// The release steps return nothing to compare, so their rows just carry false here.
	bool expect;  // result of get / is_free
	int owner_after;  // holder priority after the step
};

struct Scenario {
	const char* name;
	std::vector<Step> steps;
};

class PriorityScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(PriorityScenario, Holds)
{
	rizi::ParamPriorityList list;
	list.set_nbr_param(4);
	for (const Step& s : GetParam().steps) {
		switch (s.op) {
		case Step::GET:
			EXPECT_EQ(list.get(2, s.time, s.prio), s.expect) << "get t=" << s.time << " p=" << s.prio;
			break;
		case Step::IS_FREE:
			// Asks the same question as get() but must leave both the holder and its time as they
			// were, which the scenario IsFreeChangesNothing verifies.
			EXPECT_EQ(list.is_free(2, s.time, s.prio), s.expect) << "is_free t=" << s.time;
			break;
		case Step::RELEASE:
			list.release(2, s.prio);
			break;
		case Step::RELEASE_ALL:
			list.release_all();
			break;
		}
		// Checked after refused steps too, since a failed claim must not replace the holder.
		EXPECT_EQ(list.use_entry(2).get_owner_priority(), s.owner_after);
	}
	// Other entries are never touched.
	EXPECT_EQ(list.use_entry(1).get_owner_priority(), 0);
	EXPECT_EQ(list.use_entry(3).get_owner_priority(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PriorityScenario, ::testing::Values(Scenario{"FreshEntryTakesAnything", {
																											{Step::GET, 0.0, 0, true, 0},
																											{Step::GET, 1e6, 1, true, 1},
																										}},
                                                                    Scenario{"HolderBlocksLowerWithinTtl", {
																											   {Step::GET, 10.0, 200, true, 200},
																											   {Step::GET, 10.3, 100, false, 200},
																											   {Step::GET, 10.5, 100, false, 200},  // not strictly greater
																											   {Step::GET, 10.6, 100, true, 100},
																										   }},
                                                                    Scenario{"EqualOrHigherAlwaysWinsAndRefreshes", {
																														{Step::GET, 1.0, 140, true, 140},
																														{Step::GET, 1.4, 140, true, 140},
																														{Step::GET, 1.8, 100, false, 140},  // 1.4 + 0.5 > 1.8: the refresh holds it
																														{Step::GET, 1.85, 200, true, 200},
																													}},
                                                                    Scenario{"ReleaseOnlyByHoldersPriority", {
																												 {Step::GET, 5.0, 200, true, 200},
																												 {Step::RELEASE, 0, 100, false, 200},
																												 {Step::RELEASE, 0, 200, false, 0},
																												 {Step::GET, 5.1, 100, true, 100},
																											 }},
                                                                    Scenario{"IsFreeChangesNothing", {
																										 {Step::GET, 3.0, 180, true, 180},
																										 {Step::IS_FREE, 3.1, 1, false, 180},
																										 {Step::IS_FREE, 3.1, 180, true, 180},
																										 {Step::IS_FREE, 3.6, 1, true, 180},
																										 {Step::GET, 3.2, 125, false, 180},
																									 }},
                                                                    Scenario{"ReleaseAllFreesUnconditionally", {
																												   {Step::GET, 3.0, 200, true, 200},
																												   {Step::RELEASE_ALL, 0, 0, false, 0},
																												   {Step::GET, 3.0, 1, true, 1},
																											   }}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(ParamPriorityList, GrowingKeepsTheHolders)
{
	rizi::ParamPriorityList list;
	list.set_nbr_param(10);
	for (int i = 0; i < 10; ++i) {
		// Each entry gets its own priority and time, so a mix-up of entries while growing would
		// show.
		ASSERT_TRUE(list.get(i, 100.0 + i, 100 + i));
	}
	list.set_nbr_param(20);
	ASSERT_EQ(list.get_nbr_param(), 20);
	for (int i = 0; i < 10; ++i) {
		EXPECT_EQ(list.use_entry(i).get_owner_priority(), 100 + i);
		EXPECT_DOUBLE_EQ(list.use_entry(i).get_last_time(), 100.0 + i);
		// 0.1 s after the claim the hold is still running, so the copied time is really used and
		// not just stored.
		EXPECT_FALSE(list.is_free(i, 100.0 + i + 0.1, 1));
	}
	for (int i = 10; i < 20; ++i) {
		EXPECT_EQ(list.use_entry(i).get_owner_priority(), 0);
		EXPECT_DOUBLE_EQ(list.use_entry(i).get_last_time(), 0.0);
		EXPECT_DOUBLE_EQ(list.use_entry(i).get_ttl(), 0.5);
	}
}

TEST(ParamPriorityList, TtlAppliesToEveryEntry)
{
	rizi::ParamPriorityList list;
	list.set_nbr_param(3);
	// Set after the entries exist, so the new hold time has to reach those already in the list.
	list.set_ttl(2.0);
	ASSERT_TRUE(list.get(0, 1.0, 200));
	EXPECT_FALSE(list.get(0, 2.9, 100));
	// 1.0 + 2.0 is exactly 3.0, and the limit itself still counts as held.
	EXPECT_FALSE(list.get(0, 3.0, 100));
	// Succeeds because the two refused claims did not renew the hold, which still dates from 1.0.
	EXPECT_TRUE(list.get(0, 3.01, 100));
}

}  // namespace
