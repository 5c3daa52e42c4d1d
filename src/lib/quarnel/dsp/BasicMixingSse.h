// Vector block mixing kernels over 128-bit registers (SSE).
//
// The operations of BasicMixingFpu with the same names and arguments, except the four
// n-channel ones. Every buffer argument must start on a 16-byte boundary (MemOp is the
// aligned access policy); any length from 0 up is fine. Frames go in groups of four
// with one vector load and store per buffer, then the n & 3 frames left one by one
// with the plain arithmetic.
//
// Where the results differ from the plain kernels (in the last bits only):
// - ramps: the gains of the four lanes are beg + k * step (k = 0..3, one product) and
//   advance by 4 * step per group; the frames after the last group ramp from the gain
//   reached to end with their own step, so the block still ends one step short of end;
// - spread ramps take step = (end - beg) / n here, not (end - beg) * (1 / n);
// - mix_2_1 and its gain forms add the two contributions in turn, (d + s1 * g) + s2 * g.
#pragma once

#include "lib/quarnel/dsp/BasicMixingOps.h"

#include <cstdint>

namespace quarnel {
namespace dsp {

template <class MemOp>
class BasicMixingSse {
public:
	BasicMixingSse() = delete;

	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DECLARE_VECTOR)

	// Lane offsets of a ramp and the lane advance per group.
	alignas(16) static const float _cst_0123[4];
	alignas(16) static const float _cst_4444[4];
};

}  // namespace dsp
}  // namespace quarnel
