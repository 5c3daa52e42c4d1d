// The set-up on a processor without SSE (one with 3DNow!): both tables hold the
// plain kernels.
#include "SetupCheck.h"

using namespace setup_check;

TEST(BasicMixingSetUp, WithoutSseBothTablesHoldThePlainKernels)
{
	quarnel::archi::CpuIdOverride cpu(make_cpu(false, true));

	quarnel::dsp::BasicMixingAlign::setup();
	EXPECT_TRUE(quarnel::dsp::BasicMixingAlign::is_ready());
	EXPECT_TRUE(quarnel::dsp::BasicMixing::is_ready());

	const TableState st = read_tables(false);
	EXPECT_EQ(0, st.nbr_null_plain);
	EXPECT_EQ(0, st.nbr_null_align);
	EXPECT_TRUE(st.plain_not_fpu.empty());
	EXPECT_TRUE(st.align_not_plain.empty());
	EXPECT_TRUE(st.align_not_expected.empty());
}
