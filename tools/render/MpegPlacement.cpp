// Placing a damaged MPEG file's runs of frames (see MpegPlacement.h). The frames lost at each place
// are counted by what the file tells:
// - of one bit rate, the frames the bytes of an overwritten span hold, when they hold a whole
//   number of them (a span of another length is bytes put in, or cut out with the frames about it);
// - a reservoir that goes on unbroken across the bytes: none were lost, the bytes were put in (of
//   a whole number of frames too, where the info frame's count agrees, or where it holds only the
//   frames dropped there);
// - the rest of what the info frame counts and no run holds, shared by the time the bytes of each
//   place take (their frames measured by the frames on either side, not by bytes: a frame of a soft
//   passage takes fewer); frames cut out whole, where the reservoir breaks;
// - where the file itself is cut short, or damaged to its end, what is left over was lost there.
// Without an info frame, what is not counted otherwise is left out.
#include "tools/render/MpegPlacement.h"

#include "tools/render/FormatReading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace render {

namespace {

using MpegFrameList = std::vector<MpegFrames::Frame>;
using MpegRunList = std::vector<MpegFrames::Run>;

// Splits layout's run r before its frame `index`; the new run comes after it, with no frame written
// twice before it.
void split_mpeg_run(const MpegFrameList& frames, MpegLayout& layout, size_t r, int64_t index)
{
	MpegFrames::Run& run = layout.runs[r];
	MpegFrames::Run after{0, run.end, run.frames - index, run.first + size_t(index)};
	after.pos = frames[after.first].pos;
	run.frames = index;
	run.end = after.pos;
	layout.runs.insert(layout.runs.begin() + std::ptrdiff_t(r) + 1, after);
	layout.twice.insert(layout.twice.begin() + std::ptrdiff_t(r) + 1, 0);
	layout.twice_bytes.insert(layout.twice_bytes.begin() + std::ptrdiff_t(r) + 1, 0);
}

// Whether frames were cut out right before the first frame of run i, which would take its data from
// a pause's stuffing (mark_stuffed_reaches): the reservoir broken, though its measure goes on.
bool reach_stuffed(const MpegFrameList& frames, const MpegRunList& runs, size_t i)
{
	return runs[i].frames > 0 && frames[runs[i].first].stuffed_reach_flag;
}

// Whether the reservoir goes on unbroken from run i - 1 into run i.
bool reservoir_joins(const MpegFrameList& frames, const MpegRunList& runs, size_t i)
{
	if (runs[i - 1].frames == 0 || runs[i].frames == 0 || reach_stuffed(frames, runs, i)) {
		return false;
	}
	const MpegFrames::Frame& last = frames[runs[i - 1].first + size_t(runs[i - 1].frames) - 1];
	const int64_t gap = mpeg_reservoir_gap(last, frames[runs[i].first]);
	return gap >= 0 && gap < 8;
}

// What a frame takes at each end of the place before run i: the frames there, up to eight.
double frames_per_byte(const MpegFrameList& frames, const MpegRunList& runs, size_t i)
{
	int64_t nbr_frames = 0;
	int64_t bytes = 0;
	for (const size_t r : {i - 1, i}) {
		if (r >= runs.size()) {
			continue;
		}
		const MpegFrames::Run& run = runs[r];
		const int64_t n = std::min<int64_t>(8, run.frames);
		const size_t from = (r < i) ? run.first + size_t(run.frames - n) : run.first;
		for (size_t t = from; t < from + size_t(n); ++t) {
			bytes += frames[t].bytes;
		}
		nbr_frames += n;
	}
	return (bytes > 0) ? double(nbr_frames) / double(bytes) : 0.0;
}

// Whether the bytes after the last frame may have held frames of the song, where the info frame counts
// the frames: not where they could not hold the file's smallest frame, nor where the last frame ends
// right where the info frame's count of the stream's bytes does. They are then bytes a writer left
// after the stream's end, and the frames lost were lost elsewhere.
bool mpeg_tail_may_hold_frames(const MpegFrames& m)
{
	if (m.info_frames < 0 || m.frames.empty() || m.runs.empty()) {
		return true;
	}
	int64_t smallest = INT64_MAX;
	for (const MpegFrames::Frame& f : m.frames) {
		smallest = std::min<int64_t>(smallest, f.bytes);
	}
	const bool stream_end_flag = m.info_bytes > 0 && m.info_pos >= 0 && !m.info_mended_flag && m.info_pos + m.info_bytes == m.runs.back().end;
	return m.tail >= smallest && !stream_end_flag;
}

// Whether the bytes after the last frame were written after the stream's end, where the info frame
// counts its frames and bytes and frames were lost before: `rest`, the frames the count leaves
// beyond what the places measure, could not have stood in them; or, where places are open to take
// those frames (open_flag), they are well more than the stream lacks of the bytes it counts (they
// cannot stand where its frames stood; tags after it overwritten with them make a few more). The
// places lost those frames, where bytes were cut out (what is left there does not measure what
// went), or where nothing shows it.
bool mpeg_tail_after_stream(const MpegFrames& m, int64_t rest, bool open_flag)
{
	if (m.info_bytes <= 0 || m.info_pos < 0 || m.cut_flag || m.tail <= 0 || m.frames.empty() || m.runs.empty()) {
		return false;
	}
	// The smallest frame the lost could be: of the one bit rate, else of the kind's lowest (32 kbit/s
	// in MPEG-1, 8 in the lower rates), whatever those found hold.
	const int64_t least_rate = (m.rate >= 32000) ? 32000 : 8000;
	const int64_t smallest = (m.frame_bytes > 0) ? m.frame_bytes : least_rate * m.frame_samples / 8 / std::max<int64_t>(1, m.rate);
	const int64_t lacking = m.info_pos + m.info_bytes - m.runs.back().end;
	// Zeros that end bytes of another kind were written after them (a copy padded): they tell nothing
	// of where the stream ended.
	const int64_t written = (m.tail_end_zeros < m.tail) ? m.tail - m.tail_end_zeros : m.tail;
	// Zeros from a whole frame's end that do not end where the bytes counted do: zeros over the song's
	// end would have kept its size. Frames were cut out before, and these were written after.
	const bool zeros_after_flag = m.tail_zeros_flag && !m.info_mended_flag && lacking >= 0 && lacking != m.tail;
	// Frames of one bit rate are measured by their mean: a padded one's bytes would miss one frame in
	// every several hundred.
	const int64_t held = (m.frame_bytes > 0 && m.mean_num > 0) ? m.tail * m.mean_den / m.mean_num : m.tail / std::max<int64_t>(1, smallest);
	return (open_flag && lacking >= 0 && 2 * lacking < written) || zeros_after_flag || rest > held + 1;
}

// Where the file's end lost frames: it is cut short, or bytes that hold none follow the last.
bool mpeg_end_lost(const MpegFrames& m)
{
	return m.cut_flag || m.tail > 0;
}

// Whether bytes other than zeros after the last frame were written after it, where the info frame
// counts the stream's bytes: they are fewer than the stream lacks, so bytes went before them too,
// and they overwrote the song's end only beside that other loss, which its place then took.
bool mpeg_tail_short_of_lacking(const MpegFrames& m)
{
	if (m.info_bytes <= 0 || m.info_pos < 0 || m.info_mended_flag || m.cut_flag || m.tail <= 0 || m.tail_zeros_flag || m.runs.empty()) {
		return false;
	}
	return m.info_pos + m.info_bytes - m.runs.back().end > m.tail;
}

// Whether the bytes after the last frame lie past the stream's true end, where a container counts
// the frames (a WAV file's fact chunk: no info frame) and its chunk's size was not made smaller when
// bytes were cut out before. Either the first frame read takes data from before it, so frames were
// lost there, yet those bytes would hold every frame the count leaves (`unplaced`); or the chunk's
// size reaches past them by what, with them, the frames the count leaves held: bytes cut out before,
// less those written after the stream (and any put in, each spoiling a frame at most). A file cut
// short ends inside a frame, and bytes over its end leave the chunk's size as the file's.
bool mpeg_tail_past_chunk(const MpegFrames& m, int64_t unplaced)
{
	if (m.info_pos >= 0 || m.info_frames < 0 || m.runs.empty() || m.cut_flag || m.tail <= 0 || unplaced <= 0) {
		return false;
	}
	int64_t bytes = 0;
	for (const MpegFrames::Frame& f : m.frames) {
		bytes += f.bytes;
	}
	const double frame_bytes = double(bytes) / double(m.frames.size());
	const bool start_flag = m.frames[m.runs[0].first].back > 0 && double(m.tail) >= (double(unplaced) - 0.5) * frame_bytes;
	const double cut = double(m.chunk_reach + m.tail) / frame_bytes;
	return start_flag || (m.chunk_reach > 0 && cut >= double(unplaced) - 2.0 && cut <= double(unplaced) + 0.5);
}

// The frames lost at the place before run i, of `bytes` besides the frames dropped there, where it
// lies in a pause and no info frame counts them: a pause's frames take no data and are of one
// size, so its bytes measure them, where the reservoir does not go on across them (as it does
// across bytes put in). A frame's bytes were a frame overwritten (the frame just before may hold
// the damage's first bytes; bytes put in of a few frames' length by chance are left alone); fewer, no frame dropped there, that begin with the rest of a
// frame's head are what a cut left of the frame whose start it took (see
// MpegFrames::Run::head_cut). -1: no such place, or bytes that measure nothing so.
int64_t pause_frames_lost(const MpegFrames& m, const MpegRunList& runs, size_t i, int64_t bytes)
{
	const MpegFrameList& frames = m.frames;
	if (i == 0 || bytes <= 0 || runs[i].cut_flag || runs[i - 1].frames < 2 || runs[i].frames < 2) {
		return -1;
	}
	const size_t last = runs[i - 1].first + size_t(runs[i - 1].frames) - 1;
	int64_t size = 0;
	for (const size_t r : {i - 1, i}) {
		const int64_t n = std::min<int64_t>(4, runs[r].frames);
		const size_t from = (r < i) ? last + 1 - size_t(n) : runs[r].first;
		for (size_t t = from; t < from + size_t(n); ++t) {
			const bool silent_flag = t == last || (frames[t].back >= 0 && frames[t].bits == 0);
			if (!silent_flag || (size > 0 && frames[t].bytes != size)) {
				return -1;
			}
			size = frames[t].bytes;
		}
	}
	if (bytes == size) {
		return 1;
	}
	// The map's run that begins where this one does, which the steps before did not split off.
	const auto head_cut = std::find_if(m.runs.begin(), m.runs.end(), [&](const MpegFrames::Run& r) { return r.first == runs[i].first && r.head_cut > 0; });
	return (bytes < size && runs[i].dropped == 0 && head_cut != m.runs.end()) ? 1 : -1;
}

}  // namespace

