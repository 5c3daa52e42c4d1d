/*
 * Checks the sine/cosine oscillator, the low-frequency oscillator and the Gaussian generator
 * against values worked out by formula. Objects are mostly set up by writing their public fields,
 * after which `update_param()` has to run before `tick()` for a new period to count. The sine
 * table is static and is filled by constructing an `Lfo`, so a test that reads it directly builds
 * one first. Random shapes are compared exactly with generators recomputed here from seed 1.
 */
#include "lib/dsp/Lfo.h"
#include "lib/dsp/OscSinCosEuler.h"

#include "dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

TEST(OscSinCosEuler, zero_and_quarter_rate)
{
	dsp::OscSinCosEuler o;
	for (int i = 0; i < 10; ++i) {
		o.step();
	}
	EXPECT_EQ(1.0f, o.get_cos());
	EXPECT_EQ(0.0f, o.get_sin());
	// A quarter of the sample rate turns 90 degrees per step, so the pair repeats every four steps
	// and `i & 3` picks the expected one.
	o.set_freq(44100.0f / 4);
	const float expected[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
	for (int i = 0; i < 8; ++i) {
		EXPECT_NEAR(expected[i & 3][0], o.get_cos(), 1e-6f) << i;
		EXPECT_NEAR(expected[i & 3][1], o.get_sin(), 1e-6f) << i;
		o.step();
	}
}

TEST(OscSinCosEuler, setting_keeps_the_phase_and_normalize_restores_unit_length)
{
	dsp::OscSinCosEuler o;
	o.set_freq(1000.0f);
	for (int i = 0; i < 17; ++i) {
		o.step();
	}
	const float c = o.get_cos();
	const float s = o.get_sin();
	o.set_sample_freq(48000.0f);
	o.set_freq(-300.0f);
	EXPECT_EQ(c, o.get_cos());
	EXPECT_EQ(s, o.get_sin());
	EXPECT_LT(o.step_sin, 0.0f);
	// The step is expected to be computed in double and rounded to float once, which is why exact
	// equality holds.
	EXPECT_EQ(float(std::cos(-300.0 * 6.283185307179586 / 48000.0)), o.step_cos);
	// Scaling both parts alike changes the length but not the angle, so the angle must survive
	// `normalize()`.
	o.cos_v *= 1.001f;
	o.sin_v *= 1.001f;
	const double angle = std::atan2(o.sin_v, o.cos_v);
	o.normalize();
	EXPECT_NEAR(1.0, std::hypot(o.cos_v, o.sin_v), 1e-6);
	EXPECT_NEAR(angle, std::atan2(o.sin_v, o.cos_v), 1e-6);
}

TEST(Lfo, sine_table_follows_the_sine)
{
	dsp::Lfo lfo;  // fills the table
	EXPECT_TRUE(dsp::Lfo::SinTable::coef_init_flag);
	EXPECT_NEAR(0.0f, dsp::Lfo::SinTable::get_val(0.0), 1e-7f);
	EXPECT_NEAR(1.0f, dsp::Lfo::SinTable::get_val(4.0), 1e-6f);
	double max_err = 0.0;
	for (int i = 0; i < 1600; ++i) {
		const double x = i * 0.01;
		max_err = std::max(max_err, std::fabs(dsp::Lfo::SinTable::get_val(x) - std::sin(2 * PI * x / 16)));
	}
	EXPECT_LT(max_err, 1e-4);
	// Periodic beyond one cycle and for negative positions.
	EXPECT_NEAR(dsp::Lfo::SinTable::get_val(3.3), dsp::Lfo::SinTable::get_val(19.3), 1e-5f);
	EXPECT_NEAR(dsp::Lfo::SinTable::get_val(12.5), dsp::Lfo::SinTable::get_val(-3.5), 1e-5f);
}

TEST(Lfo, periodic_shapes)
{
	struct Case {
		int shape;
		double phase;
		float value;
	};
	// One cycle spans 16 phase units. Values just before an edge pin down the jumps: shape 2 is
	// still 1 at 7.999 and already -1 at 8.
	const Case cases[] = {
		{0, 4.0, 1.0f},
		{0, 12.0, -1.0f},
		{1, 0.0, 1.0f},
		{1, 8.0, -1.0f},
		{1, 4.0, 0.0f},
		{2, 7.999, 1.0f},
		{2, 8.0, -1.0f},
		{3, 0.0, -1.0f},
		{3, 12.0, 0.5f},
		{4, 0.0, -1.0f},
		{4, 8.0, 0.0f},
		{4, 15.999, 1.0f},
		{5, 0.0, 1.0f},
		{5, 4.0, 0.5f},
		{6, 0.0, 1.0f},
		{6, 8.0, 0.0f},
		{6, 15.999, -1.0f},
		{11, 3.0, 0.0f},
	};
	for (const Case& c : cases) {
		dsp::Lfo lfo;
		lfo.shape = c.shape;
		lfo.phase = c.phase;
		EXPECT_NEAR(c.value, lfo.get_val(), 1e-4f) << c.shape << " at " << c.phase;
	}
	EXPECT_STREQ("Cos Down", dsp::Lfo::WF_TYPE_NAME_0[6]);
	EXPECT_STREQ("Red Noise", dsp::Lfo::WF_TYPE_NAME_0[9]);
}

TEST(Lfo, tick_moves_the_phase)
{
	dsp::Lfo lfo;
	lfo.period = 1.0;
	lfo.update_param();
	// 11025 samples at 44100 Hz are a quarter of the 1 s period: 16 / 4 = 4 phase units.
	lfo.tick(11025);
	EXPECT_NEAR(4.0, lfo.phase, 1e-9);
	EXPECT_NEAR(1.0f, lfo.get_val(), 1e-4f);
	lfo.tick(44100);
	EXPECT_NEAR(4.0, lfo.phase, 1e-6);
}

TEST(Lfo, random_draws_once_per_tick_that_ends_a_cycle)
{
	dsp::Lfo a;
	a.shape = dsp::Lfo::Shape_RANDOM;
	a.period = 0.01;
	a.update_param();
	a.tick(100);
	EXPECT_EQ(0.0f, a.get_val());
	// A period of 0.01 s is 441 samples; reaching sample 1000 passes 441 and 882, yet only one
	// value is drawn.
	a.tick(900);  // crosses two cycle ends
	const float v = a.get_val();
	EXPECT_NE(0.0f, v);
	// Same value as the first draw of a fresh generator.
	dsp::Lfo b;
	b.shape = dsp::Lfo::Shape_RANDOM;
	b.period = 0.01;
	b.update_param();
	b.tick(441);
	EXPECT_EQ(v, b.get_val());
	// From seed 1 this gives 1103527590; minus 2^30 and divided by 2^30, that is about 0.0277.
	const int32_t s = int32_t((1103515245u * 1u + 12345u) & 0x7fffffffu);
	EXPECT_EQ(float(double(s - (1 << 30)) / 1073741824.0), v);
	EXPECT_GE(v, -1.0f);
	EXPECT_LT(v, 1.0f);
}

TEST(Lfo, noise_corner_is_limited)
{
	dsp::Lfo lfo;
	lfo.shape = dsp::Lfo::Shape_BROWN_NOISE;
	lfo.period = 1.0 / 200;  // above the 75.4 Hz limit at 44100 Hz
	lfo.update_param();
	EXPECT_NEAR(1.069, lfo.noise_gain, 1e-3);
	dsp::Lfo lim = lfo;
	lim.period = 1.0 / 75.3;
	lim.update_param();
	EXPECT_NE(lfo.noise_coef, lim.noise_coef);
	lfo.tick(255);
	EXPECT_EQ(0.0f, lfo.get_val());
	EXPECT_DOUBLE_EQ(0.0, lfo.phase);
	lfo.tick(1);
	EXPECT_NE(0.0f, lfo.get_val());
	EXPECT_NE(0.0f, lfo.noise_2);
	const int32_t seed = lfo.seed;
	// Clearing resets the output but not the seed, so the random sequence goes on instead of
	// repeating.
	lfo.clear_buffers();
	EXPECT_EQ(0.0f, lfo.get_val());
	EXPECT_EQ(seed, lfo.seed);
}

TEST(RandGaussian, polar_method_from_seed_one)
{
	// Candidates from the minimal-standard generator, pairs outside the unit
	// circle rejected; the first candidate is 16807·2^−30 − 1.
	int64_t seed = 1;
	auto next = [&seed]() {
		// The product can exceed 32 bits, hence the 64-bit seed.
		seed = (seed * 16807) % 2147483647;
		return float(double(seed) / 1073741824.0 - 1.0);
	};
	float u;
	float v;
	float r2;
	bool first = true;
	do {
		u = next();
		if (first) {
			EXPECT_EQ(float(16807.0 / 1073741824.0 - 1.0), u);
			first = false;
		}
		v = next();
		r2 = u * u + v * v;
	} while (r2 >= 1.0f || r2 <= 0.0f);
	dsp::RandGaussian g;
	EXPECT_EQ(float(double(u) * std::sqrt(-2.0 * double(std::log(r2)) / double(r2))), g.gen_val());
	// Equal seeds show that the generator used up exactly as many candidates as the loop above,
	// rejected pairs included.
	EXPECT_EQ(seed, g.seed);
	double sum = 0.0;
	double sum2 = 0.0;
	const int n = 20000;
	for (int i = 0; i < n; ++i) {
		const double x = g.gen_val();
		sum += x;
		sum2 += x * x;
	}
	EXPECT_NEAR(0.0, sum / n, 0.03);
	EXPECT_NEAR(1.0, sum2 / n, 0.05);
}
