// lame's info frame, the first of an MP3 file's frames (see MpegInfoFrame.h).
#include "tools/render/MpegInfoFrame.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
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

// The encoder's delay lame and ffmpeg's writer give in lame's tag, and the most padding they give.
constexpr int64_t LAME_DELAY = 576;
constexpr int64_t MOST_LAME_PADDING = 2 * 1152;
// The least padding they give: the half granule the decoder's overlap needs after the last samples.
constexpr int64_t LEAST_LAME_PADDING = 288;

// Whether zeros over lame's tag (at `tag`) reach its padding's last byte from its music length, which
// is never zero: damage that wrote them took the padding too.
bool gapless_zeroed(const uint8_t* tag)
{
	return std::all_of(tag + 23, tag + 32, [](uint8_t x) { return x == 0; });
}

using SeekTable = std::array<uint8_t, 100>;

// lame's seek table: the sums of the frames' bit rates every few frames (400 sums at most, every
// other one dropped as they fill and twice as many frames to a sum), each as a 256th of the whole, in
// its floats.
SeekTable lame_seek_table(const std::vector<int64_t>& kbps)
{
	SeekTable t{};
	std::vector<int64_t> bag(400, 0);
	int64_t want = 1;
	int64_t seen = 0;
	int64_t pos = 0;
	int64_t sum = 0;
	for (const int64_t k : kbps) {
		sum += k;
		if (++seen < want) {
			continue;
		}
		if (pos < 400) {
			bag[size_t(pos++)] = sum;
			seen = 0;
		}
		if (pos == 400) {
			for (size_t i = 1; i < 400; i += 2) {
				bag[i / 2] = bag[i];
			}
			want *= 2;
			pos /= 2;
		}
	}
	for (int i = 1; i < 100 && pos > 0 && sum > 0; ++i) {
		const float j = float(i) / 100.0f;
		const int64_t k = std::min(int64_t(std::floor(j * float(pos))), pos - 1);
		const double seek = 256.0 * double(float(bag[size_t(k)])) / double(float(sum));
		t[size_t(i)] = uint8_t(std::min<int64_t>(int64_t(seek), 255));
	}
	return t;
}

// ffmpeg's seek table: likewise of the bytes, the info frame's among them, in whole numbers.
SeekTable ffmpeg_seek_table(const std::vector<int64_t>& bytes, int64_t info_bytes)
{
	SeekTable t{};
	std::vector<int64_t> bag(400, 0);
	int64_t want = 1;
	int64_t seen = 0;
	int64_t pos = 0;
	int64_t size = info_bytes;
	for (const int64_t n : bytes) {
		size += n;
		if (++seen == want) {
			bag[size_t(pos++)] = size;
			if (pos == 400) {
				for (size_t i = 1; i < 400; i += 2) {
					bag[i / 2] = bag[i];
				}
				want *= 2;
				pos = 200;
			}
			seen = 0;
		}
	}
	for (int64_t i = 1; i < 100 && size > 0; ++i) {
		t[size_t(i)] = uint8_t(std::min<int64_t>(256 * bag[size_t(i * pos / 100)] / size, 255));
	}
	return t;
}

// Where an info frame's fields lie: after its tag the flags, then the count, the bytes, the seek
// table and a quality, each where its flag says it is there; then lame's tag, 36 bytes.
struct InfoFieldsAt {
	int64_t flags = 0;
	int64_t frames = 0;
	int64_t bytes = 0;
	int64_t toc = 0;
	int64_t lame = 0;
};

// The flags lame writes: every field there.
constexpr int64_t LAME_FLAGS = 15;

bool info_fields_at(const uint8_t* b, int64_t len, int64_t tag_at, InfoFieldsAt& at, int64_t flags = -1)
{
	if (len < tag_at + 8) {
		return false;
	}
	at.flags = (flags >= 0) ? flags : b[tag_at + 7];
	at.frames = tag_at + 8;
	at.bytes = at.frames + ((at.flags & 1) ? 4 : 0);
	at.toc = at.bytes + ((at.flags & 2) ? 4 : 0);
	at.lame = at.toc + ((at.flags & 4) ? 100 : 0) + ((at.flags & 8) ? 4 : 0);
	return len >= at.lame + 36;
}

