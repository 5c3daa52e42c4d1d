/*
 * Runs one band's whole chain on a sine and compares its output, ramps and meters with values
 * worked out by hand. The fixture builds a new band per test, hands it a fake owner and scratch
 * buffers, and writes parameters straight into the owner's list. Signal then goes through in short
 * blocks, a tick before each, and results are read from the buffer that held the input. Gains move
 * by ramps of 256 samples, so output is compared only in blocks after these have ended.
 */
#include "effect/dsp/BandModule.h"
#include "effect/dsp/ParamDirect.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "support/AllocCounter.h"

#include "FakeBandOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Band parameter k of the program layout (0 Shape ... 16 reserved).
enum {
	// These values index _owner._params directly, so they must follow the order in which the band
	// registers its parameters; otherwise set() would write to a different one.
	P_SHAPE = 0,
	P_BODY,
	P_GAIN,
	P_TYPE,
	P_BIAS,
	P_ALT,
	P_GATE_THR,
	P_GATE_ATK,
	P_GATE_RLS,
	P_GATE_AMOUNT,
	P_PAN,
	P_VOLUME,
	P_DRY_WET,
	P_MID_SIDE,
	P_SOLO,
	P_MUTE,
	P_RESERVED
};

class BandModuleTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { quarnel::dsp::BasicMixingAlign::setup(); }

	void SetUp() override
	{
		_scratch.reset(new ScratchArea);
		_band.reset(new BandModule);
		// Band index 2 shows up as "B3" in the parameter names, which count from one. A failure
		// here is fatal, so the test body is not run.
		ASSERT_EQ(0, _band->init(_owner, *_scratch, 2));
		_band->set_sample_freq(44100.0f);
	}

	void set(int k, double v) { set_param_direct(*_owner._params[k], v); }
	float* a(int i) { return (*_scratch)[i].data(); }

	// One stereo sub-block of a sine (left) and a half-level sine (right)
	// through the band as the processor runs it; returns the dry buffers.
	void run_stereo(long n, long t0)
	{
		for (long i = 0; i < n; ++i) {
			// t0 keeps the sine's phase continuous over successive blocks, and lets a test
			// recompute the expected input from the absolute sample position.
			const float x = 0.5f * float(std::sin(0.031 * double(t0 + i)));
			a(2)[i] = x;
			a(3)[i] = 0.5f * x;
		}
		// The copies must be taken before processing, because a(2) and a(3) are overwritten with
		// the result.
		std::copy(a(2), a(2) + n, a(14));
		std::copy(a(3), a(3) + n, a(15));
		std::copy(a(2), a(2) + n, a(0));
		std::copy(a(3), a(3) + n, a(1));
		_band->tick(n);
		_band->process_block_stereo(a(2), a(3), a(14), a(15), a(0), a(1), n);
	}

	// Destruction runs in reverse order, so the band goes first, while the scratch and owner it
	// was given in init() still exist.
	FakeBandOwner _owner;
	std::unique_ptr<ScratchArea> _scratch;
	std::unique_ptr<BandModule> _band;
};

TEST_F(BandModuleTest, RegistersSeventeenParametersInLayoutOrder)
{
	const char* names[17] = {"B3 Shape", "B3 Body", "B3 Disto Gain", "B3 Disto Type",
	                         "B3 Disto Bias", "B3 Disto Alteration", "B3 Gate Threshold", "B3 Gate Atk Time",
	                         "B3 Gate Rls Time", "B3 Gate Amount", "B3 Pan", "B3 Volume",
	                         "B3 Dry/Wet mix", "B3 Mid Side mode", "B3 Solo", "B3 Mute",
	                         "Reserved"};
	// The two gate times are floats widened to double: 0.001f is about 4.7e-11 away from 0.001,
	// too far for EXPECT_DOUBLE_EQ to accept the plain double.
	const double defaults[17] = {0.5, 0, 1, 0, 0, 0, 0, double(0.001f), double(0.002f), 0, 0, 1, 1, 0, 0, 0, 0};
	ASSERT_EQ(17u, _owner._params.size());
	for (int k = 0; k < 17; ++k) {
		char name[64];
		_owner._params[k]->get_name(name, sizeof(name));
		EXPECT_STREQ(names[k], name) << k;
		EXPECT_DOUBLE_EQ(defaults[k], _owner._params[k]->get_val()) << k;
	}
	// Gate Amount is 0 at registration and 1 after the default state.
	EXPECT_FLOAT_EQ(0.5f, _owner._params[P_GATE_AMOUNT]->get_val_norm());
	_band->set_default_state();
	EXPECT_DOUBLE_EQ(1.0, _owner._params[P_GATE_AMOUNT]->get_val());
	EXPECT_DOUBLE_EQ(0.5, _owner._params[P_SHAPE]->get_val());
}

