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

// The owings before a run's first frame that its frames' padding agrees with, as a mask; 0 where
// none does (frames not padded by the rule).
uint64_t run_phases(const MpegFrames& m, const MpegFrames::Run& r, const PaddingRule& rule)
{
	uint64_t phases = 0;
	for (int64_t s0 = 0; s0 < rule.period; ++s0) {
		int64_t s = s0;
		bool agrees_flag = true;
		for (int64_t i = 0; i < r.frames && agrees_flag; ++i) {
			const int64_t pad = m.frames[r.first + size_t(i)].bytes - rule.base;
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

MpegLayout padding_lost_frames(const MpegFrames& m, MpegLayout layout)
{
	PaddingRule rule;
	const bool copies_flag = layout.end_twice > 0 || std::any_of(layout.twice.begin(), layout.twice.end(), [](int64_t t) { return t > 0; });
	// Bytes after the last frame that hold none may stand where frames were lost: the end takes what
	// the places do not. Not where the file is cut short inside a frame, which its leftover does not
	// measure either.
	if (m.info_frames < 0 || m.cut_flag || copies_flag || !padding_rule(m, rule) || layout.runs.empty()) {
		return layout;
	}
	// The places as counted; and the same with what the places counted open too, their least none:
	// bytes put in may hold a whole number of frames, a reservoir may go on by chance, and the
	// padding must tell those alike.
	std::vector<Before> before(layout.runs.size());
	std::vector<Before> doubting(layout.runs.size());
	size_t nbr_open = 0;
	int64_t extra = unplaced_mpeg_frames(m, layout);
	int64_t doubted = extra;
	for (MpegDamagedPlace& p : layout.places) {
		if (p.copy_flag || p.run >= before.size() || before[p.run].open != nullptr || doubting[p.run].open != nullptr) {
			return layout;
		}
		if (p.counted_flag) {
			before[p.run].fixed += p.lost;
			doubted += p.lost;
		} else {
			before[p.run].open = &p;
			before[p.run].least = p.known;
			extra -= p.known;
			doubted -= p.known;
			++nbr_open;
		}
		doubting[p.run].open = &p;
		doubting[p.run].least = p.counted_flag ? 0 : p.known;
	}
	// A file whose last frame is whole may have been cut short at its end too: the end is open
	// alike, where no place before the first run is (two places that take what is left share it as
	// they will), and then must take none.
	const bool end_flag = m.tail > 0 || doubting[0].open == nullptr;
	if (nbr_open < 2 || (m.tail > 0 && doubting[0].open != nullptr) || extra < 0 || doubted > 2 * rule.period) {
		return layout;
	}
	std::vector<uint64_t> phases;
	for (const MpegFrames::Run& r : layout.runs) {
		phases.push_back(run_phases(m, r, rule));
		if (r.frames == 0 || phases.back() == 0) {
			return layout;
		}
	}
	// One way to share, the same with the counts doubted; the end, where it is open, may take frames
	// only where bytes follow the last frame.
	std::vector<int64_t> shared;
	std::vector<int64_t> alone;
	if (!one_way_to_share(layout.runs, before, phases, rule, extra, end_flag, shared) || !one_way_to_share(layout.runs, doubting, phases, rule, doubted, end_flag, alone)
	    || (m.tail == 0 && doubting[0].open == nullptr && alone[0] > 0)) {
		return layout;
	}
	for (size_t r = 0; r < before.size(); ++r) {
		// Before the first run where no place is: what the end took.
		const bool end_flag_at = r == 0 && doubting[0].open == nullptr;
		const bool differ_flag = end_flag_at ? shared[0] != alone[0] : doubting[r].least + alone[r] != before[r].fixed + before[r].least + shared[r];
		if (differ_flag && (end_flag_at || doubting[r].open != nullptr)) {
			return layout;
		}
	}
	for (size_t r = 0; r < before.size(); ++r) {
		if (MpegDamagedPlace* p = before[r].open) {
			p->lost = before[r].least + shared[r];
			p->counted_flag = true;
			p->unknown_flag = false;
			// None lost there: its bytes were put in, and are told as those of a place the
			// reservoir goes on across are.
			p->joined_flag = p->lost == 0;
		}
	}
	return layout;
}

}  // namespace render