int64_t MpegLayout::get_frames() const
{
	int64_t n = 0;
	for (const MpegFrames::Run& r : runs) {
		n += r.frames;
	}
	return n;
}

MpegLayout measure_mpeg_places(const MpegFrames& m, MpegLayout layout, int64_t start)
{
	const bool info_flag = m.info_frames >= 0;
	layout.places.clear();
	for (size_t i = 0; i < layout.runs.size(); ++i) {
		const MpegFrames::Run& r = layout.runs[i];
		const int64_t bytes = r.pos - ((i == 0) ? start : layout.runs[i - 1].end);
		// A span written twice lies before it: nothing was lost there.
		const bool copy_flag = layout.twice[i] > 0 || r.copy_len > 0;
		// The first frame's data may begin before it only where frames before it were lost.
		const bool reaches_flag = i == 0 && r.frames > 0 && m.frames[r.first].back > 0;
		if (bytes <= 0 && !copy_flag && !reaches_flag) {
			continue;
		}
		MpegDamagedPlace p{i, std::max<int64_t>(0, bytes), 0.0, 0, 0, false};
		// Bytes that hold a whole number of frames count them, but not where a frame there was cut
		// short: bytes were cut out, and what is left does not measure what went with them.
		const int64_t whole = r.cut_flag ? 0 : whole_mpeg_frames(m, p.bytes);
		if (copy_flag) {
			p.counted_flag = true;
			p.copy_flag = true;
		} else if (whole > 0 && i == 0 && m.info_end < 0) {
			// Before the first frame, where no info frame is seen: the first of those frames may
			// have been one, which holds no audio. Where the song's first frame follows (its data
			// begins in itself), it was.
			const bool song_flag = r.frames > 0 && m.frames[r.first].back == 0 && !m.lead_audio_flag;
			p.lost = song_flag ? whole - 1 : whole;
			p.counted_flag = true;
			p.unknown_flag = !song_flag && m.frames[r.first].back > 0;
		} else if (whole > 0) {
			p.lost = whole;
			p.counted_flag = true;
		} else if (i > 0 && r.dropped == 0 && reservoir_joins(m.frames, layout.runs, i)) {
			p.counted_flag = true;
			p.joined_flag = true;
			p.weight = double(p.bytes) * frames_per_byte(m.frames, layout.runs, i);
		} else if (!info_flag && pause_frames_lost(m, layout.runs, i, p.bytes - r.dropped_bytes) >= 0) {
			p.known = r.dropped;
			p.lost = r.dropped + pause_frames_lost(m, layout.runs, i, p.bytes - r.dropped_bytes);
			p.counted_flag = true;
			p.unknown_flag = (p.bytes - r.dropped_bytes) % m.frames[r.first].bytes != 0;
		} else {
			// Frames whose headers are whole but which are dropped count one each; the bytes
			// besides them are measured by the frames about them. Without an info frame to count
			// by, what is known is counted.
			p.known = r.dropped;
			// Before the first frame, where no info frame is seen: the first of those dropped may
			// have been one, where the song's first frame follows.
			if (i == 0 && m.info_end < 0 && r.dropped > 0 && r.frames > 0 && m.frames[r.first].back == 0) {
				--p.known;
				p.unknown_flag = true;
			}
			p.lost = info_flag ? 0 : p.known;
			p.weight = double(std::max<int64_t>(0, p.bytes - r.dropped_bytes)) * frames_per_byte(m.frames, layout.runs, i);
		}
		layout.places.push_back(p);
	}
	return layout;
}

