// Raw answers of the x86 processor identification instruction.
//
// The probe reads its registers through a CpuIdRegisterSource: the processor itself by
// default, or a recorded table, so that the feature logic can be checked for processors
// other than the one we run on (a machine without SSE, without CPUID at all, ...).
#pragma once

#include <cstdint>
#include <map>

namespace quarnel {
namespace archi {
namespace x86 {

class CpuIdRegisterSource {
public:
	virtual ~CpuIdRegisterSource() = default;

	// True when the identification instruction exists.
	virtual bool has_cpuid() const = 0;
	// The four registers the instruction leaves for this leaf (sub-leaf 0).
	virtual void call_cpuid(int leaf, int& a, int& b, int& c, int& d) const = 0;
	// The register of the state components the system saves (XCR0). Only asked when
	// leaf 1 says the system offers the instruction that reads it (OSXSAVE).
	virtual uint64_t get_xcr0() const = 0;
};

// The processor we run on. Without the instruction (or on another processor family)
// has_cpuid() is false and call_cpuid() answers zeros.
class CpuIdRegisterSourceHw : public CpuIdRegisterSource {
public:
	static const CpuIdRegisterSourceHw& use_instance();

	bool has_cpuid() const override;
	void call_cpuid(int leaf, int& a, int& b, int& c, int& d) const override;
	uint64_t get_xcr0() const override;
};

// A fixed set of answers. Leaves not in the table answer zeros, as a processor does
// for a leaf above its highest one.
class CpuIdRegisterTable : public CpuIdRegisterSource {
public:
	struct Regs {
		uint32_t a = 0;
		uint32_t b = 0;
		uint32_t c = 0;
		uint32_t d = 0;
	};

	explicit CpuIdRegisterTable(bool cpuid_flag = true)
	: _cpuid_flag(cpuid_flag)
	{}

	CpuIdRegisterTable& set(uint32_t leaf, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
	CpuIdRegisterTable& set_xcr0(uint64_t xcr0)
	{
		_xcr0 = xcr0;
		return *this;
	}

	bool has_cpuid() const override { return _cpuid_flag; }
	void call_cpuid(int leaf, int& a, int& b, int& c, int& d) const override;
	uint64_t get_xcr0() const override { return _xcr0; }

private:
	bool _cpuid_flag;
	uint64_t _xcr0 = 0;
	std::map<uint32_t, Regs> _leaves;
};

class CpuIdx86 {
public:
	// Every field zero or false; nothing is read yet.
	CpuIdx86();
	explicit CpuIdx86(const CpuIdRegisterSource& source);

	bool has_cpuid() const;
	void call_cpuid(int leaf, int& a, int& b, int& c, int& d) const;
	void collect_interesting_info();

	bool _cpuid_flag = false;
	bool _mmx_flag = false;
	bool _3dnow_flag = false;
	bool _sse_flag = false;
	bool _sse2_flag = false;
	bool _sse3_flag = false;
	bool _avx2_flag = false;  // with the system saving the 256-bit registers
	bool _tsc_inv_flag = false;  // invariant time-stamp counter
	int32_t _family = 0;
	int32_t _model = 0;
	int32_t _stepping = 0;

private:
	const CpuIdRegisterSource* _source_ptr;
};

}  // namespace x86
}  // namespace archi
}  // namespace quarnel
