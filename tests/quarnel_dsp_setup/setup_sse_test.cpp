// The set-up on a processor with SSE: the aligned table takes the vector kernels.
#include "SetupCheck.h"

using namespace setup_check;

TEST(BasicMixingSetUp, WithSseTheAlignedTableHoldsTheVectorKernels)
{
	catch_log();
	quarnel::archi::CpuIdOverride cpu(make_cpu(true, false));

	const TableState before = read_tables(true);
	EXPECT_EQ(106, before.nbr_null_plain);
	EXPECT_EQ(106, before.nbr_null_align);

	quarnel::dsp::BasicMixingAlign::setup();
	quarnel::dsp::BasicMixingAlign::setup();
	EXPECT_TRUE(quarnel::dsp::BasicMixing::is_ready());
	EXPECT_TRUE(quarnel::dsp::BasicMixingAlign::is_ready());

	// Four lines, once.
	const std::vector<std::string> expected = {
		"setup_internal(): Using classic FPU instruction set.",
		"setup_internal(): Mixing routines ready to use.",
		"setup_internal(): Using SSE instruction set for aligned data.",
		"setup_internal(): Mixing routines ready to use for aligned data."};
	EXPECT_EQ(expected, info_lines());

	const TableState st = read_tables(true);
	EXPECT_EQ(0, st.nbr_null_plain);
	EXPECT_EQ(0, st.nbr_null_align);
	EXPECT_TRUE(st.plain_not_fpu.empty());
	EXPECT_TRUE(st.align_not_expected.empty());
	// Only the four n-channel operations keep the plain kernels.
	EXPECT_EQ(102u, st.align_not_plain.size());
	EXPECT_EQ(quarnel::dsp::BasicMixing::copy_nip_mip, quarnel::dsp::BasicMixingAlign::copy_nip_mip);
	EXPECT_EQ(quarnel::dsp::BasicMixing::clear_nim, quarnel::dsp::BasicMixingAlign::clear_nim);
	EXPECT_NE(quarnel::dsp::BasicMixing::scale_1_v, quarnel::dsp::BasicMixingAlign::scale_1_v);

	// Filling the tables again stores the same routines.
	quarnel::dsp::BasicMixing::setup_fpu();
	quarnel::dsp::BasicMixingAlign::setup_sse();
	const TableState again = read_tables(true);
	EXPECT_TRUE(again.plain_not_fpu.empty());
	EXPECT_TRUE(again.align_not_expected.empty());
}