// Whether flags other than lame's leave an encoder's name where lame's flags put lame's tag, after
// every field: damage took the flags, and the fields they name are not where they lie.
bool lame_tag_past_flags(const uint8_t* b, int64_t len, int64_t tag_at, int64_t flags)
{
	InfoFieldsAt at;
	return flags != LAME_FLAGS && info_fields_at(b, len, tag_at, at, LAME_FLAGS) && std::all_of(b + at.lame, b + at.lame + 4, [](uint8_t c) { return std::isalnum(c) != 0; });
}

// Whether m maps the frames after the info frame at info_at (of len bytes) unbroken to their end:
// then they are all there is.
bool frames_unbroken_after(const MpegFrames& m, int64_t info_at, int64_t len)
{
	return m.runs.size() == 1 && m.runs[0].pos == info_at + len && m.runs[0].dropped == 0 && !m.cut_flag && m.tail == 0 && !m.frames.empty();
}

// Whether m maps the frames after the info frame at info_at (of len bytes) in one run from its end,
// none dropped: the frames whose count, bytes and seek table the frame gives, where none was lost.
bool frames_rebuild_info(const MpegFrames& m, int64_t info_at, int64_t len)
{
	return m.runs.size() == 1 && m.runs[0].pos == info_at + len && m.runs[0].dropped == 0 && !m.frames.empty();
}

void put_info_word(std::vector<uint8_t>& f, int64_t at, int64_t v)
{
	for (int k = 0; k < 4; ++k) {
		f[size_t(at + k)] = uint8_t(v >> (24 - 8 * k));
	}
}

// Whether the fields of an info frame without lame's tag, which no checksum guards, are such as no
// encoder writes: flags of fields it does not have, a count of no frames or of no bytes, a seek
// table that goes back or never rises (zeros that took it, and lame's tag with it). Damage there
// leaves the frame's count and lengths unknown.
bool unguarded_info_broken(const uint8_t* b, int64_t len, int64_t tag_at, int64_t flags, int64_t frames, int64_t bytes)
{
	const int64_t toc_at = tag_at + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0);
	bool back_flag = false;
	bool rises_flag = false;
	for (int64_t i = toc_at + 1; (flags & 4) && i < std::min(len, toc_at + 100); ++i) {
		back_flag = back_flag || b[i] < b[i - 1];
		rises_flag = rises_flag || b[i] > b[i - 1];
	}
	return (flags & ~int64_t(15)) != 0 || frames == 0 || bytes == 0 || back_flag || ((flags & 4) && !rises_flag);
}

// Takes the count, delay and padding of an info frame mended by the caller, where it now reads
// whole, with the flags its encoder writes, and names its encoder (a checksum that holds by chance,
// among the many mends tried, seldom has both).
bool take_mended_info(const uint8_t* f, int64_t len, int64_t tag_at, MpegFrames& m, const uint8_t* header)
{
	MpegFrames told;
	bool info_flag = false;
	read_info_frame(f, len, tag_at, told, info_flag, header);
	if (!info_flag || told.info_damaged_flag || told.delay < 0 || f[tag_at + 7] != LAME_FLAGS || !names_encoder(f, len, tag_at)) {
		return false;
	}
	m.info_frames = told.info_frames;
	m.delay = told.delay;
	m.padding = told.padding;
	m.info_damaged_flag = false;
	m.info_mended_flag = true;
	return true;
}

// rebuild_info_fields with the fields where `at` has them.
bool rebuild_info_fields_at(const uint8_t* b, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header, const InfoFieldsAt& at);

