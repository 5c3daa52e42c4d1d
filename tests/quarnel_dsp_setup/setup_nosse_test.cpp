// The set-up on a processor without SSE (one with 3DNow!): both tables hold the
// plain kernels.
#include "SetupCheck.h"

using namespace setup_check;

TEST(BasicMixingSetUp, WithoutSseBothTablesHoldThePlainKernels)
{
	catch_log();
	quarnel::archi::CpuIdOverride cpu(make_cpu(false, true));

	quarnel::dsp::BasicMixingAlign::setup();
	quarnel::dsp::BasicMixing::setup();
	quarnel::dsp::BasicMixingAlign::setup();
	EXPECT_TRUE(quarnel::dsp::BasicMixingAlign::is_ready());
	EXPECT_TRUE(quarnel::dsp::BasicMixing::is_ready());

	// 3DNow! only changes the plain table's message.
	const std::vector<std::string> expected = {
		"setup_internal(): Using 3dNow! instruction set.",
		"setup_internal(): Mixing routines ready to use.",
		"setup_internal(): Using default instruction set for aligned data.",
		"setup_internal(): Mixing routines ready to use for aligned data."};
	EXPECT_EQ(expected, info_lines());

	const TableState st = read_tables(false);
	EXPECT_EQ(0, st.nbr_null_plain);
	EXPECT_EQ(0, st.nbr_null_align);
	EXPECT_TRUE(st.plain_not_fpu.empty());
	EXPECT_TRUE(st.align_not_plain.empty());
	EXPECT_TRUE(st.align_not_expected.empty());
}
