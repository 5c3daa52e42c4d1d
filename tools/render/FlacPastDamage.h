// A FLAC file read by libsndfile's decoder and on past damage: where the decoder loses its place (it
// does not find it again), one opened anew at the first frame after the damage that it reads goes
// on, and the frames between are silent in their place; a damaged first frame, which the decoder
// reads as if it were whole, is read past alike, and so is a damaged last frame, whose samples the
// header counts. A metadata block after STREAMINFO that is damaged (its length, or the lengths
// inside a tag or picture block) is left out: the frames are read from the first, behind a header
// mended. What the damage did is told (FormatReading.h).
#pragma once

#include "tools/render/FormatReading.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

class FileView;
struct FlacBackHeader;

class FlacPastDamage : public KeptDamage {
public:
	// The FLAC file at fd, named path, as `file`, libsndfile's decoder of it, reads it (through `view`
	// when not null), which it takes over; of nbr_chn channels and nbr_frames frames, as its header
	// says.
	FlacPastDamage(int fd, const std::string& path, int nbr_chn, int64_t nbr_frames, SNDFILE* file, std::unique_ptr<FileView> view);
	~FlacPastDamage() override;
	FlacPastDamage(const FlacPastDamage&) = delete;
	FlacPastDamage& operator=(const FlacPastDamage&) = delete;

	int64_t read(float* dst, int64_t want) override;
	bool rewind() override;

	// The FLAC file at fd, named path, that libsndfile refuses for a damaged metadata block: opened
	// from its first frame behind a header mended, through `view`; nullptr when its metadata is
	// whole, or no frame is found (err: why, when not libsndfile's refusal).
	static SNDFILE* open_past_damaged_head(int fd, const std::string& path, SF_INFO& info, std::unique_ptr<FileView>& view, std::string& err);
	// Whether the FLAC file at fd, of its first `size` bytes (a stream's, held so far), has metadata
	// damaged within them and no frame after it there: its frames may yet begin further on.
	static bool damaged_head_before_frames(int fd, int64_t size);

private:
	// The first frame from `at` on that a decoder opened anew on its bytes reads, which then becomes
	// the file's; -1 when none is found.
	int64_t find_resume(int64_t at);
	// A decoder opened on the file's metadata followed by its bytes from `start`, shown it through
	// view; nullptr when it cannot be, or is of other channels.
	SNDFILE* open_at(int64_t start, std::unique_ptr<FileView>& view) const;
	// Whether the file's first frame is whole (its decoder does not tell).
	bool start_whole() const;
	// The file's first decoder again, on the whole file or on its frames behind the header mended
	// (through view); nullptr when it cannot be.
	SNDFILE* open_again(std::unique_ptr<FileView>& view) const;
	// The file's frames, found once (see _frames).
	const std::vector<std::pair<int64_t, int64_t>>& get_frames();
	// Whether the frames the header counts from `from` on are those of the file's last frame,
	// damaged: its header is whole, and the file holds as many bytes of it as the encoder's smallest
	// frame has at least (one cut short by the file's end is told as a file shorter than its header
	// says).
	bool last_frame_damaged(int64_t from);
	// Whether, no frame from `from` on read (find_resume found none), the frames found after it are
	// damaged ones up to the file's last, itself damaged (last_frame_damaged): all of them are
	// then silent in their place, as one (FlacDamagedEnd.cpp).
	bool damaged_to_last_frame(int64_t from);
	// The damaged last frame's samples, from `from`, silent (len of them; -1: those the header counts
	// on); the reading ends after them.
	void lose_last_frame(int64_t from, int64_t len = -1);
	// Where the reading ended at damage at `at`, the frame whose header starts there: silent in its
	// place, the end told after it, where the file holds more after it than a frame; or the output
	// ended after it, where the last frame, right after it, is cut short (FlacDamagedEnd.cpp).
	bool lose_frame_at_damage(int64_t at);
	// The n frames just read into out, from `from` in the output, without a fault told: a damaged
	// frame that its decoder gave as silence is told silent. With again_flag, a whole frame it gave
	// silent after a damaged one is not told but read again by a decoder opened on it: where it
	// starts is returned, the frames from there on not looked at (else -1).
	int64_t note_silenced(const float* out, int64_t from, int64_t n, bool again_flag = false);
	// Where the silent frames that end the n frames read before `at` into dst begin (at: none).
	int64_t silence_ending_read(const float* dst, int64_t at, int64_t n);
	// The same, a whole frame given silent read again: whether it is, the output `got` so far taken
	// back to it.
	bool note_silenced_or_read_again(const float* out, int64_t from, int64_t n, int64_t& got);
	// The reading ended at `at`, before the frames the header counts: told as ended at damage
	// where the bytes after the last frame read are more than a frame's.
	void end_at_damage(int64_t at);
	// A seam between whole frames the decoder reads on over without a fault: frames the file holds
	// twice, one after the other, or whole frames cut out. Where the decoder would go on past it in
	// the output, the frames of a copy (0: a cut), and where the frame after the seam starts in the
	// file.
	// Bytes put in between whole frames, which the decoder reads past itself, are such a seam too:
	// junk counts them, where nothing is left out but they. A frame's first bytes the decoder is cut
	// short in, the frame begun again after them: left counts them.
	struct FlacCopy {
		int64_t at;
		int64_t twice;
		int64_t pos;
		int64_t junk = 0;
		int64_t left = 0;
		int64_t cut = -1;  // where the frame at `at` began before the seam cut it, when it did
	};
	// Whether a decoder shown the frame from pos alone, to end, reads it whole (FlacJunkBetween.cpp).
	bool frame_whole_to(int64_t pos, int64_t end) const;
	// Bytes written twice that end inside a frame, found among the headers `back` (see get_frames):
	// the whole copy of that frame read in its place, the copy before it a seam.
	void read_cut_copy_once(const std::vector<FlacBackHeader>& back);
	// The first seam from `now` on that the decoder has not read past, or nullptr.
	const FlacCopy* next_copy(int64_t now);
	// A decoder opened anew after the seam: the copy left out, the frames cut out silent in their
	// place; told.
	void skip_copy(const FlacCopy& copy);

