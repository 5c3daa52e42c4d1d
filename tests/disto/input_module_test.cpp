/*
 * Drives a DistoInputModule block by block and checks how drive, level detection and gain ramps
 * act together on buffers processed in place. The usual order is init, set_sample_freq,
 * set_pre_gain, tick, then blocks; a new drive waits until tick hands it to the shapers. Each
 * channel has its own tools object whose detector levels and gain carry over from block to block,
 * so modules that are compared must be fed the same history. A gain that starts from zero makes
 * the first sample of a fresh, silent or cleared channel exactly zero.
 */
#include "DistoConformance.h"

#include "effect/disto/DistType.h"
#include "effect/disto/DistoInputModule.h"
#include "effect/disto/InterpFncFinite.h"
#include "support/AllocCounter.h"
#include "support/BitEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Reference curve for the drive test. It is called through the static lookup, without building an
// object of the type here.
typedef dsp::InterpFncFinite<128, DistType::FncTubeInv> Inv;

// 441 Hz at 44100 Hz gives exactly 100 samples per period. Sample 0 is always 0, so tests that
// look at the first output sample overwrite it with a nonzero value.
std::vector<float> sine(size_t len, float amp)
{
	std::vector<float> v(len);
	for (size_t i = 0; i < len; ++i) {
		v[i] = amp * std::sin(2.0f * 3.14159265f * 441.0f * static_cast<float>(i) / 44100.0f);
	}
	return v;
}

// Sums in double so that long buffers do not lose small squares. The length must not be 0, because
// the mean divides by it.
float rms(const float* p, size_t n)
{
	double s = 0;
	for (size_t i = 0; i < n; ++i) {
		s += double(p[i]) * p[i];
	}
	return float(std::sqrt(s / double(n)));
}

// Gives a module that is initialised and has its sample rate but has not ticked yet, so a test can
// set the drive before its first tick. A failed init is recorded by EXPECT and the test goes on.
struct Module {
	Module()
	{
		EXPECT_EQ(m.init(), 0);
		m.set_sample_freq(44100.0f);
	}
	DistoInputModule m;
};

}  // namespace

TEST(DistoInputModule, FirstBlockFadesIn)
{
	Module mod;
	mod.m.tick();
	auto buf = sine(128, 0.5f);
	// The sine starts at 0, which would come out as 0 under any gain; 0.5 makes the zero below
	// prove that the ramp starts at gain 0.
	buf[0] = 0.5f;
	mod.m.process_block_mono(buf.data(), 128);
	EXPECT_EQ(buf[0], 0.0f);
	// After a block the pair holds the gain the ramp started from and the gain it reached.
	EXPECT_EQ(mod.m.use_tools(0)._prev_gain, 0.0f);
	EXPECT_GT(mod.m.use_tools(0)._cur_gain, 0.0f);
}

TEST(DistoInputModule, HighDriveSaturatesAtTheInputLevel)
{
	Module mod;
	mod.m.set_pre_gain(1000.0f);
	mod.m.tick();
	const auto in = sine(44100, 0.5f);
	auto l = in;
	auto r = in;
	// 44100 is not a multiple of 128: after 344 full blocks (44032 samples) the last one has 68,
	// hence the min.
	for (size_t pos = 0; pos < in.size(); pos += 128) {
		const long n = static_cast<long>(std::min<size_t>(128, in.size() - pos));
		mod.m.process_block_stereo(&l[pos], &r[pos], n);
	}
	// The last 0.2 s, which is 20 whole periods. The earlier part, where the gain is still
	// settling, stays out of the measurement.
	const size_t tail = 8820;
	const float rin = rms(&in[in.size() - tail], tail);
	const float rout = rms(&l[l.size() - tail], tail);
	EXPECT_NEAR(rout / rin, 1.0f, 0.05f);
	// Strongly saturated: a near-square wave has a crest factor near 1.
	float peak = 0;
	for (size_t i = l.size() - tail; i < l.size(); ++i) {
		peak = std::max(peak, std::fabs(l[i]));
	}
	// A plain sine has a crest factor of about 1.414, so a value under 1.15 shows that the wave
	// was really flattened and not just passed on at equal level.
	EXPECT_LT(peak / rout, 1.15f);
	EXPECT_EQ(l, r);
}

TEST(DistoInputModule, SilenceGivesZerosAndTheSignalFadesBackIn)
{
	Module mod;
	mod.m.tick();
	std::vector<float> buf(128);
	// 2000 blocks of 128 samples are about 5.8 s, long enough for the gain to land on exact zero
	// and not merely on a small value.
	for (int k = 0; k < 2000; ++k) {
		std::fill(buf.begin(), buf.end(), 0.0f);
		mod.m.process_block_mono(buf.data(), 128);
	}
	EXPECT_EQ(mod.m.use_tools(0)._cur_gain, 0.0f);
	for (float v : buf) {
		EXPECT_EQ(v, 0.0f);
	}
	buf = sine(128, 0.5f);
	// Nonzero first sample again, so that the zero output can come only from the gain.
	buf[0] = 0.4f;
	mod.m.process_block_mono(buf.data(), 128);
	EXPECT_EQ(buf[0], 0.0f);
}

