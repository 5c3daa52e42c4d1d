// Plain block mixing routines, called directly.
//
// The same arithmetic, bit for bit, as quarnel::dsp::BasicMixingFpu (see there for the
// ramp and aliasing rules), with one difference: mult_ip_2_2 reads the second factor
// after it has stored the first product, so there d1 must not be s2.
#pragma once

#include "lib/dsp/StereoLevel.h"
#include "lib/quarnel/dsp/BasicMixingOps.h"

#include <cstdint>

namespace dsp {

class BasicMixing {
public:
	BasicMixing() = delete;

	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DECLARE_DIRECT)
};

}  // namespace dsp