int64_t unplaced_mpeg_frames(const MpegFrames& m, const MpegLayout& layout)
{
	if (m.info_frames < 0) {
		return 0;
	}
	int64_t unplaced = m.info_frames - layout.get_frames();
	for (const MpegDamagedPlace& p : layout.places) {
		unplaced -= p.lost;
	}
	return unplaced;
}

namespace {

// Whether the open place p holds fewer bytes than a frame's besides the frames dropped there (in
// frames of many bit rates, than the smaller of the two about it), after a whole frame, no frame cut
// short there, the reservoir not broken across them: bytes put in, or what a cut left of the frame
// it ended in, which measures nothing of what it took (the frame before holds the bytes it began
// in). A reservoir an encoder had filled leaves bits unused, so bytes put in show no join there.
bool mpeg_short_bytes_after_frame(const MpegFrames& m, const MpegLayout& layout, const MpegDamagedPlace& p)
{
	const MpegFrames::Run& r = layout.runs[p.run];
	if (p.counted_flag || p.run == 0 || r.frames == 0 || layout.runs[p.run - 1].frames == 0) {
		return false;
	}
	const MpegFrames::Run& before = layout.runs[p.run - 1];
	const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
	const int64_t frame_bytes = (m.frame_bytes > 0) ? m.frame_bytes : std::min<int64_t>(last.bytes, m.frames[r.first].bytes);
	const int64_t gap = mpeg_reservoir_gap(last, m.frames[r.first]);
	return !r.cut_flag && p.bytes > r.dropped_bytes && p.bytes - r.dropped_bytes < frame_bytes && (gap == INT64_MIN || gap >= 0);
}

// Whether the one other place that lost frames, besides p, is open and shows a frame cut short, or
// frames cut out whole in a pause: a cut, the file's only one where p is bytes put in. (Besides
// copies, which lost none.)
bool mpeg_only_cut_besides(const MpegFrames& m, const MpegLayout& layout, const MpegDamagedPlace& p)
{
	int nbr_losing = 0;
	bool cut_short_flag = false;
	for (const MpegDamagedPlace& q : layout.places) {
		if (q.run != p.run && (!q.counted_flag || (q.lost > 0 && !q.copy_flag))) {
			++nbr_losing;
			cut_short_flag = !q.counted_flag && (layout.runs[q.run].cut_flag || reach_stuffed(m.frames, layout.runs, q.run));
		}
	}
	return nbr_losing == 1 && cut_short_flag;
}

// Whether the place surely holds bytes put in alone: in frames of one bit rate, after a whole frame,
// more bytes than a frame's and no whole number of frames. Frames overwritten leave whole frames'
// bytes, and a cut leaves less than a frame before the next, or a frame cut short. So too a frame
// whose checksum failed, the next one found past its end by less than a frame: the bytes were put in
// inside it (a cut there would have to begin inside its side information).
bool mpeg_surely_put_in(const MpegFrames& m, const MpegLayout& layout, const MpegDamagedPlace& p)
{
	const MpegFrames::Run& r = layout.runs[p.run];
	const bool after_whole_flag = r.dropped == 0 && p.known == 0 && p.bytes > m.frame_bytes;
	const bool inside_flag = r.dropped == 1 && r.unchecked == 1 && p.known == 1 && p.bytes > r.dropped_bytes && p.bytes < r.dropped_bytes + m.frame_bytes;
	return m.frame_bytes > 0 && p.run > 0 && !r.cut_flag && (after_whole_flag || inside_flag) && whole_mpeg_frames(m, p.bytes) == 0;
}

// Whether the place is taken for bytes put in alone: surely so, or fewer bytes than a frame's after a
// whole frame, none dropped, where the only other place that lost frames shows a frame cut short.
// A cut may leave just those bytes too (about half of all cuts do), so this is the likelier story,
// not a known one: the count's frames go to the frame cut short, shared with this place by a guess.
bool mpeg_put_in_alone(const MpegFrames& m, const MpegLayout& layout, const MpegDamagedPlace& p)
{
	const bool beside_cut_flag = layout.runs[p.run].dropped == 0 && mpeg_short_bytes_after_frame(m, layout, p) && mpeg_only_cut_besides(m, layout, p);
	return beside_cut_flag || mpeg_surely_put_in(m, layout, p);
}

// Whether the first frame of layout's run i is alike one of the last few before it: frames of digital
// silence on either side of the place before it.
bool silent_about_place(const MpegFrames& m, const MpegLayout& layout, size_t i)
{
	const MpegFrames::Run& before = layout.runs[i - 1];
	const MpegFrames::Run& after = layout.runs[i];
	if (before.frames == 0 || after.frames == 0) {
		return false;
	}
	// Frames that take no data at both ends are a pause's too, where the first after holds bytes of
	// the music that follows (the reservoir's) and so is alike none before it.
	const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
	const MpegFrames::Frame& next = m.frames[after.first];
	if (last.back >= 0 && next.back >= 0 && last.bits == 0 && next.bits == 0) {
		return true;
	}
	const uint64_t hash = m.frames[after.first].hash;
	for (int64_t k = std::max<int64_t>(0, before.frames - 3); k < before.frames; ++k) {
		if (m.frames[before.first + size_t(k)].hash == hash) {
			return true;
		}
	}
	return false;
}

// The one place taken for a copy whose seam lies in a pause, where the frames are alike and a cut
// leaves what a copy would; nullptr where none or more. So too a seam shorter than a frame before a
// frame that takes no data: the frame it cut, alike that one as the seam shows, began the pause.
MpegDamagedPlace* silent_seam(const MpegFrames& m, MpegLayout& layout)
{
	MpegDamagedPlace* seam = nullptr;
	for (MpegDamagedPlace& p : layout.places) {
		const MpegFrames::Run& r = layout.runs[p.run];
		if (!p.copy_flag || p.run == 0 || layout.twice[p.run] > 0 || r.copy_len <= 0 || r.frames == 0) {
			continue;
		}
		const MpegFrames::Frame& next = m.frames[r.first];
		const bool pause_start_flag = r.copy_len < next.bytes && next.back >= 0 && next.bits == 0;
		if (!pause_start_flag && !silent_about_place(m, layout, p.run)) {
			continue;
		}
		if (seam != nullptr) {
			return nullptr;
		}
		seam = &p;
	}
	return seam;
}

}  // namespace

