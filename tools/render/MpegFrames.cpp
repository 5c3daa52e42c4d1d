// MPEG audio frames found by their headers (see MpegFrames.h).
#include "tools/render/MpegFrames.h"

#include "tools/render/FileBytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace render {

namespace {

// The bytes of an MPEG audio frame of this header (0 when it is none, or of a free bit rate, whose
// length its header does not tell), and what must agree between one frame and the next.
struct MpegHeader {
	int64_t frame_bytes = 0;
	int version = 0;
	int layer = 0;
	int rate_index = 0;
	int64_t samples = 0;  // a channel's samples the frame holds
};

MpegHeader mpeg_header(const uint8_t* b)
{
	static const int kbps[2][3][15] = {
		{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
	     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
	     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
		{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
	     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
	     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
	static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
	MpegHeader h;
	const int version = (b[1] >> 3) & 3;  // 0: MPEG 2.5, 1: none, 2: MPEG 2, 3: MPEG 1
	const int layer = 4 - ((b[1] >> 1) & 3);  // 4: none
	const int rate_bits = (b[2] >> 4) & 15;
	const int rate_index = (b[2] >> 2) & 3;
	if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0 || version == 1 || layer == 4 || rate_bits == 0 || rate_bits == 15
	    || rate_index == 3) {
		return h;
	}
	const int64_t bit_rate = int64_t(kbps[version == 3 ? 0 : 1][layer - 1][rate_bits]) * 1000;
	const int64_t rate = rates[version][rate_index];
	const int64_t pad = (b[2] >> 1) & 1;
	if (layer == 1) {
		h.frame_bytes = (12 * bit_rate / rate + pad) * 4;
	} else if (layer == 3 && version != 3) {
		h.frame_bytes = 72 * bit_rate / rate + pad;
	} else {
		h.frame_bytes = 144 * bit_rate / rate + pad;
	}
	h.version = version;
	h.layer = layer;
	h.rate_index = rate_index;
	h.samples = (layer == 1) ? 384 : (layer == 3 && version != 3) ? 576
	                                                              : 1152;
	return h;
}

// Whether a frame of this header at pos is followed by another of its kind, or ends the file.
bool is_frame_pair(int fd, int64_t pos, const MpegHeader& h, int64_t size)
{
	uint8_t b[4];
	const int64_t next = pos + h.frame_bytes;
	if (next == size) {
		return true;
	}
	if (read_at(fd, next, b, 4) < 4) {
		return false;
	}
	const MpegHeader g = mpeg_header(b);
	return g.frame_bytes >= 4 && g.version == h.version && g.layer == h.layer && g.rate_index == h.rate_index;
}

// The first frame from pos on that another of its kind follows; -1 when none is before the end.
int64_t next_frame_pair(int fd, int64_t pos, int64_t size)
{
	constexpr size_t CHUNK = size_t(1) << 16;
	std::vector<uint8_t> b(CHUNK + 4);
	for (; pos + 4 <= size; pos += int64_t(CHUNK)) {
		const size_t n = read_at(fd, pos, b.data(), b.size());
		for (size_t i = 0; i + 4 <= n && i < CHUNK; ++i) {
			if (b[i] != 0xFF) {
				continue;
			}
			const MpegHeader h = mpeg_header(&b[i]);
			if (h.frame_bytes >= 4 && is_frame_pair(fd, pos + int64_t(i), h, size)) {
				return pos + int64_t(i);
			}
		}
		if (n < b.size()) {
			break;
		}
	}
	return -1;
}

}  // namespace

MpegWalk walk_mpeg_frames(int fd, int64_t from, int64_t size, int64_t samples)
{
	MpegWalk w;
	for (int64_t pos = from; pos >= 0 && pos + 4 <= size;) {
		uint8_t b[11] = {};
		const size_t got = read_at(fd, pos, b, sizeof(b));
		const MpegHeader h = mpeg_header(b);
		if (h.frame_bytes >= 4 && pos + h.frame_bytes <= size) {
			if (w.samples >= samples && w.frame_after < 0) {
				w.frame_after = pos;
			}
			w.samples += h.samples;
			pos += h.frame_bytes;
			continue;
		}
		if (h.frame_bytes >= 4) {
			break;  // a frame cut short by the end of the file
		}
		// Tags after the audio: ID3v1, APE, Lyrics3, ID3v2.
		const auto is = [&](const char* tag) { return got >= std::strlen(tag) && std::memcmp(b, tag, std::strlen(tag)) == 0; };
		if (is("TAG") || is("APETAGEX") || is("LYRICSBEGIN") || is("ID3")) {
			break;
		}
		const int64_t next = next_frame_pair(fd, pos + 1, size);
		if (next < 0) {
			w.tail = size - pos;
			break;
		}
		w.breaks.push_back({w.samples, next});
		pos = next;
	}
	return w;
}

int64_t find_mpeg_frames(int fd, int64_t size)
{
	// The file starts after the ID3 tags before it, as libsndfile skips them.
	int64_t base = 0;
	uint8_t t[10];
	while (read_at(fd, base, t, 10) == 10 && std::memcmp(t, "ID3", 3) == 0 && t[3] >= 2 && t[3] <= 4) {
		base += 10 + ((int64_t(t[6] & 0x7F) << 21) | (int64_t(t[7] & 0x7F) << 14) | (int64_t(t[8] & 0x7F) << 7) | int64_t(t[9] & 0x7F));
	}
	// The longest frame: layer I at 448 kbit/s and 8 kHz is shorter than a second's worth of any.
	constexpr int64_t LONGEST_FRAME = 8192;
	std::vector<uint8_t> b(size_t(MPEG_SEARCH + LONGEST_FRAME + 4));
	b.resize(read_at(fd, base, b.data(), b.size()));
	const int64_t n = int64_t(b.size());
	for (int64_t i = 0; i + 4 <= n && i <= MPEG_SEARCH && base + i < size; ++i) {
		const MpegHeader h = mpeg_header(&b[size_t(i)]);
		if (h.frame_bytes < 4) {
			continue;
		}
		const int64_t next = i + h.frame_bytes;
		if (next + 4 > n) {
			// A frame that ends the file is one too.
			if (base + next == size) {
				return base + i;
			}
			continue;
		}
		const MpegHeader g = mpeg_header(&b[size_t(next)]);
		if (g.frame_bytes >= 4 && g.version == h.version && g.layer == h.layer && g.rate_index == h.rate_index) {
			return base + i;
		}
	}
	return -1;
}

}  // namespace render
