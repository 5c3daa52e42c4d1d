/*
 * Checks the delay line's storage, two shaping curves and a sample-and-hold that smooths its steps
 * with a band-limited step table. The sample-and-hold tests share one table, built on first use,
 * and `attach` must point each adder to it before any processing. From there an event samples the
 * input, and an adder plays the table's taps to carry the output to the new value. Some tests
 * write `samples_left` or `event_frac` directly to place an event exactly where they need it.
 */
#include "lib/dsp/DelayLineData.h"
#include "lib/dsp/SampleAndHold.h"
#include "lib/dsp/WsInterFtor.h"

#include "dsp/DspTestUtil.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

TEST(DelayLineData, ring_sizes)
{
	struct Case {
		float fs;
		float max_time;
		int extra;
		int before;
		int after;
		int len;
		size_t buffer;
	};
	const Case cases[] = {
		{1.0f, 1.0f, 0, 0, 0, 1, 1},
		{4096.0f, 1.0f, 0, 0, 0, 4096, 4096},
		{4097.0f, 1.0f, 0, 0, 0, 8192, 8192},
		{44100.0f, 0.05f, 0, 0, 0, 4096, 4096},
		{44100.0f, 0.0625f, 512, 1, 2, 4096, 4099},
		{192000.0f, 0.0625f, 512, 1, 2, 16384, 16387},
	};
	// The length is rate times time plus the extra, rounded up to a power of two; the margins are
	// added to the buffer only. At 44100 Hz, 2756.25 + 512 = 3268.25 gives 4096, and margins of 1
	// and 2 make the buffer 4099. An exact power such as 4096 is not doubled.
	for (const Case& c : cases) {
		dsp::DelayLineData<float, std::allocator<float>> d;
		d.sample_freq = c.fs;
		d.max_time = c.max_time;
		d.extra_len = c.extra;
		d.margin_before = c.before;
		d.margin_after = c.after;
		d.update_buffer_size();
		EXPECT_EQ(c.len, d.len) << c.fs;
		// With a power-of-two length, masking an index with `len - 1` wraps it round the ring.
		EXPECT_EQ(c.len - 1, d.mask);
		EXPECT_EQ(c.buffer, d.buffer.size());
		EXPECT_EQ(d.buffer.data() + c.before, d.data);
	}
}

TEST(DelayLineData, resizing_keeps_content_and_bad_settings_change_nothing)
{
	dsp::DelayLineData<float> d;
	// With the default settings there is nothing to allocate, so the data pointer stays null.
	d.update_buffer_size();
	EXPECT_EQ(nullptr, d.data);
	EXPECT_TRUE(d.buffer.empty());
	d.sample_freq = 44100.0f;
	d.max_time = 0.05f;
	d.update_buffer_size();
	for (int i = 0; i < d.len; ++i) {
		d.data[i] = float(i);
	}
	float* const before = d.data;
	// The same settings again must not move the storage, so pointers into it stay valid.
	d.update_buffer_size();
	EXPECT_EQ(before, d.data);
	EXPECT_EQ(123.0f, d.data[123]);
	d.sample_freq = -1.0f;
	d.update_buffer_size();
	EXPECT_EQ(4096, d.len);
	d.sample_freq = 96000.0f;
	// 96000 × 0.05 = 4800 samples need a ring of 8192; the old 4096 values stay in front and the
	// added part is zero.
	d.update_buffer_size();
	EXPECT_EQ(8192, d.len);
	EXPECT_EQ(4095.0f, d.data[4095]);
	EXPECT_EQ(0.0f, d.data[4096]);
}