// Ramps of a new band start from 0, so 128 of 256 samples bring a gain to 0.5 and the next 128 to
// 1. Only from sample 256 on can the output equal the input.
TEST_F(BandModuleTest, FreshBandFadesInThenPassesItsInputAtDefaults)
{
	_band->set_default_state();
	_band->notify_master_vol(1.0f);
	run_stereo(128, 0);
	EXPECT_EQ(128, _band->get_master_ramp_pos());
	EXPECT_NEAR(0.5f, _band->get_ramp_value(BandModule::RAMP_WET), 1e-6f);
	run_stereo(128, 128);
	EXPECT_EQ(256, _band->get_band_ramp_pos());
	EXPECT_FLOAT_EQ(1.0f, _band->get_ramp_value(BandModule::RAMP_L));
	for (long t = 256; t < 1024; t += 128) {
		run_stereo(128, t);
		for (long i = 0; i < 128; ++i) {
			const float x = 0.5f * float(std::sin(0.031 * double(t + i)));
			ASSERT_NEAR(x, a(2)[i], 2e-6f);
			ASSERT_NEAR(0.5f * x, a(3)[i], 2e-6f);
		}
	}
}

TEST_F(BandModuleTest, PanLawAndVolumeTargets)
{
	struct Case {
		double pan;
		double vol;
		float l;
		float r;
	};
	// Panning only lowers the channel it moves away from: left is vol * min(1, 1 - pan), right is
	// vol * min(1, 1 + pan). Pan 0.5 at volume 1 thus gives 0.5 and 1, and pan -1 at volume 2
	// gives 2 and 0.
	const Case cases[] = {{0.0, 1.0, 1.0f, 1.0f}, {-1.0, 2.0, 2.0f, 0.0f}, {0.5, 1.0, 0.5f, 1.0f}, {1.0, 0.5, 0.0f, 0.5f}};
	for (const Case& c : cases) {
		set(P_PAN, c.pan);
		set(P_VOLUME, c.vol);
		// Computes the targets at once without advancing the ramps, so they can be checked with no
		// audio run. It also reports the volume and band index to the owner.
		_band->update_param();
		EXPECT_FLOAT_EQ(c.l, _band->get_ramp_target(BandModule::RAMP_L)) << c.pan;
		EXPECT_FLOAT_EQ(c.r, _band->get_ramp_target(BandModule::RAMP_R)) << c.pan;
		EXPECT_FLOAT_EQ(float(c.vol), _band->get_ramp_target(BandModule::RAMP_VOL));
		EXPECT_EQ(float(c.vol), _owner._vol_calls.back());
		EXPECT_EQ(2, _owner._vol_bands.back());
	}
}

TEST_F(BandModuleTest, RampRetargetContinuesWithoutJumpAndEndsMidBlock)
{
	_band->set_default_state();
	_band->notify_master_vol(1.0f);
	run_stereo(128, 0);
	const float mid = _band->get_ramp_value(BandModule::RAMP_L);
	EXPECT_NEAR(0.5f, mid, 1e-6f);
	set(P_VOLUME, 3.0);
	// A new target restarts the position at 0 but takes the current value, 0.5 here, as its
	// starting point, which avoids a step in the gain.
	_band->update_param();
	EXPECT_EQ(0, _band->get_band_ramp_pos());
	EXPECT_FLOAT_EQ(mid, _band->get_ramp_value(BandModule::RAMP_L));
	run_stereo(100, 128);
	run_stereo(100, 228);
	EXPECT_EQ(200, _band->get_band_ramp_pos());
	// Position 200 with 128 samples: 56 ramped, 72 at the target.
	run_stereo(128, 328);
	EXPECT_EQ(256, _band->get_band_ramp_pos());
	EXPECT_FLOAT_EQ(3.0f, _band->get_ramp_value(BandModule::RAMP_L));
}

TEST_F(BandModuleTest, DryWetAndMasterGains)
{
	_band->set_default_state();
	set(P_DRY_WET, 0.0);
	set(P_VOLUME, 5.0);
	_band->notify_master_vol(0.8f);
	// Four blocks make 512 samples, twice the ramp length. Only the last block, starting at sample
	// 384, is left in a(2) for the check.
	for (long t = 0; t < 512; t += 128) {
		run_stereo(128, t);
	}
	// Dry only: the split signal times the master gain, nothing processed.
	for (long i = 0; i < 128; ++i) {
		const float x = 0.5f * float(std::sin(0.031 * double(384 + i)));
		ASSERT_NEAR(0.8f * x, a(2)[i], 1e-6f);
	}
	set(P_DRY_WET, 0.5);
	_band->update_param();
	// The master gain is folded into both mix targets: 0.5 * 0.8 = 0.4 for wet and for dry.
	EXPECT_FLOAT_EQ(0.4f, _band->get_ramp_target(BandModule::RAMP_WET));
	EXPECT_FLOAT_EQ(0.4f, _band->get_ramp_target(BandModule::RAMP_DRY));
	_band->notify_master_vol(0.0f);
	for (long t = 512; t < 1024; t += 128) {
		run_stereo(128, t);
	}
	for (long i = 0; i < 128; ++i) {
		// Exact zero is expected, since both mix gains reached 0 within the first 256 of these 512
		// samples.
		ASSERT_EQ(0.0f, a(2)[i]);
	}
}

