// Process-wide table of block mixing routines for 16-byte aligned buffers.
//
// Same entries as BasicMixing. On a processor with SSE, 102 of them are the vector
// kernels of BasicMixingSse, which need every buffer argument (interleaved ones
// included) to start on a 16-byte boundary; any length is fine. The four n-channel
// operations (copy_1_ni1, copy_ni1_1, copy_nip_mip, clear_nim) keep the plain kernels.
// Vector ramps and some sums differ from the plain ones in the last bits.
//
// setup() is the call that fills both tables, once per process.
#pragma once

#include "lib/quarnel/dsp/BasicMixingOps.h"

namespace quarnel {
namespace dsp {

class BasicMixingAlign {
public:
	static void setup();
	static bool is_ready();
	static BasicMixingAlign& use_instance();

	static void setup_unaligned();
	static void setup_sse();
	static void setup_altivec();

#define QUARNEL_DSP_MIXING_DECLARE(name, Type, Kind) static BasicMixingOps::Type name;
	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DECLARE)
#undef QUARNEL_DSP_MIXING_DECLARE

	BasicMixingAlign(const BasicMixingAlign&) = delete;
	BasicMixingAlign& operator=(const BasicMixingAlign&) = delete;

private:
	BasicMixingAlign();
	void setup_internal();

	int _ready_flag;
};

}  // namespace dsp
}  // namespace quarnel
