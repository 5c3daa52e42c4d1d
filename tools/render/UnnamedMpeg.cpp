// MPEG audio no header and no name announces (see UnnamedMpeg.h).
#include "tools/render/UnnamedMpeg.h"

#include "tools/render/MpegFrames.h"

#include <algorithm>
#include <vector>

namespace render {

int64_t find_unnamed_mpeg_frames(int fd, int64_t size)
{
	const int64_t first = find_mpeg_frames(fd, size);
	if (first < 0) {
		return -1;
	}
	// A header or two of one kind at the distance their lengths tell can be chance within damage
	// (the runs after it go on); a longer run is not.
	constexpr size_t RUNS_LOOKED_AT = 4;
	const MpegFrames m = map_mpeg_frames(fd, first, size, RUNS_LOOKED_AT);
	const bool run_flag = std::any_of(m.runs.begin(), m.runs.end(), [](const MpegFrames::Run& r) { return r.frames >= UNNAMED_MPEG_RUN; });
	return run_flag ? first : -1;
}

}  // namespace render
