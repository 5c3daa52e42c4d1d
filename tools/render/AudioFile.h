// Audio file reading and writing over libsndfile: whole files as planar float channels, and
// block by block for files of any length.
#pragma once

#include "lib/sys/SafeFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

namespace render {

class FileView;

struct AudioData {
	int32_t _sample_rate = 0;
	int32_t _format = 0;  // libsndfile format word of the source
	std::vector<std::vector<float>> _chn;  // one vector per channel
	int64_t get_nbr_frames() const { return _chn.empty() ? 0 : int64_t(_chn[0].size()); }
};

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

// The channels and the rate libsndfile told in its account of a header it read but refused, as
// it tells them of each container ("Channels : 2", "Channels / frame : 2", "Sample Rate : 44100",
// "Sample rate  : 44100.000"); 0 for what it did not tell.
void format_of_log(const char* log, int& nbr_chn, int& rate);

// The most channels libsndfile reads: a header of more it refuses in its own words.
constexpr int MAX_READ_CHANNELS = 1024;

// Why libsndfile refused a header: first by the reader's rules (and judge's) for the channels and
// rate its account of the header told, as a header it takes is judged (so a file and its stream,
// which libsndfile may refuse for other reasons, are told alike), else as open_refusal says. Read
// right after the failed open.
std::string refused_header_words(const std::string& path, int64_t size, int fd, const HeaderJudge& judge);

// Reads an audio file block by block into planar channels. Mono and stereo only.
class AudioReader {
public:
	AudioReader();
	~AudioReader();
	AudioReader(const AudioReader&) = delete;
	AudioReader& operator=(const AudioReader&) = delete;

	// Reads the header ("-": standard input; a pipe is first read whole into an unnamed
	// temporary file). Returns an empty string on success, else a message for the user. The
	// header is refused by the reader's own rules (mono and stereo, a sample rate), then by
	// judge's; a pipe's header is judged so as soon as its first bytes are in, before the rest
	// is read (one that does not end within 16 MiB is refused), and again, as a file's, once it is.
	std::string open(const std::string& path, const HeaderJudge& judge = HeaderJudge());
	int32_t get_sample_rate() const { return _sample_rate; }
	int32_t get_format() const { return _format; }
	int get_nbr_chn() const { return _nbr_chn; }
	// Frames announced by the header; the file may hold fewer.
	int64_t get_nbr_frames() const { return _nbr_frames; }
	// False when the header leaves the length open (a streaming FLAC encoder's total of 0): the
	// file is then read to its end and is never short.
	bool is_length_known() const { return _length_known_flag; }
	// Reads up to n frames into chn[0 .. nbr_chn - 1]. Returns the count read, 0 at the end,
	// or -1 on an error (message in err).
	int64_t read(float* const* chn, int64_t n, std::string& err);
	// What the reader could not read as the file's header says, once read to its end: frames its
	// decoder could not decode, or left out, damage it ended at, or frames the audio library does
	// not read, a line each; empty when none (a file that is only shorter than its header says is
	// told by the caller).
	std::string get_read_warning() const;
	// Whether what get_read_warning() says tells why fewer frames were read than the header says
	// (damage left out or ending the audio, frames the audio library does not read).
	bool explains_missing_frames() const;
	// Goes back to the first frame, of a stream too (read from the file it was copied into).
	// Returns an empty string on success, else a message for the user.
	std::string rewind();
	void close();

private:
	// Opens the bytes at _src_fd as libsndfile opens a file of that name whose header it does not
	// know (see NamedFormat.h), through _view: nullptr when the name gives no format they have.
	sf_private_tag* open_by_name_format(const std::string& path, SF_INFO& info, std::string& err);
	// Decodes up to want frames into _inter, past damage where the decoder can go on.
	int64_t decode(int64_t want);
	// Opens a decoder anew past the damage at which the MPEG decoder stopped, `at` frames in;
	// false when no frame follows it.
	bool resume_mpeg(int64_t at);
	// A decoder of the file opened anew through _src_fd, or nullptr.
	sf_private_tag* open_again(SF_INFO& info);
	// The first frame from `at` on that a decoder opened anew reads, which then becomes the
	// file's, seeked there; -1 when none is found.
	int64_t find_resume(int64_t at);

