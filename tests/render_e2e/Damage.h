// Damaged audio files made as a bad copy, a bad disk or a partial download leaves them, and what is
// needed to compare their reading with the undamaged file's, frame by frame: a signal no stretch
// of which is like another, the harm done to the bytes, the reader's samples and words, ffmpeg's
// decode, and the renders of a file fed every way a user feeds one.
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

// What the reader reads of a file: its samples by channel and its warning.
struct Reading {
	std::vector<std::vector<float>> chn;
	std::string words;
	int32_t rate = 0;
	const std::vector<float>& left() const { return chn.at(0); }
};
Reading read_all(const std::string& path);

// The words of a warning without the time each place it names is given with ("from frame 88200
// (2.00 s) on" becomes "from frame 88200 on"), each time checked against the frame and the output's
// rate, and a place given without one a failure: a test's pattern then names frames only.
std::string timeless(const std::string& words, int32_t rate);

// The left channel of ffmpeg's decode (mono doubled), as floats.
std::vector<float> ffmpeg_left(const std::string& path);

size_t first_difference(const std::vector<float>& a, const std::vector<float>& b);
// How far past its place in `whole` the stretch of `part` at q lies there: a whole number of
// `step`s up to `most` of them either way; INT64_MIN when it is not found. The same to within
// rounding: an Opus decoder that lost packets finds the same samples again by and by.
int64_t shift_of(const std::vector<float>& part, size_t q, const std::vector<float>& whole, int64_t step, int64_t most);

std::string quoted_for_regex(const std::string& s);

// The bytes of the undamaged file that each spot harms, where they lie in it: from the first to
// past the last (a byte put in harms the one it is put before; bytes written twice harm those at
// both seams, and those between).
std::vector<std::pair<size_t, size_t>> harmed_bytes(const std::vector<Spot>& spots, size_t size);

// The samples of the undamaged file's reading that damage to its bytes may change, as a decoder of
// the codec makes them: those of each frame (MP3, FLAC) or page (Ogg) the bytes touch, of each
// MP3 frame whose data (in the bit reservoir) lies in such a frame, and `margin` samples on each
// side. Ranges from one sample to past another, in order.
enum class Codec {
	MP3,
	FLAC,
	OGG
};
std::vector<std::pair<int64_t, int64_t>> touched_samples(const std::vector<uint8_t>& whole, Codec codec,
                                                         const std::vector<std::pair<size_t, size_t>>& harmed, int64_t margin);
// Where the frames of an MP3 file (its info frame left out) or a FLAC file begin.
std::vector<size_t> frame_starts(const std::vector<uint8_t>& whole, Codec codec);
// The spots placed by their frames (see Spot) where these begin.
std::vector<Spot> at_frames(std::vector<Spot> spots, const std::vector<size_t>& starts);

// The five ways a user feeds a file: by its name, through a pipe, from the file on standard input,
// through a named pipe, and by a name with its folder (and without its ending) beside a "._" file,
// run from another folder; each read by the reader in this process as the renderer reads its input
// (standard input given the pipe or the file for "-", the working folder changed for the "._"
// way): each way's name, the name the reader is given, its words and its samples. A renderer's
// start for each would cost more than the reading, many times over.
struct FedReading {
	const char* what;
	std::string shown;
	Reading reading;
};
std::vector<FedReading> read_five_ways(const std::string& file, const std::string& dir);

}  // namespace render_e2e
