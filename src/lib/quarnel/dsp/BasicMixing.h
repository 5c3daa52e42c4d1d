// Process-wide table of block mixing routines for buffers of any float alignment.
//
// Callers call an entry as if it were a static function, for example
//     quarnel::dsp::BasicMixing::scale_1_v(buf, n, gain);
// Every entry is null until the set-up has run: the bundle start-up calls
// BasicMixingAlign::setup(), which fills this table and the aligned one, before any
// audio object exists. The entries hold the plain kernels of BasicMixingFpu.
#pragma once

#include "lib/quarnel/dsp/BasicMixingOps.h"

namespace quarnel {
namespace dsp {

class BasicMixing {
public:
	static void setup();
	static bool is_ready();
	static BasicMixing& use_instance();

	static void setup_fpu();

	// The plain table has no vector kernels: these do nothing.
	static void setup_3dnow();
	static void setup_sse();
	static void setup_altivec();

#define QUARNEL_DSP_MIXING_DECLARE(name, Type, Kind) static BasicMixingOps::Type name;
	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DECLARE)
#undef QUARNEL_DSP_MIXING_DECLARE

	BasicMixing(const BasicMixing&) = delete;
	BasicMixing& operator=(const BasicMixing&) = delete;

private:
	friend class BasicMixingAlign;

	BasicMixing();
	void setup_internal();

	int _ready_flag;
};

}  // namespace dsp
}  // namespace quarnel
