#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

void* volatile g_sink = nullptr;

TEST(AllocCounter, CountsOnlyInsideScope)
{
	std::vector<int> before(16);
	testsupport::AllocScope scope;
	EXPECT_EQ(scope.count(), 0u);
	auto p = std::make_unique<int>(3);
	std::vector<float> v(8);
	// Used, so that the compiler keeps both allocations (it may drop a new whose block
	// nobody reads).
	g_sink = p.get();
	g_sink = v.data();
	EXPECT_EQ(scope.count(), 2u);
}