	int _fd;
	std::string _path;
	int _nbr_chn;
	int64_t _nbr_frames;
	// The decoder read, and the part of the file it is shown when not the whole; whether it is one
	// opened anew past damage.
	std::unique_ptr<FileView> _view;
	SNDFILE* _file;
	bool _swapped_flag = false;
	// The reading so far: the frames handed out, silent ones to hand out in place of those that could
	// not be decoded, whether the first frame was looked at, and whether the last was lost.
	int64_t _nbr_given = 0;
	int64_t _gap = 0;
	bool _start_checked_flag = false;
	bool _last_lost_flag = false;
	// The file's frames (find_resume), once looked for: the first sample of each and where it starts
	// (none where no FLAC file starts it).
	std::vector<std::pair<int64_t, int64_t>> _frames;
	bool _frames_found_flag = false;
	// The copies found with the frames, the next to meet, and where the decoder read was opened in
	// the file (0: at its start).
	std::vector<FlacCopy> _copies;
	size_t _next_copy = 0;
	int64_t _opened_at = 0;
	// Where the reading went on last past damage, in the output (-1: nowhere yet).
	int64_t _resumed_at = -1;
	// Where the last sound handed out ends: the silence from there on; where the last damaged frame
	// told silent ends (-1: none); the samples of each frame of a file whose frames are of one size
	// (else 0).
	int64_t _sound_to = 0;
	int64_t _silenced_to = -1;
	int64_t _fixed = 0;
	// Where its metadata ends and the frames begin (0: no FLAC file); the metadata block that is
	// damaged (AUDIO: none), and the header mended in place of the metadata then.
	int64_t _head = 0;
	DamagePlace::Part _damaged_head = DamagePlace::Part::AUDIO;
	std::vector<uint8_t> _mended_head;
};

}  // namespace render