MpegLayout silent_copy_as_cut(const MpegFrames& m, MpegLayout layout)
{
	// Bytes after the last frame may hide frames lost there: a file cut short surely does.
	if (m.info_frames < 0 || m.info_damaged_flag || m.cut_flag || unplaced_mpeg_frames(m, layout) <= 0) {
		return layout;
	}
	MpegDamagedPlace* const seam = silent_seam(m, layout);
	if (seam == nullptr) {
		return layout;
	}
	const int64_t copy_len = layout.runs[seam->run].copy_len;
	int64_t cut_short = 0;
	const int64_t seam_frame = m.frames[layout.runs[seam->run].first].bytes;
	int nbr_put_in = 0;
	int nbr_fewer = 0;
	for (MpegDamagedPlace& p : layout.places) {
		// Bytes after a whole frame that measure no frame: put in, which lost none, or what a cut
		// left, whose cut of whole frames and more would be far longer than the seam's (of the two
		// stories, that of fewer bytes is taken, as below); or bytes put in alone, which lost none.
		const MpegFrames::Run& r = layout.runs[p.run];
		const bool alone_flag = mpeg_put_in_alone(m, layout, p);
		const bool short_flag = !alone_flag && mpeg_short_bytes_after_frame(m, layout, p);
		// Put in beside a cut at the seam, b bytes and the cut take fewer than a cut that left them
		// and the copy, where 2b falls short of the frame lost less the seam's plus twice the copy
		// (of one bit rate: b fewer than the copy's).
		const MpegFrames::Run& before = layout.runs[std::max<size_t>(1, p.run) - 1];
		const int64_t lost_bytes = short_flag ? std::min<int64_t>(m.frames[before.first + size_t(before.frames) - 1].bytes, m.frames[r.first].bytes) : 0;
		const bool fewer_flag = short_flag && 2 * (p.bytes - r.dropped_bytes) < ((m.frame_bytes > 0) ? 0 : lost_bytes - seam_frame) + 2 * copy_len;
		const bool none_flag = (short_flag && (fewer_flag || std::llround(p.weight) == 0)) || alone_flag;
		// In frames of one bit rate, frames cut short and no more bytes than theirs left: a cut that
		// lost them, and each frame more it lost would have taken a frame's bytes more.
		const bool cut_short_flag = !p.counted_flag && m.frame_bytes > 0 && r.cut_flag && r.dropped > 0 && p.bytes <= r.dropped_bytes;
		if (!p.counted_flag && !none_flag && !cut_short_flag) {
			return layout;
		}
		cut_short += cut_short_flag ? p.known : 0;
		// Bytes the reservoir goes on across were put in too.
		const bool joined_flag = p.joined_flag && p.bytes > 0;
		nbr_put_in += ((!p.counted_flag && none_flag) || joined_flag) ? 1 : 0;
		nbr_fewer += ((!p.counted_flag && (fewer_flag || alone_flag)) || joined_flag) ? 1 : 0;
	}
	// Where the cuts elsewhere lost all the count misses, nothing is left for the seam to have lost.
	// Where they did not, the seam taken for a cut is always the shorter story: a copy would leave
	// the rest to them, a frame's bytes more cut for each. Bytes after the last frame that lost
	// frames may have lost them all: there the seam is weighed only where the count misses one.
	const int64_t beyond = unplaced_mpeg_frames(m, layout) - cut_short;
	const bool end_lost_flag = mpeg_end_lost(m);
	if (beyond <= 0 || (end_lost_flag && beyond > 1)) {
		return layout;
	}
	// Of the two, the damage of fewer bytes is taken: a cut of c bytes leaves what a copy of a frame's
	// length less c leaves. But where the count misses two frames or more, the cut that took them
	// leaves it too, and a copy would leave them lost where nothing shows it. Bytes after the last
	// frame would show it: beside them, a seam shorter than a frame is a cut where that is the shorter.
	const bool frames_missing_flag = !end_lost_flag && (beyond >= 2 || cut_short > 0);
	// Where bytes put in would have lost it else, each of them put in alone or taking fewer so, the
	// cut is the shorter story whatever the seam's length.
	const bool fewer_put_in_flag = !end_lost_flag && nbr_put_in > 0 && nbr_fewer == nbr_put_in;
	// A copy of a frame's length or more writes a whole frame twice, read once here: with none so,
	// the bytes past a frame were put in inside it, and the frame the seam seemed to cut is the one lost.
	const bool longer_flag = !end_lost_flag && copy_len > seam_frame;
	if ((2 * (copy_len % seam_frame) <= seam_frame || (end_lost_flag && copy_len > seam_frame)) && !frames_missing_flag && !fewer_put_in_flag && !longer_flag) {
		return layout;
	}
	MpegFrames::Run& r = layout.runs[seam->run];
	r.copy_len = 0;
	r.copy_end = 0;
	seam->copy_flag = false;
	seam->counted_flag = false;
	// Fewer bytes than a frame's left: the frame the seam seemed to cut was cut short, and lost.
	const int64_t left = seam->bytes - r.dropped_bytes;
	if (left > 0 && left < seam_frame) {
		++r.dropped;
		r.dropped_bytes += seam_frame;
		r.cut_flag = true;
	}
	seam->known = r.dropped;
	seam->weight = double(std::max<int64_t>(0, seam->bytes - r.dropped_bytes)) * frames_per_byte(m.frames, layout.runs, seam->run);
	return layout;
}

