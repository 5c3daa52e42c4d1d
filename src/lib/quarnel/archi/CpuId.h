// Which SIMD instruction sets the processor offers, read once per process.
//
// Users read the flags directly. A test that must run code as on another processor
// swaps the process-wide flags for a while with CpuIdOverride.
#pragma once

namespace quarnel {
namespace archi {

namespace x86 {
class CpuIdRegisterSource;
}

class CpuId {
public:
	static CpuId& use_instance();

	// Probes the processor we run on.
	CpuId();
	// Probes the processor that the given registers describe.
	explicit CpuId(const x86::CpuIdRegisterSource& source);

	void reset_features();
	void build_generic_flags();

	// Generic flags, derived from the specific ones.
	bool _vect_2f_flag = false;  // 3DNow!
	bool _vect_4f_flag = false;  // SSE or AltiVec
	bool _vect_2d_flag = false;  // SSE2

	bool _altivec_flag = false;  // never on this processor family
	bool _mmx_flag = false;
	bool _3dnow_flag = false;
	bool _sse_flag = false;
	bool _sse2_flag = false;
	bool _sse3_flag = false;
	bool _avx2_flag = false;  // AVX2, with the system saving its registers

private:
	void init_from(const x86::CpuIdRegisterSource& source);
};

// Replaces the process-wide flags until it goes out of scope. For tests only: the
// flags are read without locking, so nothing else may run meanwhile.
class CpuIdOverride {
public:
	explicit CpuIdOverride(const CpuId& replacement);
	~CpuIdOverride();
	CpuIdOverride(const CpuIdOverride&) = delete;
	CpuIdOverride& operator=(const CpuIdOverride&) = delete;

private:
	CpuId _saved;
};

}  // namespace archi
}  // namespace quarnel
