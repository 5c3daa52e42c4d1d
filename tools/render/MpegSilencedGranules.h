// Granules of an MPEG Layer III file its decoder gives silent where their data are damaged: mpg123
// drops a granule whose coded values run past the bits its side information gives them, and
// gives silence in its place. A file whose frames' headers all follow one another is read by
// libsndfile as it is, and such a granule is found only in the output: all of it digital silence
// where its side information codes values that are not zero.
#pragma once

#include "tools/render/FormatReading.h"
#include "tools/render/MpegFrames.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace render {

// Samples of a channel in a Layer III granule.
constexpr int64_t MPEG_GRANULE_SAMPLES = 576;

// What the side information of a Layer III granule tells of its data, over its channels.
struct MpegGranuleSide {
	bool values_flag = false;  // it codes values that are not zero (big_values) in a channel
	bool nothing_flag = false;  // it codes no bits at all (part2_3_length 0) in any channel
	// It codes values, in short blocks only where it does (block_type 2, not mixed).
	bool short_flag = false;
	// Every field of it is zero in every channel, its gain too: no encoder writes that (a granule
	// that codes nothing still has its gain); zeros were written over it.
	bool zeroed_flag = false;
};

// The side information of granule `granule` of the Layer III frame in `frame` (its first `len`
// bytes): all false where the bytes hold no such side information.
MpegGranuleSide mpeg_granule_side(const uint8_t* frame, size_t len, int granule);

// Whether granule `granule` of the Layer III frame in `frame` (its first `len` bytes: header and
// side information) codes values that are not zero (big_values) in a channel: its decoder gives
// sound for it. False where the bytes hold no such side information.
bool mpeg_granule_codes_values(const uint8_t* frame, size_t len, int granule);

// The rule by which a granule its decoder gave as digital silence all along is one it dropped, its
// data damaged: it should have given sound, and sound came right before it (the granule before gave
// some, or was dropped too, or is silence the damage left). Not a pause the song holds, which
// follows silence, nor the end of its sound, which the granule before gives. Followed granule by
// granule, in the order of the output.
class MpegGranuleDrops {
public:
	// after_flag: whether what comes before the first granule is taken for sound.
	explicit MpegGranuleDrops(bool after_flag)
	: _after_flag(after_flag)
	{}
	// Whether the next granule was dropped: silent_flag, it is digital silence all along; lost_flag,
	// it is silence the damage left (frames lost, or muted) or lies before the output's start, which
	// the granule after follows as it follows sound; due(), whether it should have given sound, asked
	// only where the rest holds.
	template <class Due>
	bool next(bool silent_flag, bool lost_flag, const Due& due)
	{
		_dropped_flag = silent_flag && _after_flag && due();
		_after_flag = !silent_flag || _dropped_flag || lost_flag;
		return _dropped_flag;
	}
	// Whether the last granule was dropped.
	bool dropped() const { return _dropped_flag; }

private:
	bool _after_flag;
	bool _dropped_flag = false;
};

class MpegSilencedGranules {
public:
	// The watch over the output of the whole file at fd whose frames are m's (its output starting at
	// its first frame's, less the samples gapless decoding leaves out): nullptr where the frames are
	// not Layer III.
	static std::unique_ptr<MpegSilencedGranules> watch(int fd, MpegFrames m);
	// Looks at the n frames of output at `at` (interleaved, nbr_chn channels), read in order, and
	// silences the granule the decoder gives right after those it dropped.
	void look(float* samples, int64_t n, int nbr_chn, int64_t at);
	// The output ended at `at` (gapless decoding leaves the encoder's padding out): the granule it
	// ends inside, whose end it never reaches, is followed as far as it goes.
	void end(int64_t at);
	// A reading from the start.
	void restart();
	// The places where granules were silent so far, one for each stretch of them.
	const std::vector<DamagePlace>& get_places() const { return _places; }

private:
	MpegSilencedGranules(int fd, MpegFrames m, int64_t lead);
	// Where the granule `slot` (counted over every frame) starts in the output.
	int64_t slot_start(int64_t slot) const;
	// Whether the decoder should have given sound for the granule `slot`: it codes values, and
	// the reservoir it takes its data from is whole.
	bool slot_codes_values(int64_t slot) const;
	// Whether the granule `slot` begins sound after the encoder's own silence: the granule before
	// it codes nothing (not zeros over it), and it codes values in short blocks only, whose slot
	// holds only the first of them, silent where the sound begins in the last.
	bool slot_opens_sound(int64_t slot) const;
	// The side information of the granule `slot`.
	MpegGranuleSide slot_side(int64_t slot) const;
	// The granule `slot`, digital silence from `from` to `to`, is told, with the silence that
	// follows it within a granule.
	void note_silent(int64_t from, int64_t to);
	// Follows the granule `_next_slot`, whose end the output has reached, or whose part before
	// `out_end` is all the output holds of it.
	void next_slot(int64_t out_end = INT64_MAX);

	int _fd;
	MpegFrames _map;
	int64_t _lead;
	int64_t _granules;  // in a frame
	// The data bytes of the frames before each: a frame whose data begin further back than them
	// takes them from before the file.
	std::vector<int64_t> _data_before;
	int64_t _next_slot = 0;  // the first granule whose end the output has not reached
	int64_t _zero_from = 0;  // where the digital silence the output ends in begins
	MpegGranuleDrops _drops{true};  // what comes before the output's start is not known
	int64_t _quiet_until = 0;  // where silence right after those dropped stops being theirs
	int64_t _onset_from = -1;  // where the last granule began, where it opens sound and was silent
	int64_t _hush_until = 0;  // where the output silenced after granules dropped ends
	std::vector<DamagePlace> _places;
};

}  // namespace render