MpegLayout unjoin_by_chance(const MpegFrames& m, MpegLayout layout)
{
	if (m.info_frames < 0 || mpeg_end_lost(m)) {
		return layout;
	}
	// Only where each place left open is measured by its bytes: overwritten, which keeps them. A cut's
	// leftover bytes do not measure what it took, nor in frames of one bit rate do bytes that hold
	// no whole number of frames (what overwrote them would).
	// Where only one place is left open, the count tells what it lost.
	const auto cut_flag = [&](const MpegDamagedPlace& p) { return !p.counted_flag && (m.frame_bytes > 0 || layout.runs[p.run].cut_flag || p.bytes == 0); };
	const auto open_flag = [](const MpegDamagedPlace& p) { return !p.counted_flag; };
	if (std::any_of(layout.places.begin(), layout.places.end(), cut_flag) || std::count_if(layout.places.begin(), layout.places.end(), open_flag) == 1) {
		return layout;
	}
	const double unplaced = double(unplaced_mpeg_frames(m, layout));
	double measured = 0.0;
	for (const MpegDamagedPlace& p : layout.places) {
		measured += p.counted_flag ? 0.0 : double(p.known) + p.weight;
	}
	for (;;) {
		MpegDamagedPlace* best = nullptr;
		for (MpegDamagedPlace& p : layout.places) {
			if (p.joined_flag && p.weight <= unplaced - measured + 0.5
			    && (best == nullptr || std::fabs(unplaced - measured - p.weight) < std::fabs(unplaced - measured - best->weight))) {
				best = &p;
			}
		}
		if (best == nullptr || unplaced - measured < 0.5) {
			break;
		}
		best->joined_flag = false;
		best->counted_flag = false;
		best->unknown_flag = true;
		measured += best->weight;
	}
	return layout;
}

namespace {

// Splits layout's run r before its frame `index`, the place there a guess or not.
void split_at_place(const MpegFrames& m, MpegLayout& layout, size_t r, int64_t index, bool guess_flag)
{
	split_mpeg_run(m.frames, layout, r, index);
	for (MpegDamagedPlace& p : layout.places) {
		p.run += (p.run > r) ? 1 : 0;
	}
	MpegDamagedPlace p{r + 1, 0, 0.0, 0, 0, false};
	p.unknown_flag = guess_flag;
	const auto at = std::find_if(layout.places.begin(), layout.places.end(), [r](const MpegDamagedPlace& q) { return q.run > r + 1; });
	layout.places.insert(at, p);
}

}  // namespace

MpegLayout split_at_reservoir_breaks(const MpegFrames& m, MpegLayout layout)
{
	// Where a frame's data would begin inside the one before's, or in stuffing, frames were cut out.
	for (size_t i = layout.runs.size(); i-- > 0;) {
		for (int64_t j = layout.runs[i].frames; --j > 0;) {
			const size_t at = layout.runs[i].first + size_t(j);
			const int64_t gap = mpeg_reservoir_gap(m.frames[at - 1], m.frames[at]);
			if ((gap != INT64_MIN && gap < 0) || m.frames[at].stuffed_reach_flag) {
				split_at_place(m, layout, i, j, false);
			}
		}
	}
	return layout;
}

