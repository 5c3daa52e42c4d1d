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
	// (the runs after it go on); a longer run is not. A pair of headers of a free bit rate can be
	// chance in what a cut left of the first frames, and the frames mapped from it are of its kind
	// only: the file's own frames are looked for past a few such pairs.
	constexpr size_t RUNS_LOOKED_AT = 4;
	constexpr int FREE_PAIRS_LOOKED_PAST = 4;
	int64_t from = first;
	for (int pairs = 0; from >= 0 && pairs <= FREE_PAIRS_LOOKED_PAST; ++pairs) {
		const MpegFrames m = map_mpeg_frames(fd, from, size, RUNS_LOOKED_AT);
		if (std::any_of(m.runs.begin(), m.runs.end(), [](const MpegFrames::Run& r) { return r.frames >= UNNAMED_MPEG_RUN; })) {
			return first;
		}
		if (!is_free_mpeg_frame(fd, from, size)) {
			break;
		}
		from = find_mpeg_frames(fd, size, from + 1);
	}
	return -1;
}

}  // namespace render
