// What each place lost, told by the padding of frames of one bit rate whose frames do not hold a
// whole number of bytes (44.1 kHz and its halves): an encoder pads them by a fixed rule, a byte
// whenever what it owes reaches one, so the padding of the frames of a run tells where that run's
// frames stood in the stream, modulo the rule's period. Across a place, the frames lost there are
// told so, modulo the period; with the count of all lost, where only one way to share it agrees
// with every run's padding, that is what each place lost.
#include "tools/render/MpegPlacement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

namespace render {

namespace {

// The padding rule in its smallest terms: a frame's owing goes down by `step` each frame, a byte
// is padded where it would go below zero (it goes up by `period` then).
struct PaddingRule {
	int64_t base = 0;  // a frame's bytes unpadded
	int64_t step = 0;
	int64_t period = 0;
};

// Longest period looked at: that of 44.1 kHz and its halves is 49 or less.
constexpr int64_t MOST_PERIOD = 64;

bool padding_rule(const MpegFrames& m, PaddingRule& rule)
{
	if (m.frame_bytes <= 0 || m.mean_num <= 0 || m.mean_den <= 1 || (m.frame_samples != 1152 && m.frame_samples != 576)) {
		return false;
	}
	const int64_t rest = m.mean_num % m.mean_den;
	if (rest == 0) {
		return false;
	}
	const int64_t g = std::gcd(rest, m.mean_den);
	rule.base = m.mean_num / m.mean_den;
	rule.step = rest / g;
	rule.period = m.mean_den / g;
	return rule.period <= MOST_PERIOD;
}

// The owings before frame `first` of the map that the padding of `frames` frames from it agrees
// with, as a mask; 0 where none does (frames not padded by the rule, or frames cut out between).
uint64_t span_phases(const MpegFrames& m, size_t first, int64_t frames, const PaddingRule& rule)
{
	uint64_t phases = 0;
	for (int64_t s0 = 0; s0 < rule.period; ++s0) {
		int64_t s = s0;
		bool agrees_flag = true;
		for (int64_t i = 0; i < frames && agrees_flag; ++i) {
			const int64_t pad = m.frames[first + size_t(i)].bytes - rule.base;
			agrees_flag = pad == ((s < rule.step) ? 1 : 0);
			s = (s - rule.step % rule.period + rule.period) % rule.period;
		}
		phases |= agrees_flag ? (uint64_t(1) << s0) : 0;
	}
	return phases;
}

// The owing after `frames` frames from owing s.
int64_t owing_after(const PaddingRule& rule, int64_t s, int64_t frames)
{
	const int64_t down = (frames % rule.period) * rule.step % rule.period;
	return (s - down + rule.period) % rule.period;
}

// The most frames of r, from its first on (or back from its last, `back_flag`), whose padding agrees
// with one owing.
int64_t agreeing_frames(const MpegFrames& m, const MpegFrames::Run& r, const PaddingRule& rule, bool back_flag)
{
	int64_t most = 0;
	for (int64_t s0 = 0; s0 < rule.period; ++s0) {
		int64_t s = s0;  // before the frame looked at
		int64_t k = 0;
		for (; k < r.frames; ++k) {
			const int64_t i = back_flag ? r.frames - 1 - k : k;
			if (m.frames[r.first + size_t(i)].bytes - rule.base != ((s < rule.step) ? 1 : 0)) {
				break;
			}
			s = (s + (back_flag ? rule.step : rule.period - rule.step)) % rule.period;
		}
		most = std::max(most, k);
	}
	return most;
}

// The runs as the padding reads them: a run whose padding agrees with no owing had whole frames cut
// out inside it where the reservoir goes on by chance, and is read as two, an open place between
// them (`inside`), where its frames from the first on agree with one owing and those to its last
// with another. The frames between, which agree with both, tell nothing: the first part counts them
// but does not judge them, for the break may lie before them. `of`: each one's run in the layout.
struct PaddedRuns {
	std::vector<MpegFrames::Run> runs;
	std::vector<uint64_t> phases;
	std::vector<bool> inside;
	std::vector<size_t> of;
};

bool padded_runs(const MpegFrames& m, const std::vector<MpegFrames::Run>& runs, const PaddingRule& rule, PaddedRuns& out)
{
	for (size_t i = 0; i < runs.size(); ++i) {
		const MpegFrames::Run& r = runs[i];
		// The encoder's rule starts with its step owed before the stream's first frame: a run that
		// begins right after the info frame, and agrees, stood there.
		const uint64_t start = (i == 0 && r.first == 0 && r.pos == m.info_end) ? uint64_t(1) << rule.step : 0;
		const auto from_start = [start](uint64_t phases) { return ((phases & start) != 0) ? start : phases; };
		const uint64_t phases = from_start(span_phases(m, r.first, r.frames, rule));
		if (r.frames == 0) {
			return false;
		}
		if (phases != 0) {
			out.runs.push_back(r);
			out.phases.push_back(phases);
			out.inside.push_back(false);
			out.of.push_back(i);
			continue;
		}
		// The frames up to `agreed` agree; those from `after` on do: the break lies between.
		const int64_t agreed = agreeing_frames(m, r, rule, false);
		const int64_t after = r.frames - agreeing_frames(m, r, rule, true);
		if (agreed == 0 || after == r.frames || after > agreed) {
			return false;  // a frame no owing pads so, or more than one break
		}
		MpegFrames::Run head = r;
		head.frames = agreed;
		MpegFrames::Run tail = r;
		tail.first = r.first + size_t(agreed);
		tail.frames = r.frames - agreed;
		out.runs.push_back(head);
		out.phases.push_back(from_start(span_phases(m, r.first, after, rule)));
		out.inside.push_back(false);
		out.of.push_back(i);
		out.runs.push_back(tail);
		out.phases.push_back(span_phases(m, tail.first, tail.frames, rule));
		out.inside.push_back(true);
		out.of.push_back(i);
	}
	return true;
}

// A place before each run: the frames counted lost there (fixed), or the one open place there and
// the least it lost.
struct Before {
	int64_t fixed = 0;
	int64_t least = 0;
	MpegDamagedPlace* open = nullptr;
};

// The ways to share `extra` frames among the open places past their least, from the first run's
// owing s0, each run's padding agreeing: 0, 1 or 2 (more); `lost` the frames lost at each run's
// place where there is one way. The place before the first run, where open, takes what is left, or
// the file's end where it may have lost frames (end_flag).
int ways_to_share(const std::vector<MpegFrames::Run>& runs, const std::vector<Before>& before, const std::vector<uint64_t>& phases, const PaddingRule& rule, int64_t s0, int64_t extra,
                  bool end_flag, std::vector<int64_t>& lost)
{
	const size_t n = runs.size();
	const size_t width = size_t(extra) + 1;
	// ways[r][e]: the ways to reach run r with e of the extra frames given; from[r][e]: e before it.
	std::vector<std::vector<int>> ways(n, std::vector<int>(width, 0));
	std::vector<std::vector<int64_t>> from(n, std::vector<int64_t>(width, -1));
	ways[0][0] = 1;
	// The frames from the first run's first to each run's, less the extra given.
	std::vector<int64_t> passed(n, 0);
	for (size_t r = 1; r < n; ++r) {
		passed[r] = passed[r - 1] + runs[r - 1].frames + before[r].fixed + before[r].least;
		for (size_t e = 0; e < width; ++e) {
			const int64_t most = (before[r].open != nullptr) ? int64_t(width) - 1 - int64_t(e) : 0;
			for (int64_t x = 0; ways[r - 1][e] > 0 && x <= most; ++x) {
				const size_t to = e + size_t(x);
				if (((phases[r] >> owing_after(rule, s0, passed[r] + int64_t(to))) & 1) == 0) {
					continue;
				}
				ways[r][to] = std::min(2, ways[r][to] + ways[r - 1][e]);
				from[r][to] = int64_t(e);
			}
		}
	}
	const bool free_flag = before[0].open != nullptr || end_flag;
	int total = 0;
	size_t end = 0;
	for (size_t e = 0; e < width; ++e) {
		if ((free_flag || e + 1 == width) && ways[n - 1][e] > 0) {
			total = std::min(2, total + ways[n - 1][e]);
			end = e;
		}
	}
	if (total != 1) {
		return total;
	}
	lost.assign(n, 0);
	lost[0] = int64_t(width) - 1 - int64_t(end);
	for (size_t r = n - 1; r > 0; --r) {
		const size_t e = size_t(from[r][end]);
		lost[r] = int64_t(end - e);
		end = e;
	}
	return 1;
}

// The one way to share `extra` frames among `before`'s open places (as ways_to_share), whatever the
// first run's owing of those its padding agrees with; false where there is none or more.
bool one_way_to_share(const std::vector<MpegFrames::Run>& runs, const std::vector<Before>& before, const std::vector<uint64_t>& phases, const PaddingRule& rule, int64_t extra,
                      bool end_flag, std::vector<int64_t>& shared)
{
	shared.clear();
	for (int64_t s0 = 0; s0 < rule.period; ++s0) {
		std::vector<int64_t> lost;
		const int ways = ((phases[0] >> s0) & 1) != 0 ? ways_to_share(runs, before, phases, rule, s0, extra, end_flag, lost) : 0;
		if (ways > 1 || (ways == 1 && !shared.empty() && lost != shared)) {
			return false;
		}
		shared = (ways == 1) ? lost : shared;
	}
	return !shared.empty();
}

}  // namespace

std::pair<size_t, int64_t> padding_copy(const MpegFrames& m, const std::vector<size_t>& frames, int64_t most)
{
	PaddingRule rule;
	const size_t n = frames.size();
	if (n == 0 || !padding_rule(m, rule)) {
		return {0, 0};
	}
	const auto pad_of = [&](size_t i) { return m.frames[frames[i]].bytes - rule.base; };
	// fits[s][i]: the frames from the i-th to the last agree with owing s before the i-th.
	std::vector<std::vector<char>> fits(size_t(rule.period), std::vector<char>(n + 1, 1));
	for (size_t i = n; i-- > 0;) {
		for (int64_t s = 0; s < rule.period; ++s) {
			const int64_t next = (s - rule.step + rule.period) % rule.period;
			fits[size_t(s)][i] = pad_of(i) == ((s < rule.step) ? 1 : 0) && fits[size_t(next)][i + 1] != 0;
		}
	}
	const auto alike = [&](size_t a, size_t b, int64_t k) {
		for (int64_t t = 0; t < k; ++t) {
			if (m.frames[frames[a + size_t(t)]].hash != m.frames[frames[b + size_t(t)]].hash) {
				return false;
			}
		}
		return true;
	};
	std::pair<size_t, int64_t> best{0, 0};
	for (int64_t s0 = 0; s0 < rule.period; ++s0) {
		if (fits[size_t(s0)][0] != 0) {
			return {0, 0};  // the padding agrees: nothing written twice breaks it
		}
	}
	// The fewest frames written again right after themselves whose leaving out lets one owing agree
	// with them all: from each owing, the second writing begins where the frames stop agreeing with
	// it or before, the nearest there (frames alike, a pause's, written twice anywhere among them read
	// the same).
	for (int64_t s0 = 0; s0 < rule.period; ++s0) {
		size_t agreed = 0;
		for (int64_t s = s0; agreed < n && pad_of(agreed) == ((s < rule.step) ? 1 : 0); ++agreed) {
			s = (s - rule.step + rule.period) % rule.period;
		}
		for (int64_t k = 1; k <= most && (best.second == 0 || k < best.second); ++k) {
			for (size_t y = std::min(agreed, n - std::min(n, size_t(k))); y >= size_t(k) && y > 0; --y) {
				if (fits[size_t(owing_after(rule, s0, int64_t(y)))][y + size_t(k)] != 0 && alike(y - size_t(k), y, k)) {
					best = {y, k};
					break;
				}
			}
		}
	}
	// Only where one owing alone agrees so, with a whole period of frames on each side: in a short
	// run, whose padding few unpadded frames tell, whole frames cut out whose reservoir goes on, or
	// other damage, read so too.
	const size_t period = size_t(rule.period);
	best = (best.first >= period && best.first + size_t(best.second) + period <= n) ? best : std::pair<size_t, int64_t>{0, 0};
	int owings = 0;
	for (int64_t s0 = 0; s0 < rule.period && best.second > 0; ++s0) {
		size_t agreed = 0;
		for (int64_t s = s0; agreed < best.first && pad_of(agreed) == ((s < rule.step) ? 1 : 0); ++agreed) {
			s = (s - rule.step + rule.period) % rule.period;
		}
		owings += (agreed == best.first && fits[size_t(owing_after(rule, s0, int64_t(best.first)))][best.first + size_t(best.second)] != 0) ? 1 : 0;
	}
	return (owings == 1) ? best : std::pair<size_t, int64_t>{0, 0};
}

MpegLayout padding_lost_frames(const MpegFrames& m, MpegLayout layout)
{
	PaddingRule rule;
	PaddedRuns pr;
	// Bytes after the last frame that hold none may stand where frames were lost: the end takes what
	// the places do not. Not where the file is cut short inside a frame, which its leftover does not
	// measure either.
	if (m.info_frames < 0 || m.cut_flag || !padding_rule(m, rule) || layout.runs.empty() || !padded_runs(m, layout.runs, rule, pr)) {
		return layout;
	}
	// The places as counted; and the same with what the places counted open too, their least none:
	// bytes put in may hold a whole number of frames, a reservoir may go on by chance, and the
	// padding must tell those alike. A break inside a run lost one frame at least, counted or not.
	const size_t n = pr.runs.size();
	std::vector<Before> before(n);
	std::vector<Before> doubting(n);
	std::vector<size_t> at(layout.runs.size(), 0);  // each run's first part among pr's
	std::vector<MpegDamagedPlace> breaks(n, MpegDamagedPlace{0, 0, 0.0, 0, 1, false});
	size_t nbr_open = 0;
	int64_t extra = unplaced_mpeg_frames(m, layout);
	for (size_t r = n; r-- > 0;) {
		at[pr.of[r]] = r;
		if (pr.inside[r]) {
			before[r] = Before{0, 1, &breaks[r]};
			doubting[r] = before[r];
			extra -= 1;
			++nbr_open;
		}
	}
	int64_t doubted = extra;
	for (MpegDamagedPlace& p : layout.places) {
		if (p.run >= at.size() || before[at[p.run]].open != nullptr || doubting[at[p.run]].open != nullptr) {
			return layout;
		}
		// A span written twice, read once, joins the frames about it as they were written: none was
		// lost there, however the counts are doubted.
		if (p.copy_flag) {
			continue;
		}
		Before& b = before[at[p.run]];
		if (p.counted_flag) {
			b.fixed += p.lost;
			doubted += p.lost;
		} else {
			b.open = &p;
			b.least = p.known;
			extra -= p.known;
			doubted -= p.known;
			++nbr_open;
		}
		doubting[at[p.run]] = Before{0, p.counted_flag ? 0 : p.known, &p};
	}
	// A file whose last frame is whole may have been cut short at its end too: the end is open
	// alike, where no place before the first run is (two places that take what is left share it as
	// they will), and then must take none.
	const bool end_flag = m.tail > 0 || doubting[0].open == nullptr;
	if (nbr_open < 2 || (m.tail > 0 && doubting[0].open != nullptr) || extra < 0 || doubted > 2 * rule.period) {
		return layout;
	}
	// One way to share, the same with the counts doubted; the end, where it is open, may take frames
	// only where bytes follow the last frame.
	std::vector<int64_t> shared;
	std::vector<int64_t> alone;
	if (!one_way_to_share(pr.runs, before, pr.phases, rule, extra, end_flag, shared) || !one_way_to_share(pr.runs, doubting, pr.phases, rule, doubted, end_flag, alone)
	    || (m.tail == 0 && doubting[0].open == nullptr && alone[0] > 0)) {
		return layout;
	}
	for (size_t r = 0; r < n; ++r) {
		// Before the first run where no place is: what the end took.
		const bool end_flag_at = r == 0 && doubting[0].open == nullptr;
		const bool differ_flag = end_flag_at ? shared[0] != alone[0] : doubting[r].least + alone[r] != before[r].fixed + before[r].least + shared[r];
		if (differ_flag && (end_flag_at || doubting[r].open != nullptr)) {
			return layout;
		}
	}
	for (size_t r = 0; r < n; ++r) {
		if (MpegDamagedPlace* p = before[r].open; p != nullptr && !pr.inside[r]) {
			p->lost = before[r].least + shared[r];
			p->counted_flag = true;
			p->unknown_flag = false;
			// None lost there: its bytes were put in, and are told as those of a place the
			// reservoir goes on across are.
			p->joined_flag = p->lost == 0;
		}
	}
	// What a break inside a run lost, the padding does not tell where: it goes to the place after
	// that run (the frames between come early by it), or stays unplaced after the last.
	for (size_t r = 0; r < n; ++r) {
		const auto next = std::find_if(layout.places.begin(), layout.places.end(), [&](const MpegDamagedPlace& p) { return p.run == pr.of[r] + 1; });
		if (pr.inside[r] && next != layout.places.end()) {
			next->lost += before[r].least + shared[r];
			next->joined_flag = false;
		}
	}
	return layout;
}

int64_t whole_mpeg_frames(const MpegFrames& m, int64_t bytes)
{
	// Frames of one bit rate are of a size, or one byte more where the encoder pads them to keep
	// the rate: n of them take the mean size n times to within a byte (exactly where a bit rate of the
	// table pads none).
	const int64_t n = (m.frame_bytes > 0 && m.mean_num > 0) ? (bytes * m.mean_den + m.mean_num / 2) / m.mean_num : 0;
	const int64_t slack = (m.mean_den > 1 && m.mean_num % m.mean_den == 0) ? 0 : m.mean_den;
	return (n > 0 && std::abs(bytes * m.mean_den - n * m.mean_num) <= slack) ? n : 0;
}

}  // namespace render
