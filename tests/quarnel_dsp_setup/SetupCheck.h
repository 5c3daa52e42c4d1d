// Shared checks of the one-time set-up of the two block mixing tables. Each program
// that includes this runs the set-up once, as on the processor it presents.
#pragma once

#include "lib/quarnel/archi/CpuId.h"
#include "lib/quarnel/archi/CpuIdx86.h"
#include "lib/quarnel/archi/Vect128MemOpAlign.h"
#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/quarnel/dsp/BasicMixingFpu.h"
#include "lib/quarnel/dsp/BasicMixingSse.h"
#include "lib/quarnel/odbg/LogMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace setup_check {

typedef quarnel::dsp::BasicMixingOps Ops;
typedef quarnel::dsp::BasicMixingSse<quarnel::archi::Vect128MemOpAlign> Sse;

// A processor with or without SSE and 3DNow!, as its identification registers say.
inline quarnel::archi::CpuId make_cpu(bool sse, bool three_d_now)
{
	quarnel::archi::x86::CpuIdRegisterTable regs;
	regs.set(0, 1, 0, 0, 0);
	regs.set(1, 0x00000f12, 0, 0, (1u << 23) | (sse ? (1u << 25) : 0u));
	regs.set(0x80000000u, 0x80000001u, 0, 0, 0);
	regs.set(0x80000001u, 0, 0, 0, three_d_now ? (1u << 31) : 0u);
	return quarnel::archi::CpuId(regs);
}

struct TableState {
	int nbr_null_plain = 0;
	int nbr_null_align = 0;
	std::vector<std::string> plain_not_fpu;  // plain entries that are not the Fpu routine
	std::vector<std::string> align_not_plain;  // aligned entries that differ from the plain table
	std::vector<std::string> align_not_expected;  // aligned entries that are not the expected kernel
};

// Reads both tables; with_sse tells which kernels the aligned table should hold.
// The records the debug log receives, caught through its forwarding back end.
struct LogRecord {
	int32_t level;
	std::string msg;
};

inline std::vector<LogRecord>& use_log()
{
	static std::vector<LogRecord> records;
	return records;
}

inline int catch_record(int command, void* data)
{
	if (command == quarnel::odbg::LogMgr::Command_WRITE && data != nullptr) {
		const auto& r = *static_cast<const quarnel::odbg::LogMgr::ForwardedRecord*>(data);
		use_log().push_back({r.level, r.msg});
	}
	return 0;
}

inline void catch_log()
{
	quarnel::odbg::LogMgr::create_as_plugin("mixing", &catch_record);
}

inline std::vector<std::string> info_lines()
{
	std::vector<std::string> lines;
	for (const LogRecord& r : use_log()) {
		EXPECT_EQ(4, r.level) << r.msg;
		lines.push_back(r.msg);
	}
	return lines;
}

inline TableState read_tables(bool with_sse)
{
	using quarnel::dsp::BasicMixing;
	using quarnel::dsp::BasicMixingAlign;
	using quarnel::dsp::BasicMixingFpu;
	TableState st;
#define SETUP_CHECK_EXPECT_V(name, Type) (with_sse ? Ops::Type(&Sse::name) : Ops::Type(&BasicMixingFpu::name))
#define SETUP_CHECK_EXPECT_T SETUP_CHECK_EXPECT_V
#define SETUP_CHECK_EXPECT_N(name, Type) Ops::Type(&BasicMixingFpu::name)
#define SETUP_CHECK_ONE(name, Type, Kind) \
	st.nbr_null_plain += (BasicMixing::name == nullptr) ? 1 : 0; \
	st.nbr_null_align += (BasicMixingAlign::name == nullptr) ? 1 : 0; \
	if (BasicMixing::name != Ops::Type(&BasicMixingFpu::name)) \
		st.plain_not_fpu.push_back(#name); \
	if (BasicMixingAlign::name != BasicMixing::name) \
		st.align_not_plain.push_back(#name); \
	if (BasicMixingAlign::name != SETUP_CHECK_EXPECT_##Kind(name, Type)) \
		st.align_not_expected.push_back(#name);
	QUARNEL_DSP_MIXING_OPS(SETUP_CHECK_ONE)
#undef SETUP_CHECK_ONE
#undef SETUP_CHECK_EXPECT_N
#undef SETUP_CHECK_EXPECT_T
#undef SETUP_CHECK_EXPECT_V
	return st;
}

}  // namespace setup_check
