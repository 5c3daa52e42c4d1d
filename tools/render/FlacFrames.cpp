// A FLAC file's frames read from their bytes (see FlacFrames.h).
#include "tools/render/FlacFrames.h"

#include "tools/render/FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace render {

// Finds the frames of a FLAC file by testing one byte position after another for a header, and
// judges a frame by its footer's checksum or its zeros. The scan puts each header that passes into
// a list that rises both in first sample and in position. The whole-frame and silence tests take
// such a list and an index into it, as the starts of the next frames bound the one looked at.
// Between calls nothing is kept but the CRC-16 table, built once.
bool flac_header_at(const uint8_t* h, size_t n, int64_t fixed, int64_t& first)
{
	// The longest header accepted takes 4 + 6 + 2 + 2 bytes and its checksum one more, 15 in all,
	// so 16 bytes at hand keep the reads below within h.
	if (n < 16 || h[0] != 0xFF || (h[1] & 0xFE) != 0xF8 || (h[2] >> 4) == 0 || (h[2] & 15) == 15 || (h[3] >> 4) > 10 || ((h[3] >> 1) & 7) == 3
	    || ((h[3] >> 1) & 7) == 7 || (h[3] & 1) != 0) {
		return false;
	}
	// The frame's (or first sample's) number, in UTF-8's way; then the sizes the codes leave to
	// bytes of their own, and the header's checksum.
	const int len = (h[4] < 0x80) ? 1 : (h[4] >= 0xC0 && h[4] < 0xFE) ? 1 + __builtin_clz(uint32_t(~h[4]) << 24 | 0xFFFFFF) - 1
	                                                                  : 0;
	if (len == 0) {
		return false;
	}
	// The first byte keeps the bits below its length mark, each further byte adds six: C3 A9 gives
	// 3 << 6 | 0x29 = 233.
	uint64_t number = (len == 1) ? h[4] : (h[4] & (0x7F >> len));
	bool ok_flag = true;
	for (int k = 1; k < len; ++k) {
		ok_flag = ok_flag && (h[4 + k] & 0xC0) == 0x80;
		number = number << 6 | (h[4 + k] & 0x3F);
	}
	const int bs = h[2] >> 4;
	const int sr = h[2] & 15;
	const int end = 4 + len + (bs == 6 ? 1 : bs == 7 ? 2
	                                                 : 0)
	                + (sr == 12 ? 1 : (sr == 13 || sr == 14) ? 2
	                                                         : 0);
	uint8_t crc = 0;
	for (int k = 0; k < end; ++k) {
		crc ^= h[k];
		for (int bit = 0; bit < 8; ++bit) {
			crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
		}
	}
	// With `fixed` 0, a header that numbers frames is refused: its first sample cannot be worked
	// out.
	if (!ok_flag || crc != h[end] || (fixed == 0 && (h[1] & 1) == 0)) {
		return false;
	}
	first = (h[1] & 1) ? int64_t(number) : int64_t(number) * fixed;
	return true;
}

int64_t flac_fixed_block(int fd)
{
	uint8_t info[4] = {};
	return (bytes_at(fd, 8, info, sizeof(info)) && word_at(&info[0], 2, true) == word_at(&info[2], 2, true)) ? int64_t(word_at(&info[0], 2, true)) : 0;
}

void find_flac_frames(int fd, int64_t size, int64_t from, std::vector<std::pair<int64_t, int64_t>>& starts, size_t most, std::vector<FlacBackHeader>* back)
{
	starts.clear();
	const int64_t fixed = flac_fixed_block(fd);
	std::vector<uint8_t> b(size_t(1) << 16);
	// Windows overlap by 16 bytes, so a header cut by one's end is tested whole in the next.
	for (int64_t at = from; at + 16 <= size && starts.size() < most; at += int64_t(b.size()) - 16) {
		const size_t n = read_at(fd, at, b.data(), b.size());
		for (size_t i = 0; i + 16 <= n && starts.size() < most; ++i) {
			int64_t first = 0;
			if (!flac_header_at(&b[i], n - i, fixed, first)) {
				continue;
			}
			// After first samples 0, 4096 and 8192, another 4096 goes to `back` with `before` 2.
			if (starts.empty() || first > starts.back().first) {
				starts.push_back({first, at + int64_t(i)});
			} else if (back != nullptr && (back->empty() || back->back().pos < at + int64_t(i))) {
				back->push_back({first, at + int64_t(i), starts.size() - 1});
			}
		}
		if (n < b.size()) {
			break;
		}
	}
}

