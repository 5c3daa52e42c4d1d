// MPEG audio frames found by their headers (see MpegFrames.h).
#include "tools/render/MpegFrames.h"

#include "tools/render/FileBytes.h"
#include "tools/render/MpegByteWindow.h"
#include "tools/render/MpegHeader.h"
#include "tools/render/MpegInfoFrame.h"
#include "tools/render/MpegPauseCopies.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace render {

namespace {

// The bytes of a frame of this header before its data: the header, its checksum, and in Layer III its
// side information.
int64_t head_bytes(const MpegHeader& h)
{
	const int64_t side = (h.layer != 3) ? 0 : (h.version != 3) ? (h.mono_flag ? 9 : 17)
	                                                           : (h.mono_flag ? 17 : 32);
	return 4 + (h.crc_flag ? 2 : 0) + side;
}

// Whether two headers are of one kind: a decoder takes a frame of another for damage.
bool same_kind(const MpegHeader& h, const MpegHeader& g)
{
	return g.frame_bytes >= 4 && g.version == h.version && g.layer == h.layer && g.rate_index == h.rate_index && g.mono_flag == h.mono_flag;
}

// Whether zeros begin at pos (the byte before is none) and run to size.
bool zeros_to_end(ByteWindow& w, int64_t pos, int64_t size)
{
	size_t got = 0;
	const uint8_t* const last = w.at(pos - 1, 1, got);
	for (got = (got == 1 && *last != 0) ? 1 : 0; pos < size && got > 0; pos += int64_t(got)) {
		const uint8_t* const b = w.at(pos, size_t(std::min<int64_t>(size - pos, 4096)), got);
		if (std::any_of(b, b + got, [](uint8_t x) { return x != 0; })) {
			return false;
		}
	}
	return pos >= size;
}

// The first frame of h's kind from pos on that another of its kind follows (or that ends the
// file, but for fewer bytes than a header takes; or, from `zeros_from` on, zeros alone from its end
// to the file's: the last frame, a writer's zeros after it); -1 when none is before the end.
int64_t next_frame_pair(ByteWindow& w, int64_t pos, int64_t size, const MpegHeader& h, int64_t zeros_from = INT64_MAX)
{
	for (; pos + 4 <= size; ++pos) {
		const MpegHeader g = w.header_at(pos);
		const int64_t next = pos + g.frame_bytes;
		if (same_kind(h, g) && next <= size && (next + 4 > size || same_kind(h, w.header_at(next)) || (pos >= zeros_from && zeros_to_end(w, next, size)))) {
			return pos;
		}
	}
	return -1;
}

// The kind of the frames from pos: the first's, or where its header differs from those of the
// frames after it in its channel mode alone, theirs (damage changed the first's: one frame of
// another mode is no stream of its own).
MpegHeader first_frame_kind(ByteWindow& w, int64_t pos, int64_t size)
{
	MpegHeader h = w.header_at(pos);
	const int64_t next = pos + h.frame_bytes;
	if (h.frame_bytes < 4 || next + 4 > size) {
		return h;
	}
	const MpegHeader g = w.header_at(next);
	MpegHeader other = h;
	other.mono_flag = !h.mono_flag;
	if (!same_kind(h, g) && same_kind(other, g) && next + g.frame_bytes + 4 <= size && same_kind(g, w.header_at(next + g.frame_bytes))) {
		h.mono_flag = g.mono_flag;
	}
	return h;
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
	// Side information its checksum does not bear out was damaged: what it says of the reservoir
	// is not the frame's.
	r.valid_flag = r.valid_flag && !layer3_checksum_fails(b, len);
	return true;
}

uint64_t fnv_hash(const uint8_t* b, size_t len)
{
	uint64_t hash = 14695981039346656037ull;
	for (size_t i = 0; i < len; ++i) {
		hash = (hash ^ b[i]) * 1099511628211ull;
	}
	return hash;
}

// Whether the Layer III frame at pos has side information of zeros to the first granule's global gain.
bool zeroed_side_info(ByteWindow& w, int64_t pos, const MpegHeader& h)
{
	size_t got = 0;
	const uint8_t* const b = w.at(pos, size_t(h.frame_bytes), got);
	const int64_t side_at = 4 + (h.crc_flag ? 2 : 0);
	const int64_t gain_end = side_at + 5 + ((h.version == 3) ? (h.mono_flag ? 1 : 2) : 0);
	return h.layer == 3 && int64_t(got) >= gain_end && std::all_of(b + side_at, b + gain_end, [](uint8_t x) { return x == 0; });
}

// Whether the Layer III frame at pos is an info frame whose tag was lost: side information of zeros to the
// first granule's global gain at least, as an encoder writes there and in no frame of audio, even of silence; or
// a frame of no data (main_data_begin and every granule's bits 0), or one that ends as an info frame does, before
// one whose data begins in itself, as the first audio frame's (a first frame of silence leaves its bytes to the next).
bool is_blank_info_frame(ByteWindow& w, int64_t pos, const MpegHeader& h)
{
	Reservoir r;
	size_t got = 0;
	if (h.layer != 3 || zeroed_side_info(w, pos, h)) {
		return h.layer == 3;  // zeros there are an info frame's
	}
	const uint8_t* const b = w.at(pos, size_t(h.frame_bytes), got);
	const bool blank_flag = read_reservoir(b, got, h, r) && r.back == 0 && r.bits == 0;
	if (!blank_flag && !ends_as_info_frame(b, int64_t(got), h.frame_bytes, info_tag_at(h))) {
		return false;
	}
	const MpegHeader g = w.header_at(pos + h.frame_bytes);
	if (!same_kind(h, g)) {
		return false;
	}
	const uint8_t* const n = w.at(pos + h.frame_bytes, size_t(g.frame_bytes), got);
	return read_reservoir(n, got, g, r) && r.back == 0 && r.bits > 0;
}

// Whether the frame at q, of q_bytes, was cut by the seam of a span written twice whose copy is `len`
// bytes long: the frame's start is written again len bytes on, and from where the two part (the seam,
// to within a few bytes that may agree by chance) the bytes repeat the len before them, but the
// frame's bytes before the seam do not repeat those len before them (as a frame that is a copy of
// one, whole, does, or the frames of digital silence). What lies about the seam is then the copy's,
// and nothing was lost there. The seam, or -1. Where the length is known otherwise (known_flag), a
// frame whose bytes all repeat may be cut too: in a pause what the seam left of it is alike what it
// lost.
int64_t copy_seam(ByteWindow& w, int64_t q, int64_t q_bytes, int64_t len, bool known_flag = false)
{
	if (len < 6 || len > LONGEST_MPEG_COPY) {
		return -1;
	}
	size_t got = 0;
	const uint8_t* const b = w.at(q, size_t(len + q_bytes), got);
	const int64_t most = std::min(q_bytes, int64_t(got) - len);
	int64_t common = 0;
	while (common < most && b[common] == b[common + len]) {
		++common;
	}
	for (int64_t seam = q + common; common >= 1 && (common < q_bytes || known_flag) && seam > q + common - 4 && seam > q; --seam) {
		const int64_t before = std::min(seam - q, seam - len);
		const uint8_t* const c = (before >= 0) ? w.at(seam - len - before, size_t(2 * len + before), got) : nullptr;
		if (c == nullptr || got != size_t(2 * len + before) || std::memcmp(c + before, c + before + len, size_t(len)) != 0) {
			continue;
		}
		int64_t more = 0;
		while (more < before && c[before - 1 - more] == c[before + len - 1 - more]) {
			++more;
		}
		return (more < seam - q || known_flag) ? seam : -1;
	}
	return -1;
}

// The walk over a file's frames that maps them (map_mpeg_frames): frame by frame while their headers
// follow one another, and where they break off, on from where they are found again.
class MpegFrameWalk {
public:
	MpegFrameWalk(int fd, int64_t size, size_t max_runs, bool counted_flag)
	: _w(fd, size)
	, _max_runs(max_runs)
	, _counted_flag(counted_flag)
	{}
	MpegFrames walk(int64_t from, int64_t size, const uint8_t* info_header);

private:
	// The encoder's info frame at `from`, read as its decoder reads it; where its tag was lost, one
	// that holds no data at all.
	void take_info(int64_t from, const uint8_t* info_header);
	// An info frame whose checksum fails as bytes put in before lame's tag moved it: read as it was
	// where taking out a few bytes before the tag makes its checksum hold. False when none does.
	bool mend_info(int64_t from, const uint8_t* info_header);
	// The frame of header h at _pos, which ends before _end: taken, passed over (an info frame), or
	// dropped (damaged past its header). False when the walk ends.
	bool take_frame(const MpegHeader& h);
	// No frame of the kind at _pos: the walk goes on where the frames do (see break_off). False when
	// the walk ends.
	bool break_off();
	// Whether the frame q cut short where the frames go on at `next` was cut by the seam of a span
	// written twice: the copy begins again at next (q's own start, that of a frame before it, or the
	// info frame's).
	bool cut_by_copy(const MpegFrames::Frame& q, int64_t next);
	// Whether the frame q was cut by the seam of a copy `len` bytes long; if so, the copy is noted
	// for the run after it.
	bool cut_by_copy_of(const MpegFrames::Frame& q, int64_t len);
	// Whether the frame at _pos, of `hash`, is one written again from before a copy's seam that cut
	// the frame before it: from the frame `last`, the last before of its hash, or an earlier one
	// of it (the frames of a pause the copy began in are alike, the last the nearest).
	bool written_again(size_t last, uint64_t hash);
	// Whether the frame q cut short where the frames go on at `next` lost only bytes no frame reads
	// (see break_off).
	bool cut_in_unread_bytes(const MpegFrames::Frame& q, int64_t next);
	// A copy's length the info frame's byte count tells, where the bytes alone leave it open.
	void count_copy_lengths();
	// Where more are the bytes past the count less what every place put in: whether a copy's length,
	// or a place that lost bytes, is found.
	bool copy_length_from(int64_t more);
	// The bytes the place before run k put in, as far as known: its copy's, else those between.
	int64_t counted(size_t k) const { return (_m.runs[k].copy_len > 0) ? _m.runs[k].copy_len : _m.runs[k].pos - _m.runs[k - 1].end - _m.runs[k].dropped_bytes; }
	bool silent_before(const MpegFrames::Run& r) const;
	// Frames of digital silence, which repeat one another or go on with the reservoir unbroken, may
	// seem cut by a copy's seam where the headers go on in an undamaged file: from the first of them,
	// which holds no data, as their stuffing repeats that of the frames before.
	// Where the frame now read carries sound, a last frame that takes no data alike none of the two
	// before it is no pause's: a copy's seam cut a pause's first frame, its rest the copy's.
	bool in_silence(bool heard_flag = false) const
	{
		const size_t n = _m.frames.size();
		const bool lone_flag = heard_flag && n >= 3 && hash_back(0) != hash_back(1) && hash_back(0) != hash_back(2);
		return (n > 0 && _m.frames.back().back >= 0 && _m.frames.back().bits == 0 && !lone_flag) || (n >= 4 && (hash_back(1) == hash_back(2) || hash_back(1) == hash_back(3)));
	}
	uint64_t hash_back(size_t k) const { return _m.frames[_m.frames.size() - 1 - k].hash; }
	bool reservoir_goes_on(const uint8_t* b, size_t got, const MpegHeader& h) const
	{
		Reservoir r;
		const bool read_flag = h.layer == 3 && read_reservoir(b, got, h, r) && r.valid_flag;
		const int64_t gap = read_flag ? mpeg_reservoir_gap(_m.frames.back(), {0, 0, 0, int32_t(h.frame_bytes), int32_t(r.back), int32_t(r.bits), int32_t(r.data)}) : INT64_MIN;
		return gap != INT64_MIN && gap >= 0;
	}
	// The bit rate of the frames, while they are of one.
	void note_rate(const MpegHeader& h);
	void close_run();
	void start_run(int64_t at);

