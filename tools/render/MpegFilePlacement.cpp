// Placing a whole MPEG file's frames: its map read, its counts checked against what the file can
// hold, a container's count taken where no info frame gives one, and the runs placed.
#include "tools/render/MpegPlacement.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FormatReading.h"
#include "tools/render/MpegHeader.h"
#include "tools/render/MpegInfoFrame.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace render {

namespace {

// The most frames a file of `size` bytes holds, of the frames' kind: each of 8 kbit/s at the least
// (a free bit rate no less), twice over for spans written twice.
int64_t most_mpeg_frames(const MpegFrames& m, int64_t size)
{
	const int64_t least_bytes = std::max<int64_t>(4, 8000 * m.frame_samples / 8 / std::max<int64_t>(1, m.rate));
	return 2 * (size / least_bytes + 1);
}

// More bytes than any MPEG audio frame holds (layer II at 384 kbit/s and 32 kHz, the largest, has
// 1729; a free bit rate no more than twice that).
constexpr int64_t MORE_THAN_A_FRAME = 4096;

// Whether the fields of an info frame without lame's tag, which no checksum guards, are damaged as
// the file's frames tell: bytes past the file's end more than its count of frames could hold (a
// file cut short keeps its count and bytes in measure), or bytes that are those of the frames,
// unbroken from the info frame to the file's end, with a count twice theirs or half.
bool untagged_info_contradicted(const MpegFrames& m, int64_t size)
{
	if (m.info_frames < 0 || m.info_bytes < 0 || m.delay >= 0 || m.info_pos < 0 || m.info_end < 0) {
		return false;
	}
	const bool apart_flag = m.info_pos + m.info_bytes > size && m.info_bytes > (m.info_frames + 1) * MORE_THAN_A_FRAME;
	const bool unbroken_flag = m.runs.size() == 1 && m.runs[0].pos == m.info_end && m.runs[0].dropped == 0 && !m.cut_flag && m.tail == 0;
	const int64_t found = m.get_frames();
	const bool miscounted_flag = unbroken_flag && m.info_pos + m.info_bytes == m.runs[0].end && (m.info_frames > 2 * found || 2 * m.info_frames < found);
	return apart_flag || miscounted_flag;
}

}  // namespace

