// A 2 by 2 gain matrix, the gain of the matrix block routines.
#pragma once

namespace quarnel {
namespace dsp {

struct StereoLevel {
	float left_to_left = 1;  // first input to first output
	float left_to_right = 0;  // first input to second output
	float right_to_left = 0;  // second input to first output
	float right_to_right = 1;  // second input to second output
};

}  // namespace dsp
}  // namespace quarnel
