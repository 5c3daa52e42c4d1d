/*
 * Checks how processor features are decoded from CPUID registers and shared across the program.
 * Each decoding test fills a register table leaf by leaf, gives it to a probe, calls
 * collect_interesting_info() and then reads the public fields, so its result does not depend on
 * the machine. The CpuId tests look one level up, at the generic vector flags built from the
 * specific ones and at the shared instance, which an override object replaces for the length of a
 * scope.
 */
#include "lib/quarnel/archi/CpuId.h"
#include "lib/quarnel/archi/CpuIdx86.h"

#include <gtest/gtest.h>

#include <cstdint>

using quarnel::archi::CpuId;
using quarnel::archi::CpuIdOverride;
using quarnel::archi::x86::CpuIdRegisterTable;
using quarnel::archi::x86::CpuIdx86;

namespace {

constexpr uint32_t EDX_MMX = 1u << 23;
constexpr uint32_t EDX_SSE = 1u << 25;
constexpr uint32_t EDX_SSE2 = 1u << 26;
constexpr uint32_t ECX_SSE3 = 1u << 0;
constexpr uint32_t EDX_3DNOW = 1u << 31;
constexpr uint32_t EDX_TSC = 1u << 8;

// Packs a leaf 1 signature the way CPUID lays out EAX. No field is masked, so a value too wide for
// its place spills into the next one. For example make_eax(1, 1, 15, 2, 0) gives 0x00110F20.
uint32_t make_eax(uint32_t ext_family, uint32_t ext_model, uint32_t family, uint32_t model,
                  uint32_t stepping)
{
	return (ext_family << 20) | (ext_model << 16) | (family << 8) | (model << 4) | stepping;
}

}  // namespace

struct SignatureCase {
	const char* what;
	uint32_t eax;
	int32_t family;
	int32_t model;
	int32_t stepping;
};

TEST(CpuIdx86, DecodesFamilyModelAndStepping)
{
	// In the fourth row the extended fields join in: the family becomes 15 + 1 = 16 and the model
	// (1 << 4) + 2 = 18. The family 14 row keeps 14 and 7 although both its extended fields are
	// set.
	const SignatureCase cases[] = {
		// The extended model is ignored below family 15.
		{"family 6, extended model 1", make_eax(0, 1, 6, 15, 3), 6, 15, 3},
		{"family 15, extended family 0", make_eax(0, 0, 15, 2, 1), 15, 2, 1},
		{"family 15, extended family 1", make_eax(1, 0, 15, 2, 0), 16, 2, 0},
		{"family 15 + 1 with extended model 1", make_eax(1, 1, 15, 2, 0), 16, 18, 0},
		{"family 15, extended model 1", make_eax(0, 1, 15, 2, 0), 15, 18, 0},
		// Extended family bits count only when the family bits read 15.
		{"family 14 with stray extended family", make_eax(3, 1, 14, 7, 9), 14, 7, 9},
	};
	for (const auto& c : cases) {
		CpuIdRegisterTable regs;
		regs.set(1, c.eax, 0, 0, 0);
		CpuIdx86 probe(regs);
		probe.collect_interesting_info();
		EXPECT_TRUE(probe._cpuid_flag) << c.what;
		EXPECT_EQ(c.family, probe._family) << c.what;
		EXPECT_EQ(c.model, probe._model) << c.what;
		EXPECT_EQ(c.stepping, probe._stepping) << c.what;
	}
}

struct FeatureCase {
	const char* what;
	uint32_t leaf1_ecx;
	uint32_t leaf1_edx;
	uint32_t max_ext;
	uint32_t ext1_edx;
	bool mmx, sse, sse2, sse3, now3d;
};

TEST(CpuIdx86, ReadsFeatureBits)
{
	const FeatureCase cases[] = {
		{"nothing", 0, 0, 0, 0, false, false, false, false, false},
		{"mmx only", 0, EDX_MMX, 0, 0, true, false, false, false, false},
		{"sse family", ECX_SSE3, EDX_MMX | EDX_SSE | EDX_SSE2, 0x80000008u, 0,
	     true, true, true, true, false},
		{"3dnow with extended leaves", 0, EDX_MMX, 0x80000001u, EDX_3DNOW,
	     true, false, false, false, true},
		// Leaf 0x80000001 is not asked when the highest extended leaf is 0x80000000.
		{"highest extended leaf exactly 0x80000000", 0, 0, 0x80000000u, EDX_3DNOW,
	     false, false, false, false, false},
		{"no extended leaves at all", 0, 0, 0, EDX_3DNOW, false, false, false, false, false},
	};
	for (const auto& c : cases) {
		CpuIdRegisterTable regs;
		// Leaf 0x80000001 is filled in every row, even where the limit in max_ext lies below it. A
		// probe that read it without comparing the limit first would report 3DNow in the last two
		// rows.
		regs.set(1, make_eax(0, 0, 6, 1, 0), 0, c.leaf1_ecx, c.leaf1_edx)
			.set(0x80000000u, c.max_ext, 0, 0, 0)
			.set(0x80000001u, 0, 0, 0, c.ext1_edx);
		CpuIdx86 probe(regs);
		probe.collect_interesting_info();
		EXPECT_EQ(c.mmx, probe._mmx_flag) << c.what;
		EXPECT_EQ(c.sse, probe._sse_flag) << c.what;
		EXPECT_EQ(c.sse2, probe._sse2_flag) << c.what;
		EXPECT_EQ(c.sse3, probe._sse3_flag) << c.what;
		EXPECT_EQ(c.now3d, probe._3dnow_flag) << c.what;
	}
}

