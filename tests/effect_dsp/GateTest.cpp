/*
 * Checks a stereo gate that turns a buffer down according to a separate key signal. configure
 * turns threshold, times and amount into settings for two inner gates, and process_block applies
 * them in place. The amount sets how far a closed gate attenuates, and a negative amount reverses
 * the gate's action.
 */
#include "effect/dsp/Gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Fixture {
	std::unique_ptr<ScratchArea> scratch{new ScratchArea()};
	Gate gate;
	Fixture() { gate.init(*scratch, 1e-5f); }
};

TEST(BandGate, InactiveUpToActivationThreshold)
{
	// The limit itself still counts as inactive. Amount 1 with a silent key would mute the buffer
	// if the gate ran, so an unchanged buffer proves that it was bypassed.
	for (float thr : {0.0f, 1e-6f, 1e-5f}) {
		Fixture fx;
		fx.gate.configure(thr, 0.005f, 0.03f, 1.0f);
		EXPECT_FALSE(fx.gate.is_active()) << thr;
		std::vector<float> buf(64, 0.25f), key(64, 0.0f);
		fx.gate.process_block(buf.data(), key.data(), 64);
		EXPECT_EQ(std::vector<float>(64, 0.25f), buf);
	}
	Fixture fx;
	fx.gate.configure(2e-5f, 0.005f, 0.03f, 1.0f);
	EXPECT_TRUE(fx.gate.is_active());
	EXPECT_EQ(2e-5f, fx.gate.use_gate(0).threshold_open);
	// The closing threshold lies at 0.3 of the opening one, so a key hovering around the threshold
	// does not make the gate flutter.
	EXPECT_FLOAT_EQ(0.3f * 2e-5f, fx.gate.use_gate(1).threshold_close);
}

TEST(BandGate, AmountGivesGainsAndTimes)
{
	struct Case {
		float amount;
		float g_open;
		float g_close;
		float atk;
		float rls;
	};
	// Half amount follows an exponential curve: (64^0.5 - 1) / (64 - 1) = 7 / 63.
	const float g_half = 7.0f / 63.0f;
	// A negative amount swaps the open and closed gains and also the attack and release times,
	// since opening now turns the sound down.
	const Case cases[] = {
		{0.0f, 1.0f, 1.0f, 0.01f, 0.2f},
		{1.0f, 1.0f, 0.0f, 0.01f, 0.2f},
		{0.5f, 1.0f, g_half, 0.01f, 0.2f},
		{-0.5f, g_half, 1.0f, 0.2f, 0.01f},
		{-1.0f, 0.0f, 1.0f, 0.2f, 0.01f},
	};
	for (const Case& c : cases) {
		Fixture fx;
		fx.gate.configure(0.1f, 0.01f, 0.2f, c.amount);
		for (int chn = 0; chn < 2; ++chn) {
			const dsp::Gate& g = fx.gate.use_gate(chn);
			EXPECT_NEAR(c.g_open, g.gain_open, 1e-6f) << c.amount;
			EXPECT_NEAR(c.g_close, g.gain_close, 1e-6f) << c.amount;
			EXPECT_EQ(c.atk, g.attack_time) << c.amount;
			EXPECT_EQ(c.rls, g.release_time) << c.amount;
		}
		EXPECT_EQ(c.amount < 0, fx.gate._invert_flag);
	}
}

// Amount 1 silences a band whose key stays below the threshold; amount 0
// never changes it.
TEST(BandGate, ClosedGateSilencesAndAmountZeroPasses)
{
	for (float amount : {0.0f, 1.0f}) {
		Fixture fx;
		fx.gate.configure(0.1f, 0.001f, 0.001f, amount);
		fx.gate.clear_buffers();
		std::vector<float> buf(512, 0.5f), key(512, 0.01f);
		for (int k = 0; k < 20; ++k) {
			// Processing is in place, so the input has to be restored for each piece.
			std::fill(buf.begin(), buf.end(), 0.5f);
			fx.gate.process_block(buf.data(), key.data(), 512);
		}
		EXPECT_NEAR(amount == 0 ? 0.5f : 0.0f, buf[511], 1e-6f) << amount;
	}
}

// Linked, both gates see the mean key: with one key silent and the other at
// 1.5 x the threshold, the mean is below the threshold and both stay closed;
// unlinked, the loud side opens.
TEST(BandGate, LinkUsesTheMeanKey)
{
	for (bool link : {false, true}) {
		Fixture fx;
		fx.gate._link_req_flag = link;
		fx.gate.configure(0.1f, 0.001f, 0.001f, 1.0f);
		fx.gate.clear_buffers();
		// The mean key of 0.075 lies above the closing threshold of 0.03. A gate that was already
		// open would stay open, so the test must start from a closed one.
		std::vector<float> l(512), r(512), kl(512, 0.15f), kr(512, 0.0f);
		for (int k = 0; k < 20; ++k) {
			std::fill(l.begin(), l.end(), 0.5f);
			std::fill(r.begin(), r.end(), 0.5f);
			fx.gate.process_block_stereo(l.data(), r.data(), kl.data(), kr.data(), 512);
		}
		EXPECT_NEAR(link ? 0.0f : 0.5f, l[511], 1e-3f) << link;
		EXPECT_NEAR(0.0f, r[511], 1e-5f) << link;
	}
}

}  // namespace
