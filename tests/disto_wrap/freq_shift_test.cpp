// The frequency-shift wrapper ("Odd" types): shift curve, shifter set-up,
// single-sideband shifting, routing, clear and the block maintenance.

#include "ProbeAlgo.h"
#include "WrapCatalogue.h"
#include "support/AllocCounter.h"

#include "effect/disto/DistoDspFractal.h"
#include "effect/disto/DistoDspFreqShift2.h"
#include "effect/disto/FreqShifter.h"
#include "lib/dsp/PolyphaseIir2Designer.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

typedef DistoDspFreqShift2<ProbeAlgo> Shift;

// Puts an effect into one known state, with the controls set before the rate and an update last.
// For most wrapped algorithms the bias of 0 means a 0 Hz shift; the fractal one takes its shift
// from the additional parameter, where 0 means -200 Hz.
void interpolator_start(DistoDspInterface& d, float fs = 44100.0f)
{
	d.do_set_additional_parameter(0.0f);
	d.do_set_bias(0.0f);
	d.do_set_pre_gain(0.5f);
	d.do_set_sample_freq(fs);
	d.do_update();
}

TEST(FreqShift, ShiftCurveAndCorners)
{
	// The positive shifts fit 2000 * (100^c - 1) / 99: for c = 0.5 that is 2000 * 9 / 99 = 181.82.
	// The negative side is the same curve on |c| divided by ten, hence -18.18. The first corner
	// follows a downward shift and the second an upward one, neither going below 20 Hz, which is
	// why 18.18 still gives 20.
	const float cases[][4] = {
		// control, shift (Hz), first corner, second corner
		{1.0f, 2000.0f, 20.0f, 2000.0f},
		{0.75f, 618.64f, 20.0f, 618.64f},
		{0.5f, 181.82f, 20.0f, 181.82f},
		{0.25f, 43.68f, 20.0f, 43.68f},
		{0.0f, 0.0f, 20.0f, 20.0f},
		{-0.5f, -18.18f, 20.0f, 20.0f},
		{-0.75f, -61.86f, 61.86f, 20.0f},
		{-1.0f, -200.0f, 200.0f, 20.0f},
	};
	for (const auto& c : cases) {
		Shift d;
		interpolator_start(d);
		// No update follows: setting the bias has to retune both shifters by itself.
		d.do_set_bias(c[0]);
		EXPECT_NEAR(d.use_shifter(0)._osc.freq, c[1], 0.005f) << c[0];
		// An exact comparison, since the second shifter must undo the first without leaving a
		// residual offset.
		EXPECT_EQ(d.use_shifter(1)._osc.freq, -d.use_shifter(0)._osc.freq);
		EXPECT_NEAR(d.use_shifter(0)._hp.freq, c[2], 0.005f) << c[0];
		EXPECT_NEAR(d.use_shifter(1)._hp.freq, c[3], 0.005f) << c[0];
		EXPECT_EQ(d.use_shifter(0)._hp.type, 1);
		EXPECT_EQ(d.use_shifter(0)._hp.p1, 0.70710677f);
	}
	EXPECT_EQ(disto_freq_shift_from_control(1.0f), 2000.0f);
	EXPECT_EQ(disto_freq_shift_from_control(-1.0f), -200.0f);
	// Out-of-range controls are held to the curve's ends; NaN means no shift.
	EXPECT_EQ(disto_freq_shift_from_control(3.0f), 2000.0f);
	EXPECT_EQ(disto_freq_shift_from_control(-7.0f), -200.0f);
	EXPECT_EQ(disto_freq_shift_from_control(std::nanf("")), 0.0f);
}

TEST(FreqShift, NetworkCoefficientsAndUntunedHighPass)
{
	FreqShifter s;
	std::vector<double> coefs;
	dsp::PolyphaseIir2Designer::compute_coefs(coefs, 40.0, 0.001);
	ASSERT_EQ(coefs.size(), 8u);
	for (int i = 0; i < 4; ++i) {
		// The designer's list alternates between the two halves of the network: entries 0, 2, 4, 6
		// go to cells 0 to 3 and entries 1, 3, 5, 7 to cells 4 to 7. The cast repeats the rounding
		// from double, without which exact equality would fail.
		EXPECT_EQ(s._net.cell[i].c, static_cast<float>(coefs[2 * i]));
		EXPECT_EQ(s._net.cell[4 + i].c, static_cast<float>(coefs[2 * i + 1]));
	}
	// Before any shift setting the high-pass still passes its input.
	dsp::Filter2p flat;
	EXPECT_EQ(s._hp.b0, flat.b0);
	EXPECT_EQ(s._hp.a1, flat.a1);
}