	sf_private_tag* _file = nullptr;
	// The descriptor of the file read (the one a pipe was read into, standard input's, one
	// libsndfile is not given by its name), or -1
	int _src_fd = -1;
	// The part of the file libsndfile reads, when not the file itself: audio its header does not
	// announce, to the file's end, or an MPEG file whose length is a guess, read to its end.
	std::unique_ptr<FileView> _view;
	std::string _path;
	int32_t _sample_rate = 0;
	int32_t _format = 0;
	int _nbr_chn = 0;
	int64_t _nbr_frames = 0;
	bool _length_known_flag = true;
	static constexpr int64_t CHUNK_FRAMES = 16384;
	static constexpr int64_t MPEG_FRAME_CHUNK = 1152;  // the samples of an MPEG-1 Layer III frame
	std::vector<float> _inter;  // frames read ahead, interleaved
	int64_t _held = 0;  // frames in _inter
	int64_t _pos = 0;  // next frame of _inter to hand out
	int64_t _nbr_read = 0;  // frames read from the file since its start
	int64_t _gap = 0;  // silent frames to hand out, in place of frames that could not be decoded
	int64_t _lost_at = -1;  // the first frame that could not be decoded, or -1
	int64_t _nbr_lost = 0;  // the frames that could not be decoded
	int64_t _skipped_at = -1;  // where the decoder first left out what it could not read, or -1
	int64_t _ended_at = -1;  // where decoding ended at damage with bytes following, or -1
	int64_t _ended_tail = 0;  // the bytes that followed
	bool _swapped_flag = false;  // _file is a decoder opened anew past damage
	int _nbr_resumes = 0;  // decoders opened anew past damage since the file's start
	int64_t _mpeg_from = -1;  // where the MPEG decoder's first frame lies in the file, or -1
	int64_t _mpeg_base = 0;  // the frames read before the MPEG decoder started
	std::function<sf_private_tag*()> _open_anew;  // the file's first decoder again
	int64_t _unread_frames = 0;  // frames the file holds past those the audio library reads
	int64_t _read_end = -1;  // the frames read at the most, when libsndfile would read more; or -1
};

// Writes an audio file block by block into a temporary file beside the target; finish()
// completes it and commit() puts it in place. Dropped before commit(), it leaves nothing.
class AudioWriter {
public:
	AudioWriter() = default;
	~AudioWriter();
	AudioWriter(const AudioWriter&) = delete;
	AudioWriter& operator=(const AudioWriter&) = delete;

	// The frames to be written, when they are not known.
	static constexpr int64_t LENGTH_UNKNOWN = -1;

	// Creates the temporary file. Returns an empty string on success, else a message.
	std::string open(const std::string& path, int32_t format, int32_t sample_rate, int nbr_chn,
	                 int64_t nbr_frames = LENGTH_UNKNOWN);
	// open() in two steps: the temporary file, while the format may not be known yet, then the
	// audio file in it. On an error the temporary file is gone. nbr_frames, the frames to be
	// written when known, chooses RF64 for a WAV file they take past 4 GiB (libsndfile writes it as
	// WAV still if it ends smaller), and refuses them when the container's header cannot tell
	// them (AIFF past 4 GiB). Whether known or not, a write past what the container holds fails,
	// naming the limit.
	std::string create(const std::string& path);
	std::string start(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames = LENGTH_UNKNOWN);
	// Writes n frames from chn[0 .. nbr_chn - 1].
	std::string write(const float* const* chn, int64_t n);
	// Completes the file (header, buffers) while it still has its temporary name, and makes it
	// durable: only the rename is left.
	std::string finish();
	const std::string& get_target() const { return _path; }
	// The samples written (a frame holds one for each channel), and those of them whose integer the
	// depth's range changed: beyond full scale, 1.0 included (written one step below it). A
	// float file holds every value as it is and has none.
	int64_t get_nbr_samples() const { return _nbr_samples; }
	int64_t get_nbr_clipped() const { return _nbr_clipped; }
	// The format of the finished file: the one started, but RF64 for a WAV file past 4 GiB.
	int32_t get_format_written() const { return _format_written; }
	// Renames the finished file over the target.
	std::string commit();
	// The finished file, to commit with others (sys::commit_together).
	sys::TempFile& use_file() { return _tmp; }
	void discard();

private:
	// Writes the frames held in _inter.
	std::string flush();
	// Why `more` frames cannot follow those written (the container holds no more), or empty.
	std::string limit_refusal(int64_t more) const;

