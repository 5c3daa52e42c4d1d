// lame's info frame, the first of an MP3 file's frames (see MpegInfoFrame.h).
#include "tools/render/MpegInfoFrame.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace render {
namespace {

// CRC-16 as lame's tag keeps it for the info frame's bytes before it (the polynomial 0x8005,
// reflected, from 0).
int64_t info_crc(const uint8_t* b, int64_t len)
{
	uint32_t crc = 0;
	for (int64_t i = 0; i < len; ++i) {
		crc ^= b[i];
		for (int k = 0; k < 8; ++k) {
			crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
		}
	}
	return int64_t(crc);
}

}  // namespace

// What lame's info frame says, when the frame at b (of `len` bytes, its tag at tag_at) is one; as mpg123
// reads it: "Xing" or "Info" after the side information's room, all zeros before it but a checksum.
// Where lame's tag follows, its checksum must hold, with the header as it is or as `header` has it
// (the first frame's, when the info frame's own is damaged): fields it does not hold are damage, and
// the frame is then no count (damaged_flag).
void read_info_frame(const uint8_t* b, int64_t len, int64_t tag_at, MpegFrames& m, bool& info_flag, const uint8_t* header)
{
	int64_t at = tag_at;
	info_flag = false;
	if (len < at + 8 || (std::memcmp(b + at, "Xing", 4) != 0 && std::memcmp(b + at, "Info", 4) != 0)) {
		return;
	}
	for (int64_t i = 6; i < at; ++i) {
		if (b[i] != 0) {
			return;
		}
	}
	info_flag = true;
	const auto word = [b](int64_t i) { return int64_t(b[i]) << 24 | int64_t(b[i + 1]) << 16 | int64_t(b[i + 2]) << 8 | int64_t(b[i + 3]); };
	const int64_t flags = word(at + 4);
	at += 8;
	int64_t frames = -1;
	if (flags & 1) {
		if (len < at + 4) {
			return;
		}
		frames = word(at);
		at += 4;
	}
	at += ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
	// The encoder's name, then at 21 bytes in two 12-bit counts: the delay and the padding; at 34
	// the checksum of the frame's bytes before it.
	if (len >= at + 36 && b[at] != 0) {
		// ffmpeg's writer takes its checksum over 190 bytes, its own as 0, zeros past the frame's end.
		const int64_t held = int64_t(b[at + 34]) << 8 | b[at + 35];
		std::vector<uint8_t> head(size_t(std::max<int64_t>(190, at + 36)), 0);
		std::copy(b, b + std::min<int64_t>(len, int64_t(head.size())), head.begin());
		if (header != nullptr) {
			std::memcpy(head.data(), header, 4);
		}
		const bool lame_flag = info_crc(head.data(), at + 34) == held;
		std::fill_n(head.begin() + at + 34, 2, uint8_t(0));
		if (!lame_flag && (at + 36 >= 190 || info_crc(head.data(), 190) != held)) {
			m.info_damaged_flag = true;
			return;
		}
		m.delay = int64_t(b[at + 21]) << 4 | int64_t(b[at + 22]) >> 4;
		m.padding = int64_t(b[at + 22] & 15) << 8 | int64_t(b[at + 23]);
	}
	m.info_frames = frames;
}

// Whether the encoder's name in lame's tag of the info frame at b (of len bytes, its tag at side) begins in
// four letters or digits, as every encoder's does: a checksum that holds by chance seldom has them.
bool names_encoder(const uint8_t* b, int64_t len, int64_t side)
{
	if (len < side + 8) {
		return false;
	}
	const int64_t flags = b[side + 7];
	const int64_t at = side + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
	return len >= at + 4 && std::all_of(b + at, b + at + 4, [](uint8_t c) { return std::isalnum(c) != 0; });
}

// Whether lame's tag ("Xing" or "Info") lies in the frame at b (of len bytes) near `at`, where an
// info frame holds it, moved by damage.
bool has_info_tag(const uint8_t* b, int64_t len, int64_t at)
{
	for (int64_t i = 4; i + 4 <= std::min(len, at + 64); ++i) {
		if (std::memcmp(b + i, "Xing", 4) == 0 || std::memcmp(b + i, "Info", 4) == 0) {
			return true;
		}
	}
	return false;
}

void drop_cut_info_count(MpegFrames& m)
{
	if (m.info_frames < 0 || m.delay >= 0 || m.info_pos < 0 || m.runs.empty() || m.runs[0].pos <= m.info_pos || m.runs[0].pos >= m.info_end) {
		return;
	}
	m.info_frames = -1;
	m.info_damaged_flag = true;
	m.info_end = m.runs[0].pos;
}

void end_cut_info_frame(MpegFrames& m)
{
	if (m.info_frames < 0 || m.delay < 0 || m.info_damaged_flag || m.info_pos < 0 || m.runs.empty() || m.runs[0].pos <= m.info_pos
	    || m.runs[0].pos >= m.info_end) {
		return;
	}
	m.info_end = m.runs[0].pos;
	m.info_mended_flag = true;
}

}  // namespace render
