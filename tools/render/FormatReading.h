// What the reading of a format that goes on past damage shares with the others: the few calls through
// which the reader hands a file over to it (read, rewind, what was met), as OggStreams, MpegPastDamage
// and FlacPastDamage take them; a damaged place as the words tell it, and the words (put together in
// ReadPastDamage.cpp); the bound on decoders opened anew; and the bytes after the audio that are no
// damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Bytes after a file's last frame that hold none and are no tag, fewer than which are not told as
// damage: padding or a tag a tool left there.
constexpr int64_t QUIET_TAIL_BYTES = 4096;

// The decoders opened anew past damage in one reading of a file of `file_bytes`, at the most: 64, and
// one more for each 1024 bytes of the file. A file damaged all along is read as far as that, in a
// time that grows with its size, not looked through again and again.
inline int64_t most_restarts(int64_t file_bytes)
{
	return 64 + file_bytes / 1024;
}

// The decoders opened anew in one reading, counted against that bound, and where it stopped the
// reading.
class RestartBound {
public:
	explicit RestartBound(int64_t file_bytes)
	: _most(most_restarts(file_bytes))
	{}
	// Whether another decoder may be opened anew; if not, the reading stops at `at`.
	bool may_restart(int64_t at)
	{
		if (_count >= _most) {
			_stopped_at = at;
			return false;
		}
		++_count;
		return true;
	}
	int64_t get_count() const { return _count; }
	// Whether another may be opened without stopping the reading.
	bool has_room() const { return _count < _most; }
	// Where the bound stopped the reading, or -1.
	int64_t get_stopped_at() const { return _stopped_at; }
	// A new reading from the start.
	void restart()
	{
		_count = 0;
		_stopped_at = -1;
	}

private:
	int64_t _most;
	int64_t _count = 0;
	int64_t _stopped_at = -1;
};

// A damaged place read past: where in the output (where its silence begins, when it has any), the
// frames kept silent there in place of those that could not be decoded or were muted as the damage
// may have reached into them, and what the decoder left out there (bytes of the file no frame is
// counted for, or frames, and frames the file holds twice, which are read once).
struct DamagePlace {
	// What the damage lies in when not the audio: a part of the file before it that is not read,
	// no audio lost with it, told in a line of its own.
	enum class Part { AUDIO,
		              TAG_BLOCK,  // a FLAC file's tags (VORBIS_COMMENT)
		              PICTURE_BLOCK,  // a FLAC file's picture
		              METADATA,  // another of a FLAC file's metadata blocks
		              INFO_FRAME };  // an MPEG encoder's info frame: its checksum fails, its tag moved, or its count no file of its size holds
	int64_t at;
	int64_t silent;
	int64_t left_bytes;
	int64_t left_frames = 0;
	int64_t twice = 0;
	// Where what was left out lay, when after the silence before it (-1: at `at`).
	int64_t left_at = -1;
	// Frames were lost there that the file does not count: left out, of a time not known.
	bool time_unknown_flag = false;
	// Its damage lies in a frame whose data lay in the damage before it (the reservoir reached
	// back across it), or no frame between them gave sound: one spot with that place, as far as the
	// file tells.
	bool reached_flag = false;
	Part part = Part::AUDIO;
	// What was lost there is its share, a guess, of what the file counts lost at two places or more.
	bool shared_flag = false;
	// Whether the decoder left anything out there.
	bool left_out() const { return left_bytes + left_frames + twice > 0 || time_unknown_flag; }
};

// A later stream of a file that is not read, and where the output ends: its channels and rate
// (rate 0: none the reading decodes). at is -1 when there is none.
struct OtherStream {
	int64_t at = -1;
	int channels = 0;
	int32_t rate = 0;
};

// What a format's reading met on the way so far, as the words tell it: the damaged places; where the
// output ended at damage with bytes following that hold no frame to decode, and those bytes, and
// whether the file tells that they held audio (it counts its frames); where the bound on decoders
// opened anew stopped the reading, and how many were; a later stream that is not read; streams side
// by side with the one read.
struct DamageMet {
	std::vector<DamagePlace> places;
	int64_t ended_at = -1;
	int64_t ended_tail = 0;
	bool ended_lost_flag = true;
	int64_t stopped_at = -1;
	int64_t restarts = 0;
	OtherStream other;
	bool beside_flag = false;
};

// The lines that tell what was met in the file named `path`, of `rate` and `nbr_chn`, each place by
// its frame and its time: parts before the audio not read, a line each; the places read past, in
// one line, with where the output ended at damage; the bound; a later stream; streams beside. Empty when nothing
// was met.
std::vector<std::string> damage_lines(const std::string& path, int32_t rate, int nbr_chn, const DamageMet& met);

// A format's reading of a file, past damage where it can go on, to which the reader hands the file
// over once it has judged its header: frames handed out in order, and what was met on the way so
// far. What was met is forgotten when the reading goes back to its start.
class FormatReading {
public:
	virtual ~FormatReading() = default;
	// Decodes up to `want` frames into dst, interleaved: the count, 0 at the end.
	virtual int64_t read(float* dst, int64_t want) = 0;
	// Back to the first frame: false when the file's start cannot be found again.
	virtual bool rewind() = 0;
	virtual const std::vector<DamagePlace>& get_places() const = 0;
	// Where the output ended at damage with bytes following that hold no frame to decode, and
	// those bytes; -1 and 0 when it did not.
	virtual int64_t get_ended_at() const = 0;
	virtual int64_t get_ended_tail() const = 0;
	// Whether the file tells that the bytes it ended at held audio: it counts its frames. Where it
	// does not, they may be no audio at all.
	virtual bool is_ended_lost() const { return true; }
	// Where the bound on decoders opened anew stopped the reading, or -1; and how many were.
	virtual int64_t get_stopped_at() const = 0;
	virtual int64_t get_restarts() const = 0;
	virtual const OtherStream& get_other() const = 0;
	// Whether the file holds streams side by side with those read, which are not read.
	virtual bool holds_beside() const { return false; }
	// Whether the file ends cut short inside a frame its count holds, no container counting its
	// bytes: what was left out before explains none of the frames missing at its end.
	virtual bool is_cut_in_last_frame() const { return false; }
};

// The base of readings that keep what they meet as they go, the bound on decoders opened anew among
// it; they read no later stream.
class KeptDamage : public FormatReading {
public:
	explicit KeptDamage(int64_t file_bytes)
	: _bound(file_bytes)
	{}
	const std::vector<DamagePlace>& get_places() const override { return _places; }
	int64_t get_ended_at() const override { return _ended_at; }
	int64_t get_ended_tail() const override { return _ended_tail; }
	int64_t get_stopped_at() const override { return _bound.get_stopped_at(); }
	int64_t get_restarts() const override { return _bound.get_count(); }
	const OtherStream& get_other() const override { return _other; }

protected:
	// Forgets what was met, for a reading from the start.
	void forget_met()
	{
		_places.clear();
		_ended_at = -1;
		_bound.restart();
	}

	std::vector<DamagePlace> _places;
	int64_t _ended_at = -1;
	int64_t _ended_tail = 0;
	RestartBound _bound;

private:
	OtherStream _other;
};

}  // namespace render
