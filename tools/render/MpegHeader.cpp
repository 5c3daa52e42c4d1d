// An MPEG audio frame's header read, and the first frame of a file found by its header (see
// MpegHeader.h and MpegFrames.h).
#include "tools/render/MpegHeader.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegFrames.h"

#include <vector>

namespace render {

MpegHeader mpeg_header(const uint8_t* b, int64_t free_bytes)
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
	if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0 || version == 1 || layer == 4 || rate_bits == 15 || rate_index == 3) {
		return h;
	}
	const int64_t bit_rate = int64_t(kbps[version == 3 ? 0 : 1][layer - 1][rate_bits]) * 1000;
	const int64_t rate = rates[version][rate_index];
	const int64_t pad = (b[2] >> 1) & 1;
	h.free_flag = rate_bits == 0;
	if (h.free_flag) {
		h.frame_bytes = (free_bytes > 0) ? free_bytes + pad * (layer == 1 ? 4 : 1) : 0;
	} else if (layer == 1) {
		h.frame_bytes = (12 * bit_rate / rate + pad) * 4;
	} else if (layer == 3 && version != 3) {
		h.frame_bytes = 72 * bit_rate / rate + pad;
	} else {
		h.frame_bytes = 144 * bit_rate / rate + pad;
	}
	h.version = version;
	h.layer = layer;
	h.rate_index = rate_index;
	h.mono_flag = ((b[3] >> 6) & 3) == 3;
	h.crc_flag = (b[1] & 1) == 0;
	h.bit_rate = bit_rate;
	h.rate = rate;
	h.samples = (layer == 1) ? 384 : (layer == 3 && version != 3) ? 576
	                                                              : 1152;
	return h;
}

int64_t find_mpeg_frames(int fd, int64_t size, int64_t from)
{
	const int64_t base = (from >= 0) ? from : after_id3_tags(fd, size);
	// The longest frame: layer I at 448 kbit/s and 8 kHz is shorter than a second's worth of any.
	constexpr int64_t LONGEST_FRAME = 8192;
	std::vector<uint8_t> b(size_t(MPEG_SEARCH + LONGEST_FRAME + 4));
	b.resize(read_at(fd, base, b.data(), b.size()));
	const int64_t n = int64_t(b.size());
	for (int64_t i = 0; i + 4 <= n && i <= MPEG_SEARCH && base + i < size; ++i) {
		const MpegHeader h = mpeg_header(&b[size_t(i)]);
		if (h.free_flag && h.layer > 0) {
			// Of a free bit rate: a frame that another of its kind follows within a frame's reach.
			for (int64_t j = i + 24; j + 4 <= n && j < i + LONGEST_FRAME; ++j) {
				if (b[size_t(j)] == b[size_t(i)] && b[size_t(j) + 1] == b[size_t(i) + 1] && (b[size_t(j) + 2] & 0xFD) == (b[size_t(i) + 2] & 0xFD)
				    && (b[size_t(j) + 3] & 0xC0) == (b[size_t(i) + 3] & 0xC0)) {
					return base + i;
				}
			}
			continue;
		}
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

int64_t mpeg_frame_bytes(const uint8_t header[4])
{
	return mpeg_header(header).frame_bytes;
}

}  // namespace render