struct TscCase {
	const char* what;
	uint32_t eax;
	uint32_t max_ext;
	uint32_t ext7_edx;
	bool tsc;
};

TEST(CpuIdx86, InvariantTimeStampCounter)
{
	// Family 6 expects the flag with no extended leaf at all. Family 16 needs both a limit that
	// reaches leaf 0x80000007 and bit 8 in EDX of that leaf; the last row has the bit but stops at
	// 0x80000006.
	const TscCase cases[] = {
		{"family 6 always", make_eax(0, 0, 6, 1, 0), 0, 0, true},
		{"family 16 with leaf 7 bit", make_eax(1, 0, 15, 0, 0), 0x80000008u, EDX_TSC, true},
		{"family 16 without leaf 7 bit", make_eax(1, 0, 15, 0, 0), 0x80000008u, 0, false},
		{"family 16, leaf 7 absent", make_eax(1, 0, 15, 0, 0), 0x80000006u, EDX_TSC, false},
	};
	for (const auto& c : cases) {
		CpuIdRegisterTable regs;
		regs.set(1, c.eax, 0, 0, 0)
			.set(0x80000000u, c.max_ext, 0, 0, 0)
			.set(0x80000007u, 0, 0, 0, c.ext7_edx);
		CpuIdx86 probe(regs);
		probe.collect_interesting_info();
		EXPECT_EQ(c.tsc, probe._tsc_inv_flag) << c.what;
	}
}

TEST(CpuIdx86, WithoutCpuidEverythingStaysZero)
{
	CpuIdRegisterTable regs(false);
	// The registers are full of set bits, so a probe that went on reading without CPUID would
	// leave a flag or a family of 6 behind.
	regs.set(1, make_eax(0, 0, 6, 1, 2), 0, ~0u, ~0u).set(0x80000000u, 0x80000008u, 0, 0, 0).set(0x80000001u, 0, 0, 0, ~0u);
	CpuIdx86 probe(regs);
	probe.collect_interesting_info();
	EXPECT_FALSE(probe._cpuid_flag);
	EXPECT_FALSE(probe._mmx_flag || probe._sse_flag || probe._sse2_flag || probe._sse3_flag
	             || probe._3dnow_flag || probe._tsc_inv_flag);
	EXPECT_EQ(0, probe._family);
	EXPECT_EQ(0, probe._model);
	EXPECT_EQ(0, probe._stepping);
}

TEST(CpuId, GenericFlagsFollowSpecificOnes)
{
	CpuIdRegisterTable regs;
	regs.set(1, make_eax(0, 0, 6, 1, 0), 0, ECX_SSE3, EDX_MMX | EDX_SSE | EDX_SSE2)
		.set(0x80000000u, 0x80000001u, 0, 0, 0)
		.set(0x80000001u, 0, 0, 0, EDX_3DNOW);
	CpuId cpu(regs);
	EXPECT_TRUE(cpu._mmx_flag && cpu._sse_flag && cpu._sse2_flag && cpu._sse3_flag && cpu._3dnow_flag);
	EXPECT_FALSE(cpu._altivec_flag);
	EXPECT_TRUE(cpu._vect_2f_flag);
	EXPECT_TRUE(cpu._vect_4f_flag);
	EXPECT_TRUE(cpu._vect_2d_flag);

	// The generic flags are stored, not worked out on reading, so build_generic_flags() has to run
	// again after a specific flag is edited. Without 3DNow the two-float flag goes.
	cpu._sse_flag = false;
	cpu._altivec_flag = true;
	cpu._3dnow_flag = false;
	cpu.build_generic_flags();
	EXPECT_FALSE(cpu._vect_2f_flag);
	EXPECT_TRUE(cpu._vect_4f_flag);  // AltiVec counts as a four-float vector unit too

	cpu.reset_features();
	EXPECT_FALSE(cpu._vect_2f_flag || cpu._vect_4f_flag || cpu._vect_2d_flag || cpu._altivec_flag
	             || cpu._mmx_flag || cpu._3dnow_flag || cpu._sse_flag || cpu._sse2_flag
	             || cpu._sse3_flag);
}

