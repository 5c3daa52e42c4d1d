// A damaged MPEG file read run of frames by run as its frame map (MpegFrames.h) finds them, each run
// in its place in the output (MpegPlacement.h): the frames fed to a decoder of its own (MpegDecoder.h)
// without the bytes between them, those lost kept as silence where they can be counted, and what
// the damage did told (FormatReading.h).
#pragma once

#include "tools/render/FormatReading.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/MpegPlacement.h"
#include "tools/render/MpegSilencedGranules.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace render {

class MpegDecoder;

class MpegPastDamage : public KeptDamage {
public:
	// The reading of the MPEG file at fd, of `size` bytes, whose decoder takes its first frame at
	// `first`, of `rate` and `nbr_chn`: nullptr where the file is whole (its decoder reads it as it
	// is) or its frames are of another kind. nbr_frames and length_known_flag: the length the
	// decoder gives, or only guesses; seen_flag: whether it was shown the file from that first
	// frame. They become the length of the frames read so. Where the frames lie inside another
	// container (a WAV file's data chunk), they start at `start` (else after the ID3 tags at the
	// file's start) and end at `size`, and the container may count their samples (else -1), which
	// counts the frames where no info frame does, and the bytes it gives them (else -1). whole_map:
	// given the frames' map where the file is whole and of the decoder's kind.
	static std::unique_ptr<MpegPastDamage> open(int fd, int64_t size, int64_t first, int32_t rate, int nbr_chn, bool seen_flag,
	                                            int64_t& nbr_frames, bool& length_known_flag, int64_t start = -1, int64_t counted_samples = -1,
	                                            MpegFrames* whole_map = nullptr, int64_t counted_bytes = -1);
	~MpegPastDamage() override;
	MpegPastDamage(const MpegPastDamage&) = delete;
	MpegPastDamage& operator=(const MpegPastDamage&) = delete;
	bool is_cut_in_last_frame() const override { return _cut_end_flag; }

	int64_t read(float* dst, int64_t want) override;
	bool rewind() override;
	// The places met, each with the frames handed out silent about it (see places_with_silence).
	const std::vector<DamagePlace>& get_places() const override;
	bool is_ended_lost() const override { return _ended_lost_flag; }

private:
	// lead: the samples gapless decoding leaves out before the first frame's.
	MpegPastDamage(int fd, int64_t size, int32_t rate, int nbr_chn, MpegFrames map, MpegPlacement placement, int64_t lead);
	// Where the frame `index` of run `run` starts in the output.
	int64_t place_of(size_t run, int64_t index) const;
	// Where the output of run `run` ends.
	int64_t run_end(size_t run) const;
	// The next frame's samples, in _feed.chunk at its place; false when no frame gives more.
	bool next_frame();
	// Starts feeding run `next`, after the damage before it, which is told: false when the bound on
	// decoders opened anew stops the reading there.
	bool enter_run(size_t next);
	// Feeds the run's next frame: false when it cannot be read, or the decoder cannot go on past it
	// within the bound.
	bool feed_frame();
	// n frames handed out silent from `at` on; a stretch of them that begins there takes in the
	// digital silence right before it, `zeros_before` frames (at most a granule).
	void note_silence(int64_t at, int64_t n, int64_t zeros_before = 0);
	// The frames of digital silence the output ends in right before `i`, of those handed out before
	// `from` and those of `out` (the frames from `from` on).
	int64_t zeros_before(const float* out, int64_t from, int64_t i) const;
	// Where the output just handed out, n frames of `out` from `at` on, ends in digital silence.
	void note_zeros_given(const float* out, int64_t at, int64_t n);
	// Whether sound was handed out from `from` to `to`.
	bool sound_between(int64_t from, int64_t to) const;
	// The samples of a channel in a granule, the unit its decoder gives silence in where it fails.
	int64_t granule_samples() const;
	// Marks the granules of the frame being handed out that its decoder gave silent for failing on
	// the data (data_flag: the frame takes some), in _feed.chunk_failed.
	void find_failed_granules(bool data_flag);
	// Silences, in the frame being handed out (its decoder's samples, before it is muted, mute_flag;
	// data_flag: it takes data), the sound of a frame muted before that its decoder gives out late:
	// the granule that decodes after those that failed since.
	void silence_muted_sound(bool mute_flag, bool data_flag);
	// Those of the n frames handed out from `at` on (`out`), of the frame being handed out, that lie
	// in such granules: silent for the damage; and the digital silence that goes on right after the
	// damage's, where what it lost would have sounded (_tail_until).
	void note_failed_granules(const float* out, int64_t at, int64_t n);
	// A place of its own for each stretch of such granules that no place met lies near.
	void add_failed_places(std::vector<DamagePlace>& places) const;
	// The samples over which a frame's data may reach back into frames before it.
	int64_t reservoir_reach() const;
	// Where the output ends, the bytes after the last frame that hold none are told: as damage
	// that lost audio where the file counts its frames, else as bytes that may be no audio.
	void tell_end(int64_t at);

