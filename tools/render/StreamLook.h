// A stream's header, judged while the stream is copied into a file: libsndfile reads the header
// from the stream's first bytes as it would from the file, so a mistake is told before the rest of
// an endless stream has filled the disk.
#pragma once

#include "tools/render/AudioFile.h"

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace render {

// The most of a stream read before its header is judged: a FLAC picture may take 16 MiB.
constexpr int64_t MAX_STREAM_LOOK = int64_t(16) << 20;

// Sends what is printed on standard error to nothing while it lives, for an open or a probe of a
// header: what a decoder says of the bytes it is shown (mpg123 warns of a stream cut short, or of a
// length its tag does not match, or gives up on bytes that are no MPEG audio) is no concern of the
// user's, who is told in the reader's words. The program's own output before it is flushed first.
class QuietStderr {
public:
	QuietStderr();
	~QuietStderr();
	QuietStderr(const QuietStderr&) = delete;
	QuietStderr& operator=(const QuietStderr&) = delete;

private:
	int _saved_fd = -1;
};

// Copies a stream that cannot seek (a pipe, a socket) into a file of its own that has no name, in
// $TMPDIR (else /tmp), and gives it back at its start: some decoders (FLAC's) must move about in the
// file they read. Its header is judged first (see above), by the rules and in the words its file
// gets; a stream that ends before its header is judged is judged as its file, once it is read.
// Only the disk bounds the copy, and nothing is left behind however the run ends. Returns the
// descriptor, or -1 with a message in err.
int spool_stream(int in_fd, const std::string& path, const HeaderJudge& judge, std::string& err);

// Runs `open`, a libsndfile open of bytes that have no name of their own (a stream's, a
// descriptor's), where libsndfile finds no file beside them: given no name, it takes "._" or
// ".AppleDouble" in the working folder for a Sound Designer II resource fork and reads it (a pipe
// there would never answer). The open runs in a thread whose working folder holds no file; where
// the system gives a thread no working folder of its own, it runs in place unless the working
// folder holds such a name. Returns the open's result, or nullptr with a message in err when it
// could not run.
SNDFILE* open_unnamed(const std::string& path, const std::function<SNDFILE*()>& open, std::string& err);

// The file of an MPEG stream, read as a stream whose end is not known, so that the MPEG decoder
// neither guesses a length from the file's size nor looks for tags at its end: what libsndfile then
// announces is the header's own length (an encoder's tag's), or none (SF_COUNT_MAX), and the audio
// is read to its end. Reads the file's descriptor where it is, without moving it.
class UnsizedFile {
public:
	explicit UnsizedFile(int fd)
	: _fd(fd)
	{}
	UnsizedFile(const UnsizedFile&) = delete;
	UnsizedFile& operator=(const UnsizedFile&) = delete;
	// Opens the file with libsndfile from its start (again): nullptr when it refuses.
	SNDFILE* open(const std::string& path, SF_INFO& info, std::string& err);

private:
	static sf_count_t get_length(void* file);
	static sf_count_t seek(sf_count_t offset, int whence, void* file);
	static sf_count_t read(void* dst, sf_count_t count, void* file);
	static sf_count_t tell(void* file);

	int _fd;
	int64_t _pos = 0;
};

// The bytes of a file from `start` to its end, as a file of headerless samples that libsndfile
// reads and seeks in: audio its header does not announce (see find_unannounced_audio). Reads the
// file's descriptor where it is, without moving it.
class RawTail {
public:
	RawTail(int fd, int64_t start)
	: _fd(fd)
	, _start(start)
	{}
	RawTail(const RawTail&) = delete;
	RawTail& operator=(const RawTail&) = delete;
	// Opens the bytes with libsndfile as info's headerless format, channels and rate: nullptr when
	// it refuses.
	SNDFILE* open(const std::string& path, SF_INFO& info, std::string& err);

private:
	static sf_count_t get_length(void* file);
	static sf_count_t seek(sf_count_t offset, int whence, void* file);
	static sf_count_t read(void* dst, sf_count_t count, void* file);
	static sf_count_t tell(void* file);

	int _fd;
	int64_t _start;
	int64_t _pos = 0;
};

// Audio that a header announces none of, or whose length it leaves open, as a writer that cannot
// go back leaves it: mpg123's WAV stream (a RIFF size that ends the file at the data chunk's head,
// a data size of 0), ffmpeg's RF64 stream (ds64 sizes of 0), ffmpeg's CAF stream (a data chunk of
// size -1, which libsndfile 1.2.0 refuses). libsndfile reads no audio there, or none at all: the
// bytes after the data chunk's head are the audio, to the file's end.
struct UnannouncedAudio {
	int64_t start = -1;  // where the audio starts; -1: the header's sizes hold
	SF_INFO raw{};  // how it is read: headerless samples of the header's encoding and byte order
	int32_t format = 0;  // the header's format word, as libsndfile gives a file's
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

// How far a header reaches within a stream's first bytes, after any ID3 tag before the file: not
// to its format, to its format, or on to the start of its audio. Told for RIFF, AIFF and Wave64
// files by their chunks; FLAC, CAF, Ogg and MPEG streams begin with their format. A stream whose
// header runs on past MAX_STREAM_LOOK is refused when its format is not within.
enum LookReach { LookReach_NONE = 0,
	             LookReach_FORMAT,
	             LookReach_AUDIO };
LookReach reach_of_look(const std::vector<uint8_t>& bytes);

}  // namespace render