// rebuild_info_fields with the flags as they are, else, where damage took them too, as lame writes them.
bool rebuild_info_flags(const uint8_t* b, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header)
{
	InfoFieldsAt at;
	if (info_fields_at(b, len, tag_at, at) && rebuild_info_fields_at(b, len, tag_at, info_at, m, header, at)) {
		return true;
	}
	return info_fields_at(b, len, tag_at, at, LAME_FLAGS) && b[tag_at + 7] != LAME_FLAGS && rebuild_info_fields_at(b, len, tag_at, info_at, m, header, at);
}

}  // namespace

// What lame's info frame says, when the frame at b (of `len` bytes, its tag at tag_at) is one; as mpg123
// reads it: "Xing" or "Info" after the side information's room, all zeros before it but a checksum.
// Where lame's tag follows, its checksum must hold, with the header as it is or as `header` has it
// (the first frame's, when the info frame's own is damaged): fields it does not hold are damage, and
// the frame is then no count (damaged_flag).
void read_info_frame(const uint8_t* b, int64_t len, int64_t tag_at, MpegFrames& m, bool& info_flag, const uint8_t* header, bool in_place_flag)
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
	if (lame_tag_past_flags(b, len, tag_at, flags)) {
		m.info_damaged_flag = true;
		return;
	}
	at += 8;
	int64_t frames = -1;
	if (flags & 1) {
		if (len < at + 4) {
			return;
		}
		frames = word(at);
		at += 4;
	}
	const int64_t bytes = ((flags & 2) && len >= at + 4) ? word(at) : -1;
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
		// Past the tag the writer leaves zeros: damage there, which its checksum covers, leaves the
		// fields whole.
		const bool ffmpeg_flag = at + 36 < 190 && info_crc(head.data(), 190) == held;
		std::fill(head.begin() + std::min<int64_t>(at + 36, 190), head.begin() + 190, uint8_t(0));
		if (!lame_flag && !ffmpeg_flag && (at + 36 >= 190 || !in_place_flag || info_crc(head.data(), 190) != held)) {
			m.info_damaged_flag = true;
			return;
		}
		m.delay = int64_t(b[at + 21]) << 4 | int64_t(b[at + 22]) >> 4;
		m.padding = int64_t(b[at + 22] & 15) << 8 | int64_t(b[at + 23]);
	} else if (unguarded_info_broken(b, len, tag_at, flags, frames, bytes)) {
		m.info_damaged_flag = true;
		return;
	}
	m.info_frames = frames;
	m.info_bytes = (frames >= 0) ? bytes : -1;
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

namespace {

// Zeros fewer than this before a frame's last byte may be a frame of silence's unused data.
constexpr int64_t ENOUGH_ZEROS = 64;

}  // namespace

bool info_frame_past_tags(const uint8_t* b, int64_t got, int64_t frame_bytes)
{
	// The header, side information, Xing fields and lame's tag at their largest.
	constexpr int64_t TAGS_END = 4 + 2 + 32 + 120 + 36;
	const int64_t end = frame_bytes - 1;
	return got >= end && end - TAGS_END >= ENOUGH_ZEROS && layer3_checksum_fails(b, size_t(got)) && std::all_of(b + TAGS_END, b + end, [](uint8_t x) { return x == 0; });
}

bool ends_as_info_frame(const uint8_t* b, int64_t got, int64_t frame_bytes, int64_t tag_at)
{
	const int64_t end = frame_bytes - 1;
	InfoFieldsAt at;
	const bool named_flag = info_fields_at(b, got, tag_at, at, LAME_FLAGS) && (std::memcmp(b + at.lame, "LAME", 4) == 0 || std::memcmp(b + at.lame, "Lavc", 4) == 0);
	return named_flag || (got >= end && end >= ENOUGH_ZEROS && std::all_of(b + end - ENOUGH_ZEROS, b + end, [](uint8_t x) { return x == 0; }));
}

