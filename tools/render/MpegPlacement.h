// Where the frames of a damaged MPEG file lie in its output: the runs of its frame map (MpegFrames.h)
// placed one after another, after the frames lost before each, which are counted where the file tells
// how many; frames the file holds twice read once. Computed from the map alone, without decoding,
// step by step: each step a function of the map and what the steps before it found.
#pragma once

#include "tools/render/MpegFrames.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace render {

// The answer: each run of frames as read (the map's, less frames it holds twice, split where frames
// were cut out of one) with its place, and what was lost at the file's end.
struct MpegPlacement {
	struct PlacedRun {
		MpegFrames::Run run;
		int64_t first = 0;  // where its first frame lies in the output, in frames of the file
		int64_t damage_bytes = 0;  // the bytes of damage before it (not whole frames written twice)
		int64_t left_out_bytes = 0;  // those of them for which no frame is counted, left out
		int64_t twice = 0;  // the frames written twice before it, which are read once
		bool joined_flag = false;  // the reservoir goes on into it, no frame lost before it
		// Frames were lost before it that the file does not count: `first` is a guess (what the
		// info frame counts lost shared by the time the bytes take, or none).
		bool unknown_flag = false;
		// What was lost before it is its share of what the count leaves for two places or more,
		// shared by a guess: the frames between those places may lie off by up to that count.
		bool shared_flag = false;
	};
	std::vector<PlacedRun> runs;
	// Frames written twice after the last run, read once, and the bytes before them.
	int64_t end_twice = 0;
	int64_t end_bytes = 0;
	// Frames the info frame counts that were lost where no run or damaged place shows them: at the
	// file's end (cut short, or damaged to it), or cut out whole where the reservoir does not tell,
	// which the file does not tell from a file cut short at a frame's end.
	int64_t missing = 0;
	bool tail_damaged_flag = false;  // what follows the last frame is damage, not a tag or padding
	bool start_flag = false;  // damage before the first run: it is read as the others are
};

// The placement of m's runs, the audio starting at `start` (after an info frame, or the tags before
// the frames): the steps below one after another.
MpegPlacement place_mpeg_runs(const MpegFrames& m, int64_t start);

// The frames of the MPEG file at fd, of `size` bytes, whose decoder takes its first frame at `first`,
// mapped from where its audio starts, and placed; whole_flag: one run and nothing lost before or
// after it, which its decoder reads as it is (an info frame whose header is damaged, or which counts
// nothing, makes none whole: its decoder would not take it for one).
struct MpegFilePlacement {
	MpegFrames map;
	MpegPlacement placement;
	bool whole_flag = true;
	bool info_rebuilt_flag = false;  // the info frame's header was damaged: its decoder never saw it
	bool joined_late_flag = false;  // the file begins inside a frame: a stream joined late
};
// start: where a container's audio data begins (else after the ID3 tags); counted_samples: the
// samples a container counts, taken where no info frame counts them; counted_bytes: the bytes the
// container gives its audio data (a file cut short holds fewer), else -1.
MpegFilePlacement place_mpeg_file(int fd, int64_t size, int64_t first, int64_t start = -1, int64_t counted_samples = 0, int64_t counted_bytes = -1);

// A place before a run where frames were lost or bytes put in, as measured.
struct MpegDamagedPlace {
	size_t run;  // the run it comes before
	int64_t bytes;  // of damage there
	double weight;  // the frames its bytes would take, measured by the frames about them
	int64_t lost;  // the frames counted lost there
	int64_t known;  // frames known to be lost there: dropped whole
	bool counted_flag;  // what was lost there is counted: whole frames, frames written twice, or none
	bool copy_flag = false;  // a span written twice lies there: nothing was lost
	bool joined_flag = false;  // counted none lost: the reservoir goes on across its bytes
	bool unknown_flag = false;  // `lost` is a guess: the file does not count what was lost there
	bool shared_flag = false;  // `lost` is its share, a guess, of what the count leaves for two places or more
};

// What the steps find on the way: the runs as read, with the frames written twice before each (read
// once) and their bytes, those at the end; and, once measured, the damaged places in the order of
// the runs.
struct MpegLayout {
	std::vector<MpegFrames::Run> runs;
	std::vector<int64_t> twice;
	std::vector<int64_t> twice_bytes;
	int64_t end_twice = 0;
	int64_t end_bytes = 0;
	std::vector<MpegDamagedPlace> places;
	int64_t get_frames() const;  // in every run
};

