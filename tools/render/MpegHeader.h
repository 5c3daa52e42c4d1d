// An MPEG audio frame's header read: what its four bytes tell of the frame.
#pragma once

#include <cstdint>

namespace render {

// The bytes of an MPEG audio frame of this header (0 when it is none, or of a free bit rate, whose
// length its header does not tell), and what must agree between one frame and the next.
struct MpegHeader {
	int64_t frame_bytes = 0;
	int version = 0;
	int layer = 0;
	int rate_index = 0;
	int64_t samples = 0;  // a channel's samples the frame holds
	bool mono_flag = false;
	bool crc_flag = false;  // a checksum follows the header
	int64_t bit_rate = 0;
	int64_t rate = 0;
	bool free_flag = false;  // of a free bit rate: its length is that of the file's first frame
};

// The header whose four bytes are at b. free_bytes: the length of a frame of a free bit rate without
// its padding, where it is known.
MpegHeader mpeg_header(const uint8_t* b, int64_t free_bytes = 0);

}  // namespace render