TEST(FreqShift, RateChangeKeepsShiftInHertz)
{
	Shift d;
	interpolator_start(d);
	d.do_set_bias(0.75f);
	const float f = d.use_shifter(0)._osc.freq;
	const float c = d.use_shifter(0)._osc.cos_v;
	d.do_set_sample_freq(96000.0f);
	EXPECT_EQ(d.use_shifter(0)._osc.freq, f);
	// The shift is upward, so the second high-pass sits on the shift frequency itself.
	EXPECT_EQ(d.use_shifter(1)._hp.freq, f);
	EXPECT_EQ(d.use_shifter(0)._osc.cos_v, c);
	// What depends on the rate is the angle turned per sample: 2 * pi * 618.64 / 96000 = 0.04049
	// rad, whose sine is about 0.04048.
	EXPECT_NEAR(d.use_shifter(0)._osc.step_sin, std::sin(2.0 * 3.141592653589793 * f / 96000.0), 1e-6);
	EXPECT_EQ(d.use_algo()._fs, 96000.0f);
}

// Amplitude of the component at frequency f (Hz) of x, by correlation.
double amplitude_at(const std::vector<float>& x, size_t from, double f, double fs)
{
	double re = 0.0;
	double im = 0.0;
	// The start index must lie below the size: the subtraction is unsigned, and an equal value
	// would divide by zero.
	const size_t n = x.size() - from;
	for (size_t i = from; i < x.size(); ++i) {
		// Hann window against leakage from the other component.
		const double w = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * (i - from) / n);
		const double ph = 2.0 * 3.141592653589793 * f * i / fs;
		re += w * x[i] * std::cos(ph);
		im += w * x[i] * std::sin(ph);
	}
	// The Hann weights add up to n / 2, which the division removes, and the factor 2 makes up for
	// a sine correlating to half its peak. A sine of amplitude 0.5 thus reads 0.5, whatever its
	// phase.
	return 2.0 * std::sqrt(re * re + im * im) / (0.5 * n);
}

TEST(FreqShift, SingleSidebandShiftOfATone)
{
	const double fs = 44100.0;
	const float shifts[] = {500.0f, -150.0f};
	for (float f : shifts) {
		FreqShifter s;
		s.set_sample_freq(static_cast<float>(fs));
		s.set_shift(f);
		std::vector<float> out(16384);
		for (size_t i = 0; i < out.size(); ++i) {
			out[i] = s.process_sample(static_cast<float>(std::sin(2.0 * 3.141592653589793 * 3000.0 * i / fs)));
			// The shifter is driven directly here, without the wrapper's block maintenance, so the
			// test brings the phasor back to unit length itself after each 256 samples.
			if ((i & 255) == 255) {
				s.normalize_phasor();
			}
		}
		// The first 4096 samples are skipped to keep the filters' settling out of the measure. For
		// a shift of 500 Hz the wanted tone is at 3500 Hz and the mirror at 2500 Hz.
		const double wanted = amplitude_at(out, 4096, 3000.0 + f, fs);
		const double mirror = amplitude_at(out, 4096, 3000.0 - f, fs);
		const double orig = amplitude_at(out, 4096, 3000.0, fs);
		EXPECT_NEAR(wanted, 1.0, 0.02) << f;
		// -40 dB means that the unwanted tone has less than a hundredth of the wanted amplitude.
		EXPECT_LT(20.0 * std::log10(mirror / wanted), -40.0) << f;
		EXPECT_LT(20.0 * std::log10(orig / wanted), -40.0) << f;
	}
}

TEST(FreqShift, WrapperShiftsUpAndBackAroundAnIdentity)
{
	// Around an identity algorithm the wrapper gives back the input tone.
	ProbeAlgo::_identity = true;
	Shift d;
	interpolator_start(d);
	d.do_set_pre_gain(1.0f);
	// A bias of 0.6 shifts by about 300 Hz, so the algorithm sees the 1000 Hz tone at 1300 Hz and
	// the second shifter brings it back down.
	d.do_set_bias(0.6f);
	std::vector<float> out(16384);
	for (size_t i = 0; i < out.size(); i += 128) {
		std::vector<float> in(128);
		for (size_t k = 0; k < 128; ++k) {
			in[k] = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 1000.0 * (i + k) / 44100.0));
		}
		d.do_process_block(&out[i], in.data(), 128);
	}
	EXPECT_NEAR(amplitude_at(out, 4096, 1000.0, 44100.0), 0.5, 0.02);
	// The switch is static, so leaving it on would change the curve for tests that run later in
	// the same process.
	ProbeAlgo::_identity = false;
}