TEST(DistoInputModule, DriveReachesTheShapersAtTheNextTickOnly)
{
	Module mod;
	mod.m.tick();
	// These references point into objects owned by the module's array. They would dangle after
	// restore(), which empties both slots.
	DistoDspInterface& left = *mod.m.use_disto_arr()[0];
	DistoDspInterface& right = *mod.m.use_disto_arr()[1];
	EXPECT_FLOAT_EQ(left.do_process_sample(0.5f), Inv::process_sample(0.5f));
	mod.m.set_pre_gain(3.0f);
	// Two settings before one tick: the last one wins, so the shaper later sees 0.5 * 4 = 2.0 and
	// not 1.5.
	mod.m.set_pre_gain(4.0f);
	// Still the old drive of 1, since no tick has come in between.
	EXPECT_FLOAT_EQ(left.do_process_sample(0.5f), Inv::process_sample(0.5f));
	mod.m.tick();
	EXPECT_FLOAT_EQ(left.do_process_sample(0.5f), Inv::process_sample(2.0f));
	EXPECT_FLOAT_EQ(right.do_process_sample(0.5f), Inv::process_sample(2.0f));
}

TEST(DistoInputModule, MonoUsesTheLeftObjectsOnly)
{
	Module mod;
	mod.m.tick();
	auto buf = sine(256, 0.5f);
	mod.m.process_block_mono(buf.data(), 256);
	EXPECT_GT(mod.m.use_tools(0)._cur_gain, 0.0f);
	// The right channel's gain and detector must keep their start values; a mono block that
	// touched them would spoil a later stereo block.
	EXPECT_EQ(mod.m.use_tools(1)._cur_gain, 0.0f);
	EXPECT_EQ(mod.m.use_tools(1)._rms_in.mean_sq, 0.0);
}

TEST(DistoInputModule, ClearAndRestore)
{
	Module mod;
	mod.m.tick();
	auto buf = sine(256, 0.5f);
	mod.m.process_block_mono(buf.data(), 256);
	// Clearing resets the gain as well as the detectors, so the next block fades in from silence.
	mod.m.clear_buffers();
	EXPECT_EQ(mod.m.use_tools(0)._cur_gain, 0.0f);
	EXPECT_EQ(mod.m.use_tools(0)._rms_in.mean_sq, 0.0);
	mod.m.restore();
	EXPECT_EQ(mod.m.use_disto_arr()[0].get(), nullptr);
	EXPECT_EQ(mod.m.use_disto_arr()[1].get(), nullptr);
	// restore() leaves both shaper slots null, so init has to run again before the next block.
	EXPECT_EQ(mod.m.init(), 0);
	mod.m.update_param();
	buf = sine(128, 0.5f);
	buf[0] = 0.3f;
	mod.m.process_block_mono(buf.data(), 128);
	EXPECT_EQ(buf[0], 0.0f);
}

TEST(DistoInputModule, NoAllocationWhileProcessing)
{
	Module mod;
	auto l = sine(512, 0.5f);
	auto r = l;
	// Opened after the module and buffers exist, so the count covers just the control calls, the
	// processing and the clearing.
	testsupport::AllocScope scope;
	mod.m.set_pre_gain(5.0f);
	mod.m.tick();
	mod.m.process_block_stereo(l.data(), r.data(), 512);
	mod.m.clear_buffers();
	EXPECT_EQ(scope.count(), 0u);
}

