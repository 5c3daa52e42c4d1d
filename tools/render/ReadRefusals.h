// Why an input is refused, in the words the user is told: the reader's own rules for a header
// (mono and stereo, a sample rate) and the caller's, and what a failed open of libsndfile means,
// told in the reader's words where libsndfile's would mislead. The same words whichever way the
// input comes (AudioReader.h, StreamLook.h).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <string>

namespace render {

// What an audio file's header tells, known before its audio is read.
struct AudioHeader {
	int32_t _sample_rate = 0;
	// libsndfile format word; 0 while not known (a stream's header that libsndfile told the
	// channels and rate of before it asked for more than a stream's look holds)
	int32_t _format = 0;
	int _nbr_chn = 0;
};

// The caller's judgement of a header: an empty string when the file is taken, else why not.
typedef std::function<std::string(const AudioHeader&)> HeaderJudge;

// Why a file of the header libsndfile read is refused: by the reader's own rules (mono and
// stereo, a sample rate), then by judge's. Empty when it is taken. fd: the file, for an AIFF rate
// below 1 Hz, which libsndfile reads as 1 Hz, or -1 (then taken for one).
std::string header_refusal(const std::string& path, const SF_INFO& info, const HeaderJudge& judge, int fd = -1);

// Why an MPEG file is refused whose decoder finds no frame it can follow.
constexpr const char* NO_MPEG_FRAME = "it holds no MPEG audio frame that can be read (it may be cut short or damaged)";

// Why libsndfile refused to open a file of `size` bytes (a stream copied into one), in the reader's
// words where libsndfile's would mislead: an empty file, a sample rate of 0, MPEG audio with no frame
// that can be read, a CAF length left open of audio that has no fixed size, ALAC audio as ffmpeg
// describes it; and, for bytes of no format it knows, what they are when it is a format not read
// (MPEG-4, AAC, Sound Designer II), or that a stream has no name to give a format. fd: the file, for
// its first bytes, or -1. Read right after the failed open.
std::string open_refusal(const std::string& path, int64_t size, int fd = -1);

// The most channels libsndfile reads: a header of more it refuses in its own words.
constexpr int MAX_READ_CHANNELS = 1024;

// Why libsndfile refused a header: first by the reader's rules (and judge's) for the channels and
// rate its account of the header told, as a header it takes is judged (so a file and its stream,
// which libsndfile may refuse for other reasons, are told alike), else as open_refusal says. Read
// right after the failed open.
std::string refused_header_words(const std::string& path, int64_t size, int fd, const HeaderJudge& judge);

}  // namespace render
