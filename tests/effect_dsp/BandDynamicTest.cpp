#include "effect/dsp/BandDynamic.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ParamDirect.h"
#include "lib/quarnel/archi/CpuId.h"
#include "lib/rizi/FastMath.h"

#include "FakeBandOwner.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class BandDynamicTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		_scratch.reset(new ScratchArea);
		ASSERT_EQ(0, _dyn.init(_owner, *_scratch, 1));
		_dyn.set_sample_freq(44100.0f);
		_dyn.notify_band_cutoff(200.0f, 2000.0f);
	}

	// Sets Shape and Body and lets the glide settle.
	void set_shape_body(double shape, double body)
	{
		set_param_direct(*_owner._params[0], shape);
		set_param_direct(*_owner._params[1], body);
		_dyn.tick(128);
		_dyn.clear_buffers();
		_dyn.tick(128);
	}

	// Gain the dynamics stage gives a steady level (a DC signal).
	float steady_gain(float level, bool limiter)
	{
		_dyn.clear_buffers();
		std::vector<float> buf(512);
		float g = 0.0f;
		for (int k = 0; k < 40; ++k) {
			std::fill(buf.begin(), buf.end(), level);
			if (limiter) {
				_dyn.process_limiter(buf.data(), 512);
			} else {
				_dyn.process_dynamics(buf.data(), 512);
			}
			g = buf[511] / level;
		}
		return g;
	}

	FakeBandOwner _owner;
	std::unique_ptr<ScratchArea> _scratch;
	BandDynamic _dyn;
};

TEST(BandDynamicMath, FastLog2AndExp2)
{
	EXPECT_FLOAT_EQ(3.0f, rizi::fast_log2(8.0f));
	EXPECT_FLOAT_EQ(-12.0f, rizi::fast_log2(std::ldexp(1.0f, -12)));
	EXPECT_NEAR(0.54427f, rizi::fast_pow2(-0.875f), 1e-5f);
	EXPECT_FLOAT_EQ(0.25f, rizi::fast_pow2(-2.0f));
}

TEST_F(BandDynamicTest, RegistersShapeThenBodyNumberedWithTheBand)
{
	ASSERT_EQ(2u, _owner._params.size());
	char name[64];
	_owner._params[0]->get_name(name, sizeof(name));
	EXPECT_STREQ("B2 Shape", name);
	_owner._params[1]->get_name(name, sizeof(name));
	EXPECT_STREQ("B2 Body", name);
	EXPECT_DOUBLE_EQ(0.5, _owner._params[0]->get_val());
	EXPECT_DOUBLE_EQ(0.0, _owner._params[1]->get_val());
	EXPECT_EQ(&_dyn, _owner._params[0]->get_notified());
}

TEST_F(BandDynamicTest, NeutralShapePassesAboveTheFadeLevel)
{
	set_shape_body(0.5, 0.7);
	EXPECT_EQ(0.0f, _dyn.get_comp_slope_above());
	EXPECT_EQ(0.0f, _dyn.get_comp_slope_below());
	EXPECT_EQ(0.0f, _dyn.get_comp_offset());
	EXPECT_FLOAT_EQ(1.0f, steady_gain(0.3f, false));
	EXPECT_NEAR(0.5f, steady_gain(0.00005f, false), 1e-3f);  // faded below 1e-4
}

TEST_F(BandDynamicTest, PhatRaisesQuietLevelsAndCapsTheGain)
{
	set_shape_body(0.0, 0.0);
	EXPECT_NEAR(-10.0f, _dyn.get_comp_thr(), 0.05f);
	EXPECT_FLOAT_EQ(-15.0f / 16.0f, _dyn.get_comp_slope_below());
	const float g = steady_gain(std::ldexp(1.0f, -12), false);
	EXPECT_NEAR(3.68f, g, 0.05f);
	EXPECT_LE(steady_gain(1e-4f, false), 1024.0f);
}

TEST_F(BandDynamicTest, SharpRaisesLevelsAboveFullScale)
{
	set_shape_body(1.0, 0.0);
	EXPECT_NEAR(0.0f, _dyn.get_comp_thr(), 1e-6f);
	EXPECT_FLOAT_EQ(1.0f, _dyn.get_comp_slope_above());
	EXPECT_EQ(0.0f, _dyn.get_comp_slope_below());
	EXPECT_EQ(0.0f, _dyn.get_comp_offset());
	EXPECT_FLOAT_EQ(1.0f, steady_gain(0.25f, false));
	EXPECT_NEAR(2.0f, steady_gain(2.0f, false), 0.01f);  // 1:2 above full scale
}

