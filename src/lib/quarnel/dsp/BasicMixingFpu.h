// Plain block mixing kernels: the reference arithmetic of both routine tables.
//
// Single precision, frames in increasing order, every input of a frame read before any
// output of that frame is written, so a destination may be the very buffer of a source
// of the same layout. Gains ramp from beg by step = (end - beg) / n (spread and matrix
// ramps: step = (end - beg) * (1.0f / n)), the gain advanced by addition after each
// frame; end itself is the first gain of the next block. A length of 0 or less does
// nothing. Buffers may have any float alignment.
#pragma once

#include "lib/quarnel/dsp/BasicMixingOps.h"

#include <cstdint>

namespace quarnel {
namespace dsp {

class BasicMixingFpu {
public:
	BasicMixingFpu() = delete;

	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DECLARE_ALL)
};

}  // namespace dsp
}  // namespace quarnel
