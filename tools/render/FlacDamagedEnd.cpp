// A FLAC file whose reading ends at damage with no frame after it to go on from (see
// FlacPastDamage.h): the frame the damage begins in, its header whole, is silent in its place; so
// are the damaged frames up to a last frame damaged too.
#include "tools/render/FileBytes.h"
#include "tools/render/FlacPastDamage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace render {

namespace {

// The samples of the FLAC frame whose header (whole, its checksum looked at) is h, n bytes of the
// file from it: its block size's code, or the bytes after its number that the code leaves it to;
// 0 when they are not there.
int64_t flac_header_block(const uint8_t* h, size_t n)
{
	const int bs = h[2] >> 4;
	const int len = (h[4] < 0x80) ? 1 : 1 + __builtin_clz(uint32_t(~h[4]) << 24 | 0xFFFFFF) - 1;
	const size_t at = 4 + size_t(len);
	if (bs == 1) {
		return 192;
	}
	if (bs >= 2 && bs <= 5) {
		return int64_t(576) << (bs - 2);
	}
	if (bs >= 8) {
		return int64_t(256) << (bs - 8);
	}
	if (bs == 6 && at < n) {
		return int64_t(h[at]) + 1;
	}
	if (bs == 7 && at + 1 < n) {
		return int64_t(word_at(&h[at], 2, true)) + 1;
	}
	return 0;
}

}  // namespace

bool FlacPastDamage::lose_frame_at_damage(int64_t at)
{
	// The decoder gave nothing of the frame that starts at `at`, and no frame after it reads: the
	// damage runs on to the end. Another decoder may yet give what lies before the damage in that
	// frame: it is silent in its place, told, where the bytes after it are damage and not a file
	// cut short (end_at_damage: more than a frame's).
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	const auto it = std::lower_bound(frames.begin(), frames.end(), std::make_pair(at, INT64_MIN));
	uint8_t h[16] = {};
	if (at >= _nbr_frames || it == frames.end() || it->first != at || !bytes_at(_fd, it->second, h, sizeof(h))) {
		return false;
	}
	int64_t len = std::min(flac_header_block(h, sizeof(h)), _nbr_frames - at);
	if (len <= 0) {
		return false;
	}
	// The file's last frame found where it ends, cut short (its decoder shown it alone does not read
	// it): this one is damaged, not cut, its bytes all there. The output ends after it, as a file cut
	// inside its last frame, or after the last too where that is damaged (last_frame_damaged).
	const auto next = std::next(it);
	const bool last_cut_flag = next != frames.end() && std::next(next) == frames.end() && next->first == at + len && !frame_whole_to(next->second, file_size(_fd));
	end_at_damage(at + len);
	if (_ended_at != at + len && !last_cut_flag) {
		return false;
	}
	// Where no more than the last frame follows, it lies in the damage too: silent as well, the
	// output as long as the header counts.
	if ((last_cut_flag && last_frame_damaged(at + len)) || _nbr_frames - _ended_at <= len) {
		_ended_at = -1;
		_ended_tail = 0;
		len = -1;
	}
	lose_last_frame(at, len);
	return true;
}

bool FlacPastDamage::damaged_to_last_frame(int64_t from)
{
	// No frame from `from` on reads (each was tried: the bound on decoders opened anew did not stop
	// the looking), and the last frame's header is whole where the file holds it: what lies before
	// it is damaged frames, not a file cut short, and the header counts them.
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	return _bound.get_stopped_at() < 0 && !frames.empty() && frames.back().first > from && last_frame_damaged(frames.back().first);
}

void FlacPastDamage::end_at_damage(int64_t at)
{
	// More bytes than the encoder's largest frame after the last frame read: damage, where a file
	// cut short holds less than a frame after it (its length, told as a file shorter than its
	// header says).
	uint8_t most[3] = {};
	const std::vector<std::pair<int64_t, int64_t>>& frames = get_frames();
	if (at >= _nbr_frames || _head <= 0 || !bytes_at(_fd, 15, most, sizeof(most))) {
		return;
	}
	auto it = std::lower_bound(frames.begin(), frames.end(), std::make_pair(at, INT64_MIN));
	const int64_t pos = (it != frames.end() && it->first == at) ? it->second : (it != frames.begin()) ? std::prev(it)->second
	                                                                                                  : _head;
	const int64_t tail = file_size(_fd) - pos;
	if (word_at(most, 3, true) > 0 && tail > int64_t(word_at(most, 3, true))) {
		_ended_at = at;
		_ended_tail = tail;
	}
}

void FlacPastDamage::lose_last_frame(int64_t from, int64_t len)
{
	// No frame follows the damaged last one, whose samples the header counts: they are silent in
	// their place, and the reading ends after them.
	_gap = (len >= 0) ? len : _nbr_frames - from;
	if (!_places.empty() && _places.back().part == DamagePlace::Part::AUDIO && _places.back().at + _places.back().silent == from && !_places.back().left_out()) {
		_places.back().silent += _gap;  // the damaged frames right before it: one place
	} else {
		_places.push_back({from, _gap, 0});
	}
	_last_lost_flag = true;
}

}  // namespace render
