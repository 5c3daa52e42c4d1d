/*
 * Reads processor identification registers through a replaceable source and decodes them into
 * feature flags. collect_interesting_info() first asks whether the instruction exists, then
 * queries the leaves one by one. The hardware source executes the instructions, or answers false
 * and zeros when built for another architecture; the table source answers from registers stored
 * beforehand, so the same decoding serves both.
 */
#include "lib/quarnel/archi/CpuIdx86.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define QUARNEL_ARCHI_X86 1
#endif

namespace quarnel {
namespace archi {
namespace x86 {

const CpuIdRegisterSourceHw& CpuIdRegisterSourceHw::use_instance()
{
	static const CpuIdRegisterSourceHw instance;
	return instance;
}

bool CpuIdRegisterSourceHw::has_cpuid() const
{
#if defined(QUARNEL_ARCHI_X86)
	// The instruction exists when the ID bit (21) of the flags register can be toggled.
	unsigned long before = 0;
	unsigned long after = 0;
#if defined(__x86_64__)
	// Ends with before = the original flags, after = the flags read back once bit 21 was flipped;
	// the last push and popfq restore the original.
	__asm__ volatile(
		"pushfq\n\t"
		"pop %0\n\t"
		"mov %0, %1\n\t"
		"xor $0x200000, %1\n\t"
		"push %1\n\t"
		"popfq\n\t"
		"pushfq\n\t"
		"pop %1\n\t"
		"push %0\n\t"
		"popfq\n\t"
		: "=&r"(before), "=&r"(after)
		:
		: "cc");
#else
	__asm__ volatile(
		"pushfl\n\t"
		"pop %0\n\t"
		"mov %0, %1\n\t"
		"xor $0x200000, %1\n\t"
		"push %1\n\t"
		"popfl\n\t"
		"pushfl\n\t"
		"pop %1\n\t"
		"push %0\n\t"
		"popfl\n\t"
		: "=&r"(before), "=&r"(after)
		:
		: "cc");
#endif
	return ((before ^ after) & 0x200000UL) != 0;
#else
	return false;
#endif
}

void CpuIdRegisterSourceHw::call_cpuid(int leaf, int& a, int& b, int& c, int& d) const
{
#if defined(QUARNEL_ARCHI_X86)
	unsigned int ra = 0, rb = 0, rc = 0, rd = 0;
	// Leaf 7 also takes a subleaf in ECX, so it is set to 0 rather than left undefined.
	__cpuid_count(static_cast<unsigned int>(leaf), 0u, ra, rb, rc, rd);
	a = static_cast<int>(ra);
	b = static_cast<int>(rb);
	c = static_cast<int>(rc);
	d = static_cast<int>(rd);
#else
	(void)leaf;
	a = b = c = d = 0;
#endif
}

uint64_t CpuIdRegisterSourceHw::get_xcr0() const
{
#if defined(QUARNEL_ARCHI_X86)
	uint32_t lo = 0;
	uint32_t hi = 0;
	// ECX = 0 selects XCR0. The instruction faults unless the system has enabled XSAVE, so callers
	// check the OSXSAVE bit first.
	__asm__ volatile("xgetbv"
	                 : "=a"(lo), "=d"(hi)
	                 : "c"(0));
	return (uint64_t(hi) << 32) | lo;
#else
	return 0;
#endif
}

CpuIdRegisterTable& CpuIdRegisterTable::set(uint32_t leaf, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
	Regs& r = _leaves[leaf];
	r.a = a;
	r.b = b;
	r.c = c;
	r.d = d;
	return *this;
}

void CpuIdRegisterTable::call_cpuid(int leaf, int& a, int& b, int& c, int& d) const
{
	const auto it = _leaves.find(static_cast<uint32_t>(leaf));
	// A leaf that was never set reads as a default Regs instead of failing.
	const Regs r = (it == _leaves.end()) ? Regs() : it->second;
	a = static_cast<int>(r.a);
	b = static_cast<int>(r.b);
	c = static_cast<int>(r.c);
	d = static_cast<int>(r.d);
}

CpuIdx86::CpuIdx86()
: _source_ptr(&CpuIdRegisterSourceHw::use_instance())
{
}

CpuIdx86::CpuIdx86(const CpuIdRegisterSource& source)
: _source_ptr(&source)
{
}

bool CpuIdx86::has_cpuid() const
{
	return _source_ptr->has_cpuid();
}

void CpuIdx86::call_cpuid(int leaf, int& a, int& b, int& c, int& d) const
{
	_source_ptr->call_cpuid(leaf, a, b, c, d);
}

void CpuIdx86::collect_interesting_info()
{
	_cpuid_flag = has_cpuid();
	if (!_cpuid_flag) {
		return;
	}

	int a = 0, b = 0, c = 0, d = 0;
	call_cpuid(0, a, b, c, d);
	// Highest basic leaf; asking for one above it can return another leaf's data, hence the test
	// before leaf 7.
	const uint32_t max_basic = static_cast<uint32_t>(a);
	call_cpuid(1, a, b, c, d);
	const uint32_t eax = static_cast<uint32_t>(a);
	const uint32_t ecx = static_cast<uint32_t>(c);
	const uint32_t edx = static_cast<uint32_t>(d);

	_stepping = static_cast<int32_t>(eax & 0x0F);
	_family = static_cast<int32_t>((eax >> 8) & 0x0F);
	if (_family == 15) {
		// The extended family adds to 15: for EAX = 0x00810F10 it is 8, giving family 23, and the
		// model becomes 1 + (1 << 4) = 17.
		_family = 15 + static_cast<int32_t>((eax >> 20) & 0xFF);
	}
	_model = static_cast<int32_t>((eax >> 4) & 0x0F);
	// The extended model counts from family 15 up only, not for family 6.
	if (_family > 14) {
		_model += static_cast<int32_t>(((eax >> 16) & 0x0F) << 4);
	}

	_mmx_flag = ((edx >> 23) & 1) != 0;
	_sse_flag = ((edx >> 25) & 1) != 0;
	_sse2_flag = ((edx >> 26) & 1) != 0;
	_sse3_flag = (ecx & 1) != 0;

	// AVX2 needs the instruction set (leaf 7), AVX itself, and a system that saves the
	// SSE and 256-bit register state on task switches (XCR0 bits 1 and 2).
	const bool avx_flag = ((ecx >> 28) & 1) != 0;
	const bool osxsave_flag = ((ecx >> 27) & 1) != 0;
	// The order matters: get_xcr0() runs only after the OSXSAVE bit is known to be set. Both state
	// bits are required, so an XCR0 of 7 passes and 3 does not.
	if (avx_flag && osxsave_flag && max_basic >= 7 && (_source_ptr->get_xcr0() & 6) == 6) {
		call_cpuid(7, a, b, c, d);
		_avx2_flag = ((static_cast<uint32_t>(b) >> 5) & 1) != 0;
	}

	call_cpuid(static_cast<int>(0x80000000u), a, b, c, d);
	const uint32_t max_ext = static_cast<uint32_t>(a);
	// Compared as unsigned, since these leaf numbers are negative as int. A processor without
	// extended leaves fails the test and keeps _3dnow_flag unchanged.
	if (max_ext > 0x80000000u) {
		call_cpuid(static_cast<int>(0x80000001u), a, b, c, d);
		_3dnow_flag = ((static_cast<uint32_t>(d) >> 31) & 1) != 0;
	}

	if (_family <= 14) {
		_tsc_inv_flag = true;
	} else if (max_ext > 0x80000006u) {
		// Bit 8 of EDX in this leaf reports a time-stamp counter running at a constant rate.
		call_cpuid(static_cast<int>(0x80000007u), a, b, c, d);
		_tsc_inv_flag = ((static_cast<uint32_t>(d) >> 8) & 1) != 0;
	}
}

}  // namespace x86
}  // namespace archi
}  // namespace quarnel
