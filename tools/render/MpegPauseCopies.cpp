// Copies of whole frames whose seam cut a frame of a pause, told by a frame alike no other near.
#include "tools/render/MpegPauseCopies.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegHeader.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace render {

std::vector<int64_t> mpeg_lone_frame_lengths(int fd, int64_t end, int64_t free_bytes, const std::vector<MpegFrames::Frame>& frames, int64_t q_pos, int64_t next)
{
	// A pause's frames repeat by nature (a free bit rate's padded ones in their rhythm too), so one
	// alike none near before it and repeated once after is the copy's, written again by it.
	std::unordered_map<uint64_t, int> seen;
	for (size_t i = frames.size(); i > 0 && next - frames[i - 1].pos <= 2 * LONGEST_MPEG_COPY; --i) {
		++seen[frames[i - 1].hash];
	}
	constexpr int64_t LONGEST_FRAME = 8192;
	uint8_t head[4];
	std::vector<uint8_t> b(size_t(std::max<int64_t>(0, std::min(end, next + 2 * LONGEST_MPEG_COPY + LONGEST_FRAME) - next)));
	if (!bytes_at(fd, q_pos, head, sizeof(head)) || !bytes_at(fd, next, b.data(), b.size())) {
		return {};
	}
	// The frames after next: of each one's bytes, how many and where the first lies.
	const MpegHeader kind = mpeg_header(head, free_bytes);
	std::unordered_map<std::string_view, std::pair<int, int64_t>> after;
	for (size_t at = 0; at + 4 <= b.size() && int64_t(at) <= 2 * LONGEST_MPEG_COPY;) {
		const MpegHeader g = mpeg_header(&b[at], free_bytes);
		if (g.frame_bytes < 4 || g.version != kind.version || g.layer != kind.layer || g.rate_index != kind.rate_index || g.mono_flag != kind.mono_flag
		    || at + size_t(g.frame_bytes) > b.size()) {
			break;
		}
		std::pair<int, int64_t>& a = after[std::string_view(reinterpret_cast<const char*>(&b[at]), size_t(g.frame_bytes))];
		a = {a.first + 1, (a.first == 0) ? next + int64_t(at) : a.second};
		at += size_t(g.frame_bytes);
	}
	std::vector<int64_t> lens;
	std::vector<uint8_t> f;
	for (size_t i = frames.size(); i > 0 && next - frames[i - 1].pos <= LONGEST_MPEG_COPY; --i) {
		const MpegFrames::Frame& o = frames[i - 1];
		f.resize(size_t(std::max(o.bytes, 0)));
		if (o.pos >= q_pos || seen[o.hash] != 1 || !bytes_at(fd, o.pos, f.data(), f.size())) {
			continue;
		}
		const auto a = after.find(std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
		if (a != after.end() && a->second.first == 1) {
			lens.push_back(a->second.second - o.pos);
		}
	}
	return lens;
}

}  // namespace render