	int _fd;
	int32_t _rate;
	int _nbr_chn;
	MpegFrames _map;
	MpegPlacement _placement;
	int64_t _lead;
	// The bytes after the last frame read begin with a header of the frames' kind: a frame damaged
	// past it.
	bool _tail_frame_flag;
	// The bytes after the last frame read lie before the tags after the audio, which a writer puts
	// right after the last frame: they were part of it, however few.
	bool _tail_tagged_flag = false;
	// The bytes after the last frame read end in an encoder's stuffing, as a last frame's data do:
	// what is left of that frame, its header lost, however few.
	bool _tail_stuffed_flag = false;
	// The bytes from the last frame read to the tags after it, where the frame there is cut short
	// by them (0: none is).
	int64_t _cut_tail = 0;
	bool _cut_end_flag = false;  // see is_cut_in_last_frame
	int64_t _end = 0;  // where the output ends
	// The reading so far: the frames handed out, and silent ones to hand out in place of frames lost.
	int64_t _nbr_given = 0;
	int64_t _gap = 0;
	bool _end_told_flag = false;  // the frames written twice at the end were told
	// Where silence the frames give stops being counted as the damage's (QUIET_RESTART_FRAMES).
	int64_t _quiet_until = 0;
	// Where a decoder started anew at the last place it did (-1: none yet).
	int64_t _fresh_at = -1;
	// Where the frames a decoder started anew gave, silent from its start, end (-1: none).
	int64_t _quiet_fresh_end = -1;
	// Where the sound of the granules lost, muted or failed last would have ended: the granule after
	// them holds the second half of their transform, and the filter bank's taps reach past it.
	int64_t _tail_until = 0;
	// The digital silence the output handed out so far ends in: where it ends, and its frames.
	int64_t _zeros_end = -1;
	int64_t _zeros_len = 0;
	bool _ended_lost_flag = true;
	// The stretches of the output handed out silent so far, from one frame to past another, in
	// order; and the places as told, with them.
	std::vector<std::pair<int64_t, int64_t>> _silences;
	std::vector<std::pair<int64_t, int64_t>> _failed;  // those of them given for failed granules
	// For each stretch, the run of digital silence it lies in: stretches with no sound between them
	// share one. Where the last sound handed out ends; the frames being handed out, and where.
	std::vector<size_t> _silence_runs;
	int64_t _sound_to = 0;
	const float* _block = nullptr;
	int64_t _block_at = 0;
	mutable std::vector<DamagePlace> _told;
	// A frame fed whose samples have not come: its place, whether it is silent (muted), and whether
	// it is the first a decoder started anew gives sound for (it may begin silent).
	struct FedFrame {
		int64_t place;
		bool mute_flag;
		bool fresh_flag;
		bool data_flag;  // a Layer III frame that takes data
	};
	// The decoder, fed frame by frame (next_frame): the run it reads, and the next frame of it to
	// feed; whether the frames of the first run are being fed; the bytes of data of the run's frames
	// fed so far, and the bits they take, and whether the reservoir goes on into the run from the one
	// before; those of the
	// last frame fed, and of the frame before the run's, silent, where bytes were put in; the frames
	// fed whose samples have not come; samples given that no frame has taken yet; the frame being
	// handed out, and its place, and whether it may begin silent; the bytes of the frame fed; whether
	// the decoder has given sound for no frame yet.
	struct Feed {
		std::unique_ptr<MpegDecoder> decoder;
		size_t run = 0;
		int64_t index = 0;
		bool entered_flag = false;
		int64_t run_data = 0;
		int64_t run_bits = 0;
		bool joined_flag = false;
		int64_t last_data = 0;
		int64_t suspect_data = 0;
		std::deque<FedFrame> fed;
		std::vector<float> samples;
		std::vector<float> chunk;
		int64_t chunk_place = 0;
		bool chunk_mute_flag = false;
		bool chunk_fresh_flag = false;
		std::vector<uint8_t> chunk_failed;  // its granules given silent for failing (1), or after those (2)
		MpegGranuleDrops drops{false};  // its granules given silent for failing, followed
		std::vector<uint8_t> frame;
		bool fresh_flag = false;
		bool back_flag = false;  // the last frame fed took data from before its run
		// The decoder holds the sound of a frame handed out muted, and granules failed since.
		bool muted_held_flag = false;
		bool muted_failed_flag = false;
		bool failed_held_flag = false;  // the last granule handed out failed
		bool sounded_flag = false;  // the decoder gave sound since it started, in a frame not muted
		bool run_sound_flag = false;  // a frame of the run fed so far was not muted
	};
	Feed _feed;
};

// The places as the words tell them: each with the frames handed out silent about it, in
// `silences` (stretches from one frame to past another, in order). A stretch goes to the places
// within it or at its ends, split where each lies (the first from the stretch's start); else to the
// place before it (or, with none, after it); one that ends where the output ends at damage, `ended_at`,
// that no place is near, or that would give a place silence of two stretches with sound between
// them, is a place of its own. `runs`: for each stretch, the run of digital silence it lies in (else
// each its own). A place's silence may start before it (the frame before the damage, muted): it is
// then told from there, and what was left out where it lies.
std::vector<DamagePlace> places_with_silence(std::vector<DamagePlace> places, const std::vector<std::pair<int64_t, int64_t>>& silences, int64_t ended_at,
                                             const std::vector<size_t>& runs = {});

// The places as the words tell them (places_with_silence's), a place where something was left out
// but none is silent joined with a silent one it lies within a frame of, whose silence is one
// stretch of `silences`: bytes put in or cut inside the silence of frames lost about them are one
// spot, and so told. (Places each silent are told each, one after another though they lie, but for two alone in one
// stretch, the second's damage in a frame that took its data from the first's: one spot.) A joined place is told from where
// its silence begins, with what both kept silent and left out, that told where the first of them
// left something out. A place whose silence ends where the output ends at damage, `ended_at`, is
// told on its own. frame_samples: a frame's.
std::vector<DamagePlace> join_near_places(std::vector<DamagePlace> places, const std::vector<std::pair<int64_t, int64_t>>& silences, int64_t frame_samples, int64_t ended_at);

}  // namespace render