MpegLayout whole_frames_put_in(const MpegFrames& m, MpegLayout layout)
{
	if (m.info_damaged_flag || m.info_frames < 0 || m.frame_bytes <= 0) {
		return layout;
	}
	// A place open elsewhere, but bytes put in alone, which lost none.
	const auto other_open = [&]() {
		return std::any_of(layout.places.begin(), layout.places.end(), [&](const MpegDamagedPlace& q) { return !q.counted_flag && !mpeg_put_in_alone(m, layout, q); });
	};
	// From the last: the first frames' place is known last, by what the others leave.
	for (auto at = layout.places.rbegin(); at != layout.places.rend(); ++at) {
		MpegDamagedPlace& p = *at;
		const MpegFrames::Run& r = layout.runs[p.run];
		if (!p.counted_flag || p.copy_flag || p.joined_flag || r.cut_flag || (p.run == 0 && m.info_end < 0) || r.frames == 0 || p.lost <= 0
		    || p.lost != whole_mpeg_frames(m, p.bytes)) {
			continue;
		}
		const int64_t unplaced = unplaced_mpeg_frames(m, layout);
		const int64_t left = unplaced + p.lost;
		// Where the count holds the frames dropped there and none besides, no other place open nor
		// counting frames lost, the bytes besides them were put in. So where bytes put in inside a
		// frame's side information drop it or leave it read with side information not its own, and
		// the reservoir tells nothing across them.
		const bool other_counts_flag = std::any_of(layout.places.begin(), layout.places.end(), [&](const MpegDamagedPlace& q) { return &q != &p && q.counted_flag && !q.copy_flag && q.lost > 0; });
		if (left == r.dropped && !other_open() && !other_counts_flag) {
			p.lost = r.dropped;
			p.joined_flag = r.dropped == 0;
			p.weight = p.joined_flag ? double(p.bytes) * frames_per_byte(m.frames, layout.runs, p.run) : p.weight;
			continue;
		}
		if (r.dropped > 0) {
			continue;
		}
		const MpegFrames::Frame& next = m.frames[r.first];
		if (p.run == 0) {
			// After the info frame, a first frame whose data begin in itself is the song's first, where
			// the count leaves frames to another place open.
			p.lost = (next.back == 0 && left >= 0 && other_open()) ? 0 : p.lost;
			continue;
		}
		// Bytes put in show where the reservoir goes on across them into data the frame after takes
		// from before itself: frames overwritten would have held it. (A frame whose data begin in
		// itself, as where the reservoir runs dry, joins any frame whose data it took whole.) About
		// frames that take no data (a pause's) it tells nothing, and only the count does.
		const MpegFrames::Frame& last = m.frames[layout.runs[p.run - 1].first + size_t(layout.runs[p.run - 1].frames) - 1];
		const bool shown_flag = next.back > 0 && reservoir_joins(m.frames, layout.runs, p.run);
		const bool pause_flag = !shown_flag && last.back >= 0 && last.bits == 0 && next.back >= 0 && next.bits == 0;
		// Only where the info frame's count says those counted are too many, or (where they show it)
		// leaves theirs to another place open, which lost them: else it tells frames overwritten,
		// the reservoir going on by chance (as it often does where it runs dry, at low bit rates).
		// Not across zeros: they are written over frames, whose place they keep.
		const bool counted_flag = left >= 0 && ((pause_flag && left == 0) || (shown_flag && !r.zeros_before_flag && (unplaced < 0 || other_open())));
		if (counted_flag) {
			p.lost = 0;
			p.joined_flag = true;
			p.weight = double(p.bytes) * frames_per_byte(m.frames, layout.runs, p.run);
		}
	}
	return layout;
}

MpegLayout split_at_unused_reservoir(const MpegFrames& m, MpegLayout layout)
{
	// In a file of an encoder that never leaves its reservoir unused once but here (and in its
	// pauses), where the info frame counts frames lost that nothing else shows, they were cut out
	// there, a guess.
	const bool open_flag = std::any_of(layout.places.begin(), layout.places.end(), [](const MpegDamagedPlace& p) { return !p.counted_flag; });
	if (m.info_frames < 0 || unplaced_mpeg_frames(m, layout) <= 0 || (mpeg_end_lost(m) && !mpeg_tail_short_of_lacking(m)) || open_flag) {
		return layout;
	}
	std::pair<size_t, int64_t> loose{0, 0};
	int64_t nbr_loose = 0;
	for (size_t i = 0; i < layout.runs.size(); ++i) {
		for (int64_t j = 1; j < layout.runs[i].frames; ++j) {
			const size_t at = layout.runs[i].first + size_t(j);
			const int64_t gap = mpeg_reservoir_gap(m.frames[at - 1], m.frames[at]);
			// Not about frames that take no data (a pause's), where the reservoir fills up and the
			// encoder leaves the rest unused.
			const bool pause_flag = m.frames[at - 1].bits == 0 || m.frames[at].bits == 0;
			if (gap != INT64_MIN && gap >= 8 && !pause_flag && nbr_loose++ == 0) {
				loose = {i, j};
			}
		}
	}
	if (nbr_loose == 1) {
		split_at_place(m, layout, loose.first, loose.second, true);
	}
	return layout;
}

MpegLayout reservoir_lost_frames(const MpegFrames& m, MpegLayout layout)
{
	// Each frame lost holds the data of a frame of that bit rate: at most that of the largest found.
	// Frames of many bit rates lost at least one where the reservoir breaks.
	int64_t most_data = 0;
	for (const MpegFrames::Frame& f : m.frames) {
		most_data = std::max<int64_t>(most_data, f.data);
	}
	if (m.info_frames < 0 || most_data <= 0) {
		return layout;
	}
	const bool one_rate_flag = m.frame_bytes > 0;
	const bool unplaced_flag = unplaced_mpeg_frames(m, layout) > 0;
	for (MpegDamagedPlace& p : layout.places) {
		// After the info frame, a first frame whose data begin before it takes them from frames lost
		// there (the song's first takes none): at least so many, how many more a guess. Where no bytes
		// lie between them (whole frames cut) and the count misses frames, one at least, whatever
		// the bit rates (the count tells how many more), where the frame after it bears out where
		// its data begin (its side information may be damaged).
		const MpegFrames::Run& first = layout.runs[p.run];
		const int64_t reach = (first.frames > 0) ? (int64_t(m.frames[first.first].back) + most_data - 1) / most_data : 0;
		const bool borne_flag = first.frames > 1 && mpeg_reservoir_gap(m.frames[first.first], m.frames[first.first + 1]) >= 0
		                        && mpeg_reservoir_gap(m.frames[first.first], m.frames[first.first + 1]) < 8;
		const int64_t first_lost = (p.bytes > 0) ? (one_rate_flag ? reach : 0) : (unplaced_flag && borne_flag) ? std::min<int64_t>(reach, 1)
		                                                                                                       : 0;
		if (p.run == 0 && !p.counted_flag && m.info_end >= 0 && first_lost > p.known) {
			p.known = first_lost;
			p.unknown_flag = true;
		}
		// Not where the reservoir's break itself made the place (a frame's side information
		// damaged may tell it so).
		if (p.counted_flag || p.run == 0 || p.bytes <= 0 || layout.runs[p.run].frames == 0 || layout.runs[p.run - 1].frames == 0) {
			continue;
		}
		const MpegFrames::Run& before = layout.runs[p.run - 1];
		const int64_t gap = mpeg_reservoir_gap(m.frames[before.first + size_t(before.frames) - 1], m.frames[layout.runs[p.run].first]);
		if (gap != INT64_MIN && gap < 0 && one_rate_flag) {
			p.known = std::max(p.known, (-gap + 8 * most_data - 1) / (8 * most_data));
		} else if (gap != INT64_MIN && gap < 0 && p.known == 0) {
			// What is left of the frame lost measures it too: no more of it is weighed.
			p.known = 1;
			p.weight = std::max(0.0, p.weight - 1.0);
		}
	}
	return layout;
}

