// A FLAC file's frames read from their bytes: their headers found and checked, where each ends
// (its checksum), and whether it holds digital silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace render {

// A FLAC frame header whose first sample is not past that of the frame found before it (a copy, or
// bytes of a frame that look like a header): its first sample, where it starts, and the index of
// the frame before it.
struct FlacBackHeader {
	int64_t first;
	int64_t pos;
	size_t before;
};

// Whether a FLAC frame header lies at h (n bytes of the file from it): its sync code, the codes
// its fields may take, and its checksum; first: its first sample, which frames of a fixed size
// (`fixed` samples; 0: of sizes that vary) give by their number.
bool flac_header_at(const uint8_t* h, size_t n, int64_t fixed, int64_t& first);

// The samples of each frame of a FLAC file whose block size is fixed (its STREAMINFO's least and
// most are one), else 0.
int64_t flac_fixed_block(int fd);

// The first samples of the FLAC frames from `from` on whose headers are whole (their checksum
// holds), in the order of the file, as a decoder finds its place by them (frames of a fixed size
// are numbered), each with where it starts, `most` of them at the most. Into `back` when not null:
// the headers whose first sample is not past the last found before them (a copy, or bytes of a
// frame that look like a header), each with the one found before it.
void find_flac_frames(int fd, int64_t size, int64_t from, std::vector<std::pair<int64_t, int64_t>>& starts, size_t most = SIZE_MAX, std::vector<FlacBackHeader>* back = nullptr);

// Whether the FLAC frame from `start` ends at one of `ends` (in order; where frames found after it
// begin), whole: its footer's checksum (CRC-16) over the bytes before it holds there. A decoder
// takes a first frame that fails it for whole. Returns the end where it holds, the first of them, or
// -1.
int64_t flac_frame_end(int fd, int64_t start, const std::vector<int64_t>& ends);

// Whether the FLAC frame frames[i] (first sample, where it starts) is whole: its checksum holds where
// one of the next few found begins (a frame's bytes may hold what looks like a header, its checksum
// and all, now and then). The last, which the file's end ends (or a tag after it), is taken for
// whole; so is one the frame after which was not found (its header damaged), which its decoder
// tells of. `cut`, where not -1: where the frame after it began before a copy's seam cut it (its
// start now that of its whole copy further on), which ends it too.
bool flac_frame_whole_in(int fd, const std::vector<std::pair<int64_t, int64_t>>& frames, size_t i, int64_t cut = -1);

// Whether the FLAC frame frames[i], whole, holds digital silence: after its header, zeros up to its
// checksum (each subframe a constant 0, as encoders write silence). Its decoder gives it silent as
// the file holds it, not for want of what damage took. Where the header after it was lost
// (next_lost_flag), where it ends is not known, and its checksum may be what the damage took: its
// first subframe, a constant 0, tells it.
bool flac_frame_zero_in(int fd, const std::vector<std::pair<int64_t, int64_t>>& frames, size_t i, bool next_lost_flag = false);

}  // namespace render
