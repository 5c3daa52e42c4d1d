// Copies of whole frames whose seam cut a frame of a pause, told by a frame alike no other near.
#pragma once

#include "tools/render/MpegFrames.h"

#include <cstdint>
#include <vector>

namespace render {

// The frame at q_pos, of a pause, was cut short where the frames go on at `next`, and its own start
// is written again there: a pause's frames are alike, so any copy of whole frames before it that
// begins at next seems to hold too. The lengths of those a frame tells: one of `frames` before q,
// alike none of them near, whose bytes lie once more in a frame after next and in no other near
// there, that far on. The frames after next are walked while their headers, of the kind of q's,
// follow one another, in the file at fd up to `end`. free_bytes: as for mpeg_header.
std::vector<int64_t> mpeg_lone_frame_lengths(int fd, int64_t end, int64_t free_bytes, const std::vector<MpegFrames::Frame>& frames, int64_t q_pos, int64_t next);

}  // namespace render