TEST(ShapingFunctors, asymmetric_curve)
{
	const dsp::WsInterFtorAsym1 f;
	struct Case {
		double x;
		double y;
		double tol;
	};
	const Case cases[] = {
		{0.0, 0.0, 1e-15},
		{1e-4, 1e-4, 1e-8},
		{-1e-4, -1e-4, 1e-8},
		{3.0, 1.30132, 1e-5},
		{10.0, 1.30132, 1e-5},
		{-2.0, -0.80193, 1e-5},
		{-100.0, -0.80193, 1e-5},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(c.y, f(c.x), c.tol) << c.x;
	}
	// NaN ends up at the lower clamp, giving the same result as a large negative input.
	EXPECT_NEAR(-0.80193, f(std::nan("")), 1e-5);
	// Continuous at both clamps.
	const double hi = 3.6 * std::sqrt(0.6);
	// The curve goes flat at about 2.789 and -1.155, which is why 3 and 10 give the same value
	// above, as do -2 and -100.
	const double lo = -3.6 * (std::sqrt(1.2) - std::sqrt(0.6));
	EXPECT_NEAR(f(hi - 1e-9), f(hi + 1e-9), 1e-9);
	EXPECT_NEAR(f(lo - 1e-9), f(lo + 1e-9), 1e-9);
	const dsp::WsInterFtorTanh t;
	EXPECT_EQ(0.0, t(0.0));
	EXPECT_NEAR(1.0, t(20.0), 1e-12);
	EXPECT_NEAR(-1.0, t(-20.0), 1e-12);
}

namespace {

// Sixteen taps per phase and 8 bits of phase, that is 256 fractional positions.
typedef dsp::WavetablePolyphaseData<16, 8, float> BlepTable;
typedef dsp::SampleAndHold<dsp::Interpolator::Linear, BlepTable> SnH;

const BlepTable& table()
{
	static BlepTable t;
	static bool built = false;
	if (!built) {
		dsp::TableGenBlepMinPhase_build(t, 1);
		built = true;
	}
	return t;
}

void attach(SnH& s, float period)
{
	s.sample_freq = 44100.0f;
	s.hold_freq = 44100.0f / period;
	// The period is in samples and is set next to the frequency it is derived from; the two must
	// agree.
	s.hold_period = period;
	for (auto& a : s.adders) {
		a.table = &table();
	}
}

}  // namespace

TEST(SampleAndHold, step_table)
{
	const BlepTable& t = table();
	EXPECT_NEAR(0.487, t.use_phase(0)[8], 2e-3);
	EXPECT_NEAR(0.975, t.use_phase(255)[15], 2e-3);
	EXPECT_NEAR(0.0, t.use_phase(0)[0], 1e-4);
	// Rising along the taps of each phase and across phases.
	for (int p = 0; p < 256; p += 17) {
		EXPECT_LT(t.use_phase(p)[7], t.use_phase(p)[8]);
	}
	EXPECT_LT(t.use_phase(10)[8], t.use_phase(200)[8]);
}

TEST(SampleAndHold, events_at_fractional_positions)
{
	SnH s;
	attach(s, 2.5f);
	std::vector<int32_t> lefts;
	std::vector<float> fracs;
	for (int i = 0; i < 6; ++i) {
		// With a period of 2.5 the events fall at 2.5, 5, 7.5 and so on: 2 whole samples with 0.5
		// over, then 3 more to land exactly on 5.
		s.update_internal(0.0f);
		lefts.push_back(s.samples_left);
		fracs.push_back(s.event_frac);
	}
	EXPECT_EQ((std::vector<int32_t>{2, 3, 2, 3, 2, 3}), lefts);
	EXPECT_EQ((std::vector<float>{0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f}), fracs);
}

TEST(SampleAndHold, constant_input_settles_without_corrections)
{
	SnH s;
	attach(s, 3.7f);
	std::vector<float> in(400, 0.6f);
	std::vector<float> out(400);
	s.process_block(out.data(), in.data(), 400);
	// By sample 40 the first step has played out its 16 taps. Later events hold the same value, so
	// nothing is added and the output is exact.
	for (size_t i = 40; i < 400; ++i) {
		ASSERT_EQ(0.6f, out[i]) << i;
	}
}