// The stereo form gives each channel the bits of the mono form on that channel alone (two
// more modules, one per channel), whatever the block's length: the one-pass form (up to the
// processor's 512 samples) and distort_block, channel by channel, beyond it.
TEST(DistoInputModule, StereoGivesEachChannelTheBitsOfTheMonoForm)
{
	// 512 is the longest one-pass block and 513 the first length beyond it; 1 and 3 cover very
	// short blocks.
	const long len_arr[] = {1, 3, 64, 512, 513, 1000};
	Module stereo;
	Module ref_l_mod;
	Module ref_r_mod;
	for (Module* m : {&stereo, &ref_l_mod, &ref_r_mod}) {
		m->m.set_pre_gain(3.0f);
		m->m.tick();
	}
	uint32_t seed = 7;
	// The modules are not reset between lengths, so a difference in carried state would also show
	// up in later, longer blocks.
	for (const long n : len_arr) {
		SCOPED_TRACE(n);
		std::vector<float> l(static_cast<size_t>(n));
		std::vector<float> r(static_cast<size_t>(n));
		for (long i = 0; i < n; ++i) {
			// Unsigned arithmetic wraps by definition, which gives the same noise on every run.
			// Read as int32_t and scaled, it lies within -0.2 to 0.2.
			seed = seed * 1664525u + 1013904223u;
			l[size_t(i)] = 0.8f * std::sin(0.01f * float(i)) + float(int32_t(seed)) * (0.2f / 2147483648.0f);
			r[size_t(i)] = 0.3f * std::sin(0.037f * float(i) + 1.0f);
		}
		std::vector<float> ref_l = l;
		std::vector<float> ref_r = r;
		stereo.m.process_block_stereo(l.data(), r.data(), n);
		ref_l_mod.m.process_block_mono(ref_l.data(), n);
		ref_r_mod.m.process_block_mono(ref_r.data(), n);
		EXPECT_TRUE(testsupport::bits_equal(ref_l, l));
		EXPECT_TRUE(testsupport::bits_equal(ref_r, r));
		// The reference ran in mono, so its state is in slot 0, while the stereo module keeps the
		// right channel in slot 1.
		EXPECT_EQ(ref_r_mod.m.use_tools(0)._rms_in.mean_sq, stereo.m.use_tools(1)._rms_in.mean_sq);
		EXPECT_EQ(ref_r_mod.m.use_tools(0)._rms_out.mean_sq, stereo.m.use_tools(1)._rms_out.mean_sq);
		EXPECT_EQ(ref_r_mod.m.use_tools(0)._cur_gain, stereo.m.use_tools(1)._cur_gain);
	}
}

// Called with one buffer for both channels, or with two that overlap, the stereo form gives
// what distort_block gives on the left channel and then on the right one over the same memory
// (the right channel reads what the left one wrote). Two more modules, one per channel, give
// that reference; two buffers side by side take the one-pass form and give the same.
TEST(DistoInputModule, StereoOverOneBufferOrOverlappingOnesGivesTheTwoChannelsInTurn)
{
	struct Case {
		const char* name;
		long n;
		long r_from_l;  // where the right channel starts, counted from the left one
	};
	// With n = 128, an offset of 127 shares the single sample 127, and 128 is the first offset
	// with nothing shared.
	const Case cases[] = {
		{"one buffer", 128, 0},
		{"one buffer of one sample", 1, 0},
		{"one buffer of the longest one-pass block", 512, 0},
		{"right one sample on", 128, 1},
		{"right one sample back", 128, -1},
		{"right half a block on", 64, 32},
		{"right sharing one sample", 128, 127},
		{"left sharing one sample", 128, -127},
		{"side by side", 128, 128},
		{"one buffer longer than one pass", 600, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Module stereo;
		Module ref_l_mod;
		Module ref_r_mod;
		for (Module* m : {&stereo, &ref_l_mod, &ref_r_mod}) {
			m->m.set_pre_gain(3.0f);
			m->m.tick();
		}
		// A negative offset puts the right channel first in memory. For n = 128 and -127, len is
		// 255, l starts at mem + 127 and r at mem + 0, so both stay inside the buffer.
		const long lo = std::min(0l, c.r_from_l);
		const size_t len = static_cast<size_t>(c.n + std::abs(c.r_from_l));
		uint32_t seed = 11;
		// Three blocks: the level detectors and the gain ramps carry each block's history.
		for (int block = 0; block < 3; ++block) {
			std::vector<float> mem(len);
			for (size_t i = 0; i < len; ++i) {
				seed = seed * 1664525u + 1013904223u;
				mem[i] = 0.7f * std::sin(0.013f * float(i + 97 * size_t(block))) + float(int32_t(seed)) * (0.2f / 2147483648.0f);
			}
			std::vector<float> ref = mem;
			float* const l = mem.data() - lo;
			stereo.m.process_block_stereo(l, l + c.r_from_l, c.n);
			float* const ref_l = ref.data() - lo;
			// Left before right is essential: where the ranges overlap, the right pass has to read
			// samples the left pass has already shaped.
			ref_l_mod.m.process_block_mono(ref_l, c.n);
			ref_r_mod.m.process_block_mono(ref_l + c.r_from_l, c.n);
			EXPECT_TRUE(testsupport::bits_equal(ref, mem)) << block;
		}
		EXPECT_EQ(ref_l_mod.m.use_tools(0)._cur_gain, stereo.m.use_tools(0)._cur_gain);
		EXPECT_EQ(ref_r_mod.m.use_tools(0)._cur_gain, stereo.m.use_tools(1)._cur_gain);
		EXPECT_EQ(ref_r_mod.m.use_tools(0)._rms_out.mean_sq, stereo.m.use_tools(1)._rms_out.mean_sq);
	}
}
