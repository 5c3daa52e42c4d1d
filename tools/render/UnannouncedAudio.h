// Audio a header does not announce, as writers that cannot go back to their header leave it.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace render {

// Audio that a header announces none of, or whose length it leaves open, as a writer that cannot
// go back leaves it: mpg123's WAV stream (a RIFF size that ends the file at the data chunk's head,
// a data size of 0; an AIFF file so too), ffmpeg's RF64 stream (ds64 sizes of 0), ffmpeg's CAF
// stream (a data chunk of size -1, which libsndfile 1.2.0 refuses), a WAV or AIFF stream whose
// audio runs on past the placeholder its writer put in the size (sox's, ffmpeg's). libsndfile reads
// no audio there, none at all, or only as far as the placeholder: the bytes after the data chunk's
// head are the audio, to the file's end. Also audio that libsndfile does not read whole although
// the header tells it (an AU file whose audio reaches 2 GiB, read as none; IMA ADPCM of 2^31 frames
// or more, of which it is shown as much as it counts).
struct UnannouncedAudio {
	int64_t start = -1;  // where the audio starts; -1: the header's sizes hold
	int64_t end = -1;  // where it ends; -1: at the file's end
	SF_INFO raw{};  // how it is read: headerless samples of the header's encoding and byte order, or
		// the file's header (a format of 0) up to `end`
	int32_t format = 0;  // the header's format word, as libsndfile gives a file's
	int64_t held_frames = 0;  // the frames the file holds, where libsndfile is shown fewer
	// Why the file is refused instead: its layout does not tell where its audio is (sox's CAF
	// stream: no audio announced, and a second header after it), its encoding cannot be read
	// without the sizes, or its header is malformed (sox's W64 stream: a data chunk smaller than its
	// own head, and a second header after it). Empty when it is not.
	std::string refusal;
};

// Finds audio a header does not announce from a few of its fields, in the file at fd of `size` bytes
// (-1 for a stream's, while its end is not known: what counts the bytes after the header waits for
// it). read: what libsndfile read of the header (a format of 0: it refused it).
UnannouncedAudio find_unannounced_audio(int fd, int64_t size, const SF_INFO& read, const std::string& path);

// Where a WAV file's data chunk lies: its first byte after the chunk's head, where its size ends it
// (past the file's end in a file cut short), and the frames its fact chunk counts (-1: none). A
// start of -1 for a file that is no WAV file with a data chunk.
struct WavData {
	int64_t start = -1;
	int64_t end = -1;
	int64_t fact_frames = -1;
};
WavData find_wav_data(int fd);

// The sample rate an AIFF file's COMM chunk gives, which libsndfile reads below 1 Hz as 1 Hz; NaN when
// the file at fd is no AIFF file with one.
double aiff_header_rate(int fd);

}  // namespace render
