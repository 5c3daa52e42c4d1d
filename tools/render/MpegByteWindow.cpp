// A file's bytes read through a window (see MpegByteWindow.h).
#include "tools/render/MpegByteWindow.h"

#include <utility>

namespace render {

// Gathers the headers alike the one at pos, takes each neighbouring pair's distance less padding
// as a length, and keeps in _free_bytes the shortest that leads to a third header; header_at then
// hands it to mpeg_header.
void ByteWindow::find_free_bytes(int64_t pos)
{
	size_t got = 0;
	const uint8_t* const b = at(pos, 4, got);
	if (got < 4 || !mpeg_header(b).free_flag) {
		return;
	}
	// Copied, since a later at() may refill the buffer b points into.
	const uint8_t head[4] = {b[0], b[1], b[2], b[3]};
	const int64_t pad_bytes = (mpeg_header(head).layer == 1) ? 4 : 1;
	constexpr int64_t LONGEST_FREE_FRAME = 8192;
	// The headers of its kind, and the padding of each.
	std::vector<std::pair<int64_t, int64_t>> heads{{pos, ((head[2] >> 1) & 1) * pad_bytes}};
	for (int64_t next = pos + 24; next < pos + 6 * LONGEST_FREE_FRAME && next + 4 <= _size && heads.size() < 64; ++next) {
		const uint8_t* const g = at(next, 4, got);
		// 0xFD leaves out the padding bit, which may differ between frames of one stream.
		if (got == 4 && g[0] == head[0] && g[1] == head[1] && (g[2] & 0xFD) == (head[2] & 0xFD) && (g[3] & 0xC0) == (head[3] & 0xC0)) {
			heads.push_back({next, ((g[2] >> 1) & 1) * pad_bytes});
		}
	}
	const auto is_head = [&heads](int64_t at) {
		return std::any_of(heads.begin(), heads.end(), [at](const std::pair<int64_t, int64_t>& h) { return h.first == at; });
	};
	for (size_t k = 0; k + 1 < heads.size(); ++k) {
		// Heads at 0 (padded by 1), 418 and 835 give len 418 - 0 - 1 = 417 and third 418 + 417 + 0
		// = 835, a head: 417 counts.
		const int64_t len = heads[k + 1].first - heads[k].first - heads[k].second;
		const int64_t third = heads[k + 1].first + len + heads[k + 1].second;
		if (len >= 24 && len < LONGEST_FREE_FRAME && (_free_bytes == 0 || len < _free_bytes) && is_head(third)) {
			_free_bytes = len;
		}
	}
}

}  // namespace render