namespace {

// What a place open weighs in sharing the frames lost: its measure; where a frame was cut short
// there, at least the bytes its leftover lacks of the frames dropped whole (a cut took them, and
// what it took with them is not measured), where bytes put in elsewhere weigh only what they add.
// Bytes put in alone weigh nothing.
double lost_share_weight(const MpegFrames& m, const MpegLayout& layout, const MpegDamagedPlace& p)
{
	const MpegFrames::Run& r = layout.runs[p.run];
	const int64_t lacking = r.dropped_bytes - p.bytes;
	if (mpeg_put_in_alone(m, layout, p)) {
		return 0.0;
	}
	return (r.cut_flag && lacking > 0) ? std::max(p.weight, double(lacking) * frames_per_byte(m.frames, layout.runs, p.run)) : p.weight;
}

// Shares `unplaced` among `places` by weight, the largest remainders rounded up; by count where
// nothing measures.
void share_lost_by_weight(const MpegFrames& m, const MpegLayout& layout, const std::vector<MpegDamagedPlace*>& places, int64_t unplaced)
{
	double weights = 0.0;
	for (const MpegDamagedPlace* p : places) {
		weights += lost_share_weight(m, layout, *p);
	}
	std::vector<std::pair<double, MpegDamagedPlace*>> rest;
	int64_t given = 0;
	for (MpegDamagedPlace* p : places) {
		const double share = (weights > 0.0) ? double(unplaced) * lost_share_weight(m, layout, *p) / weights : double(unplaced) / double(places.size());
		p->lost += int64_t(share);
		given += int64_t(share);
		rest.push_back({share - std::floor(share), p});
	}
	std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
	for (size_t i = 0; given < unplaced; ++i, ++given) {
		++rest[i % rest.size()].second->lost;
	}
}

// Whether frames were cut out whole at the open place p: the reservoir breaks across it, though its
// bytes measure no frame and none was dropped there.
bool mpeg_cut_whole_at(const MpegFrames& m, const MpegLayout& layout, const MpegDamagedPlace& p)
{
	if (p.counted_flag || p.run == 0 || p.known > 0 || std::llround(p.weight) > 0 || layout.runs[p.run - 1].frames == 0 || layout.runs[p.run].frames == 0) {
		return false;
	}
	// Not after a frame that takes no data: its side information may have been zeroed. But where the
	// frame after would take its data from the stuffing such frames hold.
	const MpegFrames::Run& before = layout.runs[p.run - 1];
	const MpegFrames::Frame& last = m.frames[before.first + size_t(before.frames) - 1];
	const int64_t gap = mpeg_reservoir_gap(last, m.frames[layout.runs[p.run].first]);
	return (gap != INT64_MIN && gap < 0 && last.bits > 0) || reach_stuffed(m.frames, layout.runs, p.run);
}

// Whether the bytes after the last frame reach past the stream's end, where the info frame counts its
// bytes: more than the stream lacks of them. Frames lost at the end under them would have left no
// more than they took; these were written after the stream.
bool mpeg_tail_past_stream_end(const MpegFrames& m)
{
	if (m.info_bytes <= 0 || m.info_pos < 0 || m.info_mended_flag || m.cut_flag || m.runs.empty()) {
		return false;
	}
	const int64_t lacking = m.info_pos + m.info_bytes - m.runs.back().end;
	return lacking >= 0 && lacking < m.tail;
}

}  // namespace

