/*
 * Pushes short pieces of audio through a ring-buffer delay line with four interpolated read taps.
 * A full piece calls start_block, reads the taps, writes the new input and calls end_block.
 * start_block may grant fewer samples than asked: reading comes before writing, so a piece must
 * stay shorter than the delays. The tests cover the interpolation weights, the ring size, the
 * delay ramps and the copies kept around the ring's ends.
 */
#include "effect/dsp/DelayLine.h"
#include "effect/dsp/InterpFirMakerLagrange4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

typedef DelayLine<float, 4, dsp::InterpFirMakerLagrange4<float>, std::allocator<float>> Line;

void make_line(Line& line, float fs)
{
	line.init(0.0625f, 512);
	line.set_sample_freq(fs);
}

TEST(Lagrange4, Coefficients)
{
	struct Case {
		float d;
		float c[4];
	};
	// The second weight belongs to the exact sample, so d = 0 gives 1 there and 0 elsewhere. For d
	// = 0.25 that weight is 1.25 * 0.75 * 1.75 / 2 = 0.8203125.
	const Case cases[] = {
		{0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
		{0.5f, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
		{0.25f, {-0.0546875f, 0.8203125f, 0.2734375f, -0.0390625f}},
	};
	for (const Case& c : cases) {
		float out[4];
		dsp::InterpFirMakerLagrange4<float>::make_coefs(out, c.d);
		for (int k = 0; k < 4; ++k) {
			EXPECT_FLOAT_EQ(c.c[k], out[k]) << c.d << " " << k;
		}
		// Weights that sum to 1 pass a constant signal unchanged, which FallingRampNeverReadsAhead
		// relies on.
		EXPECT_FLOAT_EQ(1.0f, out[0] + out[1] + out[2] + out[3]);
	}
}

TEST(DelayLine, RingLengths)
{
	const struct
	{
		float fs;
		long len;
	} cases[] = {{8000, 1024}, {44100, 4096}, {48000, 4096}, {96000, 8192}, {192000, 16384}, {384000, 32768}};
	for (const auto& c : cases) {
		Line line;
		make_line(line, c.fs);
		EXPECT_EQ(c.len, line.get_length()) << c.fs;
		// The three extra samples are margins: one before the ring's start and two after its end,
		// as WrapRefreshesMargins checks.
		EXPECT_EQ(size_t(c.len + 3), line.use_data().buffer.size()) << c.fs;
	}
}

TEST(DelayLine, PieceLengths)
{
	Line line;
	make_line(line, 44100);
	// Taps keep 44 samples from construction: pieces of at most 42.
	EXPECT_EQ(44, line.use_tap(0).get_delay_int());
	EXPECT_EQ(42, line.start_block(128));
	EXPECT_EQ(10, line.start_block(10));

	Line low;
	make_line(low, 8000);
	for (int t = 0; t < 4; ++t) {
		low.use_tap(t).set_delay_time(1.0f / 1024.0f);
		low.use_tap(t).update_delay();
	}
	std::vector<float> buf(128);
	// Glide from 44 to 7.8125 samples; afterwards pieces are at most 6.
	for (int k = 0; k < 200; ++k) {
		const long m = low.start_block(128);
		ASSERT_GE(m, 1);
		for (int t = 0; t < 4; ++t) {
			low.use_tap(t).read_block(buf.data());
		}
		low.write_block(buf.data());
		low.end_block();
	}
	EXPECT_EQ(8, low.use_tap(0).get_delay_int());
	EXPECT_EQ(6, low.start_block(128));
}

TEST(DelayLine, RampFromExactStart)
{
	Line line;
	make_line(line, 44100);
	auto& tap = line.use_tap(0);
	tap.set_delay_time(44.1f / 44100.0f);
	tap.update_delay();
	EXPECT_EQ(44, tap.get_delay_int());
	// A new target does not jump: the tap still sits on a whole 44 samples with plain weights, and
	// moves by 0.1 / 256 per sample towards 44.1.
	EXPECT_EQ(0.0f, tap.use_coefs()[0]);
	EXPECT_EQ(1.0f, tap.use_coefs()[1]);
	EXPECT_NEAR(0.1f / 256.0f, tap.get_delay_step(), 1e-7f);
}

TEST(DelayLine, WrapRefreshesMargins)
{
	Line line;
	make_line(line, 8000);
	const long len = line.get_length();
	std::vector<float> src(64);
	long written = 0;
	while (written < len) {
		const long m = line.start_block(std::min<long>(6, len - written));
		for (long i = 0; i < m; ++i) {
			// Each sample holds its position plus 1, so the last one written has the value len.
			src[i] = float(written + i + 1);
		}
		line.write_block(src.data());
		line.end_block();
		written += m;
	}
	EXPECT_EQ(0, line.get_write_pos());
	EXPECT_TRUE(line.is_wrapped());
	const float* ring = line.use_data().data;
	EXPECT_EQ(float(len), ring[-1]);
	src[0] = -1.0f;
	line.start_block(1);
	line.write_block(src.data());
	line.end_block();
	EXPECT_TRUE(line.is_wrapped());
	// One sample past the wrap is not enough. The flag falls with the second, when ring[len] and
	// ring[len + 1] both repeat the new start of the ring.
	src[0] = -2.0f;
	line.start_block(1);
	line.write_block(src.data());
	line.end_block();
	EXPECT_FALSE(line.is_wrapped());
	EXPECT_EQ(-1.0f, ring[len]);
	EXPECT_EQ(-2.0f, ring[len + 1]);
}

// A steady integer delay returns the input that many samples late.
TEST(DelayLine, IntegerDelayIsExact)
{
	Line line;
	make_line(line, 44100);
	for (int t = 0; t < 4; ++t) {
		line.use_tap(t).set_delay_time(20.0f / 44100.0f);
		line.use_tap(t).update_delay();
	}
	std::vector<float> in(20000), out(20000), tmp(128);
	for (size_t i = 0; i < in.size(); ++i) {
		in[i] = std::sin(float(i) * 0.01f) + float(i % 7);
	}
	long pos = 0;
	while (pos < long(in.size())) {
		const long m = line.start_block(std::min<long>(128, long(in.size()) - pos));
		line.use_tap(0).read_block(&out[pos]);
		for (int t = 1; t < 4; ++t) {
			line.use_tap(t).read_block(tmp.data());
		}
		line.write_block(&in[pos]);
		line.end_block();
		pos += m;
	}
	// The first 1000 samples are left out because the delay is still ramping from 44 down to 20 in
	// that stretch.
	for (size_t i = 1000; i < in.size(); ++i) {
		ASSERT_EQ(in[i - 20], out[i]) << i;
	}
}

// A delay that falls during its ramp must not read samples of the piece that
// are not yet written: the ring ahead of the write position holds stale
// markers that would show up in the output.
TEST(DelayLine, FallingRampNeverReadsAhead)
{
	for (float fs : {8000.0f, 44100.0f, 192000.0f}) {
		Line line;
		make_line(line, fs);
		const long len = line.get_length();
		// The lambda must return void because ASSERT_GE leaves it with a plain return. Each tap
		// overwrites tap_out, so out collects the last tap.
		auto run = [&](long n, float val, std::vector<float>* out) {
			std::vector<float> buf(512, val), tap_out(512);
			long done = 0;
			while (done < n) {
				const long m = line.start_block(std::min<long>(128, n - done));
				ASSERT_GE(m, 1);
				for (int t = 0; t < 4; ++t) {
					line.use_tap(t).read_block(tap_out.data());
				}
				if (out != nullptr) {
					out->insert(out->end(), tap_out.begin(), tap_out.begin() + m);
				}
				line.write_block(buf.data());
				line.end_block();
				done += m;
			}
		};
		for (int t = 0; t < 4; ++t) {
			line.use_tap(t).set_delay_time(0.05f);
			line.use_tap(t).update_delay();
		}
		run(len, 1000.0f, nullptr);  // stale markers everywhere
		// At 192000 Hz this writes about 12120 samples: more than the 9600 of delay, fewer than
		// the 16384 of the ring, so markers remain ahead of the write position.
		run(long(fs * 0.06f) + 600, 1.0f, nullptr);  // settle the long delay on fresh data
		for (int t = 0; t < 4; ++t) {
			line.use_tap(t).set_delay_time(1.0f / 1024.0f);
			line.use_tap(t).update_delay();
		}
		std::vector<float> out;
		run(2000, 1.0f, &out);
		for (size_t i = 0; i < out.size(); ++i) {
			ASSERT_NEAR(1.0f, out[i], 1e-3f) << fs << " at " << i;
		}
	}
}

}  // namespace
