// Damaged audio files made as a bad copy, a bad disk or a partial download leaves them, and what is
// needed to compare their reading with the undamaged file's, frame by frame: a signal no stretch
// of which is like another, the harm done to the bytes, the reader's samples and words (and what
// the words tell, taken apart), ffmpeg's decode, and the renders of a file fed every way a user
// feeds one.
#pragma once

#include "RenderRun.h"
#include "tools/render/AudioReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace render_e2e {

// Seconds of a rising tone over a steady one: no stretch of it is like another, so that a frame
// found again is found in its place.
render::AudioData music(int seconds, int channels, int rate = 44100);

// A soft half (small frames) then a loud one, with noise in it (large frames).
render::AudioData soft_then_loud(int seconds, int channels, int rate);

// What follows the audio in a damaged file (the undamaged one has none of it).
enum class Tail {
	NONE,
	ID3V1,
	APE2,  // version 2 with its header and footer
	APE2_FOOTER,  // version 2 with its footer only
	APE1_ID3V1,  // version 1 (a footer only), then ID3v1
	LYRICS3,  // version 1
	LYRICS3V2_ID3V1,
	LARGE_APE2_FOOTER,  // version 2 with its footer only, its item 6,000 bytes (a cover picture)
	JUNK,  // 5,000 bytes of noise
	ZEROS  // 1,000 zeros
};
// The bytes of what follows the audio.
std::vector<uint8_t> tail_bytes(Tail tail);

enum class Harm {
	NOISE,  // bytes overwritten
	ZEROS,  // bytes zeroed
	DELETE,  // bytes cut out
	TWICE,  // bytes written again after themselves
	ZEROS_TO_TAG,  // zeros from `at` to the file's end, before its last 128 bytes (an ID3v1 tag)
	INSERT,  // `len` bytes of noise put in
	ZEROS_TO_END,  // zeros from `at` to the file's end
	NOISE_TO_END  // noise from `at` to the file's end
};

struct Spot {
	static constexpr int64_t NO_FRAME = INT64_MIN;
	Harm harm;
	double at;  // a fraction of the file's bytes; or, when `pos` is set, unused
	size_t len;
	int64_t pos = -1;  // the byte where the harm starts, when it is not a fraction of the file
	// Where the harm is put by the frames of the file (see at_frames): at the start of this one
	// (from the end when below 0), `pos` bytes into it; over `frames` whole frames when not 0.
	int64_t frame = NO_FRAME;
	int64_t frames = 0;
};

// The bytes with the harm done at each spot, from the last to the first so that each is where the
// undamaged file has it.
std::vector<uint8_t> harmed(std::vector<uint8_t> b, const std::vector<Spot>& spots);
// Where a spot's harm starts in a file of `size` bytes.
size_t spot_start(const Spot& s, size_t size);
// n spots of the same harm spread from a tenth of the file to nine tenths.
std::vector<Spot> spread(Harm harm, int n, size_t len);

// What the reader reads of a file: its samples by channel and its warning; the frames its header
// announces, and what the reader says of what it did not read (see AudioReader).
struct Reading {
	std::vector<std::vector<float>> chn;
	std::string words;
	int32_t rate = 0;
	int64_t announced = 0;
	bool length_known_flag = false;
	bool explains_flag = false;
	bool unread_flag = false;
	std::string refused;  // the reader's words when it refuses the file
	std::string error;  // a read's error
	const std::vector<float>& left() const { return chn.at(0); }
};
// Fails the test when the file is refused or a read fails.
Reading read_all(const std::string& path);
// The same, a refusal or an error kept in the reading; a read that goes on past `most` frames
// stops there with an error.
Reading read_whole(const std::string& path, int64_t most = INT64_MAX);

// The words of a warning without the time each place it names is given with ("from frame 88200
// (2.00 s) on" becomes "from frame 88200 on"), each time checked against the frame and the output's
// rate, and a place given without one a failure: a test's pattern then names frames only.
std::string timeless(const std::string& words, int32_t rate);