TEST_F(BandDynamicTest, LimiterHoldsFullScaleWithItsShapeRatio)
{
	set_shape_body(0.5, 0.3);
	EXPECT_FLOAT_EQ(1.0f, _dyn.get_lim_thr());
	EXPECT_FLOAT_EQ(1.0f, steady_gain(0.9f, true));
	EXPECT_NEAR(0.54427f, steady_gain(2.0f, true), 1e-4f);
	set_shape_body(0.5, 0.0);
	EXPECT_FLOAT_EQ(4.0f, _dyn.get_lim_thr());
}

TEST_F(BandDynamicTest, LinkedStereoGivesBothChannelsOneGain)
{
	set_shape_body(0.2, 0.4);
	_dyn.set_comp_link(true);
	_dyn.tick(128);
	std::vector<float> l(256), r(256, 0.0f);
	for (int i = 0; i < 256; ++i) {
		l[i] = 0.01f * float(std::sin(0.05 * i));
	}
	std::vector<float> l0 = l;
	_dyn.process_dynamics_stereo(l.data(), r.data(), 256);
	const float* gains = (*_scratch)[10].data();
	for (int i = 0; i < 256; ++i) {
		ASSERT_EQ(l0[i] * gains[i], l[i]);
		ASSERT_EQ(0.0f, r[i]);
	}
	EXPECT_GT(gains[255], 1.0f);
}

TEST_F(BandDynamicTest, ShapeGlidesOverATenthOfASecond)
{
	set_shape_body(0.5, 0.0);
	set_param_direct(*_owner._params[0], 1.0);
	int recomputes = 0;
	float last = _dyn.get_shape();
	for (int k = 0; k < 100; ++k) {
		_dyn.tick(128);
		if (_dyn.get_shape() != last) {
			++recomputes;
			last = _dyn.get_shape();
		}
	}
	EXPECT_EQ(35, recomputes);
	EXPECT_FLOAT_EQ(1.0f, _dyn.get_shape());
}

// One band module with its own owner and scratch, set up as the tests above do.
struct DynRig {
	explicit DynRig(int band, double shape, double body)
	: scratch(new ScratchArea)
	{
		EXPECT_EQ(0, dyn.init(owner, *scratch, band));
		dyn.set_sample_freq(44100.0f);
		dyn.notify_band_cutoff(200.0f, 2000.0f);
		set_param_direct(*owner._params[0], shape);
		set_param_direct(*owner._params[1], body);
		dyn.tick(128);
		dyn.clear_buffers();
		dyn.tick(128);
	}
	FakeBandOwner owner;
	std::unique_ptr<ScratchArea> scratch;
	BandDynamic dyn;
};

