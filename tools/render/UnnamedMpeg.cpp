// MPEG audio no header and no name announces (see UnnamedMpeg.h).
#include "tools/render/UnnamedMpeg.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegFrames.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// Whether the file begins (past its ID3 tags) with AAC's ADTS frames, each header where the one
// before ends: within their data, chance MPEG headers may follow each other at their lengths.
bool begins_with_adts_frames(int fd, int64_t size)
{
	int64_t pos = after_id3_tags(fd, size);
	for (int64_t k = 0; k < UNNAMED_MPEG_RUN; ++k) {
		uint8_t h[7] = {};
		if (read_at(fd, pos, h, sizeof(h)) < sizeof(h) || h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) {
			return false;
		}
		const int64_t bytes = (int64_t(h[3] & 0x03) << 11) | (int64_t(h[4]) << 3) | (h[5] >> 5);
		if (bytes < int64_t(sizeof(h))) {
			return false;
		}
		pos += bytes;
	}
	return true;
}

}  // namespace

int64_t find_unnamed_mpeg_frames(int fd, int64_t size)
{
	if (begins_with_adts_frames(fd, size)) {
		return -1;
	}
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
