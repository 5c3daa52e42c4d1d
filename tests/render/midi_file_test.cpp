#include "tools/render/MidiFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using render::MidiFile;
using render::MidiMessage;

namespace {

void be32(std::vector<uint8_t>& v, uint32_t x)
{
	v.push_back(uint8_t(x >> 24));
	v.push_back(uint8_t(x >> 16));
	v.push_back(uint8_t(x >> 8));
	v.push_back(uint8_t(x));
}

void vlq(std::vector<uint8_t>& v, uint32_t x)
{
	uint8_t tmp[4];
	int n = 0;
	do {
		tmp[n++] = uint8_t(x & 0x7F);
		x >>= 7;
	} while (x != 0);
	while (n > 1) {
		v.push_back(uint8_t(tmp[--n] | 0x80));
	}
	v.push_back(tmp[0]);
}

std::vector<uint8_t> smf(uint16_t format, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks)
{
	std::vector<uint8_t> v = {'M', 'T', 'h', 'd'};
	be32(v, 6);
	v.push_back(uint8_t(format >> 8));
	v.push_back(uint8_t(format));
	v.push_back(0);
	v.push_back(uint8_t(tracks.size()));
	v.push_back(uint8_t(division >> 8));
	v.push_back(uint8_t(division));
	for (const auto& t : tracks) {
		v.insert(v.end(), {'M', 'T', 'r', 'k'});
		be32(v, uint32_t(t.size()));
		v.insert(v.end(), t.begin(), t.end());
	}
	return v;
}

}  // namespace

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
	t1.insert(t1.end(), {0xF0, 0x02, 0x01, 0xF7});   // system-exclusive is skipped
	vlq(t1, 0);
	t1.insert(t1.end(), {0xFF, 0x2F, 0x00});

	MidiFile mf;
	ASSERT_EQ(mf.parse(smf(1, 480, {t0, t1})), "");
	const std::vector<MidiMessage> m = mf.render_messages(1000.0);
	ASSERT_EQ(m.size(), 4u);
	EXPECT_EQ(m[0]._sample, 0);
	EXPECT_EQ(m[1]._sample, 500);      // 480 ticks at 120 bpm
	EXPECT_EQ(m[1]._data[0], 0x90);
	EXPECT_EQ(m[1]._data[2], 0);
	EXPECT_EQ(m[2]._sample, 1500);     // then 480 ticks at 60 bpm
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