// The SSE kernels (one band's stereo, and two bands per register in a group) give the bits of
// the one-channel routine on every channel, compressor and limiter, also where a quiet
// passage drives the compressor's gain to its cap of 2^10.
TEST(BandDynamicLanes, StereoAndGroupedBandsGiveTheBitsOfOneChannel)
{
	const double shape_arr[4] = {0.0, 0.1, 0.0, 0.35};
	const double body_arr[4] = {0.0, 0.3, 0.6, 0.0};
	const struct {
		const char* name;
		int nbr_bands;
		bool group;  // false: process_dynamics_stereo / process_limiter_stereo of band 0
		bool limiter;
	} case_arr[] = {
		{"one band, stereo", 1, false, false},
		{"one band, stereo, limiter", 1, false, true},
		{"group of one band", 1, true, false},
		{"group of one band, limiter", 1, true, true},
		{"group of two bands", 2, true, false},
		{"group of two bands, limiter", 2, true, true},
		{"group of three bands", 3, true, false},
		{"group of four bands", 4, true, false},
		{"group of three bands, limiter", 3, true, true},
		{"group of four bands, limiter", 4, true, true},
	};
	const long n = 8000;
	// A passage far below 2^-21 (where the gain caps), then loud, then quiet again (the release
	// from loud never gets that low in the time): each band and channel on its own levels.
	const auto signal = [](int band, int chn) {
		std::vector<float> x(size_t(n), 0.0f);
		for (long i = 0; i < n; ++i) {
			const double amp = (i < 2500) ? 1e-9 * (1 + band + 2 * chn) : (i < 5000) ? 0.5 + 0.2 * band
			                                                                         : 1e-3 * (1 + chn);
			x[size_t(i)] = float(amp * std::sin(0.05 * (1 + band) * i + 0.7 * chn + 0.1));
		}
		return x;
	};
	// Both roads of the group loop: with the processor's AVX2 when it has it, and without.
	quarnel::archi::CpuId no_avx2 = quarnel::archi::CpuId::use_instance();
	no_avx2._avx2_flag = false;
	for (const bool avx2 : {true, false}) {
		std::unique_ptr<quarnel::archi::CpuIdOverride> cpu;
		if (!avx2) {
			cpu.reset(new quarnel::archi::CpuIdOverride(no_avx2));
		}
		for (const auto& c : case_arr) {
			SCOPED_TRACE(std::string(c.name) + (avx2 ? "" : ", without AVX2"));
			std::vector<std::unique_ptr<DynRig>> lanes;
			std::vector<std::vector<float>> left;
			std::vector<std::vector<float>> right;
			bool cap_reached = false;
			for (int b = 0; b < c.nbr_bands; ++b) {
				lanes.emplace_back(new DynRig(b, shape_arr[b], body_arr[b]));
				left.push_back(signal(b, 0));
				right.push_back(signal(b, 1));
			}
			// The reference: each channel through its own module's one-channel routine, one sample
			// at a time, watching the compressor's level.
			std::vector<std::vector<float>> ref_l = left;
			std::vector<std::vector<float>> ref_r = right;
			for (int b = 0; b < c.nbr_bands; ++b) {
				for (std::vector<float>* ref : {&ref_l[size_t(b)], &ref_r[size_t(b)]}) {
					DynRig one(b, shape_arr[b], body_arr[b]);
					const BandDynamic& d = one.dyn;
					for (long i = 0; i < n; ++i) {
						if (c.limiter) {
							one.dyn.process_limiter(ref->data() + i, 1);
						} else {
							one.dyn.process_dynamics(ref->data() + i, 1);
							const float env = d.use_tools(0)._env_comp.envelope;
							if (env > 0.0f) {
								const float l = std::log2(std::sqrt(env));
								cap_reached |= (l < d.get_comp_thr()
								                && (l - d.get_comp_thr()) * d.get_comp_slope_below() + d.get_comp_offset()
								                       > 10.5f);
							}
						}
					}
				}
			}
			EXPECT_TRUE(c.limiter || cap_reached);
			// In blocks of at most the scratch arrays' length, as the processor gives them, some
			// of them not a multiple of the four samples the group kernels take at a time.
			const long len_arr[] = {500, 499, 3, 1, 2, 497};
			for (long i = 0, k = 0; i < n; i += len_arr[k % 6], ++k) {
				const long len = std::min(len_arr[k % 6], n - i);
				BandDynamic* dyn_arr[4];
				float* l_arr[4];
				float* r_arr[4];
				for (int b = 0; b < c.nbr_bands; ++b) {
					dyn_arr[b] = &lanes[size_t(b)]->dyn;
					l_arr[b] = left[size_t(b)].data() + i;
					r_arr[b] = right[size_t(b)].data() + i;
				}
				if (c.group) {
					BandDynamic::process_group(dyn_arr, l_arr, r_arr, c.nbr_bands, len, c.limiter);
				} else if (c.limiter) {
					dyn_arr[0]->process_limiter_stereo(l_arr[0], r_arr[0], len);
				} else {
					dyn_arr[0]->process_dynamics_stereo(l_arr[0], r_arr[0], len);
				}
			}
			for (int b = 0; b < c.nbr_bands; ++b) {
				EXPECT_TRUE(testsupport::bits_equal(ref_l[size_t(b)], left[size_t(b)])) << "band " << b << " left";
				EXPECT_TRUE(testsupport::bits_equal(ref_r[size_t(b)], right[size_t(b)])) << "band " << b << " right";
			}
		}
	}
}

TEST_F(BandDynamicTest, SilenceKeepsUnityGainAndTopBandTimesFloor)
{
	std::vector<float> buf(64, 0.0f);
	_dyn.process_dynamics(buf.data(), 64);
	EXPECT_EQ(1.0f, (*_scratch)[10][63]);
	_dyn.notify_band_cutoff(20000.0f, 0.475f * 44100.0f);
	_dyn.tick(128);
	// 2 / 20947.5 Hz is below 0.2 ms: the floors hold.
	dsp::EnvFollowerRms ref;
	ref.set_sample_freq(44100.0f);
	ref.set_attack_time(0.0002f);
	EXPECT_FLOAT_EQ(ref.attack_coef, _dyn.use_tools(0)._env_lim.attack_coef);
	ref.set_attack_time(0.0005f);
	EXPECT_FLOAT_EQ(ref.attack_coef, _dyn.use_tools(1)._env_comp.attack_coef);
}

}  // namespace
