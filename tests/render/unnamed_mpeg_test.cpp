// MPEG audio no header and no name announces (an MP3 file whose first bytes are damaged, fed without
// its name): taken for MPEG audio only on a run of frames in a row, never for noise, text or a
// chance header or three.
#include "tools/render/MpegFrames.h"
#include "tools/render/UnnamedMpeg.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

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
