// The data a Layer III frame takes from the frames before it (see mpeg_reach_hash in MpegFrames.h),
// where it begins, and whether its checksum bears out the side information that tells it.
#include "tools/render/MpegFrames.h"

#include "tools/render/FileBytes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace render {

int64_t mpeg_reservoir_gap(const MpegFrames::Frame& a, const MpegFrames::Frame& b)
{
	if (a.back < 0 || b.back < 0) {
		return INT64_MIN;
	}
	// a's data begins a.back bytes before its own, b's b.back before its own, which follows a's.
	return 8 * (int64_t(a.data) + a.back - b.back) - a.bits;
}

uint64_t mpeg_reach_hash(const std::vector<MpegFrames::Frame>& frames, size_t first, const uint8_t* before, int64_t before_pos)
{
	if (frames.empty() || frames.size() <= first) {
		return 0;
	}
	const MpegFrames::Frame& f = frames.back();
	const int64_t use = std::min<int64_t>(f.back, (int64_t(f.bits) + 7) / 8);
	if (use <= 0) {
		return 0;
	}
	// The data of the frames before it, the last first, as far back as its data begins.
	std::vector<std::pair<int64_t, int64_t>> spans;
	int64_t need = f.back;
	for (size_t t = frames.size() - 1; t-- > first && need > 0;) {
		const MpegFrames::Frame& g = frames[t];
		const int64_t len = std::min<int64_t>(need, g.data);
		if (g.back < 0 || len <= 0 || g.pos + g.bytes - len < before_pos) {
			break;
		}
		spans.push_back({g.pos + g.bytes - len, len});
		need -= len;
	}
	// What it takes from before the frames found is counted, not read.
	uint64_t hash = 14695981039346656037ull ^ uint64_t(need);
	int64_t left = use - need;
	for (auto s = spans.rbegin(); s != spans.rend() && left > 0; ++s) {
		for (int64_t i = 0; i < s->second && left > 0; ++i, --left) {
			hash = (hash ^ before[s->first - before_pos + i]) * 1099511628211ull;
		}
	}
	return hash;
}

namespace {

// The least bytes alike that tell stuffing: more than the frames' headers and side information
// leave alike.
constexpr int64_t STUFFING_LEAST = 16;

// Whether the bytes [at, at + n) of the frame `u` of digital silence are those of the frame of
// digital silence before it at the same place: bytes no frame's data take.
bool alike_frame_before(int fd, const MpegFrames& m, size_t u, int64_t at, int64_t n)
{
	const MpegFrames::Frame& a = m.frames[u - 1];
	const MpegFrames::Frame& b = m.frames[u];
	std::vector<uint8_t> x(size_t(std::max<int64_t>(0, n)));
	std::vector<uint8_t> y(x.size());
	return a.bytes == b.bytes && a.bits == 0 && b.bits == 0 && a.back >= 0 && bytes_at(fd, a.pos + at, x.data(), x.size()) && bytes_at(fd, b.pos + at, y.data(), y.size())
	       && x == y;
}

}  // namespace

void mark_stuffed_reaches(int fd, MpegFrames& m)
{
	for (const MpegFrames::Run& r : m.runs) {
		for (size_t k = r.first + 1; k < r.first + size_t(r.frames); ++k) {
			const MpegFrames::Frame& f = m.frames[k];
			// After digital silence, whose frames hold the reservoir full and take none of it, frames
			// cut out whole leave it seeming to go on: the next frame's data would begin in the
			// encoder's stuffing there, which repeats from frame to frame. Elsewhere the reservoir's
			// own measure tells a cut.
			if (f.back <= 0 || f.bits <= 0 || m.frames[k - 1].back < 0 || m.frames[k - 1].bits > 0) {
				continue;
			}
			// The frame its data begin in, `need` bytes before that one's end.
			int64_t need = f.back;
			size_t t = k - 1;
			while (need > m.frames[t].data && t > r.first && m.frames[t - 1].back >= 0) {
				need -= m.frames[t].data;
				--t;
			}
			if (t == r.first || need > m.frames[t].data) {
				continue;
			}
			// The bytes from there on, frame by frame, alike the frame before's, up to the frame: no
			// frame holds the data it takes. Where some do, the frames cut lay among them, or before:
			// where is not known, and a count of the frames places them by the pause's frames.
			int64_t alike = 0;
			size_t u = t;
			for (; u < k; ++u) {
				const int64_t n = (u == t) ? need : m.frames[u].data;
				if (!alike_frame_before(fd, m, u, m.frames[u].bytes - n, n)) {
					break;
				}
				alike += n;
			}
			// Uncounted, its data begin in stuffing all the same, no frame's data begin in, though the
			// frames after hold data (of frames cut with the rest of the pause): the pause's silence
			// alike at either place, this frame, decoded from stuffing, is the damage's. Too few bytes
			// there tell stuffing where the frames before repeat them.
			const bool uncounted_flag = m.info_frames < 0 && u > t;
			for (size_t v = t; uncounted_flag && v-- > r.first + 1 && alike < STUFFING_LEAST && alike_frame_before(fd, m, v, m.frames[v].bytes - m.frames[v].data, m.frames[v].data);) {
				alike += m.frames[v].data;
			}
			m.frames[k].stuffed_reach_flag = (u == k || uncounted_flag) && alike >= STUFFING_LEAST;
		}
	}
}

bool layer3_checksum_fails(const uint8_t* b, size_t len)
{
	if (len < 6 || (b[1] & 1) != 0 || ((b[1] >> 1) & 3) != 1) {
		return false;
	}
	const bool mono_flag = ((b[3] >> 6) & 3) == 3;
	const size_t side = (((b[1] >> 3) & 3) == 3) ? (mono_flag ? 17 : 32) : (mono_flag ? 9 : 17);
	if (len < 6 + side) {
		return false;
	}
	uint32_t crc = 0xffff;
	const auto add = [&crc](uint8_t x) {
		for (int i = 7; i >= 0; --i) {
			const uint32_t top = (crc >> 15) & 1;
			crc = (crc << 1) & 0xffff;
			crc ^= (top ^ ((x >> i) & 1)) != 0 ? 0x8005 : 0;
		}
	};
	add(b[2]);
	add(b[3]);
	for (size_t i = 6; i < 6 + side; ++i) {
		add(b[i]);
	}
	return crc != (uint32_t(b[4]) << 8 | b[5]);
}

}  // namespace render
