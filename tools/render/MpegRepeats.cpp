// Spans written twice in a damaged MPEG file (see drop_repeats in MpegPlacement.h): the frames that
// repeat, byte for byte, those just before them are read once, where the bytes, the info frame's
// count and the frames' data tell they are a copy and not a pause's frames alike by nature.
#include "tools/render/MpegPlacement.h"

#include "tools/render/MpegFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace render {

namespace {

// The frames of a map's runs in the order they are read, and which of them are read once.
struct MpegReadOrder {
	const MpegFrames& m;
	std::vector<size_t> frames;  // in m.frames
	std::vector<size_t> runs;  // the map's run of each
	std::vector<char> copy;  // a frame written twice
	std::unordered_map<uint64_t, size_t> alike;  // how many frames of each hash are read
	uint64_t hash(size_t k) const { return m.frames[frames[k]].hash; }
	int64_t pos(size_t k) const { return m.frames[frames[k]].pos; }
	size_t size() const { return frames.size(); }
};

// Whether the file's last frame, j, repeats the one just before it, i, both taking no data, right
// after a frame that carries sound: an encoder ends a song with one frame of its padding after the
// sound's last, never two alike; the frames of a pause the song ends in, which repeat (one or a few
// in turn), run on longer. The last frame written again after itself leaves them so.
bool silent_end_copy(const MpegReadOrder& o, size_t i, size_t j, size_t n)
{
	if (i == 0 || n != 1 || i + 1 != j || j + 1 != o.size() || o.m.frames[o.frames[i - 1]].bits <= 0) {
		return false;
	}
	return o.m.frames[o.frames[i]].bits == 0 && o.m.frames[o.frames[j]].bits == 0 && o.runs[i - 1] == o.runs[j];
}

// Whether frame t carries sound, or holds the data of the sound after it: a frame of the size and
// reservoir of p, a pause's frame taking no data, that takes none either but whose bytes are not p's.
bool holds_sound(const MpegReadOrder& o, size_t t, size_t p)
{
	const MpegFrames::Frame& f = o.m.frames[o.frames[t]];
	const MpegFrames::Frame& pause = o.m.frames[o.frames[p]];
	return f.bits > 0 || (f.bits == 0 && pause.bits == 0 && f.hash != pause.hash && f.bytes == pause.bytes && f.back == pause.back);
}

// Whether the n frames from j on, which repeat those from i on just before them whole, from a frame
// of a pause (taking no data) on, hold a frame that carries sound (see holds_sound) found nowhere
// else in the file but there and in its repeat: frames of a pause repeat over and over, such a frame
// only where a span was written twice, though the headers and the reservoir go on across the seam in
// the pause. A steady tone's frames, each of which carries sound, may repeat so in a short file, and
// are left alone.
bool heard_once_copy(const MpegReadOrder& o, size_t i, size_t j, size_t n)
{
	if (n == 0 || i + n != j || o.m.frames[o.frames[j]].bits != 0) {
		return false;
	}
	for (size_t t = i; t < j; ++t) {
		if (holds_sound(o, t, j) && o.alike.at(o.hash(t)) == 2) {
			return true;
		}
	}
	return false;
}

// How many frames from j on repeat as many from i on just before them, the copy of a span written
// twice (0: none); the frame its seam cut, if any, the map has left out. Frames alike those before or
// after them repeat as digital silence does: none of theirs is taken for a copy.
size_t repeated_frames(const MpegReadOrder& o, size_t i, size_t j)
{
	const int64_t len = o.pos(j) - o.pos(i);
	size_t n = 0;
	while (j + n < o.size() && i + n < j && o.hash(i + n) == o.hash(j + n)) {
		++n;
	}
	const bool whole_flag = i + n == j && o.pos(j + n - 1) - o.pos(i + n - 1) == len;
	const bool periodic_flag = (i > 0 && o.hash(i - 1) == o.hash(j - 1)) || (j + n < o.size() && o.hash(j + n) == o.hash(i + n));
	// Where the headers and the reservoir (Layer III's) go on across the seam, as in an undamaged file,
	// and the frame after it takes no data, or takes from the frames before it the data its like
	// takes, nothing but the bytes tells a copy: the frames of digital silence, of a pause or of a
	// steady tone repeat so too. They are the file's own, but where the info frame counts fewer (see
	// mark_counted_copy). A copy's first frame follows other frames than it did, whose data it takes;
	// one whose data begin in itself tells nothing so.
	const MpegFrames::Frame& after_seam = o.m.frames[o.frames[j]];
	const int64_t seam_gap = mpeg_reservoir_gap(o.m.frames[o.frames[j - 1]], after_seam);
	bool same_data_flag = after_seam.bits == 0 || (after_seam.back > 0 && after_seam.reach_hash == o.m.frames[o.frames[i]].reach_hash);
	// A frame that takes no data, which began where the reservoir ended where it first lay, begins
	// after the seam where less of it is left than the frame before it, which took none of it, was
	// given: the reservoir shrank across a frame that used none of it, which no encoder does (a
	// pause's frames written twice, whose reservoir fills frame by frame).
	const MpegFrames::Frame& before_seam = o.m.frames[o.frames[j - 1]];
	if (after_seam.bits == 0 && before_seam.bits == 0 && after_seam.back < before_seam.back && i > 0 && o.runs[i] == o.runs[i - 1]) {
		same_data_flag = mpeg_reservoir_gap(o.m.frames[o.frames[i - 1]], o.m.frames[o.frames[i]]) != 0;
	}
	if (o.runs[j] == o.runs[j - 1] && seam_gap != INT64_MIN && seam_gap >= 0 && same_data_flag && !silent_end_copy(o, i, j, n) && !heard_once_copy(o, i, j, n)) {
		return 0;
	}
	// Frames each alike the one before them whose data begin in their own frame, the headers and the
	// reservoir going on across: a steady tone's, where their like lies elsewhere in the run too (its
	// period a few frames); a frame of music alike the one before it and no other is a copy.
	const MpegFrames::Frame& seam_before = o.m.frames[o.frames[j - 1]];
	bool each_alike_flag = after_seam.back <= 0 && o.runs[j] == o.runs[j - 1] && seam_before.pos + seam_before.bytes == o.pos(j);
	for (size_t t = j; t < j + n && each_alike_flag; ++t) {
		each_alike_flag = o.hash(t) == o.hash(t - 1);
	}
	bool elsewhere_flag = false;
	for (size_t t = 0; t < o.size() && each_alike_flag && !elsewhere_flag; ++t) {
		elsewhere_flag = (t + 1 < j || t > j) && o.runs[t] == o.runs[j] && o.hash(t) == o.hash(j);
	}
	if (elsewhere_flag && (seam_gap == INT64_MIN || seam_gap >= 0)) {
		return 0;
	}
	// Nor where a frame of those repeated is one of the few before them too: frames of digital
	// silence repeat so now and then, their pattern broken by a frame between. A frame that carries
	// sound is written twice by a copy alone: with one among them, the frames are one.
	bool sound_flag = false;
	for (size_t t = i; t < j && !sound_flag; ++t) {
		sound_flag = holds_sound(o, t, j);
	}
	bool alike_flag = false;
	for (size_t t = i; t < j && o.runs[j] == o.runs[i] && !alike_flag && !sound_flag; ++t) {
		for (size_t u = (i > 8) ? i - 8 : 0; u < i && !alike_flag; ++u) {
			alike_flag = o.runs[u] == o.runs[i] && o.hash(u) == o.hash(t);
		}
	}
	// Where the headers break off before the copy, no frame was lost there but the one its seam cut.
	const bool lost_flag = o.runs[j] != o.runs[j - 1] && o.m.runs[o.runs[j]].dropped > 0;
	return (len <= LONGEST_MPEG_COPY && whole_flag && !periodic_flag && !alike_flag && !lost_flag) ? n : 0;
}

// Where a copy's seam lies in frames alike (a pause's), the length the map measured for it may lack
// whole frames: where the info frame counts `surplus` more read once than it holds, and as many
// frames of digital silence right before a seam repeat those before them, in one run, they are the
// copy's (where no span that carries sound repeats: that is the copy). Of two such seams nothing
// tells which: the first (the frames alike, what is read is the same). Where they end (the seam's
// frame), SIZE_MAX where no seam is so.
size_t counted_copy_at_seam(const MpegReadOrder& o, size_t surplus)
{
	for (size_t j = 2 * surplus; j < o.size() && surplus > 0; ++j) {
		const size_t i = j - 2 * surplus;
		if (o.runs[j] == o.runs[j - 1] || o.m.runs[o.runs[j]].copy_len <= 0 || o.runs[i] != o.runs[j - 1] || o.pos(j - 1) - o.pos(i) > LONGEST_MPEG_COPY) {
			continue;
		}
		bool copy_flag = true;
		for (size_t t = i; t < j - surplus && copy_flag; ++t) {
			copy_flag = o.copy[t] == 0 && o.copy[t + surplus] == 0 && o.hash(t) == o.hash(t + surplus) && o.m.frames[o.frames[t]].bits == 0;
		}
		if (copy_flag) {
			return j;
		}
	}
	return SIZE_MAX;
}

// Where the info frame counts fewer frames than are read once, by `surplus`, and a span of that many
// frames repeats just before itself, whole, in one run: a copy whose seam nothing else tells (its
// headers and reservoir go on across it). The first such is marked; first one that carries sound, a
// frame of which a copy alone writes twice, where frames of digital silence repeat too.
void mark_counted_copy(MpegReadOrder& o, size_t surplus)
{
	for (const bool sound_flag : {true, false}) {
		const size_t seam_end = sound_flag ? SIZE_MAX : counted_copy_at_seam(o, surplus);
		if (seam_end != SIZE_MAX) {
			std::fill(o.copy.begin() + std::ptrdiff_t(seam_end - surplus), o.copy.begin() + std::ptrdiff_t(seam_end), 1);
			return;
		}
		for (size_t j = surplus; j + surplus <= o.size(); ++j) {
			const size_t i = j - surplus;
			bool copy_flag = o.runs[i] == o.runs[j + surplus - 1] && o.pos(j) - o.pos(i) <= LONGEST_MPEG_COPY;
			bool heard_flag = !sound_flag;
			for (size_t t = 0; t < surplus && copy_flag; ++t) {
				copy_flag = o.copy[i + t] == 0 && o.copy[j + t] == 0 && o.hash(i + t) == o.hash(j + t);
				heard_flag = heard_flag || o.m.frames[o.frames[i + t]].bits > 0;
			}
			if (copy_flag && heard_flag) {
				std::fill(o.copy.begin() + std::ptrdiff_t(j), o.copy.begin() + std::ptrdiff_t(j + surplus), 1);
				return;
			}
		}
	}
}

// Where a copy's seam is the map's one break (nothing else lost, the file's end whole) and the info
// frame counts as many frames more than are read once as the frames of digital silence just after
// the seam repeat those before it: the copy the map measured held none of them whole, and they are
// read. A copy's seam in digital silence, whose frames are alike, leaves them so.
void unmark_silent_seam_copy(MpegReadOrder& o, size_t deficit)
{
	const MpegFrames& m = o.m;
	if (m.runs.size() != 2 || m.runs[1].copy_len <= 0 || m.runs[1].dropped > 0 || m.tail > 0 || m.cut_flag) {
		return;
	}
	const size_t seam = size_t(m.runs[0].frames);
	size_t n = 0;
	while (seam + n < o.size() && o.copy[seam + n] != 0 && m.frames[o.frames[seam + n]].bits == 0) {
		++n;
	}
	// So where one more is missing and what lies before the seam is less than a frame: a frame a cut
	// inside the pause took, which left its bytes repeating the frames about it.
	const int64_t left = m.runs[1].pos - m.runs[0].end;
	const bool cut_frame_flag = n > 0 && left > 0 && left < m.frames[o.frames[seam]].bytes;
	// A copy loses no more than the frame its seam cut: where the count misses more, the seam is a
	// cut's, which took them, and the frames after it are the pause's own.
	const bool cut_more_flag = n > 0 && deficit > n + 1;
	if ((n == deficit || (cut_frame_flag && n + 1 == deficit) || cut_more_flag) && std::count(o.copy.begin(), o.copy.end(), 1) == std::ptrdiff_t(n)) {
		std::fill(o.copy.begin() + std::ptrdiff_t(seam), o.copy.begin() + std::ptrdiff_t(seam + n), 0);
	}
}

}  // namespace

