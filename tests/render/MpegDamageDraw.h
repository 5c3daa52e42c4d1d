// Damaged MPEG files drawn from real encoders' files, with the truth of what the damage did: the
// files encoded once, parsed into their frames by a parser of this test's own (it shares no code
// with the reader's frame map), harmed at drawn places in that map, and each original frame's
// copies found in the damaged bytes. No decoding: a case is a few copies of a short file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mpeg_draw {

using Bytes = std::vector<uint8_t>;

// A frame of an MPEG file as its header and (Layer III) side information say.
struct Frame {
	int64_t pos = 0;
	int64_t bytes = 0;
	int bit_rate_index = 0;
	// Layer III: main_data_begin, the bits its granules take (part2_3_length together), and the
	// bytes of data after its side information; back is -1 in other layers.
	int64_t back = -1;
	int64_t bits = 0;
	int64_t data = 0;
};

// An MPEG file parsed: the ID3v2 tags before its frames, the encoder's info frame, its audio frames,
// and where they end.
struct Parsed {
	int64_t audio_start = 0;  // after the ID3v2 tags: the info frame, or the first audio frame
	bool info_flag = false;
	Frame info;
	int64_t info_frames = -1;  // the count in the info frame
	int64_t tag_at = -1;  // where "Xing" or "Info" lies, in the info frame
	// Where the fields a reader takes the count from end: lame's tag and its checksum, where it has
	// one (lame_flag), else the first byte of the room for it (0), or the count where it has none.
	int64_t fields_end = -1;
	bool lame_flag = false;
	std::vector<Frame> frames;  // the audio frames, the info frame left out
	int64_t audio_end = 0;
	bool one_rate_flag = true;  // every audio frame of one bit rate (free format too)
	int layer = 0;
};

// Parses an MPEG file; an empty frame list where its frames do not follow one another to the end
// of the audio (the encoders' files always do).
Parsed parse_mpeg(const Bytes& b);

// How the reservoir goes on from frame a into frame b fed after it, in bits (0 to 7: as after each
// other in an undamaged file); INT64_MIN outside Layer III.
int64_t reservoir_gap(const Frame& a, const Frame& b);

// An encoder's file, made once.
struct Encoded {
	std::string name;  // the writer and its settings
	Bytes bytes;
	Parsed parsed;
	// The same file with an info frame of the Xing fields alone (lame's tag after them cleared, as
	// encoders other than lame write it): its index among the files; 0 where it has none.
	size_t untagged = 0;
};

// The encoders' files, each of a short source: lame CBR, VBR and ABR at every MPEG rate, mono, with
// CRC, in free format, without an info frame; Layer II; ffmpeg's writer; digital silence inside.
// After them, those that have one, each of them untagged (see Encoded::untagged). Made in `dir`; an
// empty list and `err` set when an encoder fails.
std::vector<Encoded> encode_all(const std::string& dir, std::string& err);

enum class Harm {
	OVERWRITE,  // noise over a span
	ZEROS,  // zeros over a span
	INSERT,  // noise put in
	CUT,  // bytes cut out
	CUT_FRAMES,  // whole frames cut out, at their headers
	TWICE,  // a span written again after itself
	TAIL_CUT,  // the file cut short
	TAIL_ZEROS,  // zeros to the end of the audio
	TAIL_JUNK,  // noise after the last frame, before the tags
	TAG_BODY  // noise inside the ID3v2 tag before the frames
};
const char* harm_name(Harm h);
bool keeps_length(Harm h);

// A harm at a place of the original file's bytes: [at, at + len) (INSERT: len bytes put in
// before `at`).
struct Spot {
	Harm harm;
	int64_t at;
	int64_t len;
	std::string where;  // in words: "frame 12 +40", "the info frame's header"
};

// A piece of the damaged file: a copy of the original's [from, to), or new bytes.
struct Piece {
	int64_t from = -1;  // -1: new bytes
	int64_t to = 0;
	int64_t at = 0;  // where it lies in the damaged file
	int64_t len = 0;
};

// An original frame's copy in the damaged file: its first byte copied to `pos` (a frame whose header
// was damaged but for its first bytes is the frame in its place); intact when all its bytes are.
struct Copy {
	int64_t pos;
	bool intact_flag;
};

struct Damaged {
	Bytes bytes;
	std::vector<Piece> pieces;
	// For each audio frame of the original, its copies; for the info frame, likewise.
	std::vector<std::vector<Copy>> copies;
	std::vector<Copy> info_copies;
	// The info frame's count can be read: its bytes from its start (where lame's tag can tell its
	// header, from its header's end) to the end of its fields intact and in their place; without
	// lame's tag, none cut from it.
	bool info_fields_flag = false;
	int64_t shift_of(int64_t orig) const;  // where an original byte lies in the damaged file; -1: gone
};

// The file with its tags (an ID3v2 tag of `front` bytes before, ID3v1 and APE tags after) around an
// encoder's bytes.
Bytes with_tags(const Bytes& audio, int64_t front, bool id3v1_flag, bool ape_flag, std::mt19937_64& rng);

// The spots' harm done (spots sorted, not overlapping), and the truth.
Damaged harm(const Bytes& original, const Parsed& p, const std::vector<Spot>& spots, std::mt19937_64& rng);

}  // namespace mpeg_draw
