// The decimator's step-correction table is computed at build time: it holds the very bits the
// table generator gives when run in the plug-in.
#include "effect/disto/DistoDspDecim.h"
#include "lib/dsp/SampleAndHold.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(DistoDspDecimTable, BuiltTableHasTheBitsOfTheGenerator)
{
	static DistoDspDecim::BlepTable computed;
	dsp::TableGenBlepMinPhase_build(computed, 1);
	const DistoDspDecim::BlepTable& built = DistoDspDecim::_blep_table;
	const std::vector<float> a(computed.data, computed.data + DistoDspDecim::BlepTable::DATA_LEN);
	const std::vector<float> b(built.data, built.data + DistoDspDecim::BlepTable::DATA_LEN);
	EXPECT_TRUE(testsupport::bits_equal(a, b));
	// Filled, not left zero.
	EXPECT_GT(std::count_if(b.begin(), b.end(), [](float x) { return x != 0.0f; }), 100);
}