MpegLayout share_lost_frames(const MpegFrames& m, MpegLayout layout)
{
	int64_t unplaced = unplaced_mpeg_frames(m, layout);
	std::vector<MpegDamagedPlace*> open;
	for (MpegDamagedPlace& p : layout.places) {
		if (!p.counted_flag) {
			open.push_back(&p);
		}
	}
	// Without an info frame, what a place lost besides the frames dropped whole is not counted.
	// With one, the count tells what the only place left open lost, where the end lost none.
	const bool info_flag = m.info_frames >= 0;
	const bool guess_flag = !info_flag || open.size() > 1 || mpeg_end_lost(m);
	for (MpegDamagedPlace* p : open) {
		const MpegFrames::Run& r = layout.runs[p->run];
		const bool besides_flag = p->bytes > r.dropped_bytes || p->known == 0 || r.cut_flag;
		p->unknown_flag = p->unknown_flag || (guess_flag && (info_flag || besides_flag));
	}
	if (!info_flag || unplaced <= 0 || open.empty()) {
		return layout;
	}
	// The only place open takes what the count leaves, where its bytes agree to within a frame: else
	// frames were cut out elsewhere too (a cut's leftover bytes do not measure what it took, and a
	// cut of whole frames' length leaves the headers going on), and what it lost is a guess.
	if (open.size() == 1 && open[0]->bytes > 0 && std::fabs(double(unplaced - open[0]->known) - open[0]->weight) > 1.5) {
		open[0]->unknown_flag = true;
	}
	const bool past_chunk_flag = mpeg_tail_past_chunk(m, unplaced);
	// The frames known to be lost first.
	for (MpegDamagedPlace* p : open) {
		p->lost = std::min(unplaced, p->known);
		unplaced -= p->lost;
	}
	int64_t measured = 0;
	for (const MpegDamagedPlace* p : open) {
		measured += mpeg_put_in_alone(m, layout, *p) ? 0 : std::llround(p->weight);
	}
	// Frames cut out whole before bytes that reach past the stream's end: those frames are what the
	// stream lacks, not frames at its end.
	const bool cut_before_flag = mpeg_tail_past_stream_end(m) && std::any_of(open.begin(), open.end(), [&](const MpegDamagedPlace* p) { return mpeg_cut_whole_at(m, layout, *p); });
	// Bytes put in alone lost none: the others take what the count leaves, each a guess where two
	// or more may have taken it (bytes taken for put in beside a cut may be what a second cut left).
	std::vector<MpegDamagedPlace*> takers;
	std::copy_if(open.begin(), open.end(), std::back_inserter(takers), [&](const MpegDamagedPlace* p) { return !mpeg_put_in_alone(m, layout, *p); });
	const int64_t may_take = std::count_if(open.begin(), open.end(), [&](const MpegDamagedPlace* p) { return !mpeg_surely_put_in(m, layout, *p); });
	for (MpegDamagedPlace* p : open) {
		p->shared_flag = unplaced > 0 && may_take > 1 && !mpeg_surely_put_in(m, layout, *p);
	}
	// Zeros written after the last frame whole held no frame of the song, where the info frame counts
	// the frames and a place open may have lost them: they were lost there. (Zeros over the song's
	// end begin inside a frame.)
	const bool zeros_after_flag = m.tail_zeros_flag && m.info_pos >= 0 && !takers.empty();
	// So too other bytes written after it whole, where the only place open is frames cut out whole.
	const bool written_after_flag = mpeg_tail_short_of_lacking(m) && takers.size() == 1 && takers[0]->bytes == 0;
	if (mpeg_end_lost(m) && (m.cut_flag || mpeg_tail_may_hold_frames(m)) && !past_chunk_flag && !cut_before_flag && !zeros_after_flag && !written_after_flag
	    && !mpeg_tail_after_stream(m, unplaced - measured, true)) {
		// What the file's end lost is not known: each place its own measure, the rest there.
		for (MpegDamagedPlace* p : open) {
			const int64_t more = mpeg_put_in_alone(m, layout, *p) ? 0 : std::min<int64_t>(unplaced, std::llround(p->weight));
			p->lost += more;
			unplaced -= more;
		}
	} else if (unplaced > 0) {
		// Frames cut out whole at one place leave no bytes to measure them: the others each take their
		// measure, and that place what is left. (Where several show it, how they share is a guess.) Not
		// in frames of one bit rate, where what is left of a cut, no whole number of frames, measures
		// nothing either.
		std::vector<MpegDamagedPlace*> cuts;
		std::copy_if(takers.begin(), takers.end(), std::back_inserter(cuts),
		             [&](const MpegDamagedPlace* p) { return m.frame_bytes == 0 && p->bytes == 0 && mpeg_cut_whole_at(m, layout, *p); });
		if (cuts.size() == 1 && takers.size() > 1) {
			for (MpegDamagedPlace* p : takers) {
				const int64_t more = (p == cuts[0]) ? 0 : std::min<int64_t>(unplaced, std::llround(p->weight));
				p->lost += more;
				unplaced -= more;
			}
		}
		share_lost_by_weight(m, layout, (cuts.size() == 1) ? cuts : takers.empty() ? open
		                                                                           : takers,
		                     unplaced);
	}
	return layout;
}

MpegPlacement place_mpeg_output(const MpegFrames& m, const MpegLayout& layout)
{
	const bool info_flag = m.info_frames >= 0;
	MpegPlacement placed;
	placed.end_twice = layout.end_twice;
	placed.end_bytes = layout.end_bytes;
	placed.missing = info_flag ? std::max<int64_t>(0, unplaced_mpeg_frames(m, layout)) : 0;
	placed.tail_damaged_flag = m.tail > 0 && (info_flag ? placed.missing > 0 && !mpeg_tail_after_stream(m, placed.missing, false) : m.tail >= QUIET_TAIL_BYTES);
	placed.runs.resize(layout.runs.size());
	size_t next = 0;
	for (size_t i = 0; i < layout.runs.size(); ++i) {
		MpegPlacement::PlacedRun& out = placed.runs[i];
		out.run = layout.runs[i];
		out.twice = layout.twice[i];
		int64_t lost = 0;
		for (; next < layout.places.size() && layout.places[next].run == i; ++next) {
			const MpegDamagedPlace& p = layout.places[next];
			lost += p.lost;
			out.unknown_flag = out.unknown_flag || p.unknown_flag;
			out.shared_flag = out.shared_flag || p.shared_flag;
			const int64_t bytes = std::max<int64_t>(0, p.bytes - layout.twice_bytes[i]);
			out.damage_bytes += bytes;
			// Bytes no frame is counted for: put in, written twice, or not counted at all.
			const bool counted_flag = (p.counted_flag && !p.joined_flag && !p.copy_flag) || (info_flag && !p.counted_flag && p.lost > 0);
			const int64_t besides = out.run.cut_flag ? bytes : std::max<int64_t>(0, bytes - out.run.dropped_bytes);
			out.left_out_bytes += counted_flag ? 0 : info_flag ? bytes
			                                                   : besides;
		}
		out.first = (i == 0) ? lost : placed.runs[i - 1].first + layout.runs[i - 1].frames + lost;
		// A span written twice and nothing else between (whole frames, or a copy whose seam cut the
		// frame the run begins again whole): the frame before the run is the one the run's first
		// followed as written (its copy's bytes are its own), whatever the reservoir shows.
		const bool copy_only_flag = (out.twice > 0 && out.damage_bytes == 0) || (out.run.copy_len > 0 && out.damage_bytes + layout.twice_bytes[i] == out.run.copy_len);
		out.joined_flag = i > 0 && lost == 0 && (reservoir_joins(m.frames, layout.runs, i) || copy_only_flag);
		placed.start_flag = placed.start_flag || (i == 0 && (lost > 0 || out.damage_bytes > 0));
	}
	return placed;
}

MpegPlacement place_mpeg_runs(const MpegFrames& m, int64_t start)
{
	MpegLayout layout = drop_repeats(m);
	layout = measure_mpeg_places(m, std::move(layout), start);
	layout = split_at_reservoir_breaks(m, std::move(layout));
	layout = whole_frames_put_in(m, std::move(layout));
	layout = silent_copy_as_cut(m, std::move(layout));
	layout = unjoin_by_chance(m, std::move(layout));
	layout = split_at_unused_reservoir(m, std::move(layout));
	layout = reservoir_lost_frames(m, std::move(layout));
	layout = padding_lost_frames(m, std::move(layout));
	layout = share_lost_frames(m, std::move(layout));
	return place_mpeg_output(m, layout);
}

}  // namespace render
