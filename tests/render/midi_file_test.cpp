#include "tools/render/MidiFile.h"

#include "support/SmfBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

using render::MidiFile;
using render::MidiMessage;
using testsupport::smf;
using testsupport::vlq;

TEST(MidiFile, TempoMapRunningStatusAndMerge)
{
	// Track 0: tempo 60 bpm from tick 480 on (1 s per quarter), end.
	std::vector<uint8_t> t0;
	vlq(t0, 480);
	t0.insert(t0.end(), {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
	vlq(t0, 0);
	t0.insert(t0.end(), {0xFF, 0x2F, 0x00});
	// Track 1: note on at 0, note off (running status) at 480, controller at 960, program at 960.
	std::vector<uint8_t> t1;
	vlq(t1, 0);
	t1.insert(t1.end(), {0x90, 60, 100});
	vlq(t1, 480);
	t1.insert(t1.end(), {60, 0});
	vlq(t1, 480);
	t1.insert(t1.end(), {0xB0, 7, 64});
	vlq(t1, 0);
	t1.insert(t1.end(), {0xC0, 5});
	vlq(t1, 0);
	t1.insert(t1.end(), {0xF0, 0x02, 0x01, 0xF7});  // system-exclusive is skipped
	vlq(t1, 0);
	t1.insert(t1.end(), {0xFF, 0x2F, 0x00});

	MidiFile mf;
	ASSERT_EQ(mf.parse(smf(1, 480, {t0, t1})), "");
	const std::vector<MidiMessage> m = mf.render_messages(1000.0);
	ASSERT_EQ(m.size(), 4u);
	EXPECT_EQ(m[0]._sample, 0);
	EXPECT_EQ(m[1]._sample, 500);  // 480 ticks at 120 bpm
	EXPECT_EQ(m[1]._data[0], 0x90);
	EXPECT_EQ(m[1]._data[2], 0);
	EXPECT_EQ(m[2]._sample, 1500);  // then 480 ticks at 60 bpm
	EXPECT_EQ(m[2]._data[0], 0xB0);
	EXPECT_EQ(m[3]._len, 2);
	EXPECT_EQ(m[3]._data[1], 5);
	EXPECT_EQ(m[3]._data[2], 0);
}

TEST(MidiFile, DamagedFilesGiveMessages)
{
	std::vector<uint8_t> t;
	vlq(t, 0);
	t.insert(t.end(), {0x90, 60, 100});
	const std::vector<uint8_t> good = smf(0, 96, {t});
	MidiFile mf;
	ASSERT_EQ(mf.parse(good), "");
	EXPECT_NE(mf.parse({}), "");
	EXPECT_NE(mf.parse(smf(0, 0, {t})), "");
	std::vector<uint8_t> cut(good.begin(), good.end() - 1);
	EXPECT_NE(mf.parse(cut), "");
	std::vector<uint8_t> data_first = {0x00, 0x40, 0x40};
	EXPECT_NE(mf.parse(smf(0, 96, {data_first})), "");

	// Random damage: messages or success, never a crash or a read past the bytes.
	std::mt19937 rng(7);
	for (int i = 0; i < 2000; ++i) {
		std::vector<uint8_t> b = good;
		b.resize(rng() % (good.size() + 4), 0x80);
		for (int k = 0; k < 3 && !b.empty(); ++k) {
			b[rng() % b.size()] = uint8_t(rng());
		}
		mf.parse(b);
	}
}

// Event times take one walk along the tempo map: 200000 tempo changes and 200000 events are
// stamped in a moment, and each time is the sum of the tempo segments before it.
TEST(MidiFile, LongTempoMapsTakeOnePass)
{
	const int n = 200000;
	std::vector<uint8_t> t0;
	std::vector<uint8_t> t1;
	for (int i = 0; i < n; ++i) {
		const uint32_t us = 400000 + uint32_t(i % 7) * 25000;
		vlq(t0, 1);
		t0.insert(t0.end(), {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
		vlq(t1, 1);
		t1.insert(t1.end(), {0xB0, 7, uint8_t(i & 0x7F)});
	}
	MidiFile mf;
	ASSERT_EQ(mf.parse(smf(1, 96, {t0, t1})), "");
	const std::clock_t c0 = std::clock();
	const std::vector<MidiMessage> m = mf.render_messages(48000.0);
	const double cpu_s = double(std::clock() - c0) / CLOCKS_PER_SEC;
	ASSERT_EQ(m.size(), size_t(n));
	// A walk from the start for every event needs minutes here.
	EXPECT_LT(cpu_s, 3.0);
	// Event k sits at tick k + 1; tempo j (from tick j + 1) rules until tick j + 2.
	double sec = 0;
	uint32_t us = 500000;
	for (int k = 0; k < n; ++k) {
		sec += double(1) * us / (1e6 * 96);  // the tick before event k
		us = 400000 + uint32_t(k % 7) * 25000;
		if (k % 9973 == 0 || k == n - 1) {
			EXPECT_EQ(m[size_t(k)]._sample, MidiFile::seconds_to_sample(sec, 48000.0)) << k;
		}
	}
}

// Times past the range of a sample count saturate instead of wrapping to the start.
TEST(MidiFile, FarFutureTimesSaturate)
{
	const int64_t max = std::numeric_limits<int64_t>::max();
	EXPECT_EQ(MidiFile::seconds_to_sample(0.0, 44100), 0);
	EXPECT_EQ(MidiFile::seconds_to_sample(1.0, 44100), 44100);
	EXPECT_EQ(MidiFile::seconds_to_sample(1e15, 44100), max);
	EXPECT_EQ(MidiFile::seconds_to_sample(1e300, 384000), max);
	EXPECT_EQ(MidiFile::seconds_to_sample(std::numeric_limits<double>::infinity(), 8000), max);

	// One tick per quarter at the slowest tempo, ticks at the top of their range.
	std::vector<uint8_t> t = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};
	for (int i = 0; i < 50000; ++i) {
		vlq(t, 0x0FFFFFFF);
		t.insert(t.end(), {0xFF, 0x01, 0x00});
	}
	vlq(t, 0);
	t.insert(t.end(), {0xB0, 7, 0});
	MidiFile mf;
	ASSERT_EQ(mf.parse(smf(0, 1, {t})), "");
	const std::vector<MidiMessage> m = mf.render_messages(44100.0);
	ASSERT_EQ(m.size(), 1u);
	EXPECT_EQ(m[0]._sample, max);
}