TEST(FreqShift, RoutingOfTheControls)
{
	Shift d;
	interpolator_start(d);
	EXPECT_TRUE(d.do_has_bias());
	ProbeAlgo::_has_add = false;
	EXPECT_FALSE(d.do_has_additional_parameter());
	ProbeAlgo::_has_add = true;
	EXPECT_TRUE(d.do_has_additional_parameter());
	d.do_set_bias(0.5f);
	EXPECT_EQ(d.use_algo()._bias, 0.0f);  // the bias moves the shift only
	d.do_set_pre_gain(3.0f);
	d.do_set_additional_parameter(0.8f);
	// Read after the setters, so that the difference below counts what do_update() alone passes
	// on.
	const int updates = d.use_algo()._nbr_update;
	d.do_update();
	EXPECT_EQ(d.use_algo()._pre_gain, 3.0f);
	EXPECT_EQ(d.use_algo()._add, 0.8f);
	EXPECT_EQ(d.use_algo()._nbr_update, updates + 1);
	EXPECT_NEAR(d.use_shifter(0)._osc.freq, 181.82f, 0.005f);
	// Just after the start sequence the shift is 0 Hz and the phasors stay put.
	Shift e;
	interpolator_start(e);
	for (int i = 0; i < 100; ++i) {
		e.do_process_sample(std::sin(0.1f * i));
	}
	// At 0 Hz each step is a rotation by cos 0 = 1 and sin 0 = 0, which leaves the phasor exactly
	// at (1, 0), so no tolerance is needed.
	EXPECT_EQ(e.use_shifter(0)._osc.cos_v, 1.0f);
	EXPECT_EQ(e.use_shifter(1)._osc.sin_v, 0.0f);
}

TEST(FreqShift, ClearRemovesOldSignalAndNaN)
{
	Shift d;
	interpolator_start(d);
	d.do_set_bias(0.4f);
	for (int i = 0; i < 200; ++i) {
		d.do_process_sample(std::sin(0.2f * i));
	}
	d.do_process_sample(std::nanf(""));
	// The input is already clean here; the NaN comes back out of the recursive memories, which
	// shows that it would not fade by itself.
	EXPECT_TRUE(std::isnan(d.do_process_sample(0.0f)));
	const float f = d.use_shifter(0)._osc.freq;
	d.do_clear_buffers();
	EXPECT_EQ(d.use_algo()._nbr_clear, 1);
	EXPECT_EQ(d.use_shifter(0)._osc.freq, f);
	EXPECT_EQ(d.use_algo()._pre_gain, 0.5f);
	for (int i = 0; i < 500; ++i) {
		ASSERT_TRUE(std::isfinite(d.do_process_sample(0.0f))) << i;
	}
	// A cleared wrapper fed silence equals a fresh one with the same settings.
	Shift fresh;
	interpolator_start(fresh);
	fresh.do_set_bias(0.4f);
	// The 500 silent samples have turned the phasors again. The exact match with a fresh wrapper
	// needs this second clear, and needs it to reset the phase as well as the filter memories.
	d.do_clear_buffers();
	for (int i = 0; i < 300; ++i) {
		const float x = std::sin(0.05f * i);
		ASSERT_EQ(d.do_process_sample(x), fresh.do_process_sample(x)) << i;
	}
}