int64_t flac_frame_end(int fd, int64_t start, const std::vector<int64_t>& ends)
{
	static const std::vector<uint16_t> table = [] {
		std::vector<uint16_t> t(256);
		for (uint32_t i = 0; i < 256; ++i) {
			uint16_t c = uint16_t(i << 8);
			for (int bit = 0; bit < 8; ++bit) {
				c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x8005 : c << 1);
			}
			t[i] = c;
		}
		return t;
	}();
	if (ends.empty() || ends.back() - start < 8 || ends.back() - start > (int64_t(1) << 24)) {
		return -1;
	}
	std::vector<uint8_t> b(size_t(ends.back() - start));
	b.resize(read_at(fd, start, b.data(), b.size()));
	uint16_t crc = 0;
	size_t done = 0;
	// The checksum runs on from one end to the next, so `ends` must rise: for ends 100 and 250
	// bytes on, it takes bytes 0 to 97, then 98 to 247.
	for (const int64_t end : ends) {
		const size_t footer = size_t(end - start) - 2;
		// An end too near is dropped before `footer`, which may have wrapped, is used; one past
		// the bytes read is dropped too.
		if (end - start < 8 || footer + 2 > b.size()) {
			continue;
		}
		for (; done < footer; ++done) {
			crc = uint16_t(crc << 8) ^ table[((crc >> 8) ^ b[done]) & 0xFF];
		}
		if (crc == uint16_t(b[footer] << 8 | b[footer + 1])) {
			return end;
		}
	}
	return -1;
}

bool flac_frame_whole_in(int fd, const std::vector<std::pair<int64_t, int64_t>>& frames, size_t i, int64_t cut)
{
	constexpr size_t LOOK = 4;
	if (i + 1 >= frames.size()) {
		return true;
	}
	std::vector<int64_t> ends(cut > frames[i].second ? 1 : 0, cut);
	for (size_t k = i + 1; k < frames.size() && k <= i + LOOK; ++k) {
		ends.push_back(frames[k].second);
	}
	// `cut` was put in first wherever it lies, and flac_frame_end needs its ends in order.
	std::sort(ends.begin(), ends.end());
	if (flac_frame_end(fd, frames[i].second, ends) >= 0) {
		return true;
	}
	const int64_t fixed = flac_fixed_block(fd);
	// With blocks of 4096, a next frame 8192 samples on means a header between was lost.
	return fixed > 0 && frames[i + 1].first - frames[i].first != fixed;
}

bool flac_frame_zero_in(int fd, const std::vector<std::pair<int64_t, int64_t>>& frames, size_t i, bool next_lost_flag)
{
	constexpr int64_t MOST_ZERO_FRAME = 64;
	const int64_t pos = frames[i].second;
	const int64_t len = (i + 1 < frames.size()) ? frames[i + 1].second - pos : 0;
	const int64_t look = next_lost_flag ? std::min(len, MOST_ZERO_FRAME) : len;
	uint8_t b[MOST_ZERO_FRAME] = {};
	int64_t first = 0;
	// A `fixed` of 1 lets headers of either numbering pass; `first` is not used.
	if (look < 9 || look > MOST_ZERO_FRAME || !bytes_at(fd, pos, b, size_t(look)) || !flac_header_at(b, sizeof(b), 1, first)) {
		return false;
	}
	// The header's length, as flac_header_at reads it: its number, its sizes' bytes, its checksum.
	const int number = (b[4] < 0x80) ? 1 : 1 + __builtin_clz(uint32_t(~b[4]) << 24 | 0xFFFFFF) - 1;
	const int bs = b[2] >> 4;
	const int sr = b[2] & 15;
	const int64_t head = 4 + number + (bs == 6 ? 1 : bs == 7 ? 2
	                                                         : 0)
	                     + (sr == 12 ? 1 : (sr == 13 || sr == 14) ? 2
	                                                              : 0)
	                     + 1;
	const int64_t zero_to = next_lost_flag ? std::min(head + 2, look) : len - 2;
	// An empty range would pass all_of, hence the first test. A 14-byte frame with a 6-byte header
	// must hold zeros in bytes 6 to 11.
	return head < zero_to && std::all_of(b + head, b + zero_to, [](uint8_t x) { return x == 0; });
}

}  // namespace render
