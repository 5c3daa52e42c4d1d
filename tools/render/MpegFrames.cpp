// MPEG audio frames found by their headers (see MpegFrames.h).
#include "tools/render/MpegFrames.h"

#include "tools/render/FileBytes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
	bool mono_flag = false;
	bool crc_flag = false;  // a checksum follows the header
	int64_t bit_rate = 0;
	int64_t rate = 0;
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
	h.mono_flag = ((b[3] >> 6) & 3) == 3;
	h.crc_flag = (b[1] & 1) == 0;
	h.bit_rate = bit_rate;
	h.rate = rate;
	h.samples = (layer == 1) ? 384 : (layer == 3 && version != 3) ? 576
	                                                              : 1152;
	return h;
}

// Whether two headers are of one kind: a decoder takes a frame of another for damage.
bool same_kind(const MpegHeader& h, const MpegHeader& g)
{
	return g.frame_bytes >= 4 && g.version == h.version && g.layer == h.layer && g.rate_index == h.rate_index && g.mono_flag == h.mono_flag;
}

// A file's bytes through a window read 64 KiB at a time, so that a walk over its frames reads
// each byte once.
class ByteWindow {
public:
	ByteWindow(int fd, int64_t size)
	: _fd(fd)
	, _size(size)
	, _buf(size_t(1) << 16)
	{}
	// The bytes from pos on: `len` of them, fewer only where the file ends (got tells how many).
	const uint8_t* at(int64_t pos, size_t len, size_t& got)
	{
		if (pos < _start || pos + int64_t(len) > _start + int64_t(_held)) {
			_start = pos;
			_held = (pos < _size) ? read_at(_fd, pos, _buf.data(), _buf.size()) : 0;
		}
		got = size_t(std::min<int64_t>(int64_t(len), _start + int64_t(_held) - pos));
		return _buf.data() + (pos - _start);
	}
	MpegHeader header_at(int64_t pos)
	{
		size_t got = 0;
		const uint8_t* const b = at(pos, 4, got);
		return (got == 4) ? mpeg_header(b) : MpegHeader();
	}

private:
	int _fd;
	int64_t _size;
	std::vector<uint8_t> _buf;
	int64_t _start = 0;
	size_t _held = 0;
};

// The first frame of h's kind from pos on that another of its kind follows (or that ends the
// file, but for fewer bytes than a header takes); -1 when none is before the end.
int64_t next_frame_pair(ByteWindow& w, int64_t pos, int64_t size, const MpegHeader& h)
{
	for (; pos + 4 <= size; ++pos) {
		const MpegHeader g = w.header_at(pos);
		const int64_t next = pos + g.frame_bytes;
		if (same_kind(h, g) && next <= size && (next + 4 > size || same_kind(h, w.header_at(next)))) {
			return pos;
		}
	}
	return -1;
}

// What lame's info frame says, when the frame at b (of `len` bytes, header h) is one; as mpg123
// reads it: "Xing" or "Info" after the side information's room, all zeros before it but a checksum.
void read_info_frame(const uint8_t* b, int64_t len, const MpegHeader& h, MpegFrames& m, bool& info_flag)
{
	const int64_t lsf = (h.version != 3);
	int64_t at = 4 + (h.mono_flag ? (lsf ? 9 : 17) : (lsf ? 17 : 32));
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
	if (flags & 1) {
		if (len < at + 4) {
			return;
		}
		m.info_frames = word(at);
		at += 4;
	}
	at += ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
	// The encoder's name, then at 21 bytes in two 12-bit counts: the delay and the padding.
	if (len >= at + 24 && b[at] != 0) {
		m.delay = int64_t(b[at + 21]) << 4 | int64_t(b[at + 22]) >> 4;
		m.padding = int64_t(b[at + 22] & 15) << 8 | int64_t(b[at + 23]);
	}
}

// What a Layer III frame's side information says of its data in the bit reservoir: how far before
// the frame's own data it begins, and how many bits it takes; and the bytes of data the frame
// carries after its header and side information. False when the frame is too short to say.
struct Reservoir {
	int64_t back = 0;  // main_data_begin, in bytes
	int64_t bits = 0;  // the granules' part2_3_length, together
	int64_t data = 0;
	// What no encoder writes: data that runs on past the frame's own, more than 576 lines of
	// spectrum in pairs (big_values past 288). Damage inside a frame whose header is whole.
	bool valid_flag = true;
};