namespace {

// The frames a container counts (a WAV file's fact chunk: the samples, the encoder's delay among
// them, not its padding) taken for m's count where no info frame gives one: as many frames as hold
// them. Not where `bytes`, the stream's, could not hold half as many frames of the smallest found.
void count_by_container(MpegFrames& m, int64_t counted_samples, int64_t bytes)
{
	if (m.info_frames >= 0 || counted_samples <= 0 || m.frame_samples <= 0 || m.frames.empty()) {
		return;
	}
	const int64_t counted = (counted_samples + m.frame_samples - 1) / m.frame_samples;
	int64_t smallest = INT64_MAX;
	for (const MpegFrames::Frame& f : m.frames) {
		smallest = std::min<int64_t>(smallest, f.bytes);
	}
	if (counted <= 2 * (bytes / std::max<int64_t>(1, smallest) + 1)) {
		m.info_frames = counted;
	}
}

// Whether `counted`, placed by a count, puts frames where only the count puts them: at a place whose
// loss is a guess, at least two frames more than the frames alone place there (`uncounted`) and
// than its bytes besides those dropped measure, where the count is shared among places. So many the
// place cannot have lost: they were cut out elsewhere, where nothing shows it.
bool mpeg_count_guesses_place(const MpegFrames& m, const MpegPlacement& counted, const MpegPlacement& uncounted)
{
	if (counted.runs.size() != uncounted.runs.size() || m.frames.empty()) {
		return false;
	}
	int64_t bytes = 0;
	for (const MpegFrames::Frame& f : m.frames) {
		bytes += f.bytes;
	}
	const double frame_bytes = double(bytes) / double(m.frames.size());
	// Where one place alone is open, what the count leaves is its own, whatever its bytes measure
	// (a cut's leftover bytes do not measure what it took).
	if (std::count_if(counted.runs.begin(), counted.runs.end(), [](const MpegPlacement::PlacedRun& r) { return r.unknown_flag; }) < 2) {
		return false;
	}
	for (size_t i = 0; i < counted.runs.size(); ++i) {
		const MpegPlacement::PlacedRun& c = counted.runs[i];
		const int64_t before = (i == 0) ? 0 : counted.runs[i - 1].first - uncounted.runs[i - 1].first;
		const int64_t more = c.first - uncounted.runs[i].first - before;
		const double measured = double(std::max<int64_t>(0, c.damage_bytes - c.run.dropped_bytes)) / frame_bytes;
		if (c.unknown_flag && double(more) >= measured + 2.0) {
			return true;
		}
	}
	return false;
}

// Where an encoder's info frame's tags end at the latest: the header, the side information of
// MPEG-1 stereo, the Xing tag with its table and lame's tag. The encoders pad the rest with zeros.
constexpr int64_t MPEG_INFO_TAGS_END = 4 + 32 + 120 + 36;

// Where the data of a Layer III frame that begins with `head` begins before it, the frame's kind
// told by `kind`, the first two bytes of a whole header: the side information follows the header,
// and the checksum where the header says one is; its first 9 bits (MPEG-1) or 8 tell.
int data_begins_before(const uint8_t head[8], const uint8_t kind[2])
{
	const size_t side = (kind[1] & 1) != 0 ? 4 : 6;
	return ((kind[1] >> 3) & 3) == 3 ? (head[side] << 1) | (head[side + 1] >> 7) : head[side];
}

// Whether the frame of m's one bit rate at `pos`, before `end`, was the song's first, whose header
// was damaged, and no info frame: its data begins in itself (its side information's first bits are
// zero, as a song's first frame has them) or it ends in an encoder's stuffing, and it ends in bytes
// other than zeros where an info frame's padding lies (its data, or an encoder's ancillary bytes).
// Damage that overwrote an info frame from its header on leaves the padding's end, or, over the
// whole frame, the side information no first frame has and no stuffing. The frame's last byte may be the padding's, or the next frame's
// where it has none: not looked at. `kind_at`: a whole frame's header, which tells where the side
// information begins.
bool ends_as_audio_frame(int fd, const MpegFrames& m, int64_t pos, int64_t end, int64_t kind_at)
{
	constexpr int64_t LOOKED_AT = 8;
	const int64_t to = std::min(pos + m.frame_bytes - 1, end);
	uint8_t tail[LOOKED_AT] = {};
	uint8_t head[8] = {};
	uint8_t kind[2] = {};
	if (m.frame_bytes <= 0 || pos < 0 || to - LOOKED_AT < pos + MPEG_INFO_TAGS_END || !bytes_at(fd, to - LOOKED_AT, tail, size_t(LOOKED_AT))
	    || !bytes_at(fd, pos, head, sizeof head) || !bytes_at(fd, kind_at, kind, sizeof kind)) {
		return false;
	}
	const int back = data_begins_before(head, kind);
	// Where damage took the side information too, an encoder's stuffing after the data (one byte
	// over and over) tells the frame held audio: noise over the whole frame leaves none.
	const bool stuffed_flag = std::all_of(tail, tail + LOOKED_AT, [&](uint8_t x) { return x == tail[0]; });
	return (back == 0 || stuffed_flag) && std::any_of(tail, tail + LOOKED_AT, [](uint8_t x) { return x != 0; });
}

// Whether the bytes from `from` to the first run, where no info frame was found, are what a cut
// left of lame's or ffmpeg's info frame: the music's length in lame's tag (from the info frame's
// first byte to the last frame's end) lies among them where that tag has it, after every Xing field,
// and the frames bear it out. Then its header was lost, and all it told.
bool info_frame_rest_before(int fd, const MpegFrames& m, int64_t from)
{
	if (m.info_end >= 0 || m.info_frames >= 0 || m.runs.empty() || m.runs[0].pos <= from || m.frame_samples <= 0) {
		return false;
	}
	const bool lsf_flag = m.frame_samples == 576;
	const int64_t tag_at = 4 + ((m.nbr_chn == 1) ? (lsf_flag ? 9 : 17) : (lsf_flag ? 17 : 32));
	const int64_t length_at = tag_at + 8 + 4 + 4 + 100 + 4 + 28;
	const int64_t lead = m.runs[0].pos - from;
	std::vector<uint8_t> b(size_t(std::max<int64_t>(0, lead)));
	if (lead > MORE_THAN_A_FRAME || !bytes_at(fd, from, b.data(), b.size())) {
		return false;
	}
	for (int64_t p = 0; p + 4 <= lead; ++p) {
		const int64_t told = int64_t(b[size_t(p)]) << 24 | int64_t(b[size_t(p + 1)]) << 16 | int64_t(b[size_t(p + 2)]) << 8 | int64_t(b[size_t(p + 3)]);
		if (told > 0 && told == m.runs.back().end - (from + p - length_at)) {
			return true;
		}
	}
	return false;
}

// Whether the file's first bytes are those of a frame header of the first run's kind whose own
// bytes after them were damaged: the sync and the version and layer. A stream joined late begins
// inside a frame, in its data, with no such bytes but by a rare chance.
bool begins_as_frame(int fd, const MpegFrames& m, int64_t size)
{
	uint8_t at_start[2] = {};
	uint8_t head[2] = {};
	return !m.runs.empty() && bytes_at(fd, 0, at_start, 2) && bytes_at(fd, m.runs[0].pos, head, 2) && m.runs[0].pos + 2 <= size && at_start[0] == 0xFF
	       && (at_start[1] & 0xFE) == (head[1] & 0xFE);
}

// Whether the file begins with a frame header of the first run's kind but for its first byte or
// two, whose frame ends where the first run begins: the stream was cut that far into that frame (as
// one joined late there), not damaged over its header. The bytes left must be of the run's kind (its
// version and layer, its sample rate). (With three cut, the bit rate is gone too: a frame's length
// to the run, of any, is no sign.)
bool begins_a_byte_into_frame(int fd, const MpegFrames& m, int64_t size)
{
	uint8_t at_start[3] = {};
	uint8_t head[3] = {};
	if (m.runs.empty() || !bytes_at(fd, 0, at_start, 3) || m.runs[0].pos + 3 > size || !bytes_at(fd, m.runs[0].pos, head, 3)) {
		return false;
	}
	for (int cut = 1; cut <= 2; ++cut) {
		uint8_t header[4] = {head[0], head[1], head[2], 0};
		std::copy(at_start, at_start + (4 - cut), header + cut);
		const bool kind_flag = (header[1] & 0xFE) == (head[1] & 0xFE) && (header[2] & 0x0C) == (head[2] & 0x0C);
		// A free bit rate's frames are of the run's length, but for the padding's byte.
		const int64_t bytes = ((header[2] | head[2]) & 0xF0) == 0 ? m.frames[m.runs[0].first].bytes - ((head[2] >> 1) & 1) + ((header[2] >> 1) & 1) : mpeg_frame_bytes(header);
		if (kind_flag && bytes == m.runs[0].pos + cut) {
			return true;
		}
	}
	return false;
}

// Whether `bytes` are the lengths of one frame or more added up, each of a length in `plain` or
// `padded`.
bool sums_of_lengths(const std::vector<int64_t>& plain, const std::vector<int64_t>& padded, int64_t bytes)
{
	std::vector<bool> reached(size_t(std::max<int64_t>(0, bytes)) + 1, false);
	reached[0] = true;
	for (int64_t at = 1; at <= bytes; ++at) {
		for (const std::vector<int64_t>* v : {&plain, &padded}) {
			for (const int64_t len : *v) {
				reached[size_t(at)] = reached[size_t(at)] || (len > 0 && len <= at && reached[size_t(at - len)]);
			}
		}
	}
	return bytes > 0 && reached[size_t(bytes)];
}

// Whether the bytes before the first run, from the file's first, are what a cut left of a frame (a
// stream joined late inside it): fewer than that frame's, which may be longer than the run's first
// (VBR; lame writes the song's first at a high bit rate), so fewer than the stream's largest, or
// than the kind's where no frames' lengths add up to them. A
// frame damaged over its header alone leaves a frame's length of the run's kind (at some bit rate,
// with its padding or without) and its side information, which says the song's first frame's data
// begins in itself, or the header's first byte, the sync's, where damage began a byte in (noise over
// the side information too): that is damage. A cut leaves a sync byte there by a rare chance.
bool begins_inside_frame(int fd, const MpegFrames& m, int64_t size)
{
	const int64_t lead = m.runs[0].pos;
	uint8_t kind[4] = {};
	uint8_t head[8] = {};
	if (!bytes_at(fd, lead, kind, 4) || !bytes_at(fd, 0, head, 8)) {
		return false;
	}
	int64_t largest = 0;
	for (const MpegFrames::Frame& f : m.frames) {
		largest = std::max<int64_t>(largest, f.bytes);
	}
	// The lengths of the run's kind, at each bit rate, without padding and with it.
	std::vector<int64_t> plain;
	std::vector<int64_t> padded;
	for (int rate = 1; rate < 15; ++rate) {
		const uint8_t header[4] = {kind[0], kind[1], uint8_t((rate << 4) | (kind[2] & 0x0D)), kind[3]};
		const uint8_t with_padding[4] = {header[0], header[1], uint8_t(header[2] | 2), header[3]};
		plain.push_back(mpeg_frame_bytes(header));
		padded.push_back(mpeg_frame_bytes(with_padding));
	}
	const auto among = [](const std::vector<int64_t>& v, int64_t bytes) { return std::find(v.begin(), v.end(), bytes) != v.end(); };
	const bool frame_flag = among(plain, lead) || among(padded, lead);
	const bool layer3_flag = ((kind[1] >> 1) & 3) == 1;
	// Where the damage took the side information too, the next frame's data beginning in the bytes
	// such a frame holds after its own (the reservoir it left) tells it was there, in frames of
	// many bit rates (of one, the bytes count them) and where it is written as the stream's are:
	// padded only where some of them are.
	const MpegFrames::Frame& next = m.frames[m.runs[0].first];
	const bool pads_flag = std::any_of(m.frames.begin(), m.frames.end(), [&](const MpegFrames::Frame& f) { return !among(plain, f.bytes); });
	const bool written_flag = m.frame_bytes == 0 && (among(plain, lead) || (pads_flag && among(padded, lead)));
	const bool reached_flag = layer3_flag && written_flag && next.back > 0 && next.back <= lead - (next.bytes - next.data);
	const bool first_frame_flag = head[0] == 0xFF || (layer3_flag && data_begins_before(head, kind) == 0) || reached_flag;
	// The song's first frame may be longer than every frame after it: frames damaged over their
	// headers leave their lengths added up, what a cut left of it seldom is. That is its data alone:
	// no header of the kind in it, nor a header but for its first byte at its start (that frame, and
	// more, lost).
	const int64_t kind_largest = *std::max_element(padded.begin(), padded.end());
	const bool header_rest_flag = (head[0] & 0xFE) == (kind[1] & 0xFE) && (head[1] & 0x0C) == (kind[2] & 0x0C);
	const bool data_flag = !header_rest_flag && mpeg_header_between(fd, 0, lead, lead, size) < 0;
	const bool first_longer_flag = layer3_flag && m.frame_bytes == 0 && lead < kind_largest && data_flag && !sums_of_lengths(plain, padded, lead);
	return (lead < largest || first_longer_flag) && !(frame_flag && first_frame_flag);
}

// Whether the bytes from `from` (after a tag or a container's header) to the first run, in Layer I or
// II of one bit rate, no info frame, are what a cut over a frame's header left of it: fewer than a
// frame's, not a writer's padding of zeros. No reservoir tells it there: that is all the file shows
// of the frame. (At the file's start they are a stream joined late.) Longer, they are so where zeros
// lie over the header of the frame before the run (a frame's length before it, padded or not), from
// inside what a cut left of the first frame, fewer than a frame's bytes after the tag, to before the
// run: a writer's padding follows the tag, or ends where the first frame begins.
bool frame_rest_after_tag(int fd, const MpegFrames& m, int64_t from)
{
	const int64_t lead = m.runs[0].pos - from;
	const int64_t frame = m.frames[m.runs[0].first].bytes;
	uint8_t kind[2] = {};
	if (from <= 0 || m.info_end >= 0 || m.frame_bytes <= 0 || lead <= 0 || lead > MPEG_SEARCH || !bytes_at(fd, m.runs[0].pos, kind, 2) || ((kind[1] >> 1) & 3) == 1) {
		return false;
	}
	std::vector<uint8_t> b(static_cast<size_t>(lead));
	if (!bytes_at(fd, from, b.data(), b.size())) {
		return false;
	}
	if (lead < frame) {
		return std::any_of(b.begin(), b.end(), [](uint8_t x) { return x != 0; });
	}
	const auto head = b.end() - std::min(lead, frame + 1);
	if (lead < frame + 1 || std::any_of(head, head + 3, [](uint8_t x) { return x != 0; })) {
		return false;
	}
	const auto zeros_from = std::find_if(std::make_reverse_iterator(head), b.rend(), [](uint8_t x) { return x != 0; }).base();
	const auto zeros_to = std::find_if(head, b.end(), [](uint8_t x) { return x != 0; });
	return zeros_from > b.begin() && zeros_from - b.begin() < frame && zeros_to < b.end();
}

// Whether a frame header of the first run's kind lies between `from` and the run. In a stream joined
// late, which begins inside a frame's data, only one whose frame ends where the run begins (a frame
// damaged past its header): that data may hold the sync and a header's bits by chance.
bool header_before_run(int fd, const MpegFrames& m, int64_t from, int64_t size, bool joined_late_flag)
{
	const int64_t to = m.runs[0].pos;
	for (int64_t at = mpeg_header_between(fd, from, to, to, size); at >= 0; at = mpeg_header_between(fd, at + 1, to, to, size)) {
		uint8_t header[4] = {};
		if (!joined_late_flag || (bytes_at(fd, at, header, 4) && at + mpeg_frame_bytes(header) == to)) {
			return true;
		}
	}
	return false;
}

// A frame whose header begins in a run's last frame, in its data or its last bytes (that one was cut
// short there), and which no frame follows (damaged past its header) is dropped into the damage
// after the run, as the frames' walk drops one it meets: the walk, looking for two frames, passed it.
void drop_frame_begun_in_cut(int fd, MpegFrames& m, int64_t size)
{
	for (size_t i = 1; i < m.runs.size(); ++i) {
		MpegFrames::Run& r = m.runs[i];
		const MpegFrames::Run& before = m.runs[i - 1];
		if (r.dropped > 0 || r.copy_len > 0 || before.frames == 0) {
			continue;
		}
		const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
		// A free bit rate's frames are of the run's length, but for the padding's byte.
		uint8_t own[4] = {};
		const int64_t free = (bytes_at(fd, last.pos, own, 4) && mpeg_header(own).free_flag) ? 2 * last.bytes - mpeg_header(own, last.bytes).frame_bytes : 0;
		const int64_t end = last.pos + last.bytes;
		int64_t at = mpeg_header_between(fd, end - ((last.back >= 0) ? last.data : 3), end, last.pos, size, free);
		uint8_t header[4] = {};
		// Before its last bytes, only a header as its own but for the padding and the channel mode's
		// extension: the data may hold a sync and a header's bits by chance.
		const auto alike = [&]() { return bytes_at(fd, at, header, 4) && header[1] == own[1] && (header[2] | 2) == (own[2] | 2) && (header[3] | 0x30) == (own[3] | 0x30); };
		while (at >= 0 && at < end - 3 && !alike()) {
			at = mpeg_header_between(fd, at + 1, end, last.pos, size, free);
		}
		const int64_t bytes = (at >= 0 && bytes_at(fd, at, header, 4)) ? mpeg_header(header, free).frame_bytes : 0;
		if (bytes >= 4 && at + bytes <= r.pos) {
			++r.dropped;
			r.dropped_bytes += bytes;
			r.cut_flag = true;
		}
	}
}

// Marks the runs before which the bytes, fewer than a frame's, are those of the frame before them
// but for a few cut from inside its header on (see MpegFrames::Run::head_cut): a cut that took a
// frame's start, the rest of its head alike the frame before's. Where the rest of the bytes are those
// of the frame before too, they may be its last bytes written twice: the story of fewer bytes is
// taken.
void mark_cut_heads(int fd, MpegFrames& m, int64_t size)
{
	for (size_t i = 1; i < m.runs.size(); ++i) {
		MpegFrames::Run& r = m.runs[i];
		const MpegFrames::Run& before = m.runs[i - 1];
		if (r.dropped > 0 || r.copy_len > 0 || before.frames == 0 || r.pos > size) {
			continue;
		}
		const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
		const int64_t left = r.pos - before.end;
		const int64_t cut = last.bytes - left;
		const int64_t head = last.bytes - last.data;
		std::vector<uint8_t> own(size_t(std::max<int64_t>(0, last.bytes)), 0);
		std::vector<uint8_t> found(size_t(std::max<int64_t>(0, left)), 0);
		if (left <= 0 || cut <= 0 || last.back < 0 || !bytes_at(fd, last.pos, own.data(), own.size()) || !bytes_at(fd, before.end, found.data(), found.size())) {
			continue;
		}
		// The cut began in the header, `at` bytes into it. Where the data begin (the side
		// information's first two bytes) differs from frame to frame while the reservoir fills.
		const auto alike = [&](int64_t from, int64_t to, int64_t in_found) {
			for (int64_t k = from; k < to; ++k) {
				if (k != 4 && k != 5 && own[size_t(k)] != found[size_t(in_found + k - from)]) {
					return false;
				}
			}
			return true;
		};
		for (int64_t at = 0; at < 4 && at + cut + 4 <= head && r.head_cut == 0; ++at) {
			if (alike(0, at, 0) && alike(at + cut, head, at)) {
				const bool tail_flag = std::equal(own.begin() + cut, own.end(), found.begin());
				r.head_cut = (!tail_flag || 2 * cut < last.bytes) ? cut : 0;
			}
		}
	}
}

// Whether the bytes of a frame at `pos` of `bytes` bytes, from `at` on, are those of a frame of
// the run before: a span written twice that began there, not a frame's rest.
bool rest_written_before(int fd, const MpegFrames& m, const MpegFrames::Run& before, int64_t pos, int64_t bytes, int64_t at)
{
	std::vector<uint8_t> rest(size_t(bytes - at));
	std::vector<uint8_t> own(rest.size());
	if (!bytes_at(fd, pos + at, rest.data(), rest.size())) {
		return false;
	}
	for (int64_t k = 0; k < before.frames; ++k) {
		const MpegFrames::Frame& f = m.frames[before.first + size_t(k)];
		if (f.bytes == bytes && bytes_at(fd, f.pos + at, own.data(), own.size()) && own == rest) {
			return true;
		}
	}
	return false;
}

// Marks the runs before which a frame lies whose header bytes were put in apart, a byte to three in:
// its first bytes end the run before, the rest of its header and its other bytes end the damage.
// That frame was lost there (its header no decoder finds), though the bytes put in beside it, more
// than a frame's, tell nothing cut. The header joined must be of the frames' kind (version, layer,
// protection, rate, channels) and its frame end right where the run begins.
void drop_frame_split_by_put_in(int fd, MpegFrames& m, int64_t size)
{
	for (size_t i = 1; i < m.runs.size(); ++i) {
		MpegFrames::Run& r = m.runs[i];
		const MpegFrames::Run& before = m.runs[i - 1];
		uint8_t own[4] = {};
		uint8_t lead[4] = {};
		if (r.dropped > 0 || r.copy_len > 0 || r.head_cut > 0 || before.frames == 0 || r.pos > size || r.pos - before.end < 6
		    || !bytes_at(fd, m.frames[before.first + size_t(before.frames) - 1].pos, own, 4) || !bytes_at(fd, before.end, lead, 4)) {
			continue;
		}
		// Not where a whole header of the kind follows the run (a frame cut short there, a span
		// written twice from a frame's start).
		const auto of_kind = [&own](const uint8_t h[4]) {
			return mpeg_frame_bytes(h) >= 4 && h[0] == own[0] && h[1] == own[1] && (h[2] & 0x0C) == (own[2] & 0x0C) && (h[3] & 0xC0) == (own[3] & 0xC0);
		};
		if (of_kind(lead)) {
			continue;
		}
		for (int64_t at = 1; at < 4 && r.dropped == 0; ++at) {
			uint8_t h[4] = {own[0], own[1], own[2], own[3]};
			std::copy(lead, lead + at, h);
			// The rest lies where the frame it begins ends at the run, after one byte put in at least.
			for (int64_t rest = std::max(before.end + at + 1, r.pos - MORE_THAN_A_FRAME); rest + 4 - at <= r.pos && r.dropped == 0; ++rest) {
				if (!bytes_at(fd, rest, h + at, size_t(4 - at))) {
					break;
				}
				// Not a whole frame there (a span written twice from an info frame's start).
				uint8_t there[4] = {};
				const int64_t bytes = mpeg_frame_bytes(h);
				if (of_kind(h) && rest - at + bytes == r.pos && bytes_at(fd, rest - at, there, 4) && !of_kind(there) && !rest_written_before(fd, m, before, rest - at, bytes, at)) {
					r.dropped = 1;
					r.dropped_bytes = bytes;
				}
			}
		}
	}
}

// Whether the bytes after the last run are zeros written after its last frame whole (see
// MpegFrames::tail_zeros_flag).
bool zeros_after_whole_frame(int fd, const MpegFrames& m)
{
	if (m.tail <= 0 || m.cut_flag || m.runs.empty() || m.runs.back().frames == 0) {
		return false;
	}
	uint8_t last = 0;
	if (!bytes_at(fd, m.tags_start - m.tail - 1, &last, 1) || last == 0) {
		return false;
	}
	uint8_t b[4096];
	for (int64_t at = m.tags_start - m.tail; at < m.tags_start; at += int64_t(sizeof b)) {
		const size_t len = size_t(std::min<int64_t>(int64_t(sizeof b), m.tags_start - at));
		if (!bytes_at(fd, at, b, len) || std::any_of(b, b + len, [](uint8_t x) { return x != 0; })) {
			return false;
		}
	}
	return true;
}

// Marks the runs before which zeros were written over frames (see MpegFrames::Run::zeros_before_flag).
void mark_zeros_before_runs(int fd, MpegFrames& m)
{
	uint8_t b[4096];
	for (size_t i = 1; i < m.runs.size(); ++i) {
		MpegFrames::Run& r = m.runs[i];
		const int64_t from = m.runs[i - 1].end;
		const int64_t frame = (r.frames > 0) ? m.frames[r.first].bytes : 0;
		if (frame <= 0 || m.runs[i - 1].frames == 0 || r.pos - from < frame) {
			continue;
		}
		int64_t zeros = 0;
		for (int64_t at = from; zeros == at - from && at < r.pos; at += int64_t(sizeof b)) {
			const size_t len = size_t(std::min<int64_t>(int64_t(sizeof b), r.pos - at));
			if (!bytes_at(fd, at, b, len)) {
				break;
			}
			zeros += std::find_if(b, b + len, [](uint8_t x) { return x != 0; }) - b;
		}
		// Over one frame alone, zeros of a header's bytes at least: noise put in begins with a zero
		// now and then.
		r.zeros_before_flag = r.pos - from - zeros < frame && (r.pos - from >= 2 * frame || zeros >= 4);
	}
}

// The zeros the bytes after the last run end with (see MpegFrames::tail_end_zeros).
int64_t zeros_ending_tail(int fd, const MpegFrames& m)
{
	uint8_t b[4096];
	int64_t zeros = 0;
	for (int64_t end = m.tags_start; zeros < m.tail;) {
		const int64_t len = std::min<int64_t>(int64_t(sizeof b), m.tail - zeros);
		if (!bytes_at(fd, end - len, b, size_t(len))) {
			return 0;
		}
		const int64_t got = std::find_if(std::make_reverse_iterator(b + len), std::make_reverse_iterator(b), [](uint8_t x) { return x != 0; }) - std::make_reverse_iterator(b + len);
		zeros += got;
		end -= len;
		if (got < len) {
			break;
		}
	}
	return zeros;
}

// Writes into the frame's bytes b, `zeros` of them zeros from its header on, where its data begin, in
// the bits those zeros took of it.
void write_zeroed_data_begin(std::vector<uint8_t>& b, int64_t zeros, int64_t back)
{
	const size_t side_at = (b[1] & 1) == 0 ? 6 : 4;
	const bool lsf_flag = ((b[1] >> 3) & 3) != 3;
	if (zeros <= int64_t(side_at) || b.size() < side_at + 2 || back < 0 || back >= (lsf_flag ? 256 : 512)) {
		return;
	}
	b[side_at] = uint8_t(lsf_flag ? back : back >> 1);
	if (!lsf_flag && zeros > int64_t(side_at) + 1) {
		b[side_at + 1] = uint8_t((b[side_at + 1] & 0x7F) | (back & 1) << 7);
	}
}

// Marks the runs, in frames of many bit rates, before which lie the bytes of one frame whose header
// alone was damaged: as long as a frame of the kind of the one before at some bit rate, whose side
// information tells data that go on from the frame before and into the frame after. That frame was
// lost there, though measured across it the reservoir may seem to go on (as where it took the data
// it carried). Noise or bytes put in would tell data going on across both ends by rare chance only.
// Zeros over the header on into the side information tell where its data begin no more: they are
// taken to begin where the frame before's end, and the frame after must go on from them.
void drop_frame_of_damaged_header(int fd, MpegFrames& m)
{
	const auto joins = [](const MpegFrames::Frame& a, const MpegFrames::Frame& b) {
		const int64_t gap = mpeg_reservoir_gap(a, b);
		return gap >= 0 && gap < 8;
	};
	for (size_t i = 1; i < m.runs.size() && m.frame_bytes == 0; ++i) {
		MpegFrames::Run& r = m.runs[i];
		const MpegFrames::Run& before = m.runs[i - 1];
		const int64_t bytes = r.pos - before.end;
		if (r.dropped > 0 || r.copy_len > 0 || r.head_cut > 0 || before.frames == 0 || r.frames == 0 || bytes < 4 || bytes > MORE_THAN_A_FRAME) {
			continue;
		}
		const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
		std::vector<uint8_t> b(static_cast<size_t>(bytes), 0);
		if (!bytes_at(fd, before.end, b.data(), b.size())) {
			continue;
		}
		const int64_t zeros = std::find_if(b.begin(), b.end(), [](uint8_t x) { return x != 0; }) - b.begin();
		const int64_t back = int64_t(last.data) + last.back - (int64_t(last.bits) + 7) / 8;
		if (!bytes_at(fd, last.pos, b.data(), 4)) {
			continue;
		}
		write_zeroed_data_begin(b, zeros, back);
		// The header of the frame before, at each bit rate, padded or not.
		for (int rate = 1; rate < 15 && r.dropped == 0; ++rate) {
			for (int pad = 0; pad < 2 && r.dropped == 0; ++pad) {
				b[2] = uint8_t((b[2] & 0x0D) | rate << 4 | pad << 1);
				MpegFrames::Frame lost{};
				if (mpeg_frame_bytes(b.data()) == bytes && read_mpeg_frame_reservoir(b.data(), b.size(), lost) && joins(last, lost) && joins(lost, m.frames[r.first])) {
					r.dropped = 1;
					r.dropped_bytes = bytes;
				}
			}
		}
	}
}

}  // namespace

