// All 112 distortion types built by number: the "3x" and "Odd" families
// hold the right wrappers, and every type stays finite at every rate for
// silence, a sine and full-scale noise, and leaves no NaN behind a clear.

#include "WrapCatalogue.h"

#include "effect/disto/DistoDspAmpTubeSim.h"
#include "effect/disto/DistoDspFreqShift2.h"
#include "effect/disto/DistoFactory.h"
#include "effect/disto/DistoInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The dynamic type of the object a pair holds.
const std::type_info& type_of(const DistoDspInterface& d)
{
	// Applied to a reference to a polymorphic class, typeid looks at the object at run time;
	// applied to a pointer it would name the pointer type.
	return typeid(d);
}

const DistoFactory& factory()
{
	return DistoFactory::use_instance();
}

TEST(DistoTypes, AllThirtySevenAlgorithmsInEveryWrapper)
{
	EXPECT_EQ(disto_wrap::tube_catalogue().size(), 37u);
	EXPECT_EQ(disto_wrap::freq_shift_catalogue().size(), 37u);
}

TEST(DistoTypes, EveryTypeNumberBuildsItsOwnClass)
{
	// Numbers 0 to 37 are the unwrapped types, 38 to 74 the 37 tube types and 75 to 111 the 37
	// shifted ones: 38 + 37 + 37 = 112.
	for (int t = 0; t < 112; ++t) {
		SCOPED_TRACE(t);
		EXPECT_NE(DistoFactory::find_setup(t), nullptr);
		DistoDspPair pair;
		EXPECT_EQ(factory().create_gain_mapped_disto(pair, t), 0);
		ASSERT_NE(pair[0].get(), nullptr);
		ASSERT_NE(pair[1].get(), nullptr);
		// The two slots must hold separate objects, since each one carries its own signal memory.
		EXPECT_NE(pair[0].get(), pair[1].get());
		// The text of name() depends on the compiler, so the checks search for the class name
		// inside it instead of comparing the whole string.
		const std::string cls = type_of(*pair[0]).name();
		if (t >= 38 && t <= 74) {
			EXPECT_NE(cls.find("DistoDspAmpTubeSim"), std::string::npos) << cls;
		} else if (t >= 75) {
			EXPECT_NE(cls.find("DistoDspFreqShift2"), std::string::npos) << cls;
		}
	}
}

TEST(DistoTypes, TubeValveHasItsOwnGainMap)
{
	DistoDspPair tube_valve;
	DistoDspPair odd_valve;
	// Both numbers wrap the same base type: 37 + 37 = 74 and 37 + 74 = 111. A difference between
	// the gain maps therefore comes from the wrapper family.
	factory().create_gain_mapped_disto(tube_valve, 74);
	factory().create_gain_mapped_disto(odd_valve, 111);
	const std::string a = type_of(*tube_valve[0]).name();
	const std::string b = type_of(*odd_valve[0]).name();
	EXPECT_NE(a.find("MapAmpSimValve"), std::string::npos) << a;
	EXPECT_NE(b.find("MapValve"), std::string::npos) << b;
	EXPECT_EQ(b.find("MapAmpSimValve"), std::string::npos) << b;
}

TEST(DistoTypes, WrapperCapabilities)
{
	const DistoInfo& info = DistoInfo::get_instance();
	for (int t = 1; t <= 37; ++t) {
		SCOPED_TRACE(t);
		// A base type's tube version is 37 numbers further on and its shifted version 74, so type
		// 26 becomes 63 and 100.
		EXPECT_TRUE(info.dist_has_bias(t + 37));
		EXPECT_EQ(info.dist_has_additional_parameter(t + 37), info.dist_has_additional_parameter(t));
		EXPECT_TRUE(info.dist_has_bias(t + 74));
		if (t == 26) {  // "Odd Fractal": the alteration moves the shift
			EXPECT_TRUE(info.dist_has_additional_parameter(t + 74));
		} else {
			EXPECT_EQ(info.dist_has_additional_parameter(t + 74), info.dist_has_additional_parameter(t));
		}
	}
}

std::vector<std::vector<float>> test_inputs(float fs)
{
	std::vector<std::vector<float>> v;
	v.push_back(std::vector<float>(2048, 0.0f));
	std::vector<float> sine(2048);
	for (size_t i = 0; i < sine.size(); ++i) {
		sine[i] = std::sin(6.2831853f * 1000.0f * static_cast<float>(i) / fs);
	}
	// Keep the sine second: the check after a clear takes inputs[1] as its signal.
	v.push_back(sine);
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
	std::vector<float> noise(2048);
	for (float& x : noise) {
		x = dist(rng);
	}
	v.push_back(noise);
	return v;
}

TEST(DistoTypes, FiniteAtEveryRateAndNoNaNAfterAClear)
{
	const float base_rates[] = {8000.0f, 11025.0f, 44100.0f, 96000.0f};
	for (float base : base_rates) {
		// Each base rate is also run at four times its value, so the range goes from 8000 up to
		// 384000 Hz.
		for (float fs : {base, base * 4.0f}) {
			const auto inputs = test_inputs(fs);
			for (int t = 0; t < 112; ++t) {
				SCOPED_TRACE(testing::Message() << "type " << t << " at " << fs);
				DistoDspPair pair;
				factory().create_gain_mapped_disto(pair, t);
				DistoDspInterface& d = *pair[0];
				d.do_set_sample_freq(fs);
				d.do_update();
				d.do_set_bias(-0.4f);
				d.do_set_additional_parameter(0.7f);
				d.do_set_pre_gain(30.0f);
				d.do_update();
				for (const auto& in : inputs) {
					// Processing is in place, so each type works on a copy and the inputs stay
					// intact for the next one.
					std::vector<float> buf = in;
					// The inputs hold 2048 samples, exactly eight blocks of 256. A length that is
					// not a multiple of 256 would make the last call run past the buffer.
					for (size_t pos = 0; pos < buf.size(); pos += 256) {
						d.do_process_block(&buf[pos], 256);
					}
					for (size_t i = 0; i < buf.size(); ++i) {
						ASSERT_TRUE(std::isfinite(buf[i])) << i;
					}
				}
				// A NaN caught in the signal memory does not survive a clear.
				std::vector<float> bad(64, std::nanf(""));
				// The output of this block is ignored; it is there to plant NaN in the filter and
				// algorithm memories.
				d.do_process_block(bad.data(), 64);
				// The controls are not set again after this, so the type has to recover with the
				// strong settings from above still in place.
				d.do_clear_buffers();
				std::vector<float> after = inputs[1];
				d.do_process_block(after.data(), static_cast<long>(after.size()));
				for (size_t i = 0; i < after.size(); ++i) {
					ASSERT_TRUE(std::isfinite(after[i])) << "after clear, sample " << i;
				}
			}
		}
	}
}

}  // namespace