	ByteWindow _w;
	size_t _max_runs;
	MpegFrames _m;
	MpegHeader _kind;
	int64_t _from = 0;
	int64_t _pos = 0;
	int64_t _end = 0;
	bool _info_flag = false;  // an info frame begins the frames (read or not)
	bool _counted_flag;  // a container counts the frames (see map_mpeg_frames)
	int64_t _bit_rate = -1;
	uint8_t _last_head[8] = {};  // the first bytes of the last frame taken
	std::unordered_map<uint64_t, size_t> _seen;  // the last frame taken of each hash
	size_t _run_first = 0;
	int64_t _run_pos = 0;
	// Frames whose headers are whole but which are dropped into the damage (cut short, or damaged
	// past their headers): those before the run being mapped, and those since.
	MpegFrames::Run _before;
	MpegFrames::Run _since;
};

bool MpegFrameWalk::mend_info(int64_t from, const uint8_t* info_header)
{
	constexpr int64_t most_put_in = 8;
	const int64_t len = _kind.frame_bytes;
	size_t got = 0;
	const uint8_t* const b = _w.at(from, size_t(len + most_put_in), got);
	for (int64_t k = 1; k <= most_put_in && int64_t(got) >= len + most_put_in; ++k) {
		if (read_info_put_in(b, len, k, info_tag_at(_kind), _m, info_header)) {
			_m.info_pos = from;
			_pos = from + len + k;
			_m.info_end = _pos;
			return true;
		}
	}
	return false;
}

void MpegFrameWalk::take_info(int64_t from, const uint8_t* info_header)
{
	size_t got = 0;
	const uint8_t* const first = _w.at(from, size_t(_kind.frame_bytes), got);
	read_info_frame(first, int64_t(got), info_tag_at(_kind), _m, _info_flag, info_header, true);
	// Where lame's tag is not read, though its encoder's name lies near, bytes put in may have moved it.
	const uint8_t* const name_end = first + std::min<int64_t>(int64_t(got), 200);
	static const char lame_name[] = "LAME";
	static const char lavc_name[] = "Lavc";
	const bool named_flag = std::search(first, name_end, lame_name, lame_name + 4) != name_end || std::search(first, name_end, lavc_name, lavc_name + 4) != name_end;
	if (_info_flag && (_m.info_damaged_flag || (_m.delay < 0 && named_flag)) && mend_info(from, info_header)) {
		_m.info_damaged_flag = false;
		return;
	}
	if (!_info_flag && _counted_flag && zeroed_side_info(_w, from, _kind)) {
		// Where a container counts the frames there is no info frame: such side information, of no
		// frame of audio, is damage, and the frame is lost before the first run.
		++_before.dropped;
		_before.dropped_bytes += _kind.frame_bytes;
		_pos = from + _kind.frame_bytes;
		return;
	}
	if (!_info_flag && !_counted_flag && is_blank_info_frame(_w, from, _kind)) {
		// An info frame whose tag was lost counts nothing: the file is read as one without it.
		_info_flag = true;
		_m.info_damaged_flag = true;
	}
	if (!_info_flag && (has_info_tag(first, int64_t(got), info_tag_at(_kind)) || info_frame_past_tags(first, int64_t(got), _kind.frame_bytes))) {
		// An info frame whose tag damage moved, or took: it counts nothing.
		_info_flag = true;
		_m.info_damaged_flag = true;
	}
	_m.info_pos = (_m.info_frames >= 0) ? from : -1;
	_pos = _info_flag ? from + _kind.frame_bytes : from;
	_m.info_end = _info_flag ? _pos : -1;
}

void MpegFrameWalk::note_rate(const MpegHeader& h)
{
	if (_bit_rate < 0) {
		_bit_rate = h.bit_rate;
		_m.frame_bytes = h.frame_bytes;
		const int64_t per_rate = (h.layer == 1) ? 48 : (h.layer == 3 && h.version != 3) ? 72
		                                                                                : 144;
		// A free bit rate of whole kbit/s, as encoders give it, is padded as the others are: its
		// frames' length tells which.
		const int64_t free = _w.get_free_bytes();
		const int64_t kbps = (h.layer > 1 && per_rate > 0) ? (free * h.rate + per_rate * 500) / (per_rate * 1000) : 0;
		const bool whole_kbps_flag = h.free_flag && kbps > 0 && per_rate * kbps * 1000 / h.rate == free;
		_m.mean_num = whole_kbps_flag ? per_rate * kbps * 1000 : h.free_flag ? free
		                                                                     : per_rate * h.bit_rate;
		_m.mean_den = (h.free_flag && !whole_kbps_flag) ? 1 : h.rate;
	}
	// One bit rate but for the padding byte.
	_m.frame_bytes = (_m.frame_bytes > 0 && h.bit_rate == _bit_rate) ? std::max(_m.frame_bytes, h.frame_bytes) : 0;
}

void MpegFrameWalk::close_run()
{
	if (_m.frames.size() > _run_first) {
		const MpegFrames::Frame& last = _m.frames.back();
		MpegFrames::Run r{_run_pos, last.pos + last.bytes, int64_t(_m.frames.size() - _run_first), _run_first};
		r.add_before(_before);
		_m.runs.push_back(r);
		_run_first = _m.frames.size();
	} else {
		_since.add_before(_before);
	}
	_before = MpegFrames::Run();
}

void MpegFrameWalk::start_run(int64_t at)
{
	_run_first = _m.frames.size();
	_run_pos = at;
	_before = _since;
	_since = MpegFrames::Run();
}

bool MpegFrameWalk::take_frame(const MpegHeader& h)
{
	note_rate(h);
	size_t got = 0;
	const uint8_t* b = _w.at(_pos, size_t(h.frame_bytes), got);
	MpegFrames other;
	bool info_flag = false;
	read_info_frame(b, int64_t(got), info_tag_at(h), other, info_flag);
	if (info_flag) {
		// An info frame holds no audio: one written again, or found only after damage kept the
		// first from being read, is passed over; where no audio comes before it, what it counts is
		// the file's (it was not read where its decoder began).
		if (_m.frames.empty() && _m.info_frames < 0 && other.info_frames >= 0) {
			_m.info_frames = other.info_frames;
			_m.delay = other.delay;
			_m.padding = other.padding;
			_m.info_damaged_flag = false;
			_m.info_pos = _pos;
			_m.info_end = _pos + h.frame_bytes;
		}
		_run_pos = (_m.frames.size() == _run_first) ? _pos + h.frame_bytes : _run_pos;
		_pos += h.frame_bytes;
		return true;
	}
	if (got >= sizeof(_last_head) && _m.frames.size() > _run_first && _m.frames.back().bytes == h.frame_bytes && !in_silence()
	    && std::memcmp(b, _last_head, sizeof(_last_head)) == 0 && !reservoir_goes_on(b, got, h) && cut_by_copy_of(_m.frames.back(), h.frame_bytes)) {
		// The frame before began as this one: a copy's seam cut it, one frame's length on. It is
		// read from the copy, this one.
		_m.frames.pop_back();
		close_run();
		start_run(_pos);
		return true;
	}
	b = _w.at(_pos, size_t(h.frame_bytes), got);
	const uint64_t hash = fnv_hash(b, got);
	const uint64_t head_hash = fnv_hash(b, std::min(got, MpegFrames::HEAD_BYTES));
	std::memcpy(_last_head, b, std::min(got, sizeof(_last_head)));
	Reservoir r;
	const bool known_flag = h.layer == 3 && read_reservoir(b, got, h, r);
	const auto seen = _seen.find(hash);
	const size_t n = _m.frames.size();
	if (seen != _seen.end() && n > _run_first && seen->second + 1 < n && !in_silence(known_flag && r.valid_flag && r.bits > 0) && written_again(seen->second, hash)) {
		// A frame written again after the frame before, which a copy's seam cut though the headers go
		// on: that one is read from the copy.
		_m.frames.pop_back();
		close_run();
		start_run(_pos);
	}
	_seen[hash] = _m.frames.size();
	b = _w.at(_pos, size_t(h.frame_bytes), got);
	if (known_flag && !r.valid_flag) {
		// A frame damaged past its header is no frame of the run; the frames go on where they are
		// found again, inside its bytes too (where it was cut short).
		const bool unchecked_flag = layer3_checksum_fails(b, got);
		close_run();
		const int64_t next = next_frame_pair(_w, _pos + 1, _end, _kind);
		if (next < 0) {
			_m.tail = _end - _pos;
			return false;
		}
		const MpegFrames::Frame cut{_pos, hash, head_hash, int32_t(h.frame_bytes), -1, 0, 0};
		// Where the frames go on before its data would begin, it held none: bytes put in.
		if (cut_by_copy(cut, next)) {
		} else if (next - _pos >= head_bytes(h)) {
			++_since.dropped;
			_since.dropped_bytes += h.frame_bytes;
			_since.cut_flag = _since.cut_flag || next < _pos + h.frame_bytes;
			_since.unchecked += unchecked_flag ? 1 : 0;
		}
		if (_m.runs.size() >= _max_runs) {
			_m.cut_flag = true;
			return false;
		}
		_pos = next;
		start_run(_pos);
		return true;
	}
	_m.frames.push_back({_pos, hash, head_hash, int32_t(h.frame_bytes), known_flag ? int32_t(r.back) : -1, int32_t(r.bits), int32_t(r.data)});
	const int64_t reach_from = std::max(_run_pos, _pos - 4096);
	b = _w.at(reach_from, size_t(_pos - reach_from), got);
	_m.frames.back().reach_hash = (got == size_t(_pos - reach_from)) ? mpeg_reach_hash(_m.frames, _run_first, b, reach_from) : 0;
	_pos += h.frame_bytes;
	return true;
}

bool MpegFrameWalk::written_again(size_t last, uint64_t hash)
{
	for (size_t i = last + 1; i > 0 && _pos - _m.frames[i - 1].pos <= LONGEST_MPEG_COPY; --i) {
		if (_m.frames[i - 1].hash == hash && cut_by_copy_of(_m.frames.back(), _pos - _m.frames[i - 1].pos)) {
			return true;
		}
	}
	return false;
}

bool MpegFrameWalk::cut_by_copy_of(const MpegFrames::Frame& q, int64_t len)
{
	const int64_t seam = copy_seam(_w, q.pos, q.bytes, len);
	if (seam >= 0) {
		_since.copy_len = len;
		_since.copy_end = seam + len;
	}
	return seam >= 0;
}

// In a pause, whose frames are alike, a copy's seam holds for lengths that are not the copy's, or
// for none where the frame it cut is alike what it lost: where the info frame counts fewer bytes than
// the file holds, those more, less what the other places put in or took (their bytes less the frames
// dropped there) and the other copies, are the copy's length where a frame lies that far before the
// first after the place, alike it, and a seam holds for it.
// Whether the run's first frame is alike one of the last few before it: frames of a pause.
bool MpegFrameWalk::silent_before(const MpegFrames::Run& r) const
{
	for (size_t i = r.first; i > 0 && i + 3 > r.first; --i) {
		if (_m.frames[i - 1].hash == _m.frames[r.first].hash) {
			return true;
		}
	}
	return false;
}

void MpegFrameWalk::count_copy_lengths()
{
	if (_m.info_bytes <= 0 || _m.info_pos < 0 || _m.info_end < 0 || _m.info_damaged_flag || _m.runs.empty()) {
		return;
	}
	int64_t more = _end - _m.info_pos - _m.info_bytes - (_m.runs[0].pos - _m.info_end - _m.runs[0].dropped_bytes);
	for (size_t k = 1; k < _m.runs.size(); ++k) {
		more -= counted(k);
	}
	// The bytes after the last frame were written after the stream, or over its last frames, which
	// the count holds: zeros from inside the last frame read on are over them; else, where no length
	// holds with the bytes put in, they are over them too.
	size_t got = 0;
	const size_t looked_at = size_t(std::min<int64_t>(_m.tail, 16)) + 1;
	const uint8_t* const z = (_m.tail > 0) ? _w.at(_end - _m.tail - 1, looked_at, got) : nullptr;
	const int64_t put_in = (got == looked_at && std::all_of(z, z + got, [](uint8_t x) { return x == 0; })) ? 0 : _m.tail;
	(void)(copy_length_from(more - put_in) || (_m.tail > 0 && copy_length_from(more - _m.tail + put_in)));
}

bool MpegFrameWalk::copy_length_from(int64_t more)
{
	for (size_t k = 1; k < _m.runs.size(); ++k) {
		MpegFrames::Run& r = _m.runs[k];
		const int64_t len = more + counted(k);
		bool alike_flag = false;
		for (size_t i = r.first; i > 0 && len != r.copy_len && len <= LONGEST_MPEG_COPY && !alike_flag && _m.frames[i - 1].pos >= r.pos - len; --i) {
			alike_flag = _m.frames[i - 1].pos == r.pos - len && _m.frames[i - 1].head_hash == _m.frames[r.first].head_hash;
		}
		// Fewer bytes than the count holds: lost there, not written twice. In a pause the seam of a
		// copy holds by chance at any length, the frames on either side being alike: one longer than
		// a frame would read the pause's frames after it once, where a cut took bytes. Alone, the
		// place is told by the frames the count misses; beside others, which share those, only the
		// bytes tell.
		if (len <= 0 && _m.runs.size() > 2 && r.copy_len > _m.frames[r.first].bytes && silent_before(r)) {
			r.copy_len = 0;
			r.copy_end = 0;
			return true;
		}
		// The frame the seam cut: out of the map (the run before ends where it began), or its last.
		const int64_t q = _m.runs[k - 1].end;
		const MpegFrames::Frame& last = _m.frames[r.first - 1];
		int64_t seam = alike_flag ? copy_seam(_w, q, _w.header_at(q).frame_bytes, len) : -1;
		seam = (seam < 0 && alike_flag && r.dropped == 0 && r.copy_len == 0 && q - last.pos == last.bytes) ? copy_seam(_w, last.pos, last.bytes, len, true) : seam;
		if (seam >= 0) {
			r.copy_len = len;
			r.copy_end = seam + len;
			return true;
		}
	}
	return false;
}

bool MpegFrameWalk::cut_by_copy(const MpegFrames::Frame& q, int64_t next)
{
	// The copy begins again with q's start, or with the info frame.
	const bool own_flag = cut_by_copy_of(q, next - q.pos);
	if (!own_flag && _info_flag && cut_by_copy_of(q, next - _from)) {
		return true;
	}
	// In a pause q's start is alike that of the frames before it, so a copy of whole frames that cut
	// q short repeats it too: that copy where a frame in it tells its length (see
	// mpeg_lone_frame_lengths). Where the info frame counts the bytes, the count tells it (see
	// count_copy_lengths).
	const bool pause_flag = own_flag && next < q.pos + q.bytes && _m.info_bytes <= 0;
	const std::vector<int64_t> lens = pause_flag ? mpeg_lone_frame_lengths(_w.get_fd(), _end, _w.get_free_bytes(), _m.frames, q.pos, next) : std::vector<int64_t>();
	// The copy begins again with whole frames before q: the first frame at next is one of them.
	size_t got = 0;
	const uint8_t* const b = _w.at(next, MpegFrames::HEAD_BYTES, got);
	const uint64_t head_hash = fnv_hash(b, got);
	for (size_t i = _m.frames.size(); i > 0 && next - _m.frames[i - 1].pos <= LONGEST_MPEG_COPY; --i) {
		const int64_t len = next - _m.frames[i - 1].pos;
		const bool told_flag = std::find(lens.begin(), lens.end(), len) != lens.end();
		if (_m.frames[i - 1].head_hash == head_hash && (!own_flag || told_flag) && cut_by_copy_of(q, len)) {
			return true;
		}
	}
	return own_flag;
}

bool MpegFrameWalk::break_off()
{
	// Tags after the audio that are not known by their footers: ID3v1, APE, Lyrics3, ID3v2.
	size_t got = 0;
	const uint8_t* const b = _w.at(_pos, 11, got);
	const auto is = [&](const char* tag) { return got >= std::strlen(tag) && std::memcmp(b, tag, std::strlen(tag)) == 0; };
	if (is("TAG") || is("APETAGEX") || is("LYRICSBEGIN") || is("ID3")) {
		return false;
	}
	// Where the frames go on is looked for from the frame before on: where it is inside that frame's
	// bytes, that frame was cut short, or overwritten past its start, and is part of the damage. The
	// info frame too may have been cut short.
	const bool after_flag = _m.frames.size() > _run_first;
	const int64_t after = after_flag ? _m.frames.back().pos : (_m.frames.empty() && _info_flag) ? _from
	                                                                                            : _pos - 1;
	// A frame inside the one before is no last frame: data of its own may seem a header there.
	int64_t next = next_frame_pair(_w, after + 1, _end, _kind, after_flag ? _m.frames.back().pos + _m.frames.back().bytes : _pos);
	if (next < 0 && _m.frames.size() > _run_first + 1) {
		// But the last frame, bytes that hold none after it (junk, zeros), inside a frame the frames
		// before bear out: a cut shortened that one. (Two of the longest frames are looked at.)
		size_t got = 0;
		const uint8_t* const b = _w.at(after, size_t(std::min<int64_t>(_end - after, int64_t(1) << 14)), got);
		const int64_t at = mpeg_last_frame_inside(_m.frames.back(), b, got);
		next = (at > 0) ? after + at : -1;
	}
	// A last frame less than a frame's length on, before bytes that hold none (bytes put in before
	// it, junk after it): its data goes on from the frames' before it, as a chance header's does not.
	for (int64_t p = _pos + 1; next < 0 && after_flag && p < _pos + _kind.frame_bytes && p + 4 <= _end; ++p) {
		const MpegHeader g = _w.header_at(p);
		size_t got = 0;
		const uint8_t* const f = (same_kind(_kind, g) && p + g.frame_bytes <= _end) ? _w.at(p, size_t(g.frame_bytes), got) : nullptr;
		next = (f != nullptr && got == size_t(g.frame_bytes) && reservoir_goes_on(f, got, g)) ? p : -1;
	}
	if (next < 0) {
		_m.tail = _end - _pos;
		return false;
	}
	// A frame cut by a copy's seam, though as long as a frame, is read from the copy, whole, and
	// nothing was lost there.
	const MpegFrames::Frame popped = after_flag ? _m.frames.back() : MpegFrames::Frame();
	// A frame of a pause cut short seems cut by a copy's seam too, its frames being alike: not where
	// the file lacks just the bytes it lacks of those the info frame counts; nor where it lacks a few
	// (a seam leaves it short by any number of them alike, a cut of a few by those few) and the
	// file holds fewer bytes than counted, where they are.
	const bool unread_flag = after_flag && next < _pos && cut_in_unread_bytes(popped, next);
	const int64_t lacking = popped.pos + popped.bytes - next;
	const bool counted_flag = _m.info_bytes > 0;
	const bool fewer_flag = (counted_flag && _end - _m.info_pos + lacking == _m.info_bytes)
	                        || (8 * lacking <= popped.bytes && (!counted_flag || _end - _m.info_pos < _m.info_bytes));
	const bool seam_flag = after_flag && !(unread_flag && fewer_flag) && cut_by_copy(popped, next);
	if (unread_flag && !seam_flag) {
		// Read whole: what it lacks is part of the stuffing no frame reads.
		++_m.unread_cuts;
		_pos = next;
		return true;
	}
	const bool pop_flag = after_flag && (next < _pos || seam_flag);
	if (pop_flag) {
		_m.frames.pop_back();
	}
	close_run();
	if (pop_flag && !seam_flag && next - popped.pos >= head_bytes(_w.header_at(popped.pos))) {
		++_since.dropped;
		_since.dropped_bytes += popped.bytes;
		_since.cut_flag = true;
	}
	if (_m.runs.size() >= _max_runs) {
		_m.cut_flag = true;
		return false;
	}
	start_run(next);
	_pos = next;
	return true;
}

// A frame of digital silence takes no data, and in a pause its head (header and side information)
// is that of the frames about it: cut short past its head, it lost bytes of its stuffing, which
// nothing reads where the frames after it take no data from before `next`. Where the info frame
// counts the bytes, no more may be missing than those it lacks (else frames were cut out with them).
bool MpegFrameWalk::cut_in_unread_bytes(const MpegFrames::Frame& q, int64_t next)
{
	const MpegHeader h = _w.header_at(q.pos);
	const int64_t head = head_bytes(h);
	const size_t n = _m.frames.size();
	const int64_t lacking = q.pos + q.bytes - next;
	if (h.layer != 3 || q.back < 0 || q.bits != 0 || next - q.pos < head || (_m.info_bytes > 0 && _m.info_pos >= 0 && _end - _m.info_pos + lacking < _m.info_bytes)) {
		return false;
	}
	// The side information, after the checksum (which covers the padding bit, unlike between them).
	const size_t from = h.crc_flag ? 6 : 4;
	size_t got = 0;
	const uint8_t* b = _w.at(q.pos, size_t(head), got);
	const std::vector<uint8_t> side(b + std::min(got, from), b + got);
	const auto alike = [&](int64_t at) {
		const uint8_t* o = _w.at(at, size_t(head), got);
		return got == size_t(head) && side.size() + from == got && std::equal(side.begin(), side.end(), o + from);
	};
	if (!((n >= 2 && n - 2 >= _run_first && alike(_m.frames[n - 2].pos)) || alike(next))) {
		return false;
	}
	// The frames from `next` on, until their data hold as much as a frame may reach back, take none
	// from before it.
	const int64_t most_back = (h.version == 3) ? 511 : 255;
	int64_t data = 0;
	for (int64_t at = next; data < most_back;) {
		const MpegHeader g = _w.header_at(at);
		if (!same_kind(_kind, g) || at + g.frame_bytes > _end) {
			break;
		}
		Reservoir r;
		b = _w.at(at, size_t(g.frame_bytes), got);
		if (!read_reservoir(b, got, g, r) || !r.valid_flag || (r.bits > 0 && r.back > data)) {
			return false;
		}
		data += r.data;
		at += g.frame_bytes;
	}
	return true;
}

MpegFrames MpegFrameWalk::walk(int64_t from, int64_t size, const uint8_t* info_header)
{
	_w.find_free_bytes(from);
	_from = from;
	_m.tags_start = std::max(from, mpeg_tags_start(_w.get_fd(), size));
	_end = _m.tags_start;
	_kind = (info_header != nullptr) ? mpeg_header(info_header) : first_frame_kind(_w, from, _end);
	if (_kind.frame_bytes < 4 || from + _kind.frame_bytes > _end) {
		return _m;
	}
	_m.frame_samples = _kind.samples;
	_m.rate = _kind.rate;
	_m.nbr_chn = _kind.mono_flag ? 1 : 2;
	take_info(from, info_header);
	_run_pos = _pos;
	bool on_flag = true;
	while (on_flag && _pos + 4 <= _end) {
		// The first frame is of the kind its mode alone may say otherwise (see first_frame_kind).
		const MpegHeader h = (_pos == from && info_header == nullptr) ? _kind : _w.header_at(_pos);
		if (same_kind(_kind, h) && _pos + h.frame_bytes <= _end) {
			on_flag = take_frame(h);
		} else if (same_kind(_kind, h)) {
			_m.cut_flag = true;  // a frame cut short by the end of the file
			on_flag = false;
		} else {
			on_flag = break_off();
		}
	}
	close_run();
	if (_info_flag && _m.info_damaged_flag) {
		size_t got = 0;
		const int64_t len = _kind.frame_bytes;
		const int64_t put_in = (_m.runs.empty() || _m.info_end < 0) ? 0 : std::clamp<int64_t>(_m.runs[0].pos - _m.info_end, 0, MPEG_SEARCH);
		const uint8_t* const b = _w.at(from, size_t(len + put_in), got);
		const int64_t own = std::min<int64_t>(int64_t(got), len);
		(void)(take_out_put_in(b, int64_t(got), len, info_tag_at(_kind), from, _m, info_header) || rebuild_info_fields(b, own, info_tag_at(_kind), from, _m, info_header)
		       || trust_info_in_bounds(b, int64_t(got), own, info_tag_at(_kind), from, _m));
	}
	count_copy_lengths();
	return std::move(_m);
}

}  // namespace

