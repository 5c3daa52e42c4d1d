// Where the tags that end an MPEG file begin (see mpeg_tags_start in MpegFrames.h).
#include "tools/render/FileBytes.h"
#include "tools/render/MpegFrames.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {

namespace {

// Where the tags that end a file begin, one before the other; `end` when none does.
int64_t tag_before(int fd, int64_t end)
{
	uint8_t b[32] = {};
	// ID3v1: 128 bytes.
	if (end >= 128 && bytes_at(fd, end - 128, b, 3) && std::memcmp(b, "TAG", 3) == 0) {
		return end - 128;
	}
	// APE: a 32-byte footer that counts the items and itself, and the header before them when
	// its flags say so (always in version 2 when it has one; never in version 1).
	if (end >= 32 && bytes_at(fd, end - 32, b, 32) && std::memcmp(b, "APETAGEX", 8) == 0) {
		const int64_t size = int64_t(word_at(&b[12], 4, false));
		const bool header_flag = (word_at(&b[20], 4, false) & 0x80000000u) != 0;
		const int64_t all = size + (header_flag ? 32 : 0);
		if (size >= 32 && all <= end) {
			return end - all;
		}
	}
	// Lyrics3 version 2: "LYRICSBEGIN", its fields, their size in six digits, "LYRICS200".
	if (end >= 15 + 11 && bytes_at(fd, end - 15, b, 15) && std::memcmp(&b[6], "LYRICS200", 9) == 0) {
		int64_t size = 0;
		bool digits_flag = true;
		for (int i = 0; i < 6; ++i) {
			digits_flag = digits_flag && b[i] >= '0' && b[i] <= '9';
			size = size * 10 + (b[i] - '0');
		}
		uint8_t begin[11] = {};
		if (digits_flag && size >= 11 && size + 15 <= end && bytes_at(fd, end - 15 - size, begin, 11)
		    && std::memcmp(begin, "LYRICSBEGIN", 11) == 0) {
			return end - 15 - size;
		}
	}
	// Lyrics3 version 1: "LYRICSBEGIN", at most 5100 bytes of lyrics, "LYRICSEND".
	if (end >= 9 + 11 && bytes_at(fd, end - 9, b, 9) && std::memcmp(b, "LYRICSEND", 9) == 0) {
		const int64_t from = std::max<int64_t>(0, end - 9 - 5100 - 11);
		std::vector<uint8_t> look(size_t(end - 9 - from));
		look.resize(read_at(fd, from, look.data(), look.size()));
		for (size_t i = look.size(); i >= 11; --i) {
			if (std::memcmp(&look[i - 11], "LYRICSBEGIN", 11) == 0) {
				return from + int64_t(i) - 11;
			}
		}
	}
	// ID3v2.4 with its footer, "3DI", after the tag.
	if (end >= 20 && bytes_at(fd, end - 10, b, 10) && std::memcmp(b, "3DI", 3) == 0 && b[3] == 4) {
		const int64_t size = (int64_t(b[6] & 0x7F) << 21) | (int64_t(b[7] & 0x7F) << 14) | (int64_t(b[8] & 0x7F) << 7) | int64_t(b[9] & 0x7F);
		if (20 + size <= end) {
			return end - 20 - size;
		}
	}
	return end;
}

}  // namespace

int64_t mpeg_tags_start(int fd, int64_t size)
{
	// A handful of tags at the most: a file of nothing but tags is not looked through forever.
	int64_t end = size;
	for (int i = 0; i < 16; ++i) {
		const int64_t before = tag_before(fd, end);
		if (before == end) {
			break;
		}
		end = before;
	}
	return end;
}

}  // namespace render
