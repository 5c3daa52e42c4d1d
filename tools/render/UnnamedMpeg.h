// MPEG audio in a file that neither a header nor its name's ending announces: an MP3 file whose
// first bytes are damaged or cut, fed without its name (standard input, a pipe, a file named
// otherwise). It is read as the same bytes are by a name ending in .mp3, but only where its frames
// leave no doubt, so that no other format and no noise is taken for it.
#pragma once

#include <cstdint>

namespace render {

// The frames of one kind in a row, each header where the frame before it ends, that make bytes no
// header announces MPEG audio.
constexpr int64_t UNNAMED_MPEG_RUN = 4;

// Where the first MPEG frame of the file at fd of `size` bytes lies (as find_mpeg_frames finds it,
// so as a name ending in .mp3 reads it), when a run of UNNAMED_MPEG_RUN frames or more begins there
// or within the next few runs after it (after a few chance pairs of free bit rate headers, where it
// is one); else -1.
int64_t find_unnamed_mpeg_frames(int fd, int64_t size);

}  // namespace render