// The left channel of ffmpeg's decode (a mono file's one), as floats.
std::vector<float> ffmpeg_left(const std::string& path);

size_t first_difference(const std::vector<float>& a, const std::vector<float>& b);
// How far past its place in `whole` the stretch of `part` at q lies there: a whole number of
// `step`s up to `most` of them either way; INT64_MIN when it is not found. The same to within
// rounding: an Opus decoder that lost packets finds the same samples again by and by.
int64_t shift_of(const std::vector<float>& part, size_t q, const std::vector<float>& whole, int64_t step, int64_t most);

std::string quoted_for_regex(const std::string& s);

// An Opus decoder fed on past lost packets settles: what it kept of the packets before them fades
// (by some 3 to 6 dB each 20 ms; 14 dB below the samples 80 ms on where it had none), and within
// some 0.6 s its samples are the undamaged file's again. Of the frames from `from` to `to`, frame
// for frame in both readings, those of the 20 ms blocks (`block` frames) whose error is not 10 dB
// below the undamaged file's samples there: a decoder's garbage, silence or samples out of their
// place, not one settling.
int64_t unsettled(const Reading& ours, const Reading& theirs, int64_t from, int64_t to, int64_t block);

// What the reader's warning tells, line by line taken apart: the damaged places (how many, the
// first and the last in the output), the frames kept silent, what its decoder left out and at how
// many of the places, where the output ends and why. A frame position may be followed by its
// time (" (9.94 s)"), which must be the position at `rate` to two decimals. -1: not told.
struct Told {
	int64_t places = 0;
	int64_t first = -1;
	int64_t last = -1;
	int64_t silent = 0;  // frames kept silent, at every place
	int64_t silent_from = -1;  // where they start, when told for one place
	int64_t left_places = 0;  // places where something was left out
	int64_t left_first = -1;
	int64_t left_last = -1;
	int64_t left_frames = 0;
	int64_t left_bytes = 0;
	int64_t twice = 0;  // frames the file holds twice, read once
	bool shared_flag = false;  // the frames told lost (silent, or left out) shared among the places by a guess
	int64_t ended_at = -1;  // the output ends at damage, this many frames in
	int64_t ended_bytes = 0;  // the bytes after it
	bool end_unknown_flag = false;  // whether those bytes held audio is not known (nothing counts the frames)
	int64_t stopped_at = -1;  // the bound on reading past damage ended the output here
	int64_t short_by = -1;  // frames missing of those the header counts (the renderer's words)
	int64_t unread_from = -1;  // where the output ends before frames the file holds
	int64_t parts = 0;  // lines that tell a part before the audio damaged, not read, no audio lost
	int64_t info_parts = 0;  // lines that tell an MP3 file's info frame damaged, the file read as one without it
	// Lines or pieces the parser does not know, and times unlike their positions, in words.
	std::string trouble;
	int lines = 0;
	bool damaged() const { return places > 0 || ended_at >= 0 || stopped_at >= 0; }
	bool damaged_end() const { return ended_at >= 0 || stopped_at >= 0; }
};
Told told_of(const std::string& words, int32_t rate);

// The bytes of the undamaged file that each spot harms, where they lie in it: from the first to
// past the last (a byte put in harms the one it is put before; bytes written twice harm those at
// both seams, and those between).
std::vector<std::pair<size_t, size_t>> harmed_bytes(const std::vector<Spot>& spots, size_t size);

