// MPEG audio frames found by their headers, as its decoder finds them: where the first frame lies
// after the bytes before it, and a walk over the frames that tells where their headers break off
// (damage) and go on.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// The most bytes that are no MPEG frame which its decoder skips before the first frame it takes.
constexpr int64_t MPEG_SEARCH = int64_t(64) << 10;

// Where the first MPEG audio frame lies in the file at fd of `size` bytes, after the ID3 tags before
// it and within MPEG_SEARCH bytes of them: a frame header whose frame is followed by another of the
// same version, layer and rate, as mpg123 takes it; -1 when none is.
int64_t find_mpeg_frames(int fd, int64_t size);

// A walk over the MPEG audio frames of the file at fd from the frame at `from`, header by header, as
// its decoder goes: where the headers break off (damage), on at the next frame that another of its
// kind follows, as the decoder finds its place again.
struct MpegWalk {
	int64_t frame_after = -1;  // the first frame whose audio starts `samples` or more in; -1: none
	int64_t samples = 0;  // the samples of every frame walked
	int64_t tail = 0;  // bytes after the last frame that hold no frame and are no tag
	struct Break {
		int64_t samples;  // of the frames before it
		int64_t next;  // where the frame after it lies
	};
	std::vector<Break> breaks;  // where the headers break off and go on again, in order
};
MpegWalk walk_mpeg_frames(int fd, int64_t from, int64_t size, int64_t samples);

}  // namespace render