TEST(FreqShift, BlockMaintenanceFlushesAndRenormalises)
{
	Shift d;
	interpolator_start(d);
	d.do_set_bias(0.3f);
	FreqShifter& s2 = d.use_shifter(1);
	// 1e-40 is below the smallest normal float, about 1.18e-38. Such values are planted straight
	// into the recursive memories, where a fading signal would leave them.
	s2._hp.mem_y[0] = 1e-40f;
	s2._hp.mem_y[1] = -0.0f;
	s2._net.cell[5].my[1] = -1e-39f;
	d.use_shifter(0).set_phasor(1.001f, 0.0f);
	s2.set_phasor(0.0f, 0.999f);
	float dummy = 0.0f;
	// A block of no samples still runs the maintenance, so what changes below is due to that step
	// and not to processing.
	d.do_process_block(&dummy, &dummy, 0);
	EXPECT_EQ(s2._hp.mem_y[0], 0.0f);
	// -0.0f compares equal to 0.0f, so the sign bit has to be looked at separately.
	EXPECT_FALSE(std::signbit(s2._hp.mem_y[1]));
	EXPECT_EQ(s2._net.cell[5].my[1], 0.0f);
	EXPECT_FLOAT_EQ(d.use_shifter(0).get_cos(), 1.0f);
	EXPECT_FLOAT_EQ(s2.get_sin(), 1.0f);
}

TEST(FreqShift, OddFractalShiftsOnTheAlteration)
{
	typedef DistoDspFreqShift2<DistoDspFractal> OddFractal;
	OddFractal d;
	interpolator_start(d);
	// After the start sequence: -200 Hz, the algorithm at 11 iterations (0.7).
	EXPECT_EQ(d.use_shifter(0)._osc.freq, -200.0f);
	EXPECT_EQ(d.use_shifter(0)._hp.freq, 200.0f);
	EXPECT_EQ(d.use_shifter(1)._hp.freq, 20.0f);
	EXPECT_EQ(d.use_algo().get_nbr_iter(), 11);
	EXPECT_TRUE(d.do_has_bias());
	EXPECT_TRUE(d.do_has_additional_parameter());
	// The parameter runs from 0 to 1 and the shift control from -1 to 1, so the expected shifts
	// match 2 * a - 1: 0 gives -1 (-200 Hz), 0.5 gives 0 and 1 gives 2000 Hz.
	const float cases[][2] = {{0.0f, -200.0f}, {0.5f, 0.0f}, {1.0f, 2000.0f}};
	for (const auto& c : cases) {
		d.do_set_additional_parameter(c[0]);
		d.do_update();
		EXPECT_EQ(d.use_shifter(0)._osc.freq, c[1]) << c[0];
		// The iteration count must not move, as the alteration now drives the shift instead of the
		// algorithm.
		EXPECT_EQ(d.use_algo().get_nbr_iter(), 11);
	}
	const float f = d.use_shifter(0)._osc.freq;
	d.do_set_bias(-0.8f);  // reaches the algorithm, not the shift
	EXPECT_EQ(d.use_shifter(0)._osc.freq, f);
}

using testsupport::same_bits;

TEST(FreqShift, InPlaceEqualsOutOfPlaceAndOneSampleBlocksFollowTheSamplePath)
{
	for (const auto& e : disto_wrap::freq_shift_catalogue()) {
		SCOPED_TRACE(e.name);
		auto a = e.make();
		auto b = e.make();
		auto c = e.make();
		for (auto* d : {a.get(), b.get(), c.get()}) {
			interpolator_start(*d);
			d->do_set_bias(-0.6f);
			d->do_set_pre_gain(5.0f);
			d->do_set_additional_parameter(0.4f);
			d->do_update();
		}
		std::vector<float> in(700);
		for (size_t i = 0; i < in.size(); ++i) {
			in[i] = 0.7f * std::sin(0.09f * i) + 0.2f * std::sin(0.71f * i);
		}
		std::vector<float> oa(in.size());
		// Starts as a copy of the input because this buffer is overwritten in place.
		std::vector<float> ob(in);
		{
			// Covers the processing calls alone: the buffers are allocated before it opens, and
			// the count must stay at zero inside it.
			testsupport::AllocScope scope;
			for (size_t pos = 0; pos < in.size(); pos += 70) {
				a->do_process_block(&oa[pos], &in[pos], 70);
				b->do_process_block(&ob[pos], 70);
			}
			EXPECT_EQ(scope.count(), 0u);
		}
		for (size_t i = 0; i < in.size(); ++i) {
			ASSERT_TRUE(same_bits(oa[i], ob[i])) << i;
		}
		// A block of one sample is the sample path followed by maintenance.
		auto d = e.make();
		interpolator_start(*d);
		float y1 = 0.0f;
		const float x = 0.3f;
		d->do_process_block(&y1, &x, 1);
		auto f = e.make();
		interpolator_start(*f);
		EXPECT_TRUE(same_bits(y1, f->do_process_sample(x)));
	}
}

}  // namespace
