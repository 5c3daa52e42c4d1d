// The renderer's pre-roll: the effect settles over silence until its slowest glide has ended,
// and the music then starts one pre-roll after the state was handed over, on the host's clock,
// whatever the rate and the block size. The silence played is part of the pre-roll, never added to it: the
// music's clock, which the editor's time line and the parameters' hold after a restore follow,
// must not start late.
#include "tools/render/HostSession.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

namespace {

TEST(PreRoll, TheMusicStartsOnePreRollAfterTheStateWhateverTheBlocks)
{
	sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
	quarnel::dsp::BasicMixingAlign::setup();
	const struct {
		int32_t rate;
		int nbr_chn;
		int32_t block;
		double pre_roll;
	} case_arr[] = {
		{44100, 2, 512, 1.0},  // the renderer's own
		{48000, 1, 7, 1.0},  // blocks that do not divide the silence
		{8000, 2, 65536, 1.0},  // one block longer than the silence
		{96000, 2, 1000, 0.5},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.block) + " frames a block");
		render::BundleRun run;
		run.load(VORTIGAN_BUNDLE_DIR);
		run.start(c.rate, c.nbr_chn);
		const double before = run.use_host().get_clock();
		run.settle(c.rate, c.nbr_chn, c.block, 0.25, c.pre_roll);
		EXPECT_NEAR(run.use_host().get_clock() - before, c.pre_roll, 1e-9);
	}
}

TEST(PreRoll, TheSilenceLastsUntilTheSlowestGlideHasEnded)
{
	// The distortion controls, the dynamics and the feedback delay glide for 0.1 s, then
	// 0.15 s of room: a quarter second, as the renderer has always played. With High Quality
	// the distortion controls glide four times as long.
	for (const bool hq : {false, true}) {
		SCOPED_TRACE(hq ? "High Quality" : "normal");
		VortiganDsp fx;
		fx.set_state_oversampling_flag(hq);
		EXPECT_NEAR(render::settle_seconds(fx), hq ? 0.55 : 0.25, 1e-6);
	}
}

}  // namespace