namespace {

// How many frames before j repeat those as many before i, none of them marked: where a copy whose
// frames from j on repeat those from i on began.
size_t copy_begins_back(const MpegReadOrder& o, size_t i, size_t j)
{
	size_t k = 0;
	while (k < i && i + k + 1 < j && o.copy[j - k - 1] == 0 && o.hash(i - k - 1) == o.hash(j - k - 1)) {
		++k;
	}
	return k;
}

// The frames the map surely lost, which the info frame counts though no run holds them: those dropped
// whole (their headers read) but at a copy's seam, whose frame is read from the copy, and those zeros
// took the heads of, written over them (their bytes keep the place). Bytes put in count none: noise
// as long as whole frames would count as many that were never written.
int64_t frames_surely_lost(const MpegFrames& m)
{
	int64_t lost = 0;
	for (size_t i = 0; i < m.runs.size(); ++i) {
		const MpegFrames::Run& r = m.runs[i];
		const int64_t zeroed = (i > 0 && r.zeros_before_flag) ? whole_mpeg_frames(m, r.pos - m.runs[i - 1].end) : 0;
		lost += (r.copy_len > 0) ? 0 : std::max(r.dropped, zeroed);
	}
	return lost;
}

// Frames of a pause, alike, written twice right after themselves whole: nothing but the padding of
// frames of one bit rate tells them, which breaks where they lie (see padding_copy). In each run, of
// the frames read once so far; where the info frame counts the frames, where it counts them so.
void mark_padding_copies(MpegReadOrder& o)
{
	const MpegFrames& m = o.m;
	const int64_t most = (m.frame_bytes > 0) ? LONGEST_MPEG_COPY / m.frame_bytes : 0;
	for (size_t r = 0, k = 0; r < m.runs.size(); ++r) {
		std::vector<size_t> frames;
		std::vector<size_t> at;  // each one's place in o
		for (; k < o.size() && o.runs[k] == r; ++k) {
			if (o.copy[k] == 0) {
				frames.push_back(o.frames[k]);
				at.push_back(k);
			}
		}
		const auto [from, n] = padding_copy(m, frames, most);
		const int64_t once = int64_t(std::count(o.copy.begin(), o.copy.end(), 0)) - n;
		for (int64_t t = 0; n > 0 && (m.info_frames <= 0 || m.info_damaged_flag || once == m.info_frames) && t < n; ++t) {
			o.copy[at[from + size_t(t)]] = 1;
		}
	}
}

// Marks in o the frames read once: those a copy's seam tells (the frames of the copy the map found that
// repeat those its length before them), and those that repeat as many just before them.
void mark_repeats(MpegReadOrder& o)
{
	const MpegFrames& m = o.m;
	std::unordered_map<int64_t, size_t> at;  // each frame by where it lies
	for (size_t i = 0; i < m.frames.size(); ++i) {
		at[m.frames[i].pos] = i;
	}
	o.copy.assign(o.size(), 0);
	for (size_t k = 0; k < o.size(); ++k) {
		const MpegFrames::Run& r = m.runs[o.runs[k]];
		const MpegFrames::Frame& f = m.frames[o.frames[k]];
		const auto first = at.find(f.pos - r.copy_len);
		o.copy[k] = r.copy_len > 0 && f.pos + f.bytes <= r.copy_end && first != at.end() && m.frames[first->second].hash == f.hash;
	}
	std::unordered_map<uint64_t, size_t> last;
	for (size_t j = 0; j < o.size(); ++j) {
		const auto it = last.find(o.hash(j));
		const size_t i = (it == last.end()) ? j : it->second;
		size_t n = (i == j || o.copy[j] != 0) ? 0 : repeated_frames(o, i, j);
		last[o.hash(j)] = j;
		if (n == 0 && i < j && o.copy[j] == 0 && holds_sound(o, j, j - 1)) {
			// A frame that carries sound (see holds_sound) written again: a copy, which may have begun
			// before it with frames of digital silence (whose last like was not where the copy began).
			const size_t back = copy_begins_back(o, i, j);
			n = (back > 0) ? repeated_frames(o, i - back, j - back) : 0;
			j -= (n > 0) ? back : 0;
		}
		if (n > 0) {
			std::fill(o.copy.begin() + std::ptrdiff_t(j), o.copy.begin() + std::ptrdiff_t(j + n), 1);
			j += n - 1;
		}
	}
	mark_padding_copies(o);
	const int64_t once = int64_t(std::count(o.copy.begin(), o.copy.end(), 0));
	// Where the count shows frames read twice, the copy holds those and the frames lost elsewhere
	// besides; where it shows none, frames alike (a pause's) would be taken for a copy by chance.
	const int64_t lost = frames_surely_lost(m);
	if (m.info_frames > 0 && !m.info_damaged_flag && once > m.info_frames) {
		mark_counted_copy(o, size_t(once + lost - m.info_frames));
	}
	if (m.info_frames > 0 && !m.info_damaged_flag && once < m.info_frames) {
		unmark_silent_seam_copy(o, size_t(m.info_frames - once));
	}
}

}  // namespace