MpegFrames map_mpeg_frames(int fd, int64_t from, int64_t size, size_t max_runs, const uint8_t* info_header, bool counted_flag)
{
	return MpegFrameWalk(fd, size, max_runs, counted_flag).walk(from, size, info_header);
}

bool same_mpeg_kind(int fd, int64_t a, int64_t b, int64_t size)
{
	ByteWindow w(fd, size);
	const MpegHeader h = w.header_at(a);
	return h.frame_bytes >= 4 && same_kind(h, w.header_at(b));
}

int64_t mpeg_header_between(int fd, int64_t from, int64_t to, int64_t kind_at, int64_t size, int64_t free_bytes)
{
	ByteWindow w(fd, size);
	w.set_free_bytes(free_bytes);
	const MpegHeader kind = w.header_at(kind_at);
	for (int64_t pos = std::max<int64_t>(0, from); kind.frame_bytes >= 4 && pos < to; ++pos) {
		if (same_kind(kind, w.header_at(pos))) {
			return pos;
		}
	}
	return -1;
}

bool is_mpeg_info_frame(int fd, int64_t pos, int64_t size)
{
	ByteWindow w(fd, size);
	w.find_free_bytes(pos);
	const MpegHeader h = first_frame_kind(w, pos, size);
	if (h.frame_bytes < 4 || pos + h.frame_bytes > size) {
		return false;
	}
	size_t got = 0;
	const uint8_t* const b = w.at(pos, size_t(h.frame_bytes), got);
	MpegFrames m;
	bool info_flag = false;
	read_info_frame(b, int64_t(got), info_tag_at(h), m, info_flag);
	return info_flag;
}