// The samples of the undamaged file's reading that damage to its bytes may change, as a decoder of
// the codec makes them: those of each frame (MP3, FLAC) or page (Ogg, with the overlap of a lost
// packet on each side) the bytes touch, of each MP3 frame whose data (in the bit reservoir) lies
// in such a frame, and `margin` samples on each side. Ranges from one sample to past another, in
// order.
enum class Codec {
	MP3,
	FLAC,
	OGG
};
// far_flag: MP3 frames however far after a harmed frame whose data lie in its (across frames of
// digital silence, which hold a few bytes each, the reservoir reaches back many); else those up to
// eight after it, which lie with it in one place. cut_ends: where bytes cut out ended (in the whole
// file), after which MP3 frames whose data begin before that end are touched too.
std::vector<std::pair<int64_t, int64_t>> touched_samples(const std::vector<uint8_t>& whole, Codec codec,
                                                         const std::vector<std::pair<size_t, size_t>>& harmed, int64_t margin, bool far_flag = false,
                                                         const std::vector<size_t>& cut_ends = {});
// The places the harmed ranges make: the samples each one touches (as touched_samples), from the
// first to the last of them, `margin` on each side, merged. One range is one place, though the MP3
// frames it touches lie apart (a frame after it takes its data from the harmed one's, those between
// not).
std::vector<std::pair<int64_t, int64_t>> harmed_places(const std::vector<uint8_t>& whole, Codec codec, const std::vector<std::pair<size_t, size_t>>& harmed,
                                                       int64_t margin);
// Whether the bytes [from, to) of an MP3 file lie inside one frame's audio data, past its header,
// checksum and side information: damage there leaves every header and the bit reservoir as they
// were, and nothing in the file shows it.
bool inside_mp3_audio_data(const std::vector<uint8_t>& whole, size_t from, size_t to);
// Whether they lie inside one frame past its header, in a frame without a checksum: its side
// information is then as bare as its data (a decoder takes what the fields say, even bytes of
// zeros), and nothing in the file shows damage there either.
bool inside_mp3_frame_past_header(const std::vector<uint8_t>& whole, size_t from, size_t to);
// Whether bytes from..to of an MP3 file lie wholly where no frame's audio is: inside frames' data, in
// bytes the bit reservoir leaves unused (an encoder's stuffing), which no decoder reads.
bool in_unused_mp3_bytes(const std::vector<uint8_t>& whole, size_t from, size_t to);
// Whether an MP3 file's frames, laid out as the standard has them, are nbr_frames (its info frame
// left out) and each one's data begins after that of the one before (the bit reservoir unbroken):
// as an undamaged file's.
bool reads_as_whole_mp3(const std::vector<uint8_t>& whole, size_t nbr_frames);
// Where the frames of an MP3 file (its info frame left out; in a WAV file, those of its data
// chunk) or a FLAC file begin.
std::vector<size_t> frame_starts(const std::vector<uint8_t>& whole, Codec codec);
// Where an MP3 file's info frame lies: its first byte and its length; {0, 0} when it has none.
std::pair<size_t, size_t> info_frame_of(const std::vector<uint8_t>& whole);
// The frames a cut of an MP3 file's bytes [at, at + len) takes where it is of whole frames (from a
// frame's start to another's, after the first), or from inside a frame's data past what it decodes to
// as far inside a later frame of its length (the headers after it in step), and leaves no trace: the
// bit reservoir goes on across it as it may in an undamaged file. 0 for any other cut. A count of the
// frames tells how many such a cut took, but nothing tells where.
int64_t traceless_mp3_cut(const std::vector<uint8_t>& whole, size_t at, size_t len);
// The spots placed by their frames (see Spot) where these begin.
std::vector<Spot> at_frames(std::vector<Spot> spots, const std::vector<size_t>& starts);

// The five ways a user feeds a file: by its name, through a pipe, from the file on standard input,
// through a named pipe, and by a name with its folder (and without its ending) beside a "._" file,
// run from another folder; each read by the reader in this process as the renderer reads its input
// (standard input given the pipe or the file for "-", the working folder changed for the "._"
// way): each way's name, the name the reader is given, its words and its samples (or its refusal,
// or the error a read gave). A renderer's start for each would cost more than the reading, many
// times over.
struct FedReading {
	const char* what;
	std::string shown;
	Reading reading;
};
std::vector<FedReading> read_five_ways(const std::string& file, const std::string& dir);

}  // namespace render_e2e