	static constexpr int64_t CHUNK_FRAMES = 16384;
	// Frames written between two starts of the writeback (at most some 4 MB of file).
	static constexpr int64_t WRITEBACK_FRAMES = 8 * CHUNK_FRAMES;
	sys::TempFile _tmp;
	sf_private_tag* _file = nullptr;
	std::string _path;
	int _nbr_chn = 0;
	int32_t _sample_rate = 0;
	int32_t _format = 0;
	int32_t _format_written = 0;
	bool _rf64_flag = false;  // a WAV file written as RF64 when it passes 4 GiB
	int64_t _limit_bytes = 0;  // the largest file the container holds, or 0: no limit
	int64_t _limit_frames = 0;  // the most frames it holds, or 0: no limit
	bool _wrote_flag = false;  // frames have reached the file
	std::vector<float> _inter;  // frames not yet written, interleaved
	int64_t _held = 0;
	int64_t _unsent = 0;  // frames written since the writeback last started
	int64_t _nbr_samples = 0;
	int64_t _nbr_clipped = 0;
	int _int_bits = 0;  // bits of the file's linear PCM samples, or 0 (written as floats)
	bool _companded_flag = false;  // u-law or A-law, written from 16-bit integers
	std::vector<int32_t> _ints;  // _inter as integer samples
};

// The bytes nbr_frames frames take in a file of this format, its header aside, as libsndfile
// writes them: a codec's whole blocks (the last one filled up; IMA and MS ADPCM's in WAV are as long
// as the rate asks), padded to an even size. -1 where the size depends on the audio (DWVW, FLAC,
// ALAC, Vorbis, Opus, MPEG); the writer refuses frames a container cannot hold by it.
int64_t audio_bytes(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames);

// What a tool says, after its name and "warning: ", of an output whose samples were clipped
// (the file named as given, the count, what lowers it); empty when none were.
std::string clipping_warning(const AudioWriter& writer);

// Returns an empty string on success, else a message for the user.
std::string read_audio_file(AudioData& data, const std::string& path);

// Format word for a name ("wav", "aiff", "flac") with a sample format that keeps the source's
// resolution where the container allows it; 0 for an unknown name.
int32_t format_from_name(const std::string& name, int32_t source_format);

// The format a word names, in any case, as a file name's ending names it: "wav" (wav), "aiff"
// (aif, aiff), "flac" (flac); empty for any other word.
std::string format_name_of_word(const std::string& word);

// The format a file name asks for by its ending, in any case: "wav" (.wav), "aiff" (.aif,
// .aiff), "flac" (.flac); empty for any other name.
std::string format_name_of_path(const std::string& path);

// The format, with its article ("an MP3"), of an audio file's name that is not written by its
// name (not .wav, .aif, .aiff, .flac); empty for those and for names of no audio format.
std::string other_audio_format_of_path(const std::string& path);

// Empty when an output of this name may hold audio of the source's format, else why not: a name
// of an audio format that is not written by its name is refused, unless the source is of that
// format, which a name of no format of its own keeps.
std::string output_name_refusal(const std::string& path, int32_t source_format);
// Empty when an output that keeps the source's format (a name of no format of its own) can be
// written so, else why not: libsndfile writes MPEG audio of Layer III alone.
std::string unwritten_source_refusal(const std::string& path, int32_t format);
// The same before the source is known: only a name of a format never written is refused.
std::string output_name_refusal(const std::string& path);

// The output's format word: that of --format (fmt_name) when given, else the one the output's
// name asks for, else the source's. A name of the source's own container keeps its format as
// it is, but for an encoding libsndfile does not write right (ALAC, G.721, G.723, 12-bit DWVW),
// written as linear PCM of its depth.
int32_t format_for_output(const std::string& path, const std::string& fmt_name, int32_t source_format);

// The container of a format word in the user's words ("WAV", "AIFF", "FLAC").
std::string format_label(int32_t format);

// The encoding and container of a format word, in the user's words: "16-bit WAV", "float AIFF",
// "24-bit FLAC", "u-law WAV", "IMA ADPCM WAV", "Ogg Vorbis", "MP3".
std::string format_description(int32_t format);

// Writes through a temporary file beside the target, renamed over it only when complete, so a
// failure leaves no partial output.
std::string write_audio_file(const AudioData& data, int32_t format, const std::string& path);

// Opens /dev/null onto each of standard input, output and error that is closed, before the program
// opens a file: one it opens would take the closed one's place, and be read as the input or take
// the messages. An input "-" is then refused, saying standard input is closed. Called first in main.
void open_closed_standard_streams();

// A name that reaches what an input path reads, for comparing it with the files written: standard
// input's own descriptor for "-", never a file of that name in the working folder.
std::string input_place(const std::string& path);

// True when both paths name the same existing file.
bool is_same_file(const std::string& a, const std::string& b);

}  // namespace render