void drop_cut_info_count(MpegFrames& m)
{
	if (m.info_frames < 0 || m.delay >= 0 || m.info_pos < 0 || m.runs.empty() || m.runs[0].pos <= m.info_pos || m.runs[0].pos >= m.info_end) {
		return;
	}
	m.info_frames = -1;
	m.info_bytes = -1;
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

bool read_info_put_in(const uint8_t* b, int64_t len, int64_t put_in, int64_t tag_at, MpegFrames& m, const uint8_t* header)
{
	// Past lame's tag's checksum, bytes put in leave what it guards in place.
	std::vector<uint8_t> mended(size_t(std::max<int64_t>(0, len)));
	for (int64_t p = 4; p < std::min<int64_t>(len, 192); ++p) {
		std::copy(b, b + p, mended.begin());
		std::copy(b + p + put_in, b + len + put_in, mended.begin() + p);
		if (take_mended_info(mended.data(), len, tag_at, m, header)) {
			return true;
		}
	}
	return false;
}

bool take_out_put_in(const uint8_t* b, int64_t got, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header)
{
	const int64_t put_in = (m.runs.empty() || m.info_end < 0) ? 0 : m.runs[0].pos - m.info_end;
	if (!m.info_damaged_flag || put_in <= 0 || got < len + put_in || m.runs.size() != 1 || m.runs[0].dropped > 0 || !read_info_put_in(b, len, put_in, tag_at, m, header)) {
		return false;
	}
	m.info_pos = info_at;
	m.info_end = m.runs[0].pos;
	return true;
}

bool rebuild_info_fields(const uint8_t* b, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header)
{
	// The checksum guards what is rebuilt: frames lost or bytes left after the last frame make it fail,
	// as do fields written otherwise.
	if (!frames_rebuild_info(m, info_at, len) || m.frame_samples <= 0 || m.rate <= 0 || len < tag_at + 8) {
		return false;
	}
	// The tag's word as it is, else, where damage took it too, either of those encoders write.
	static const char* const words[] = {nullptr, "Info", "Xing"};
	const bool word_flag = std::memcmp(b + tag_at, "Xing", 4) == 0 || std::memcmp(b + tag_at, "Info", 4) == 0;
	std::vector<uint8_t> f(b, b + len);
	for (const char* word : words) {
		if ((word == nullptr) != word_flag) {
			continue;
		}
		if (word != nullptr) {
			std::memcpy(f.data() + tag_at, word, 4);
		}
		if (rebuild_info_flags(f.data(), len, tag_at, info_at, m, header)) {
			return true;
		}
	}
	return false;
}

namespace {

bool rebuild_info_fields_at(const uint8_t* b, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m, const uint8_t* header, const InfoFieldsAt& at)
{
	const int64_t flags = at.flags;
	const int64_t frames_at = at.frames;
	const int64_t bytes_at = at.bytes;
	const int64_t toc_at = at.toc;
	const int64_t lame_at = at.lame;
	std::vector<int64_t> kbps;
	std::vector<int64_t> sizes;
	for (const MpegFrames::Frame& fr : m.frames) {
		// A frame's bit rate from its bytes (its padding byte is less than a step between rates).
		kbps.push_back((int64_t(fr.bytes) * 8 * m.rate + m.frame_samples * 500) / (m.frame_samples * 1000));
		sizes.push_back(fr.bytes);
	}
	const int64_t stream = m.runs[0].end - info_at;
	const int64_t n = int64_t(m.frames.size());
	SeekTable even{};
	for (size_t i = 1; i < even.size(); ++i) {
		even[i] = uint8_t(255 * i / 100);  // lame's, in free format
	}
	const SeekTable tables[3] = {lame_seek_table(kbps), ffmpeg_seek_table(sizes, len), even};
	std::vector<uint8_t> f(b, b + len);
	// Each field as it is or as the frames tell it (the music's length in lame's tag is the bytes).
	for (int k = 0; k < 2 * 2 * 2 * 4; ++k) {
		std::copy(b, b + len, f.begin());
		if (flags != b[tag_at + 7]) {
			put_info_word(f, tag_at + 4, flags);
		}
		if ((k & 1) && (flags & 1)) {
			put_info_word(f, frames_at, n);
		}
		if ((k & 2) && (flags & 2)) {
			put_info_word(f, bytes_at, stream);
		}
		if (k & 4) {
			put_info_word(f, lame_at + 28, stream);
		}
		if ((k >> 3) > 0 && (flags & 4)) {
			std::copy(tables[(k >> 3) - 1].begin(), tables[(k >> 3) - 1].end(), f.begin() + toc_at);
		}
		if (take_mended_info(f.data(), len, tag_at, m, header)) {
			m.info_pos = info_at;
			return true;
		}
	}
	return false;
}

}  // namespace

namespace {

// trust_info_in_bounds with the fields where `at` has them.
bool trust_info_fields(const uint8_t* b, int64_t len, const InfoFieldsAt& at, int64_t info_at, MpegFrames& m)
{
	if ((at.flags & 1) == 0 || m.frame_samples <= 0) {
		return false;
	}
	const auto word = [b](int64_t i) { return int64_t(b[i]) << 24 | int64_t(b[i + 1]) << 16 | int64_t(b[i + 2]) << 8 | int64_t(b[i + 3]); };
	const int64_t told = word(at.frames);
	// One run of frames to the end, after damage inside the info frame or its end, bears the count out;
	// or, where the count is damaged, frames unbroken after it whose bytes are those the frame gives
	// (as whole frames cut out leave them unbroken too).
	const bool one_run_flag = m.runs.size() == 1 && m.runs[0].dropped == 0 && !m.cut_flag && m.tail == 0;
	const int64_t stream = m.runs.empty() ? -1 : m.runs[0].end - info_at;
	const bool bytes_flag = ((at.flags & 2) && word(at.bytes) == stream) || word(at.lame + 28) == stream;
	const int64_t n = ((one_run_flag && told == m.get_frames()) || (frames_unbroken_after(m, info_at, len) && bytes_flag)) ? m.get_frames() : -1;
	const int64_t delay = int64_t(b[at.lame + 21]) << 4 | int64_t(b[at.lame + 22]) >> 4;
	const int64_t padding = int64_t(b[at.lame + 22] & 15) << 8 | int64_t(b[at.lame + 23]);
	if (n <= 0 || delay != LAME_DELAY || padding >= MOST_LAME_PADDING || padding < LEAST_LAME_PADDING || gapless_zeroed(b + at.lame) || n * m.frame_samples <= delay + padding) {
		return false;
	}
	m.info_frames = n;
	m.delay = delay;
	m.padding = padding;
	m.info_damaged_flag = false;
	m.info_mended_flag = true;
	m.info_pos = info_at;
	return true;
}

// trust_info_in_bounds for an info frame without lame's tag, its fields where `at` has them, b holding
// put_in bytes put in it after its own len: where lame's tag would lie, past those bytes, all is
// zeros, after a last field that is not (zeros there may be damage that took a tag), and its count
// and bytes are those of the frames after it, unbroken to their end, the bytes put in left out (of
// the frames, and of the bytes where they fell among them). The seek table, damaged or not, is not
// needed to read it.
bool trust_untagged_fields(const uint8_t* b, int64_t got, int64_t len, const InfoFieldsAt& at, int64_t info_at, MpegFrames& m)
{
	const int64_t put_in = (m.runs.empty() || m.info_end < 0) ? 0 : m.runs[0].pos - m.info_end;
	if (m.delay >= 0 || (at.flags & 3) != 3 || put_in < 0 || got < at.lame + put_in + 36 || !frames_rebuild_info(m, info_at, len + put_in) || m.cut_flag || m.tail != 0) {
		return false;
	}
	const auto word = [](const uint8_t* f) { return int64_t(f[0]) << 24 | int64_t(f[1]) << 16 | int64_t(f[2]) << 8 | int64_t(f[3]); };
	const int64_t stream = m.runs[0].end - m.runs[0].pos + len;
	const uint8_t* const lame = b + at.lame + put_in;
	// The count as it lies, and the bytes after it, the bytes put in taken out where they fell among
	// them or after them.
	bool told_flag = false;
	for (int64_t q = 4; q <= 8 && !told_flag; ++q) {
		uint8_t f[8];
		for (int64_t i = 0; i < 8; ++i) {
			f[i] = b[at.frames + i + ((i < q) ? 0 : put_in)];
		}
		told_flag = word(f) == m.get_frames() && word(f + 4) == stream;
	}
	if (lame[-1] == 0 || !std::all_of(lame, lame + 36, [](uint8_t x) { return x == 0; }) || !told_flag) {
		return false;
	}
	m.info_frames = m.get_frames();
	m.info_bytes = stream;
	m.info_damaged_flag = false;
	m.info_mended_flag = true;
	m.info_pos = info_at;
	m.info_end = m.runs[0].pos;
	return true;
}

}  // namespace

bool trust_info_in_bounds(const uint8_t* b, int64_t got, int64_t len, int64_t tag_at, int64_t info_at, MpegFrames& m)
{
	// The flags as they are, else, where damage took them, as lame writes them.
	InfoFieldsAt at;
	InfoFieldsAt lame;
	return (info_fields_at(b, len, tag_at, at) && trust_info_fields(b, len, at, info_at, m))
	       || (info_fields_at(b, len, tag_at, lame, LAME_FLAGS) && b[tag_at + 7] != LAME_FLAGS && trust_info_fields(b, len, lame, info_at, m))
	       || (info_fields_at(b, got, tag_at, at) && trust_untagged_fields(b, got, len, at, info_at, m));
}

// Where lame's info frame holds its tag ("Xing" or "Info"): after the header and the room of the
// side information.
int64_t info_tag_at(const MpegHeader& h)
{
	return 4 + (h.mono_flag ? (h.version != 3 ? 9 : 17) : (h.version != 3 ? 17 : 32));
}

bool rebuilt_info_header(int fd, int64_t at, int64_t first, int64_t size, uint8_t header[4])
{
	uint8_t head[4] = {};
	if (read_at(fd, first, head, 4) < 4 || mpeg_header(head).layer != 3 || first <= at) {
		return false;
	}
	uint8_t own[4] = {};
	const size_t got = read_at(fd, at, own, 4);
	// Its last byte (the channel mode and its extension) may differ from the first frame's: as it
	// is, else the first's with any extension.
	const uint8_t lasts[5] = {(got == 4) ? own[3] : head[3], uint8_t(head[3] & 0xCF), uint8_t((head[3] & 0xCF) | 0x10), uint8_t((head[3] & 0xCF) | 0x20),
	                          uint8_t(head[3] | 0x30)};
	for (int k = 0; k < 2 * 5 * 15; ++k) {
		const int rate_bits = 1 + k / 10;
		const int pad = k & 1;
		const uint8_t last = lasts[(k >> 1) % 5];
		if (rate_bits < 15) {
			const uint8_t h[4] = {head[0], head[1], uint8_t((rate_bits << 4) | (head[2] & 0x0C) | (pad << 1) | (head[2] & 1)), last};
			const MpegHeader g = mpeg_header(h);
			if (g.frame_bytes < 4 || at + g.frame_bytes > size) {
				continue;
			}
			std::vector<uint8_t> f(size_t(g.frame_bytes));
			const size_t len = read_at(fd, at, f.data(), f.size());
			MpegFrames m;
			bool info_flag = false;
			read_info_frame(f.data(), int64_t(len), info_tag_at(g), m, info_flag, h);
			// Only a checksum that holds tells the header: without lame's tag, none is taken.
			if (info_flag && !m.info_damaged_flag && m.delay >= 0) {
				std::memcpy(header, h, 4);
				return true;
			}
		}
	}
	return false;
}

}  // namespace render