bool read_reservoir(const uint8_t* b, size_t len, const MpegHeader& h, Reservoir& r)
{
	const bool lsf_flag = h.version != 3;
	const int nbr_chn = h.mono_flag ? 1 : 2;
	const int64_t side = lsf_flag ? (h.mono_flag ? 9 : 17) : (h.mono_flag ? 17 : 32);
	const int64_t at = 4 + (h.crc_flag ? 2 : 0);
	if (int64_t(len) < at + side || h.frame_bytes < at + side) {
		return false;
	}
	int64_t bit = at * 8;
	const auto get = [b, &bit](int n) {
		uint32_t v = 0;
		for (int i = 0; i < n; ++i, ++bit) {
			v = v << 1 | ((b[bit >> 3] >> (7 - (bit & 7))) & 1);
		}
		return int64_t(v);
	};
	// main_data_begin, the private bits, and MPEG-1's scale factor selection.
	r.back = get(lsf_flag ? 8 : 9);
	bit += lsf_flag ? (h.mono_flag ? 1 : 2) : (h.mono_flag ? 5 : 3) + 4 * nbr_chn;
	r.bits = 0;
	// Each granule of each channel: part2_3_length first, big_values, then 38 bits more (42 in
	// MPEG-2 and 2.5).
	for (int gr = 0; gr < (lsf_flag ? 1 : 2); ++gr) {
		for (int ch = 0; ch < nbr_chn; ++ch) {
			r.bits += get(12);
			r.valid_flag = r.valid_flag && get(9) <= 288;
			bit += lsf_flag ? 42 : 38;
		}
	}
	r.data = h.frame_bytes - at - side;
	r.valid_flag = r.valid_flag && r.bits <= (r.back + r.data) * 8;
	return true;
}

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

int64_t MpegFrames::get_frames() const
{
	int64_t n = 0;
	for (const Run& r : runs) {
		n += r.frames;
	}
	return n;
}

int64_t mpeg_reservoir_gap(const MpegFrames::Frame& a, const MpegFrames::Frame& b)
{
	if (a.back < 0 || b.back < 0) {
		return INT64_MIN;
	}
	// a's data begins a.back bytes before its own, b's b.back before its own, which follows a's.
	return 8 * (int64_t(a.data) + a.back - b.back) - a.bits;
}