// The right channel is half the left, so the side signal is not zero and a wrong conversion back
// would show in the levels.
TEST_F(BandModuleTest, MidSideWithoutDistortionGivesTheInputBack)
{
	_band->set_default_state();
	set(P_MID_SIDE, 1.0);
	set(P_PAN, 0.0);
	_band->notify_master_vol(1.0f);
	for (long t = 0; t < 1024; t += 128) {
		run_stereo(128, t);
	}
	EXPECT_TRUE(_band->get_mid_side_flag());
	for (long i = 0; i < 128; ++i) {
		const float x = 0.5f * float(std::sin(0.031 * double(896 + i)));
		ASSERT_NEAR(x, a(2)[i], 2e-6f);
		ASSERT_NEAR(0.5f * x, a(3)[i], 2e-6f);
	}
}

TEST_F(BandModuleTest, MonoChainIgnoresPanAndMidSide)
{
	_band->set_default_state();
	set(P_PAN, -1.0);
	set(P_MID_SIDE, 1.0);
	set(P_VOLUME, 2.0);
	_band->notify_master_vol(1.0f);
	for (long t = 0; t < 1024; t += 128) {
		for (long i = 0; i < 128; ++i) {
			a(2)[i] = 0.25f * float(std::sin(0.031 * double(t + i)));
		}
		std::copy(a(2), a(2) + 128, a(14));
		std::copy(a(2), a(2) + 128, a(0));
		_band->tick(128);
		// The mono call takes one channel, and of the three settings above only the volume shows
		// in the result, as a gain of 2.
		_band->process_block_mono(a(2), a(14), a(0), 128);
	}
	for (long i = 0; i < 128; ++i) {
		const float x = 0.25f * float(std::sin(0.031 * double(896 + i)));
		ASSERT_NEAR(2.0f * x, a(2)[i], 4e-6f);
	}
}

TEST_F(BandModuleTest, OversamplingRunsTheStageAtFourTimesTheRate)
{
	_band->set_default_state();
	set(P_TYPE, 5.0);
	set(P_GAIN, 20.0);
	_band->notify_master_vol(1.0f);
	// The raised rate is prepared first and then switched on by notify_oversampling(true);
	// switching off brings back the base rate of 44100 Hz.
	_band->prepare_disto_sample_freq(4.0f * 44100.0f);
	_band->notify_oversampling(true);
	EXPECT_FLOAT_EQ(4.0f * 44100.0f, _band->use_disto().get_sample_freq());
	size_t allocs = 0;
	{
		testsupport::AllocScope scope;
		for (long t = 0; t < 2048; t += 128) {
			run_stereo(128, t);
		}
		// Read while the scope is still open and checked after it, so that the count covers just
		// the audio run.
		allocs = scope.count();
	}
	EXPECT_EQ(0u, allocs);
	EXPECT_EQ(5, _band->use_disto().get_dist_type());
	double energy = 0.0;
	for (long i = 0; i < 128; ++i) {
		ASSERT_TRUE(std::isfinite(a(2)[i]));
		energy += a(2)[i] * a(2)[i];
	}
	EXPECT_GT(energy, 0.1);
	_band->notify_oversampling(false);
	EXPECT_FLOAT_EQ(44100.0f, _band->use_disto().get_sample_freq());
}

TEST_F(BandModuleTest, SoloMuteFlagsAndBypassMeters)
{
	set(P_SOLO, 1.0);
	set(P_MUTE, 0.4);
	// A switch value of 0.4 still reads as off, while 1.0 reads as on.
	_band->update_param();
	EXPECT_TRUE(_band->get_solo_flag());
	EXPECT_FALSE(_band->get_mute_flag());
	set(P_MUTE, 1.0);
	_band->update_param();
	EXPECT_TRUE(_band->get_mute_flag());

	_band->set_default_state();
	_band->set_rms_flag(true);
	_band->notify_master_vol(1.0f);
	for (long t = 0; t < 4096; t += 128) {
		run_stereo(128, t);
	}
	const float level = _band->use_rms_level().get_cur_level();
	EXPECT_GT(level, 0.1f);
	EXPECT_NEAR(1.0f, _band->use_rms_dynamic().get_cur_level(), 0.05f);
	// 100 bypassed blocks are 12800 samples, about 0.29 s at 44100 Hz, in which both meters must
	// fall below a hundredth of their earlier reading, or of 1 for the dynamics meter.
	for (int k = 0; k < 100; ++k) {
		_band->process_block_bypass(128);
	}
	EXPECT_LT(_band->use_rms_level().get_cur_level(), 0.01f * level);
	EXPECT_LT(_band->use_rms_dynamic().get_cur_level(), 0.01f);
}

}  // namespace
