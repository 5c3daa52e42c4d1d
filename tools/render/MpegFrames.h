// MPEG audio frames found by their headers, as its decoder finds them: where the first frame lies
// after the bytes before it, and a map of the frames that tells where their headers break off
// (damage) and go on, where frames were lost without a break in the headers (the bit reservoir
// breaks there), what an encoder's info frame says of them, and where the tags after them begin.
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

// Where the tags after an MPEG file's audio begin, known by their footers, in any order they
// stand: ID3v1, APE (version 1, or 2 with its footer), Lyrics3 (version 1 or 2), and an ID3v2
// tag with a footer; `size` when none ends the file.
int64_t mpeg_tags_start(int fd, int64_t size);

// The frames of an MPEG file from its first, header by header, as its decoder goes: runs of frames
// of the first one's kind whose headers follow one another, and between them bytes that hold none
// (damage), after which the decoder finds its place again at a frame that another of its kind follows.
struct MpegFrames {
	// The frames at each end of a run whose bytes are kept, for what a frame there takes.
	static constexpr int64_t EDGE_FRAMES = 8;
	struct Run {
		int64_t pos;  // where its first frame lies
		int64_t end;  // where its last frame ends
		int64_t frames;
		// The bytes of its first and its last frames, up to EDGE_FRAMES of each, and how many.
		int64_t head_bytes = 0;
		int64_t head_frames = 0;
		int64_t tail_bytes = 0;
		int64_t tail_frames = 0;
		// Layer III: the bit reservoir goes on unbroken from the last frame before the bytes in
		// front of this run into its first, as it does between frames that follow each other.
		bool joined_flag = false;
	};
	std::vector<Run> runs;  // in order; an encoder's info frame, which holds no audio, is in none
	// Layer III frames whose headers follow the one before, but whose bit reservoir does not (its
	// data would begin inside the one before's): frames were lost there without a break in the
	// headers. Where it lies, its run, and its index in the run.
	struct Break {
		int64_t pos;
		size_t run;
		int64_t index;
	};
	std::vector<Break> breaks;
	// Like a break but less sure: the reservoir leaves a byte or more unused before the frame, as
	// an encoder that fills a full reservoir does too (only the first such frame is kept).
	int64_t loose_joins = 0;
	Break loose{-1, 0, 0};
	int64_t tail = 0;  // bytes after the last run that hold no frame and are no tag
	int64_t tags_start = 0;  // where the tags after the audio begin (the file's size when none)
	bool cut_flag = false;  // the map stops short: a frame cut by the file's end, or too many runs
	int64_t frame_samples = 0;  // a channel's samples in a frame
	int64_t frame_bytes = 0;  // those of every frame, when all are of one bit rate (but for padding); else 0
	// The bytes of a frame of that one bit rate on average, padding included, as a fraction.
	int64_t mean_num = 0;
	int64_t mean_den = 1;
	bool layer3_flag = false;
	// Where the frame after an encoder's info frame lies (-1: no such frame).
	int64_t info_end = -1;
	// What lame's info frame at the start says (-1: no such frame, or it does not say): the frames
	// after it, and the samples that gapless decoding leaves out before and after them.
	int64_t info_frames = -1;
	int64_t delay = -1;
	int64_t padding = -1;
	int64_t get_frames() const;  // in every run
};
// At most max_runs runs, and as many breaks, are mapped.
MpegFrames map_mpeg_frames(int fd, int64_t from, int64_t size, size_t max_runs);

// Where the frame `index` frames past the one at pos lies, walking their headers; -1 when the file
// ends first.
int64_t mpeg_frame_after(int fd, int64_t pos, int64_t index, int64_t size);

// What a Layer III frame's side information says of the data it decodes (see MpegFrames): how
// many bytes before its own data they begin (main_data_begin), and the bytes of data it carries.
// False when the frame is no Layer III frame, or too short to tell.
bool mpeg_frame_data(const uint8_t* frame, size_t len, int64_t& back, int64_t& data);

}  // namespace render