bool mended_first_header(int fd, int64_t pos, int64_t size, uint8_t header[4])
{
	ByteWindow w(fd, size);
	w.find_free_bytes(pos);
	const MpegHeader h = w.header_at(pos);
	if (h.frame_bytes < 4 || first_frame_kind(w, pos, size).mono_flag == h.mono_flag) {
		return false;
	}
	size_t got = 0;
	const uint8_t* const b = w.at(pos, size_t(h.frame_bytes) + 4, got);
	std::memcpy(header, b, 4);
	header[3] = uint8_t((b[3] & 0x3F) | (b[h.frame_bytes + 3] & 0xC0));
	return true;
}

bool is_free_mpeg_frame(int fd, int64_t pos, int64_t size)
{
	ByteWindow w(fd, size);
	return w.header_at(pos).free_flag;
}

bool read_mpeg_frame_reservoir(const uint8_t* b, size_t len, MpegFrames::Frame& f)
{
	const MpegHeader h = mpeg_header(b);
	Reservoir r;
	if (h.layer != 3 || !read_reservoir(b, len, h, r) || !r.valid_flag) {
		return false;
	}
	f.back = int32_t(r.back);
	f.bits = int32_t(r.bits);
	f.data = int32_t(r.data);
	return true;
}

}  // namespace render
