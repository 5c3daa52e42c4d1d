// Placing a damaged MPEG file's runs of frames (see MpegPlacement.h). The frames lost at each place
// are counted by what the file tells:
// - of one bit rate, the frames the bytes of an overwritten span hold, when they hold a whole
//   number of them (a span of another length is bytes put in, or cut out with the frames about it);
// - a reservoir that goes on unbroken across the bytes: none were lost, the bytes were put in;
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
#include <utility>

namespace render {

namespace {

using MpegFrameList = std::vector<MpegFrames::Frame>;
using MpegRunList = std::vector<MpegFrames::Run>;

// The bytes of `count` frames from `first`.
int64_t mpeg_bytes_of(const MpegFrameList& frames, size_t first, int64_t count)
{
	int64_t n = 0;
	for (size_t t = first; t < first + size_t(count); ++t) {
		n += frames[t].bytes;
	}
	return n;
}

// How many frames at the start of `run` repeat the last ones of `before`, byte for byte: a span
// written twice (a copy's seam breaks the headers there). `before` may end with the frame the copy's
// seam cut, which begins as the copy's frame after the repeated ones does: it is counted with them
// (and `cut_flag` set). A repeat of frames that repeat each other already (digital silence) is none.
int64_t repeated_head(const MpegFrameList& frames, const MpegFrames::Run& before, const MpegFrames::Run& run, bool& cut_flag)
{
	cut_flag = false;
	if (before.frames == 0 || run.frames == 0) {
		return 0;
	}
	const MpegFrames::Frame& last = frames[before.first + size_t(before.frames) - 1];
	for (const bool seam_flag : {false, true}) {
		const int64_t whole = before.frames - (seam_flag ? 1 : 0);
		for (int64_t k = std::min(whole, run.frames - (seam_flag ? 1 : 0)); k >= (seam_flag ? 0 : 1); --k) {
			const size_t from = before.first + size_t(whole - k);
			bool same_flag = !seam_flag
			                 || (frames[run.first + size_t(k)].head_hash == last.head_hash && frames[run.first + size_t(k)].bytes == last.bytes
			                     && frames[run.first + size_t(k)].hash != last.hash);
			bool alike_flag = !seam_flag || k == 0;
			for (int64_t t = 0; t < k && same_flag; ++t) {
				same_flag = frames[from + size_t(t)].hash == frames[run.first + size_t(t)].hash;
				alike_flag = alike_flag && (from + size_t(t) == 0 || frames[from + size_t(t)].hash == frames[from + size_t(t) - 1].hash);
			}
			if (same_flag) {
				cut_flag = seam_flag;
				return alike_flag && !seam_flag ? 0 : k;
			}
		}
	}
	cut_flag = false;
	return 0;
}

// The first of `count` frames in `run` that repeat the `count` before them byte for byte (frames
// written twice with no break in their headers), or -1; as above, not where those repeat each other.
int64_t repeated_block(const MpegFrameList& frames, const MpegFrames::Run& run, int64_t count)
{
	int64_t same = 0;
	for (int64_t j = count; j < run.frames; ++j) {
		const size_t at = run.first + size_t(j);
		same = (frames[at].hash == frames[at - size_t(count)].hash) ? same + 1 : 0;
		if (same == count) {
			const size_t from = at + 1 - size_t(count);
			bool alike_flag = true;
			for (size_t t = from; t <= at && alike_flag; ++t) {
				alike_flag = frames[t].hash == frames[t - 1].hash;
			}
			if (!alike_flag) {
				return int64_t(from - run.first);
			}
		}
	}
	return -1;
}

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

// Whether the reservoir goes on unbroken from run i - 1 into run i.
bool reservoir_joins(const MpegFrameList& frames, const MpegRunList& runs, size_t i)
{
	if (runs[i - 1].frames == 0 || runs[i].frames == 0) {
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

// Where the file's end lost frames: it is cut short, or bytes that hold none follow the last.
bool mpeg_end_lost(const MpegFrames& m)
{
	return m.cut_flag || m.tail > 0;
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

MpegLayout drop_seam_repeats(const MpegFrames& m)
{
	MpegLayout layout;
	layout.runs = m.runs;
	layout.twice.assign(m.runs.size(), 0);
	layout.twice_bytes.assign(m.runs.size(), 0);
	for (size_t i = 1; i < layout.runs.size(); ++i) {
		bool cut_flag = false;
		int64_t& twice = layout.twice[i];
		int64_t& twice_bytes = layout.twice_bytes[i];
		twice = repeated_head(m.frames, layout.runs[i - 1], layout.runs[i], cut_flag);
		MpegFrames::Run& r = layout.runs[i];
		twice_bytes = mpeg_bytes_of(m.frames, r.first, twice);
		r.first += size_t(twice);
		r.frames -= twice;
		r.pos = (r.frames > 0) ? m.frames[r.first].pos : r.end;
		if (cut_flag && layout.runs[i - 1].frames > 1 && r.frames > 0) {
			// The frame the seam cut is read from the copy, whole.
			MpegFrames::Run& before = layout.runs[i - 1];
			--before.frames;
			before.end = m.frames[before.first + size_t(before.frames)].pos;
			twice_bytes += mpeg_bytes_of(m.frames, before.first + size_t(before.frames), 1);
			++twice;
		}
	}
	return layout;
}

MpegLayout drop_end_copy(MpegLayout layout)
{
	if (layout.runs.size() > 1 && layout.runs.back().frames == 0) {
		layout.end_twice = layout.twice.back();
		layout.end_bytes = layout.runs.back().pos - layout.runs[layout.runs.size() - 2].end;
		layout.runs.pop_back();
		layout.twice.pop_back();
		layout.twice_bytes.pop_back();
	}
	return layout;
}

MpegLayout drop_aligned_repeat(const MpegFrames& m, MpegLayout layout)
{
	const int64_t extra = (m.info_frames >= 0) ? layout.get_frames() - m.info_frames : 0;
	for (size_t i = 0; extra > 0 && i < layout.runs.size(); ++i) {
		const int64_t j = repeated_block(m.frames, layout.runs[i], extra);
		if (j >= 0) {
			split_mpeg_run(m.frames, layout, i, j);
			MpegFrames::Run& r = layout.runs[i + 1];
			layout.twice[i + 1] = extra;
			layout.twice_bytes[i + 1] = mpeg_bytes_of(m.frames, r.first, extra);
			r.first += size_t(extra);
			r.frames -= extra;
			r.pos = (r.frames > 0) ? m.frames[r.first].pos : r.end;
			break;
		}
	}
	return layout;
}

MpegLayout measure_mpeg_places(const MpegFrames& m, MpegLayout layout, int64_t start)
{
	const bool info_flag = m.info_frames >= 0;
	layout.places.clear();
	for (size_t i = 0; i < layout.runs.size(); ++i) {
		const MpegFrames::Run& r = layout.runs[i];
		const int64_t twice = layout.twice[i];
		const int64_t bytes = r.pos - ((i == 0) ? start : layout.runs[i - 1].end);
		if (bytes <= 0 && twice == 0) {
			continue;
		}
		MpegDamagedPlace p{i, std::max<int64_t>(0, bytes), 0.0, 0, 0, false};
		const int64_t whole = whole_mpeg_frames(m, p.bytes);
		if (whole > 0 && twice == 0) {
			p.lost = whole;
			p.counted_flag = true;
		} else if (twice > 0) {
			p.counted_flag = true;
		} else if (i > 0 && r.dropped == 0 && reservoir_joins(m.frames, layout.runs, i)) {
			p.counted_flag = true;
			p.joined_flag = true;
			p.weight = double(p.bytes) * frames_per_byte(m.frames, layout.runs, i);
		} else {
			// Frames whose headers are whole but which are dropped count one each; the bytes
			// besides them are measured by the frames about them. Without an info frame to count
			// by, what is known is counted.
			p.known = r.dropped;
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

MpegLayout unjoin_by_chance(const MpegFrames& m, MpegLayout layout)
{
	if (m.info_frames < 0 || mpeg_end_lost(m)) {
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
		measured += best->weight;
	}
	return layout;
}

MpegLayout split_at_reservoir_breaks(const MpegFrames& m, MpegLayout layout)
{
	const bool open_flag = std::any_of(layout.places.begin(), layout.places.end(), [](const MpegDamagedPlace& p) { return !p.counted_flag; });
	if (m.info_frames < 0 || unplaced_mpeg_frames(m, layout) <= 0 || mpeg_end_lost(m) || open_flag) {
		return layout;
	}
	// Where the reservoir breaks (a frame's data would begin inside the one before's); or, in a file
	// of an encoder that never leaves any of it unused, where it once does.
	std::vector<std::pair<size_t, int64_t>> breaks;
	std::pair<size_t, int64_t> loose{0, 0};
	int64_t nbr_loose = 0;
	for (size_t i = 0; i < layout.runs.size(); ++i) {
		for (int64_t j = 1; j < layout.runs[i].frames; ++j) {
			const size_t at = layout.runs[i].first + size_t(j);
			const int64_t gap = mpeg_reservoir_gap(m.frames[at - 1], m.frames[at]);
			if (gap != INT64_MIN && gap < 0) {
				breaks.push_back({i, j});
			} else if (gap != INT64_MIN && gap >= 8 && nbr_loose++ == 0) {
				loose = {i, j};
			}
		}
	}
	if (breaks.empty() && nbr_loose == 1) {
		breaks.push_back(loose);
	}
	for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
		split_mpeg_run(m.frames, layout, it->first, it->second);
		for (MpegDamagedPlace& p : layout.places) {
			p.run += (p.run > it->first) ? 1 : 0;
		}
		layout.places.push_back({it->first + 1, 0, 0.0, 0, 0, false});
	}
	std::sort(layout.places.begin(), layout.places.end(), [](const MpegDamagedPlace& a, const MpegDamagedPlace& b) { return a.run < b.run; });
	return layout;
}

MpegLayout share_lost_frames(const MpegFrames& m, MpegLayout layout)
{
	int64_t unplaced = unplaced_mpeg_frames(m, layout);
	std::vector<MpegDamagedPlace*> open;
	double weights = 0.0;
	for (MpegDamagedPlace& p : layout.places) {
		if (!p.counted_flag) {
			open.push_back(&p);
			weights += p.weight;
		}
	}
	if (m.info_frames < 0 || unplaced <= 0 || open.empty()) {
		return layout;
	}
	// The frames known to be lost first.
	for (MpegDamagedPlace* p : open) {
		p->lost = std::min(unplaced, p->known);
		unplaced -= p->lost;
	}
	if (mpeg_end_lost(m)) {
		// What the file's end lost is not known: each place its own measure, the rest there.
		for (MpegDamagedPlace* p : open) {
			const int64_t more = std::min<int64_t>(unplaced, std::llround(p->weight));
			p->lost += more;
			unplaced -= more;
		}
	} else if (unplaced > 0) {
		// Shared by weight, the largest remainders rounded up; by count where nothing measures.
		std::vector<std::pair<double, MpegDamagedPlace*>> rest;
		int64_t given = 0;
		for (MpegDamagedPlace* p : open) {
			const double share = (weights > 0.0) ? double(unplaced) * p->weight / weights : double(unplaced) / double(open.size());
			p->lost += int64_t(share);
			given += int64_t(share);
			rest.push_back({share - std::floor(share), p});
		}
		std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
		for (size_t i = 0; given < unplaced; ++i, ++given) {
			++rest[i % rest.size()].second->lost;
		}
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
	placed.tail_damaged_flag = m.tail > 0 && (info_flag ? placed.missing > 0 : m.tail >= QUIET_TAIL_BYTES);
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
			const int64_t bytes = std::max<int64_t>(0, p.bytes - layout.twice_bytes[i]);
			out.damage_bytes += bytes;
			// Bytes no frame is counted for: put in, written twice, or not counted at all.
			const bool counted_flag = (p.counted_flag && !p.joined_flag && out.twice == 0) || (info_flag && !p.counted_flag && p.lost > 0);
			const int64_t besides = out.run.cut_flag ? bytes : std::max<int64_t>(0, bytes - out.run.dropped_bytes);
			out.left_out_bytes += counted_flag ? 0 : info_flag ? bytes
			                                                   : besides;
		}
		out.first = (i == 0) ? lost : placed.runs[i - 1].first + layout.runs[i - 1].frames + lost;
		out.joined_flag = i > 0 && lost == 0 && reservoir_joins(m.frames, layout.runs, i);
		placed.start_flag = placed.start_flag || (i == 0 && (lost > 0 || out.damage_bytes > 0));
	}
	return placed;
}

MpegPlacement place_mpeg_runs(const MpegFrames& m, int64_t start)
{
	MpegLayout layout = drop_seam_repeats(m);
	layout = drop_end_copy(std::move(layout));
	layout = drop_aligned_repeat(m, std::move(layout));
	layout = measure_mpeg_places(m, std::move(layout), start);
	layout = unjoin_by_chance(m, std::move(layout));
	layout = split_at_reservoir_breaks(m, std::move(layout));
	layout = share_lost_frames(m, std::move(layout));
	return place_mpeg_output(m, layout);
}

}  // namespace render
