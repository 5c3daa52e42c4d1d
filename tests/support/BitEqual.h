// Bit-for-bit comparison of samples: results that must not change by a single bit (block
// splits, in-place processing, faster code paths) are compared with these, not with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace testsupport {

inline bool same_bits(float a, float b)
{
	return std::memcmp(&a, &b, sizeof(a)) == 0;
}

inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
	return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// For EXPECT_TRUE: on a difference, says where the first one is and how large the largest is.
inline ::testing::AssertionResult bits_equal(const std::vector<float>& a, const std::vector<float>& b)
{
	if (a.size() != b.size()) {
		return ::testing::AssertionFailure() << "sizes differ: " << a.size() << " and " << b.size();
	}
	size_t first = a.size();
	size_t count = 0;
	double max_diff = 0;
	for (size_t i = 0; i < a.size(); ++i) {
		if (!same_bits(a[i], b[i])) {
			if (first == a.size()) {
				first = i;
			}
			++count;
			const double d = std::fabs(double(a[i]) - double(b[i]));
			if (!(d <= max_diff)) {
				max_diff = d;
			}
		}
	}
	if (count == 0) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << count << " of " << a.size() << " samples differ, first at " << first
	                                     << " (" << a[first] << " vs " << b[first] << "), largest difference " << max_diff;
}

}  // namespace testsupport
