/*
 * Fills the static table of mixing function pointers with the scalar kernels. The single instance
 * does this in its constructor, so the first call to setup(), is_ready() or use_instance() builds
 * the table, and later calls find the ready flag set. Processor detection affects only the logged
 * message.
 */
#include "lib/quarnel/dsp/BasicMixing.h"

#include "lib/quarnel/archi/CpuId.h"
#include "lib/quarnel/dsp/BasicMixingFpu.h"
#include "lib/quarnel/odbg/Log.h"

namespace quarnel {
namespace dsp {

// A constant initialiser: the entries are null before any static constructor runs, and no later
// initialisation undoes a set-up.
#define QUARNEL_DSP_MIXING_DEFINE(name, Type, Kind) BasicMixingOps::Type BasicMixing::name = nullptr;
QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_DEFINE)
#undef QUARNEL_DSP_MIXING_DEFINE

void BasicMixing::setup()
{
	use_instance().setup_internal();
}

bool BasicMixing::is_ready()
{
	return (use_instance()._ready_flag == 1);
}

BasicMixing& BasicMixing::use_instance()
{
	static BasicMixing instance;
	return instance;
}

void BasicMixing::setup_fpu()
{
#define QUARNEL_DSP_MIXING_SET(name, Type, Kind) BasicMixing::name = &BasicMixingFpu::name;
	QUARNEL_DSP_MIXING_OPS(QUARNEL_DSP_MIXING_SET)
#undef QUARNEL_DSP_MIXING_SET
}

void BasicMixing::setup_3dnow()
{
}

void BasicMixing::setup_sse()
{
}

void BasicMixing::setup_altivec()
{
}

BasicMixing::BasicMixing()
: _ready_flag(0)
{
	setup_internal();
}

void BasicMixing::setup_internal()
{
	if (_ready_flag == 1) {
		return;
	}

	setup_fpu();

	// 3DNow! kernels were never worth keeping; only the message tells it apart.
	const archi::CpuId& cpu = archi::CpuId::use_instance();
	if (cpu._3dnow_flag) {
		QLOG_INFO("setup_internal(): Using 3dNow! instruction set.");
	} else {
		QLOG_INFO("setup_internal(): Using classic FPU instruction set.");
	}

	_ready_flag = 1;
	QLOG_INFO("setup_internal(): Mixing routines ready to use.");
}

}  // namespace dsp
}  // namespace quarnel
