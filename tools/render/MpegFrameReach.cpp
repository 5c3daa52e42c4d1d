// The data a Layer III frame takes from the frames before it (see mpeg_reach_hash in MpegFrames.h),
// where it begins, and whether its checksum bears out the side information that tells it.
#include "tools/render/MpegFrames.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegHeader.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace render {

void MpegFrames::Run::add_before(const Run& other)
{
	dropped += other.dropped;
	dropped_bytes += other.dropped_bytes;
	cut_flag = cut_flag || other.cut_flag;
	unchecked += other.unchecked;
	zeros_before_flag = zeros_before_flag || other.zeros_before_flag;
	if (copy_len == 0) {
		copy_len = other.copy_len;
		copy_end = other.copy_end;
	}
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

int64_t mpeg_last_frame_inside(const MpegFrames::Frame& a, const uint8_t* b, size_t len)
{
	const int64_t end = std::min<int64_t>(a.bytes, int64_t(len));
	for (int64_t at = end - 1; at > 0; --at) {
		const uint8_t* const h = b + at;
		if (at + 4 > int64_t(len) || h[0] != b[0] || h[1] != b[1] || (h[2] & 0x0d) != (b[2] & 0x0d) || (h[3] & 0xcf) != (b[3] & 0xcf)) {
			continue;
		}
		const int64_t bytes = mpeg_frame_bytes(h);
		if (bytes < 4 || at + bytes > int64_t(len)) {
			continue;
		}
		// Data of its own may seem a header: in Layer III, its side information must tell what an
		// encoder writes, its data going on from a's.
		MpegFrames::Frame f{};
		if (a.back < 0 || (read_mpeg_frame_reservoir(h, size_t(bytes), f) && mpeg_reservoir_gap(a, f) >= 0)) {
			return at;
		}
	}
	return -1;
}

uint64_t mpeg_reach_hash(const std::vector<MpegFrames::Frame>& frames, size_t first, const uint8_t* before, int64_t before_pos)
{
	if (frames.empty() || frames.size() <= first) {
		return 0;
	}
	const MpegFrames::Frame& f = frames.back();
	const int64_t use = std::min<int64_t>(f.back, (int64_t(f.bits) + 7) / 8);
	if (use <= 0) {
		return 0;
	}
	// The data of the frames before it, the last first, as far back as its data begins.
	std::vector<std::pair<int64_t, int64_t>> spans;
	int64_t need = f.back;
	for (size_t t = frames.size() - 1; t-- > first && need > 0;) {
		const MpegFrames::Frame& g = frames[t];
		const int64_t len = std::min<int64_t>(need, g.data);
		if (g.back < 0 || len <= 0 || g.pos + g.bytes - len < before_pos) {
			break;
		}
		spans.push_back({g.pos + g.bytes - len, len});
		need -= len;
	}
	// What it takes from before the frames found is counted, not read.
	uint64_t hash = 14695981039346656037ull ^ uint64_t(need);
	int64_t left = use - need;
	for (auto s = spans.rbegin(); s != spans.rend() && left > 0; ++s) {
		for (int64_t i = 0; i < s->second && left > 0; ++i, --left) {
			hash = (hash ^ before[s->first - before_pos + i]) * 1099511628211ull;
		}
	}
	return hash;
}

namespace {

// The least bytes alike that tell stuffing: more than the frames' headers and side information
// leave alike.
constexpr int64_t STUFFING_LEAST = 16;

// Whether the bytes [at, at + n) of the frame `u` of digital silence are those of the frame of
// digital silence before it at the same place: bytes no frame's data take.
bool alike_frame_before(int fd, const MpegFrames& m, size_t u, int64_t at, int64_t n)
{
	const MpegFrames::Frame& a = m.frames[u - 1];
	const MpegFrames::Frame& b = m.frames[u];
	std::vector<uint8_t> x(size_t(std::max<int64_t>(0, n)));
	std::vector<uint8_t> y(x.size());
	return a.bytes == b.bytes && a.bits == 0 && b.bits == 0 && a.back >= 0 && bytes_at(fd, a.pos + at, x.data(), x.size()) && bytes_at(fd, b.pos + at, y.data(), y.size())
	       && x == y;
}

}  // namespace

void mark_stuffed_reaches(int fd, MpegFrames& m)
{
	for (const MpegFrames::Run& r : m.runs) {
		for (size_t k = r.first + 1; k < r.first + size_t(r.frames); ++k) {
			const MpegFrames::Frame& f = m.frames[k];
			// After digital silence, whose frames hold the reservoir full and take none of it, frames
			// cut out whole leave it seeming to go on: the next frame's data would begin in the
			// encoder's stuffing there, which repeats from frame to frame. Elsewhere the reservoir's
			// own measure tells a cut.
			if (f.back <= 0 || f.bits <= 0 || m.frames[k - 1].back < 0 || m.frames[k - 1].bits > 0) {
				continue;
			}
			// The frame its data begin in, `need` bytes before that one's end.
			int64_t need = f.back;
			size_t t = k - 1;
			while (need > m.frames[t].data && t > r.first && m.frames[t - 1].back >= 0) {
				need -= m.frames[t].data;
				--t;
			}
			if (t == r.first || need > m.frames[t].data) {
				continue;
			}
			// The bytes from there on, frame by frame, alike the frame before's, up to the frame: no
			// frame holds the data it takes. Where some do, the frames cut lay among them, or before:
			// where is not known, and a count of the frames places them by the pause's frames.
			int64_t alike = 0;
			size_t u = t;
			for (; u < k; ++u) {
				const int64_t n = (u == t) ? need : m.frames[u].data;
				if (!alike_frame_before(fd, m, u, m.frames[u].bytes - n, n)) {
					break;
				}
				alike += n;
			}
			// Uncounted, its data begin in stuffing all the same, no frame's data begin in, though the
			// frames after hold data (of frames cut with the rest of the pause): the pause's silence
			// alike at either place, this frame, decoded from stuffing, is the damage's. Too few bytes
			// there tell stuffing where the frames before repeat them.
			const bool uncounted_flag = m.info_frames < 0 && u > t;
			for (size_t v = t; uncounted_flag && v-- > r.first + 1 && alike < STUFFING_LEAST && alike_frame_before(fd, m, v, m.frames[v].bytes - m.frames[v].data, m.frames[v].data);) {
				alike += m.frames[v].data;
			}
			m.frames[k].stuffed_reach_flag = (u == k || uncounted_flag) && alike >= STUFFING_LEAST;
		}
	}
}

namespace {

// What lame writes where it leaves bytes of its reservoir unused (its stuffing): its name, its
// version where there is room, then bits that alternate to the end. A frame's data follow right
// after it.
constexpr uint8_t STUFFING_NAME[4] = {'L', 'A', 'M', 'E'};
// The most frames a file may show beginning their data inside stuffing: more are the encoder's.
constexpr int64_t MOST_STUFFED_CUTS = 4;
// The frames about a frame looked at for a span written twice.
constexpr size_t MOST_COPY_FRAMES = 8;

// The data of frame k's run up to k's own, through k's (the frames' bytes after their side
// information, one after another): k's begin at `zero`. Empty where they do not reach back to
// the data of the frame before k, or a break of the reservoir (`broken`) lies among them: the
// data there are not the frames' own.
std::vector<uint8_t> data_up_to(int fd, const MpegFrames& m, const MpegFrames::Run& r, size_t k, const std::vector<bool>& broken, int64_t& zero)
{
	const MpegFrames::Frame& a = m.frames[k - 1];
	size_t t = k;
	zero = 0;
	while (t > r.first && zero < int64_t(a.data) + a.back) {
		zero += m.frames[--t].data;
		if (t + 1 < k && broken[t + 1]) {
			return {};
		}
	}
	std::vector<uint8_t> b(size_t(zero + m.frames[k].data));
	size_t at = 0;
	for (size_t u = t; u <= k && zero >= int64_t(a.data) + a.back; ++u) {
		const MpegFrames::Frame& f = m.frames[u];
		if (!bytes_at(fd, f.pos + f.bytes - f.data, b.data() + at, size_t(f.data))) {
			return {};
		}
		at += size_t(f.data);
	}
	return (at == b.size()) ? b : std::vector<uint8_t>{};
}

// Where lame's stuffing from byte i of b on ends: its name, its version (digits and dots) after it
// in full, the bits that alternate (bytes alike, 0x55 or 0xAA) to the end; the stuffing of two
// frames one after the other where the first ends before `to`.
int64_t stuffing_end(const std::vector<uint8_t>& b, int64_t i, int64_t to)
{
	const auto at = [&b](int64_t k) { return (k < int64_t(b.size())) ? int(b[size_t(k)]) : -1; };
	for (int64_t from = -1; i != from && i < to;) {
		from = i;
		for (int64_t k = 0; k < 4 && at(i) == STUFFING_NAME[k]; ++k, ++i) {
		}
		const bool named_flag = i - from == 4;
		for (int64_t k = 0; named_flag && k < 16 && (std::isdigit(at(i)) != 0 || at(i) == '.'); ++k, ++i) {
		}
		while (at(i) == 0x55 || at(i) == 0xAA) {
			++i;
		}
	}
	return i;
}

// Whether frame k's data, which begin at bit `to` of b, begin inside lame's stuffing that begins
// where those of the frame before end, at bit `from` (the stuffing's name there bears out where they
// end): it goes on past where they begin, more than a byte of data may look as it does.
bool begins_in_stuffing(const std::vector<uint8_t>& b, int64_t from, int64_t to)
{
	const int64_t byte = (from + 7) / 8;
	const int64_t end = to / 8;
	const bool named_flag = end - byte >= 4 && std::equal(b.begin() + std::ptrdiff_t(byte), b.begin() + std::ptrdiff_t(byte + 4), STUFFING_NAME);
	return named_flag && stuffing_end(b, byte, end) > end + 1;
}

// Whether lame's stuffing fills bits `from` to `to` of b: its name (as much as there is room for)
// where the frame before's data end, and it ends where frame k's data begin.
bool stuffing_between(const std::vector<uint8_t>& b, int64_t from, int64_t to)
{
	const int64_t byte = (from + 7) / 8;
	const int64_t end = to / 8;
	const int64_t named = std::min<int64_t>(4, end - byte);
	const int64_t stuffed = stuffing_end(b, byte, end);
	return named > 0 && std::equal(b.begin() + std::ptrdiff_t(byte), b.begin() + std::ptrdiff_t(byte + named), STUFFING_NAME) && stuffed >= end && stuffed <= end + 1;
}

// Whether a frame near k of run r begins as another near it does: a span written twice, whose frames
// and reservoir the steps after read.
bool alike_head_near(const MpegFrames& m, const MpegFrames::Run& r, size_t k)
{
	const size_t from = std::max(r.first, (k > MOST_COPY_FRAMES) ? k - MOST_COPY_FRAMES : 0);
	const size_t to = std::min(r.first + size_t(r.frames), k + MOST_COPY_FRAMES);
	for (size_t u = from; u < to; ++u) {
		for (size_t v = u + 1; v < to; ++v) {
			if (m.frames[u].head_hash == m.frames[v].head_hash) {
				return true;
			}
		}
	}
	return false;
}

// Whether a granule of a channel of frame f takes no bits, where the frame takes some: zeros over
// its side information, whose bits then do not tell where its data end (an encoder's frames of
// music give each some).
bool granule_without_bits(int fd, const MpegFrames::Frame& f)
{
	uint8_t b[40] = {};
	if (!bytes_at(fd, f.pos, b, sizeof(b))) {
		return false;
	}
	const MpegHeader h = mpeg_header(b);
	const bool lsf_flag = h.version != 3;
	const int nbr_chn = h.mono_flag ? 1 : 2;
	int64_t bit = 8 * (4 + (h.crc_flag ? 2 : 0)) + (lsf_flag ? 8 + nbr_chn : 9 + (h.mono_flag ? 5 : 3) + 4 * nbr_chn);
	for (int gr = 0; gr < (lsf_flag ? 1 : 2); ++gr) {
		for (int ch = 0; ch < nbr_chn; ++ch, bit += lsf_flag ? 63 : 59) {
			int64_t len = 0;
			for (int64_t i = bit; i < bit + 12; ++i) {
				len = len << 1 | ((b[i >> 3] >> (7 - (i & 7))) & 1);
			}
			if (len == 0) {
				return f.bits > 0;
			}
		}
	}
	return false;
}

}  // namespace

void mark_reaches_into_stuffing(int fd, MpegFrames& m)
{
	// Frames of one bit rate padded now and then (44.1 kHz and its halves) tell where frames were
	// cut by their padding (see MpegPaddingShares.cpp).
	const bool padded_flag = m.frame_bytes > 0 && m.rate % 11025 == 0;
	// A pause's frames take no data and hold the reservoir full of stuffing, which the frames about
	// them leave as they will (see mark_stuffed_reaches).
	const bool pause_flag = std::any_of(m.frames.begin(), m.frames.end(), [](const MpegFrames::Frame& f) { return f.back >= 0 && f.bits == 0; });
	if (m.info_frames < 0 || m.info_damaged_flag || m.info_frames <= m.get_frames() || padded_flag || pause_flag) {
		return;
	}
	std::vector<size_t> marked;
	std::vector<bool> broken(m.frames.size(), false);
	// Frames whose data begin where those of the frame before end, or after its stuffing whole.
	std::vector<bool> follows(m.frames.size(), false);
	for (const MpegFrames::Run& r : m.runs) {
		for (size_t k = r.first + 1; k < r.first + size_t(r.frames); ++k) {
			const MpegFrames::Frame& a = m.frames[k - 1];
			const MpegFrames::Frame& f = m.frames[k];
			const int64_t gap = mpeg_reservoir_gap(a, f);
			broken[k] = (gap != INT64_MIN && gap < 0) || f.stuffed_reach_flag;
			follows[k] = gap != INT64_MIN && gap >= 0 && gap < 8;
			// Not about frames that take no data (a pause's): see mark_stuffed_reaches.
			if (gap == INT64_MIN || gap < 8 || a.bits == 0 || f.bits == 0 || f.stuffed_reach_flag) {
				continue;
			}
			int64_t zero = 0;
			const std::vector<uint8_t> b = data_up_to(fd, m, r, k, broken, zero);
			const int64_t to = 8 * (zero - f.back);
			if (b.empty()) {
				continue;
			}
			follows[k] = stuffing_between(b, to - gap, to);
			// Not after a frame whose data are not known to begin where the frame before left off, or
			// to end where its bits say (its side information may be damaged), nor about a span
			// written twice (see alike_head_near).
			if (begins_in_stuffing(b, to - gap, to) && follows[k - 1] && !alike_head_near(m, r, k) && !granule_without_bits(fd, a)) {
				marked.push_back(k);
				broken[k] = true;
			}
		}
	}
	if (int64_t(marked.size()) <= MOST_STUFFED_CUTS) {
		for (const size_t k : marked) {
			m.frames[k].stuffed_reach_flag = true;
		}
	}
}

bool layer3_checksum_fails(const uint8_t* b, size_t len)
{
	if (len < 6 || (b[1] & 1) != 0 || ((b[1] >> 1) & 3) != 1) {
		return false;
	}
	const bool mono_flag = ((b[3] >> 6) & 3) == 3;
	const size_t side = (((b[1] >> 3) & 3) == 3) ? (mono_flag ? 17 : 32) : (mono_flag ? 9 : 17);
	if (len < 6 + side) {
		return false;
	}
	uint32_t crc = 0xffff;
	const auto add = [&crc](uint8_t x) {
		for (int i = 7; i >= 0; --i) {
			const uint32_t top = (crc >> 15) & 1;
			crc = (crc << 1) & 0xffff;
			crc ^= (top ^ ((x >> i) & 1)) != 0 ? 0x8005 : 0;
		}
	};
	add(b[2]);
	add(b[3]);
	for (size_t i = 6; i < 6 + side; ++i) {
		add(b[i]);
	}
	return crc != (uint32_t(b[4]) << 8 | b[5]);
}

}  // namespace render