MpegLayout drop_repeats(const MpegFrames& m)
{
	MpegReadOrder o{m, {}, {}, {}, {}};
	for (size_t i = 0; i < m.runs.size(); ++i) {
		for (int64_t k = 0; k < m.runs[i].frames; ++k) {
			o.frames.push_back(m.runs[i].first + size_t(k));
			o.runs.push_back(i);
			++o.alike[m.frames[o.frames.back()].hash];
		}
	}
	mark_repeats(o);
	// The runs as read: the map's, split where frames read once lie, those before each counted.
	MpegLayout layout;
	size_t k = 0;
	int64_t twice = 0;
	int64_t twice_bytes = 0;
	MpegFrames::Run before;  // what the map found before the frames read once
	bool copy_flag = false;
	for (const MpegFrames::Run& r : m.runs) {
		before.add_before(r);
		for (int64_t t = 0; t < r.frames; ++t, ++k) {
			const MpegFrames::Frame& f = m.frames[o.frames[k]];
			if (o.copy[k] != 0) {
				++twice;
				twice_bytes += f.bytes;
				copy_flag = true;
				continue;
			}
			if (layout.runs.empty() || copy_flag || t == 0) {
				MpegFrames::Run n{f.pos, f.pos, 0, o.frames[k]};
				n.add_before(before);
				layout.runs.push_back(n);
				layout.twice.push_back(twice);
				layout.twice_bytes.push_back(twice_bytes);
				before = MpegFrames::Run();
				twice = 0;
				twice_bytes = 0;
				copy_flag = false;
			}
			++layout.runs.back().frames;
			layout.runs.back().end = f.pos + f.bytes;
		}
	}
	if (copy_flag && !layout.runs.empty()) {
		// A copy of the file's last frames after them.
		layout.end_twice = twice;
		const MpegFrames::Frame& f = m.frames[o.frames.back()];
		layout.end_bytes = std::max<int64_t>(0, f.pos + f.bytes - layout.runs.back().end - twice_bytes);
	}
	return layout;
}

}  // namespace render
