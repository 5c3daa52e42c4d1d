// The 2 by 2 gain matrix of the matrix block routines.
#pragma once

#include "lib/quarnel/dsp/StereoLevel.h"

namespace dsp {

// One aggregate for both mixing families, so that a level passes between them as is.
typedef quarnel::dsp::StereoLevel StereoLevel;

}  // namespace dsp