MpegFilePlacement place_mpeg_file(int fd, int64_t size, int64_t first, int64_t start, int64_t counted_samples, int64_t counted_bytes)
{
	// The frames' map, kept where they are damaged, cut short, fewer or more than the encoder's info
	// frame counts: what the file holds is read, each run of frames in its place, a frame's worth
	// at a time. One run more than decoders may be opened anew: the reading stops at the last, and
	// says so. It starts where the tags before the audio end, at the encoder's info frame or at a
	// frame of the kind of the first the decoder takes, where damage kept the decoder from taking
	// that one.
	MpegFilePlacement f;
	const int64_t base = (start >= 0) ? start : after_id3_tags(fd, size);
	const bool info_passed_flag = first >= base && is_mpeg_info_frame(fd, base, size);
	const bool from_base_flag = info_passed_flag || (first > base && same_mpeg_kind(fd, base, first, size));
	// An info frame whose header alone is damaged is read with the header its checksum tells.
	uint8_t header[4] = {};
	const bool rebuilt_flag = !from_base_flag && first > base && rebuilt_info_header(fd, base, first, size, header);
	f.map = map_mpeg_frames(fd, (from_base_flag || rebuilt_flag) ? base : first, size, size_t(most_restarts(size)) + 2, rebuilt_flag ? header : nullptr,
	                        start >= 0 && counted_samples > 0);
	MpegFrames& m = f.map;
	// A count no file of its size could hold is damage too, but where lame's checksum guards it (the
	// delay is read only so): the file lost most of its frames. So is one its frames contradict.
	if ((m.info_frames >= 0 && m.delay < 0 && m.frame_samples > 0 && m.info_frames > most_mpeg_frames(m, size)) || untagged_info_contradicted(m, size)) {
		m.info_frames = -1;
		m.info_bytes = -1;
		m.delay = -1;
		m.padding = -1;
		m.info_damaged_flag = true;
	}
	if (info_frame_rest_before(fd, m, base)) {
		m.info_damaged_flag = true;
		m.info_end = m.runs[0].pos;
	}
	drop_cut_info_count(m);
	end_cut_info_frame(m);
	drop_frame_begun_in_cut(fd, m, size);
	mark_cut_heads(fd, m, size);
	drop_frame_split_by_put_in(fd, m, size);
	drop_frame_of_damaged_header(fd, m);
	mark_stuffed_reaches(fd, m);
	mark_reaches_into_stuffing(fd, m);
	m.tail_zeros_flag = zeros_after_whole_frame(fd, m);
	m.tail_end_zeros = zeros_ending_tail(fd, m);
	mark_zeros_before_runs(fd, m);
	const bool uncounted_flag = m.info_frames < 0;
	// A file cut short is measured by the bytes its container gives the frames, which it held.
	count_by_container(m, counted_samples, std::max(size - base, counted_bytes));
	m.chunk_reach = (start >= 0 && counted_bytes > 0) ? std::max<int64_t>(0, start + counted_bytes - size) : 0;
	const bool info_flag = m.info_frames >= 0;
	// Where the audio starts: after the info frame; without one, after the tags before it (or the
	// container's header), though bytes there that hold no frame are taken for damage only where the
	// frames are counted, or they hold a whole number of
	// frames of its one bit rate, a frame damaged past its header or cut short, or the data of the
	// first frame after them (else they are bytes a writer left before the frames). A file that
	// begins inside a frame, with nothing before it, was cut there (a stream joined late, a partial
	// download): its decoder reads it so, and so is it read.
	const int64_t audio_start = (m.info_end >= 0) ? m.info_end : base;
	// A header's rest at the start tells a cut of its first bytes, whatever the length left.
	const bool header_rest_flag = base == 0 && begins_a_byte_into_frame(fd, m, size);
	const bool joined_late_flag = base == 0 && !m.runs.empty() && (begins_inside_frame(fd, m, size) || header_rest_flag) && !begins_as_frame(fd, m, size);
	m.lead_audio_flag = m.info_end < 0 && !m.runs.empty() && m.runs[0].pos > audio_start && ends_as_audio_frame(fd, m, audio_start, m.runs[0].pos, m.runs[0].pos);
	const bool lead_flag = !m.runs.empty() && m.runs[0].pos > audio_start
	                       && (info_flag || (whole_mpeg_frames(m, m.runs[0].pos - audio_start) > 0 && !header_rest_flag) || m.runs[0].dropped > 0
	                           || (m.frames[m.runs[0].first].back > 0 && !joined_late_flag) || header_before_run(fd, m, audio_start, size, joined_late_flag)
	                           || frame_rest_after_tag(fd, m, audio_start));
	const bool whole_flag = m.runs.empty()
	                        || (m.runs.size() == 1 && m.unread_cuts == 0 && !m.info_damaged_flag && !m.info_mended_flag && !rebuilt_flag && !lead_flag && !m.cut_flag && (info_flag ? m.get_frames() == m.info_frames : m.tail == 0));
	if (!m.runs.empty()) {
		// Bytes before the first frame of a damaged file are told with the rest of its damage.
		// A stream joined late, and nothing else damaged, begins at its first whole frame: what
		// was left of the one before holds none of its frames.
		const int64_t runs_start = (joined_late_flag && whole_flag) ? m.runs[0].pos : audio_start;
		f.placement = place_mpeg_runs(m, runs_start);
		if (uncounted_flag && m.info_frames >= 0) {
			// A container's count tells how many frames were lost, not where: where the places do
			// not tell it either, the frames are read as the same frames without the count are, what
			// each place left out told rather than silence put where the frames may not have been.
			const int64_t counted = m.info_frames;
			m.info_frames = -1;
			MpegPlacement alone = place_mpeg_runs(m, runs_start);
			if (mpeg_count_guesses_place(m, f.placement, alone)) {
				f.placement = std::move(alone);
			} else {
				m.info_frames = counted;
			}
		}
	}
	f.info_rebuilt_flag = rebuilt_flag;
	f.joined_late_flag = joined_late_flag;
	// A reservoir that breaks inside the one run (frames were cut out of it), frames written twice.
	const MpegPlacement& p = f.placement;
	f.whole_flag = whole_flag && p.runs.size() <= 1 && p.end_twice == 0 && (p.runs.empty() || p.runs[0].twice == 0);
	return f;
}

}  // namespace render