MpegFrames map_mpeg_frames(int fd, int64_t from, int64_t size, size_t max_runs)
{
	MpegFrames m;
	ByteWindow w(fd, size);
	const MpegHeader kind = w.header_at(from);
	m.tags_start = std::max(from, mpeg_tags_start(fd, size));
	const int64_t end = m.tags_start;
	if (kind.frame_bytes < 4 || from + kind.frame_bytes > end) {
		return m;
	}
	m.frame_samples = kind.samples;
	m.rate = kind.rate;
	m.nbr_chn = kind.mono_flag ? 1 : 2;
	bool info_flag = false;
	size_t got = 0;
	const uint8_t* const first = w.at(from, size_t(kind.frame_bytes), got);
	read_info_frame(first, int64_t(got), kind, m, info_flag);
	int64_t pos = info_flag ? from + kind.frame_bytes : from;
	m.info_end = info_flag ? pos : -1;
	size_t run_first = 0;
	int64_t run_pos = pos;
	int64_t bit_rate = -1;
	// Frames whose headers are whole but which are dropped into the damage (cut short, or damaged
	// past their headers): those before the run being mapped, and those since.
	int64_t run_dropped = 0;
	int64_t run_dropped_bytes = 0;
	bool run_cut_flag = false;
	int64_t dropped = 0;
	int64_t dropped_bytes = 0;
	bool cut_flag = false;
	const auto close_run = [&] {
		if (m.frames.size() > run_first) {
			const MpegFrames::Frame& last = m.frames.back();
			m.runs.push_back({run_pos, last.pos + last.bytes, int64_t(m.frames.size() - run_first), run_first, run_dropped, run_dropped_bytes, run_cut_flag});
		} else {
			dropped += run_dropped;
			dropped_bytes += run_dropped_bytes;
			cut_flag = cut_flag || run_cut_flag;
		}
		run_dropped = 0;
		run_dropped_bytes = 0;
		run_cut_flag = false;
	};
	const auto start_run = [&](int64_t at) {
		run_first = m.frames.size();
		run_pos = at;
		run_dropped = dropped;
		run_dropped_bytes = dropped_bytes;
		run_cut_flag = cut_flag;
		dropped = 0;
		dropped_bytes = 0;
		cut_flag = false;
	};
	while (pos + 4 <= end) {
		const MpegHeader h = w.header_at(pos);
		if (same_kind(kind, h) && pos + h.frame_bytes <= end) {
			// One bit rate but for the padding byte.
			if (bit_rate < 0) {
				bit_rate = h.bit_rate;
				m.frame_bytes = h.frame_bytes;
				m.mean_num = ((h.layer == 1) ? 48 : (h.layer == 3 && h.version != 3) ? 72
				                                                                     : 144)
				             * h.bit_rate;
				m.mean_den = h.rate;
			}
			m.frame_bytes = (m.frame_bytes > 0 && h.bit_rate == bit_rate) ? std::max(m.frame_bytes, h.frame_bytes) : 0;
			const uint8_t* const b = w.at(pos, size_t(h.frame_bytes), got);
			uint64_t hash = 14695981039346656037ull;
			uint64_t head_hash = hash;
			for (size_t i = 0; i < got; ++i) {
				hash = (hash ^ b[i]) * 1099511628211ull;
				head_hash = (i < MpegFrames::HEAD_BYTES) ? hash : head_hash;
			}
			Reservoir r;
			const bool known_flag = h.layer == 3 && read_reservoir(b, got, h, r);
			if (known_flag && !r.valid_flag) {
				// A frame damaged past its header is no frame of the run; the frames go on where
				// they are found again, inside its bytes too (where it was cut short).
				close_run();
				++dropped;
				dropped_bytes += h.frame_bytes;
				run_first = m.frames.size();
				const int64_t next = next_frame_pair(w, pos + 1, end, kind);
				if (next < 0) {
					m.tail = end - pos;
					break;
				}
				if (m.runs.size() >= max_runs) {
					m.cut_flag = true;
					return m;
				}
				pos = next;
				start_run(pos);
				continue;
			}
			m.frames.push_back({pos, hash, head_hash, int32_t(h.frame_bytes), known_flag ? int32_t(r.back) : -1, int32_t(r.bits), int32_t(r.data)});
			pos += h.frame_bytes;
			continue;
		}
		if (same_kind(kind, h)) {
			m.cut_flag = true;  // a frame cut short by the end of the file
			break;
		}
		// Tags after the audio that are not known by their footers: ID3v1, APE, Lyrics3, ID3v2.
		const uint8_t* const b = w.at(pos, 11, got);
		const auto is = [&](const char* tag) { return got >= std::strlen(tag) && std::memcmp(b, tag, std::strlen(tag)) == 0; };
		if (is("TAG") || is("APETAGEX") || is("LYRICSBEGIN") || is("ID3")) {
			break;
		}
		// Where the frames go on is looked for from the frame before on: where it is inside that
		// frame's bytes, that frame was cut short, or overwritten past its start, and is part of
		// the damage.
		const bool after_flag = m.frames.size() > run_first;
		const int64_t next = next_frame_pair(w, after_flag ? m.frames.back().pos + 1 : pos + 1, end, kind);
		if (next < 0) {
			m.tail = end - pos;
			break;
		}
		const bool pop_flag = after_flag && next < pos;
		const int64_t popped_bytes = pop_flag ? m.frames.back().bytes : 0;
		if (pop_flag) {
			m.frames.pop_back();
		}
		close_run();
		if (pop_flag) {
			++dropped;
			dropped_bytes += popped_bytes;
			cut_flag = true;
		}
		if (m.runs.size() >= max_runs) {
			m.cut_flag = true;
			return m;
		}
		start_run(next);
		pos = next;
	}
	close_run();
	return m;
}

int64_t whole_mpeg_frames(const MpegFrames& m, int64_t bytes)
{
	// Frames of one bit rate are of a size, or one byte more where the encoder pads them to keep
	// the rate: n of them take the mean size n times to within a byte.
	const int64_t n = (m.frame_bytes > 0 && m.mean_num > 0) ? (bytes * m.mean_den + m.mean_num / 2) / m.mean_num : 0;
	return (n > 0 && std::abs(bytes * m.mean_den - n * m.mean_num) <= m.mean_den) ? n : 0;
}

bool same_mpeg_kind(int fd, int64_t a, int64_t b, int64_t size)
{
	ByteWindow w(fd, size);
	const MpegHeader h = w.header_at(a);
	return h.frame_bytes >= 4 && same_kind(h, w.header_at(b));
}

bool is_mpeg_info_frame(int fd, int64_t pos, int64_t size)
{
	ByteWindow w(fd, size);
	const MpegHeader h = w.header_at(pos);
	if (h.frame_bytes < 4 || pos + h.frame_bytes > size) {
		return false;
	}
	size_t got = 0;
	const uint8_t* const b = w.at(pos, size_t(h.frame_bytes), got);
	MpegFrames m;
	bool info_flag = false;
	read_info_frame(b, int64_t(got), h, m, info_flag);
	return info_flag;
}

int64_t find_mpeg_frames(int fd, int64_t size)
{
	const int64_t base = after_id3_tags(fd, size);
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