TEST(CpuId, WithoutCpuidAllFlagsFalse)
{
	CpuIdRegisterTable regs(false);
	regs.set(1, 0, 0, ~0u, ~0u);
	const CpuId cpu(regs);
	EXPECT_FALSE(cpu._vect_2f_flag || cpu._vect_4f_flag || cpu._vect_2d_flag || cpu._altivec_flag
	             || cpu._mmx_flag || cpu._3dnow_flag || cpu._sse_flag || cpu._sse2_flag
	             || cpu._sse3_flag);
}

TEST(CpuId, RealProcessor)
{
	const CpuId& cpu = CpuId::use_instance();
	EXPECT_EQ(&cpu, &CpuId::use_instance());
#if defined(__x86_64__)
	// Every x86-64 processor has CPUID, SSE and SSE2.
	quarnel::archi::x86::CpuIdx86 probe;
	probe.collect_interesting_info();
	EXPECT_TRUE(probe._cpuid_flag);
	EXPECT_GE(probe._family, 6);
	EXPECT_TRUE(cpu._sse_flag);
	EXPECT_TRUE(cpu._sse2_flag);
	EXPECT_TRUE(cpu._vect_4f_flag);
#endif
}

TEST(CpuId, OverridePresentsAnotherProcessorForAWhile)
{
	// Taken before the override exists, since use_instance() shows the replacement while it lives.
	const bool real_sse = CpuId::use_instance()._sse_flag;
	{
		CpuIdRegisterTable regs;
		regs.set(1, make_eax(0, 0, 6, 1, 0), 0, 0, EDX_MMX);
		// The braces in CpuId{regs} matter: with parentheses the line would declare a function and
		// no override would be made. The end of the block destroys the object and brings the real
		// flags back.
		const CpuIdOverride no_sse(CpuId{regs});
		EXPECT_FALSE(CpuId::use_instance()._sse_flag);
		EXPECT_FALSE(CpuId::use_instance()._vect_4f_flag);
		EXPECT_TRUE(CpuId::use_instance()._mmx_flag);
	}
	EXPECT_EQ(real_sse, CpuId::use_instance()._sse_flag);
}

TEST(CpuIdx86, Avx2NeedsTheInstructionsAndTheSystemsRegisterSaving)
{
	constexpr uint32_t ECX_OSXSAVE = 1u << 27;
	constexpr uint32_t ECX_AVX = 1u << 28;
	constexpr uint32_t EBX7_AVX2 = 1u << 5;
	struct Case {
		const char* what;
		uint32_t max_basic;
		uint32_t leaf1_ecx;
		uint32_t leaf7_ebx;
		uint64_t xcr0;
		bool avx2;
	};
	// Each false row takes exactly one condition away from the first row. In xcr0, bit 1 stands
	// for the SSE state and bit 2 for the upper halves of the AVX registers, so 3 lacks the upper
	// halves and 5 lacks the SSE state.
	const Case case_arr[] = {
		{"everything", 7, ECX_AVX | ECX_OSXSAVE, EBX7_AVX2, 7, true},
		{"no leaf 7", 6, ECX_AVX | ECX_OSXSAVE, EBX7_AVX2, 7, false},
		{"no AVX2 bit", 7, ECX_AVX | ECX_OSXSAVE, 0, 7, false},
		{"no AVX", 7, ECX_OSXSAVE, EBX7_AVX2, 7, false},
		{"system without XSAVE", 7, ECX_AVX, EBX7_AVX2, 7, false},
		{"system saves no upper halves", 7, ECX_AVX | ECX_OSXSAVE, EBX7_AVX2, 3, false},
		{"system saves no SSE state", 7, ECX_AVX | ECX_OSXSAVE, EBX7_AVX2, 5, false},
	};
	for (const Case& c : case_arr) {
		CpuIdRegisterTable regs;
		regs.set(0, c.max_basic, 0, 0, 0)
			.set(1, make_eax(0, 0, 6, 1, 0), 0, c.leaf1_ecx, EDX_SSE | EDX_SSE2)
			.set(7, 0, c.leaf7_ebx, 0, 0)
			.set_xcr0(c.xcr0);
		CpuIdx86 probe(regs);
		probe.collect_interesting_info();
		EXPECT_EQ(c.avx2, probe._avx2_flag) << c.what;
		// The same table goes through CpuId as well, which has to pass the probe's verdict on
		// unchanged.
		EXPECT_EQ(c.avx2, CpuId(regs)._avx2_flag) << c.what;
	}
}
