/*
 * Fills the SIMD flags from an x86 probe, of the real processor or of a described one, and lets
 * the process-wide set be swapped. Both constructors go through init_from(), which clears the
 * flags, copies what the probe found and derives the generic flags last. use_instance() probes on
 * its first call and hands out a modifiable object, which CpuIdOverride overwrites and later
 * restores.
 */
#include "lib/quarnel/archi/CpuId.h"
#include "lib/quarnel/archi/CpuIdx86.h"

namespace quarnel {
namespace archi {

CpuId& CpuId::use_instance()
{
	static CpuId instance;
	return instance;
}

CpuId::CpuId()
{
	init_from(x86::CpuIdRegisterSourceHw::use_instance());
}

CpuId::CpuId(const x86::CpuIdRegisterSource& source)
{
	init_from(source);
}

void CpuId::init_from(const x86::CpuIdRegisterSource& source)
{
	reset_features();
	x86::CpuIdx86 probe(source);
	probe.collect_interesting_info();
	// Without the CPUID instruction every flag stays false.
	if (probe._cpuid_flag) {
		_mmx_flag = probe._mmx_flag;
		_3dnow_flag = probe._3dnow_flag;
		_sse_flag = probe._sse_flag;
		_sse2_flag = probe._sse2_flag;
		_sse3_flag = probe._sse3_flag;
		_avx2_flag = probe._avx2_flag;
	}
	build_generic_flags();
}

void CpuId::reset_features()
{
	_vect_2f_flag = false;
	_vect_4f_flag = false;
	_vect_2d_flag = false;
	_altivec_flag = false;
	_mmx_flag = false;
	_3dnow_flag = false;
	_sse_flag = false;
	_sse2_flag = false;
	_sse3_flag = false;
	_avx2_flag = false;
}

void CpuId::build_generic_flags()
{
	_vect_2f_flag = _3dnow_flag;
	_vect_4f_flag = _sse_flag || _altivec_flag;
	_vect_2d_flag = _sse2_flag;
}

CpuIdOverride::CpuIdOverride(const CpuId& replacement)
: _saved(CpuId::use_instance())
{
	// _saved already holds the previous flags, so nested overrides must end in reverse order.
	CpuId::use_instance() = replacement;
}

CpuIdOverride::~CpuIdOverride()
{
	CpuId::use_instance() = _saved;
}

}  // namespace archi
}  // namespace quarnel
