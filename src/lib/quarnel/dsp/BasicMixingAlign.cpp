/*
 * Builds the aligned table in two layers: the plain kernels are copied from BasicMixing, then SSE
 * kernels replace those that have a vector version when the processor reports SSE. The instance
 * does this in its constructor, so the first setup(), is_ready() or use_instance() call fills both
 * tables. The ready flag keeps later calls from doing the work again.
 */
#include "lib/quarnel/dsp/BasicMixingAlign.h"

#include "lib/quarnel/archi/CpuId.h"
#include "lib/quarnel/archi/Vect128MemOpAlign.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingSse.h"
#include "lib/quarnel/odbg/Log.h"

namespace quarnel {
namespace dsp {

#define QUARNEL_DSP_MIXING_DEFINE(name, Type, Kind) BasicMixingOps::Type BasicMixingAlign::name = nullptr;
QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DEFINE)
#undef QUARNEL_DSP_MIXING_DEFINE

void BasicMixingAlign::setup()
{
	use_instance().setup_internal();
}

bool BasicMixingAlign::is_ready()
{
	return (use_instance()._ready_flag == 1);
}

BasicMixingAlign& BasicMixingAlign::use_instance()
{
	static BasicMixingAlign instance;
	return instance;
}

void BasicMixingAlign::setup_unaligned()
{
	// The source table must be filled first, otherwise null pointers would be copied.
	BasicMixing::use_instance().setup_internal();

#define QUARNEL_DSP_MIXING_COPY(name, Type, Kind) BasicMixingAlign::name = BasicMixing::name;
	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_COPY)
#undef QUARNEL_DSP_MIXING_COPY
}

// The n-channel operations (Kind N) have no vector kernel and keep what they hold.
#define QUARNEL_DSP_MIXING_SET_SSE_V(name) \
	BasicMixingAlign::name = &BasicMixingSse<archi::Vect128MemOpAlign>::name;
#define QUARNEL_DSP_MIXING_SET_SSE_T QUARNEL_DSP_MIXING_SET_SSE_V
#define QUARNEL_DSP_MIXING_SET_SSE_N(name)
// Kind is pasted into the macro name, so V and T entries get an SSE kernel while N expands to
// nothing.
#define QUARNEL_DSP_MIXING_SET_SSE(name, Type, Kind) QUARNEL_DSP_MIXING_SET_SSE_##Kind(name)

void BasicMixingAlign::setup_sse()
{
	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_SET_SSE)
}

#undef QUARNEL_DSP_MIXING_SET_SSE
#undef QUARNEL_DSP_MIXING_SET_SSE_N
#undef QUARNEL_DSP_MIXING_SET_SSE_V

void BasicMixingAlign::setup_altivec()
{
}

BasicMixingAlign::BasicMixingAlign()
: _ready_flag(0)
{
	setup_internal();
}

void BasicMixingAlign::setup_internal()
{
	if (_ready_flag == 1) {
		return;
	}

	// Must come before setup_sse(): the copy overwrites every entry, and the N entries get their
	// value only here.
	setup_unaligned();

	const archi::CpuId& cpu = archi::CpuId::use_instance();
	if (cpu._sse_flag) {
		QLOG_INFO("setup_internal(): Using SSE instruction set for aligned data.");
		setup_sse();
	} else if (cpu._altivec_flag) {
		QLOG_INFO("setup_internal(): Using Altivec instruction set for aligned data.");
	} else {
		QLOG_INFO("setup_internal(): Using default instruction set for aligned data.");
	}

	_ready_flag = 1;
	QLOG_INFO("setup_internal(): Mixing routines ready to use for aligned data.");
}

}  // namespace dsp
}  // namespace quarnel