TEST(SampleAndHold, step_follows_the_table_then_holds_exactly)
{
	SnH s;
	attach(s, 100.0f);
	std::vector<float> in(60, 0.0f);
	std::vector<float> out(60);
	s.process_block(out.data(), in.data(), 10);
	ASSERT_EQ(90, s.samples_left);
	// The input steps to 1; the next event, on a whole sample, holds it.
	std::fill(in.begin(), in.end(), 1.0f);
	s.process_block(out.data(), in.data(), 1);
	// The input has changed, but the old value is held until the next event.
	EXPECT_EQ(0.0f, out[0]);
	// Forces the event onto the next sample. The period is whole, so the fraction is 0 and the
	// output must follow phase 0 of the table.
	s.samples_left = 0;
	s.process_block(out.data(), in.data(), 40);
	for (int tap = 0; tap < 16; ++tap) {
		EXPECT_NEAR(table().use_phase(0)[tap], out[tap], 1e-6f) << tap;
	}
	// Once the taps are spent the output must be exactly the held value, with no leftover from
	// rounding.
	for (int i = 16; i < 40; ++i) {
		EXPECT_EQ(1.0f, out[i]) << i;
	}
}

TEST(SampleAndHold, every_adder_busy_at_period_one_and_blocks_split_freely)
{
	SnH s;
	attach(s, 1.0f);
	const std::vector<float> in = noise(64, 4);
	std::vector<float> out(64);
	s.process_block(out.data(), in.data(), 16);
	int busy = 0;
	for (const auto& a : s.adders) {
		busy += a.is_idle() ? 0 : 1;
	}
	// All 16 play during the 16th sample; the oldest finishes with it.
	EXPECT_EQ(15, busy);
	s.process_block(out.data() + 16, in.data() + 16, 48);  // never runs out of adders

	// Each run starts from a fresh object and the same signal, so only the block sizes differ. A
	// period of 2.3 puts events at varying fractions, some of them close to block edges.
	auto run = [&](const std::vector<int32_t>& parts) {
		SnH h;
		attach(h, 2.3f);
		const std::vector<float> sig = noise(500, 9);
		return run_split(sig, parts, [&](float* d, const float* x, int32_t n) { h.process_block(d, x, n); });
	};
	const std::vector<float> whole = run({500});
	for (unsigned seed = 1; seed <= 3; ++seed) {
		EXPECT_TRUE(same_bits(whole, run(random_split(500, seed))));
	}
}

// A hold period below one sample would stack events on one output sample and
// a period of 0 would never leave the event loop: events stay one sample apart.
TEST(SampleAndHold, period_below_one_sample_still_advances)
{
	const std::vector<float> in = noise(100, 2);
	SnH ref;
	attach(ref, 1.0f);
	std::vector<float> expected(100);
	ref.process_block(expected.data(), in.data(), 100);
	// NaN needs its own case because ordinary comparisons with it are false, so a plain "less than
	// one" test would let it through.
	for (float period : {0.0f, 0.25f, -3.0f, std::nanf("")}) {
		SnH s;
		attach(s, 1.0f);
		s.hold_period = period;
		std::vector<float> out(100);
		s.process_block(out.data(), in.data(), 100);
		EXPECT_TRUE(same_bits(expected, out)) << period;
		EXPECT_EQ(0, s.samples_left);
	}
}

TEST(SampleAndHold, interpolation_uses_the_previous_block)
{
	SnH s;
	attach(s, 4.0f);
	const float first[2] = {0.0f, 2.0f};
	std::vector<float> out(2);
	s.process_block(out.data(), first, 2);
	const float second[1] = {4.0f};
	s.fill_next_warp_buffer(second, 1);
	s.event_frac = 0.25f;
	// The sample before position 0 is the last of the previous block: 2 + 0.25 × (4 - 2) = 2.5.
	EXPECT_EQ(2.5f, s.compute_interp_spl(second, 0));
	const float three[3] = {1.0f, 3.0f, 5.0f};
	// Further into a block both neighbours come from the block itself: 3 + 0.25 × (5 - 3) = 3.5.
	EXPECT_EQ(3.5f, s.compute_interp_spl(three, 2));
	s.clear_buffers();
	EXPECT_EQ(0, s.samples_left);
	EXPECT_EQ(0.0f, s.history[0]);
}

TEST(SampleAndHold, processing_allocates_nothing)
{
	SnH s;
	attach(s, 5.5f);
	std::vector<float> buf = noise(512, 3);
	testsupport::AllocScope scope;
	// Input and output are the same buffer, so this also runs the block in place.
	s.process_block(buf.data(), buf.data(), 512);
	EXPECT_EQ(0u, scope.count());
}
