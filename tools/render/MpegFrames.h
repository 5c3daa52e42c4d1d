// MPEG audio frames found by their headers, as its decoder finds them: where the first frame lies
// after the bytes before it, and a map of the frames that tells where their headers break off
// (damage) and go on, and what an encoder's info frame says of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// The most bytes that are no MPEG frame which its decoder skips before the first frame it takes.
constexpr int64_t MPEG_SEARCH = int64_t(64) << 10;

// Where the first MPEG audio frame lies in the file at fd of `size` bytes, after the ID3 tags before
// it and within MPEG_SEARCH bytes of them: a frame header whose frame is followed by another of the
// same version, layer and rate, as mpg123 takes it; -1 when none is.
int64_t find_mpeg_frames(int fd, int64_t size);

// The frames of an MPEG file from its first, header by header, as its decoder goes: runs of frames
// of the first one's kind whose headers follow one another, and between them bytes that hold none
// (damage), after which the decoder finds its place again at a frame that another of its kind follows.
struct MpegFrames {
	struct Run {
		int64_t pos;  // where its first frame lies
		int64_t end;  // where its last frame ends
		int64_t frames;
	};
	std::vector<Run> runs;  // in order; an encoder's info frame, which holds no audio, is in none
	int64_t tail = 0;  // bytes after the last run that hold no frame and are no tag
	bool cut_flag = false;  // the map stops short: a frame cut by the file's end, or too many runs
	int64_t frame_samples = 0;  // a channel's samples in a frame
	int64_t frame_bytes = 0;  // those of every frame, when all are of one bit rate (but for padding); else 0
	// What lame's info frame at the start says (-1: no such frame, or it does not say): the frames
	// after it, and the samples that gapless decoding leaves out before and after them.
	int64_t info_frames = -1;
	int64_t delay = -1;
	int64_t padding = -1;
	int64_t get_frames() const;  // in every run
};
// At most max_runs runs are mapped.
MpegFrames map_mpeg_frames(int fd, int64_t from, int64_t size, size_t max_runs);

// Where the frame `index` frames past the one at pos lies, walking their headers; -1 when the file
// ends first.
int64_t mpeg_frame_after(int fd, int64_t pos, int64_t index, int64_t size);

}  // namespace render
