#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(AllocCounter, CountsOnlyInsideScope)
{
	std::vector<int> before(16);
	testsupport::AllocScope scope;
	EXPECT_EQ(scope.count(), 0u);
	auto p = std::make_unique<int>(3);
	std::vector<float> v(8);
	EXPECT_EQ(scope.count(), 2u);
}
