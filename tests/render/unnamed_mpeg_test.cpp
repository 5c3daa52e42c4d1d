// MPEG audio no header and no name announces (an MP3 file whose first bytes are damaged, fed without
// its name): taken for MPEG audio only on a run of frames in a row, never for noise, text or a
// chance header or three.
#include "tools/render/MpegFrames.h"
#include "tools/render/UnnamedMpeg.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace render;

namespace {

// The bytes in an unnamed temporary file, for the reader's ways of reading them.
struct UnnamedMpegBytes {
	int fd = -1;
	explicit UnnamedMpegBytes(const std::vector<uint8_t>& b)
	{
		char name[] = "/tmp/vortigan_unnamed_mpeg_XXXXXX";
		fd = ::mkstemp(name);
		::unlink(name);
		EXPECT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
	}
	~UnnamedMpegBytes() { ::close(fd); }
	int64_t find() const { return find_unnamed_mpeg_frames(fd, int64_t(::lseek(fd, 0, SEEK_END))); }
};

struct UnnamedMpegLcg {
	uint64_t x;
	uint8_t next()
	{
		x = x * 6364136223846793005ull + 1442695040888963407ull;
		return uint8_t(x >> 56);
	}
};

// n frames of MPEG-1 Layer III at 128 kbit/s and 48 kHz (384 bytes each, no padding) whose side
// information gives them 100 bytes of data each, after `lead` bytes of noise, and noise after them.
std::vector<uint8_t> unnamed_frames_after_noise(UnnamedMpegLcg& r, size_t lead, int n, size_t tail)
{
	std::vector<uint8_t> b;
	for (size_t i = 0; i < lead; ++i) {
		b.push_back(r.next() & 0x7F);  // no sync byte
	}
	for (int k = 0; k < n; ++k) {
		const uint8_t head[4] = {0xFF, 0xFB, 0x94, 0xC4};
		b.insert(b.end(), head, head + 4);
		const uint8_t side[17] = {0, 0, 0x0C, 0x80};  // 800 bits of data in the first granule
		b.insert(b.end(), side, side + 17);
		for (int i = 0; i < 363; ++i) {
			b.push_back(uint8_t(1 + (k * 7 + i) % 100));  // its data, and bytes past it
		}
	}
	for (size_t i = 0; i < tail; ++i) {
		b.push_back(r.next() & 0x7F);
	}
	return b;
}

// AAC in ADTS frames of `bytes` each (with a CRC or without), after an ID3 tag of `tag` bytes where
// that is not 0, its data noise; in the data of frame `at` a run of `run` MPEG frames lies by chance.
std::vector<uint8_t> adts_frames_holding_mpeg(UnnamedMpegLcg& r, size_t tag, bool crc_flag, size_t bytes, int at, int run)
{
	std::vector<uint8_t> b;
	if (tag > 0) {
		const size_t body = tag - 10;
		const uint8_t h[10] = {'I', 'D', '3', 3, 0, 0, uint8_t(body >> 21 & 0x7F), uint8_t(body >> 14 & 0x7F), uint8_t(body >> 7 & 0x7F), uint8_t(body & 0x7F)};
		b.insert(b.end(), h, h + 10);
		b.resize(tag, 0);
	}
	for (int k = 0; k < 12; ++k) {
		const uint8_t h[7] = {0xFF, uint8_t(crc_flag ? 0xF0 : 0xF1), 0x50, uint8_t(0x80 | bytes >> 11), uint8_t(bytes >> 3 & 0xFF), uint8_t((bytes & 7) << 5 | 0x1F), 0xFC};
		b.insert(b.end(), h, h + 7);
		const size_t data = b.size();
		for (size_t i = 7; i < bytes; ++i) {
			b.push_back(r.next() & 0x7F);
		}
		if (k == at) {
			const std::vector<uint8_t> m = unnamed_frames_after_noise(r, 0, run, 0);
			std::copy(m.begin(), m.end(), b.begin() + std::ptrdiff_t(data + 20));
		}
	}
	return b;
}

}  // namespace

// A run of MPEG frames inside AAC's ADTS frames is chance in their data: the file is AAC, refused as
// such, however many frames the run holds, wherever it lies, behind a tag or not. Controls: the same
// bytes whose ADTS headers do not follow each other at their lengths (no AAC), where the run is MPEG.
TEST(UnnamedMpeg, RunsOfFramesInsideAacFramesAreNone)
{
	UnnamedMpegLcg r{7};
	for (int row = 0; row < 24; ++row) {
		const size_t tag = (row % 3 == 0) ? 0 : size_t(100 + 997 * row);
		const bool crc_flag = row % 2 == 1;
		const size_t bytes = size_t(1800 + 37 * row);
		const int at = row % 4;
		const int run = int(UNNAMED_MPEG_RUN) + row % 3;
		std::vector<uint8_t> b = adts_frames_holding_mpeg(r, tag, crc_flag, bytes, at, run);
		EXPECT_EQ(UnnamedMpegBytes(b).find(), -1) << "row " << row;
		b[tag + 4] ^= 0x40;  // the first frame's length, so that no header follows at its end
		EXPECT_GE(UnnamedMpegBytes(b).find(), int64_t(tag)) << "row " << row;
	}
}

TEST(UnnamedMpeg, RunsOfFramesAreMpegAndNothingElseIs)
{
	UnnamedMpegLcg r{42};
	// A run long enough, after damage, is found where a name ending in .mp3 finds its first frame.
	for (const size_t lead : {size_t(0), size_t(1), size_t(203), size_t(2001)}) {
		const UnnamedMpegBytes u(unnamed_frames_after_noise(r, lead, 20, 0));
		EXPECT_EQ(u.find(), int64_t(lead)) << lead;
		EXPECT_EQ(u.find(), find_mpeg_frames(u.fd, int64_t(lead) + 20 * 384));
	}
	// Runs of fewer frames than the rule asks for, however many such: chance, not MPEG audio.
	for (int n = 1; n < int(UNNAMED_MPEG_RUN); ++n) {
		std::vector<uint8_t> b;
		for (int k = 0; k < 5; ++k) {
			const std::vector<uint8_t> part = unnamed_frames_after_noise(r, 100, n, 50);
			b.insert(b.end(), part.begin(), part.end());
		}
		EXPECT_EQ(UnnamedMpegBytes(b).find(), -1) << n;
		EXPECT_GE(UnnamedMpegBytes(unnamed_frames_after_noise(r, 100, int(UNNAMED_MPEG_RUN), 50)).find(), 0) << n;
	}
	// Noise of every byte, seeded: never.
	for (uint64_t seed = 1; seed <= 300; ++seed) {
		UnnamedMpegLcg n{seed};
		std::vector<uint8_t> b(size_t(1000 + seed * 211));
		for (uint8_t& x : b) {
			x = n.next();
		}
		EXPECT_EQ(UnnamedMpegBytes(b).find(), -1) << "seed " << seed;
	}
	// Text, and the bytes of a stereo 16-bit sample of -1 over and over.
	const std::string text = "Format not recognised. This is text, not audio: \xE2\x80\x94 nothing here is a frame.\n";
	std::vector<uint8_t> t;
	for (int k = 0; k < 200; ++k) {
		t.insert(t.end(), text.begin(), text.end());
	}
	EXPECT_EQ(UnnamedMpegBytes(t).find(), -1);
	EXPECT_EQ(UnnamedMpegBytes(std::vector<uint8_t>(100000, 0xFF)).find(), -1);
}