// Spans written twice: the frames that repeat, byte for byte, as many just before them (but where
// those are alike the frames before or after them, as digital silence's are), read once. A run they
// leave empty at the end is told there.
MpegLayout drop_repeats(const MpegFrames& m);
// The places before each run where frames were lost or bytes put in (that after `start` too), each
// with its bytes, and the frames lost there where the file tells (see MpegPlacement.cpp).
MpegLayout measure_mpeg_places(const MpegFrames& m, MpegLayout layout, int64_t start);
// The frames the info frame counts that no run holds and no place has counted: 0 without one.
int64_t unplaced_mpeg_frames(const MpegFrames& m, const MpegLayout& layout);
// A cut inside digital silence, whose frames are alike, leaves bytes that repeat a frame's length on,
// as a span written twice does: where the info frame counts frames missing, nothing was read twice
// there and no other place is open (but one whose bytes after a whole frame measure none, or fewer
// than the copy's, or frames cut short in frames of one bit rate, where the count misses more than
// they lost), the file not cut short, the one such place taken for a copy is taken for a cut, where
// the cut would be the shorter story (beside bytes put in, than a cut that left them; beside bytes
// after the last frame, than a copy and a frame lost under them).
MpegLayout silent_copy_as_cut(const MpegFrames& m, MpegLayout layout);
// A reservoir that goes on across bytes that overwrote frames now and then, by chance: where the info
// frame counts more lost than the places measure, such a place whose bytes hold about what is missing
// is taken for one where frames were lost.
MpegLayout unjoin_by_chance(const MpegFrames& m, MpegLayout layout);
// Frames cut out whole: the runs split where the reservoir breaks, each split a place of its own.
MpegLayout split_at_reservoir_breaks(const MpegFrames& m, MpegLayout layout);
// Bytes of a whole number of frames of one bit rate, no frame dropped there, where the info frame
// counts the frames, taken for bytes put in rather than frames overwritten where the count says those
// counted are too many, or leaves theirs to another place open, and the reservoir goes on
// across them into data the frame after takes from before itself (in a pause, where it tells
// nothing, where the count says exactly those are too many). Before the first frame, after the info
// frame: where the first is the song's (its data begin in itself) and another place is open. Zeros
// are written over frames, not put in: where the reservoir goes on across them, it does so by chance.
MpegLayout whole_frames_put_in(const MpegFrames& m, MpegLayout layout);
// Where nothing else shows frames the info frame counts lost, and the reservoir an encoder leaves
// unused now and then is so once in the file: split there, a place whose loss is a guess. (Bytes
// after the last frame, fewer than the stream lacks of those it counts, were written after it.)
MpegLayout split_at_unused_reservoir(const MpegFrames& m, MpegLayout layout);
// Where the info frame counts frames lost in frames of one bit rate, each place left open between
// two runs lost at least the frames the reservoir shows: the frame after it begins its data that
// far back, in the data of the frames lost there; so too the place after the info frame, before the
// first run (a guess how many more). In frames of many bit rates, such a place lost at least one,
// which its bytes then no longer weigh.
MpegLayout reservoir_lost_frames(const MpegFrames& m, MpegLayout layout);
// The frames the info frame counts lost and no place has counted, shared among the places left open;
// what each lost is a guess but where it is the only one, and the file's end lost none. Where one
// place alone shows frames cut out whole (no bytes between them, the reservoir broken), it takes what
// the others' bytes do not measure.
MpegLayout share_lost_frames(const MpegFrames& m, MpegLayout layout);
// In frames of one bit rate padded now and then (44.1 kHz and its halves), where the file's end lost
// none: the places open each lose what the runs' padding tells, where one way alone to share the
// frames the info frame counts lost agrees with it (see MpegPaddingShares.cpp).
MpegLayout padding_lost_frames(const MpegFrames& m, MpegLayout layout);
// In frames of one bit rate padded now and then, `frames` (of the map's, in the order read, of one
// run) whose padding agrees with no owing: where frames written again right after themselves, byte
// for byte, left out, let one owing agree with them all, the fewest such (no more than `most`): where
// among `frames` the second writing begins and how many; {0, 0} where none. Frames alike, a pause's,
// written twice so leave no other trace.
std::pair<size_t, int64_t> padding_copy(const MpegFrames& m, const std::vector<size_t>& frames, int64_t most);
// Where each run lies in the output, from the layout's places and what they lost.
MpegPlacement place_mpeg_output(const MpegFrames& m, const MpegLayout& layout);

}  // namespace render
