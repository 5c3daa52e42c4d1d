// Reads audio files block by block into planar float channels, however the input comes (a file
// by its name, beside a "._" file, standard input, a pipe), with a header judged by the reader's
// rules and the caller's (ReadRefusals.h), and on past damage where the decoder can go on.
#pragma once

#include "tools/render/ReadRefusals.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

namespace render {

class FileView;
class MpegDecoder;
class OggStreams;
struct MpegFrames;
struct UnannouncedAudio;

struct AudioData {
	int32_t _sample_rate = 0;
	int32_t _format = 0;  // libsndfile format word of the source
	std::vector<std::vector<float>> _chn;  // one vector per channel
	int64_t get_nbr_frames() const { return _chn.empty() ? 0 : int64_t(_chn[0].size()); }
};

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
	// Of those, the frames the file's size leaves room for, as far as it tells before the file is
	// read: fewer for a file cut short, whose output they judge.
	int64_t get_nbr_frames_held() const { return _nbr_frames_held; }
	// False when the header leaves the length open (a streaming FLAC encoder's total of 0): the
	// file is then read to its end and is never short.
	bool is_length_known() const { return _length_known_flag; }
	// Reads up to n frames into chn[0 .. nbr_chn - 1]. Returns the count read, 0 at the end,
	// or -1 on an error (message in err).
	int64_t read(float* const* chn, int64_t n, std::string& err);
	// What the reader could not read as the file's header says, once read to its end: the damaged
	// places whose frames are silent, those its decoder left out, damage it ended at, the bound on
	// reading past damage, frames the audio library does not read, a line each; empty when none (a
	// file that is only shorter than its header says is told by the caller).
	std::string get_read_warning() const;
	// Whether what get_read_warning() says tells why fewer frames were read than the header says
	// (damage left out or ending the audio, the bound on reading past damage, frames the audio
	// library does not read); frames kept silent are not missing.
	bool explains_missing_frames() const;
	// Whether audio the file holds was left unread: the reading stopped at the bound on damage, the
	// output ended at damage before the file does, a later stream of a chained file is not read, or
	// the audio library reads less than the file holds.
	bool left_audio_unread() const;
	// Goes back to the first frame, of a stream too (read from the file it was copied into).
	// Returns an empty string on success, else a message for the user.
	std::string rewind();
	void close();

private:
	// How the input reaches libsndfile (see open()).
	enum class Way { NAME,
		             DESCRIPTOR,
		             STREAM };
	// The steps of open(), each returning the words of a refusal, or empty.
	std::string find_way(Way& way) const;
	// _src_fd for the way: the file a stream is copied into, or a descriptor of the file's own.
	std::string open_source(Way way, const HeaderJudge& judge);
	// _file and info as libsndfile opens the input; or, where it refuses it, audio it refused
	// that is read all the same (unannounced), or the file by its name's format; else why not.
	std::string open_decoder(Way way, const HeaderJudge& judge, SF_INFO& info, UnannouncedAudio& unannounced);
	// Audio the header does not announce, or less of than the file holds, read to its end.
	std::string read_unannounced_audio(SF_INFO& info, UnannouncedAudio& unannounced);
	// _nbr_frames and whether the length is known.
	void find_length(const SF_INFO& info);
	// An MPEG file read through a view from its first frame, to its end when its decoder only
	// guessed its length; its frames mapped where they are damaged (see decode_mpeg).
	void read_mpeg_frames(const SF_INFO& info);
	// _open_anew, and what the read past damage keeps for it.
	void keep_first_decoder();
	// _src_fd, opened by the name when not yet: -1 when it cannot be.
	int source_fd();
	UnannouncedAudio find_unannounced(const SF_INFO& read);
	// Opens the bytes at _src_fd as libsndfile opens a file of that name whose header it does not
	// know (see named_format), through _view: nullptr when the name gives no format they have.
	sf_private_tag* open_by_name_format(SF_INFO& info, std::string& err);
	// Forgets what was read, and the damage read past.
	void start_reading();
	// Decodes up to want frames into _inter, past damage where the decoder can go on.
	int64_t decode(int64_t want);
	// The same for a damaged MPEG file, run of frames by run as _mpeg maps them.
	int64_t decode_mpeg(int64_t want);
	// Where each of m's runs lies in the output (_mpeg_first), after the frames lost before it,
	// which are counted where the file tells how many (see there); m's runs split where frames
	// were cut out whole. `start`: where the audio starts, after an info frame.
	void place_mpeg_runs(MpegFrames& m, int64_t start);
	// Where the frame `index` of run `run` starts in the output.
	int64_t mpeg_place(size_t run, int64_t index) const;
	// Where the output of run `run` ends.
	int64_t mpeg_run_end(size_t run) const;
	// The next frame's samples of a damaged MPEG file, in _mpeg_chunk at its place; false when no
	// frame gives more.
	bool next_mpeg_frame();
	// _ogg, for an Ogg Vorbis or Opus file, and the length of all its streams.
	void open_ogg();
	// What _ogg met on the way so far, in the reader's members.
	void tell_ogg();
	// Whether another decoder may be opened anew past damage; if not, the reading stops at `at`.
	bool may_resume(int64_t at);
	// A decoder of the file opened anew through _src_fd, or nullptr.
	sf_private_tag* open_again(SF_INFO& info);
	// The first FLAC frame from `at` on that a decoder opened anew on its bytes reads, which then
	// becomes the file's; -1 when none is found.
	int64_t find_resume(int64_t at);
	// Whether a FLAC file's first frame is whole (its decoder does not tell).
	bool flac_start_whole();

	sf_private_tag* _file = nullptr;
	// The descriptor of the file read (the one a pipe was read into, standard input's, one
	// libsndfile is not given by its name), or -1
	int _src_fd = -1;
	// The part of the file libsndfile reads, when not the file itself: audio its header does not
	// announce, to the file's end, or an MPEG file from its first frame (to its end when its length
	// is a guess).
	std::unique_ptr<FileView> _view;
	std::string _path;
	int32_t _sample_rate = 0;
	int32_t _format = 0;
	int _nbr_chn = 0;
	int64_t _nbr_frames = 0;
	int64_t _nbr_frames_held = 0;
	bool _length_known_flag = true;
	static constexpr int64_t CHUNK_FRAMES = 16384;
	static constexpr int64_t MPEG_FRAME_CHUNK = 1152;  // the samples of an MPEG-1 Layer III frame
	std::vector<float> _inter;  // frames read ahead, interleaved
	int64_t _held = 0;  // frames in _inter
	int64_t _pos = 0;  // next frame of _inter to hand out
	int64_t _nbr_read = 0;  // frames read from the file since its start
	int64_t _gap = 0;  // silent frames to hand out, in place of frames that could not be decoded
	// A damaged place read past: where in the output, the frames kept silent in place of those that
	// could not be decoded, and what the decoder left out there (frames, or bytes of the file, and
	// frames the file holds twice, which are read once).
	struct Damage {
		int64_t at;
		int64_t silent;
		int64_t left_frames;
		int64_t left_bytes;
		int64_t twice;
	};
	std::vector<Damage> _damage;
	int64_t _ended_at = -1;  // where decoding ended at damage with bytes following, or -1
	int64_t _ended_tail = 0;  // the bytes that followed
	int64_t _stopped_at = -1;  // where the bound on decoders opened anew stopped the reading, or -1
	bool _swapped_flag = false;  // _file is a decoder opened anew past damage
	int64_t _nbr_resumes = 0;  // decoders opened anew past damage since the file's start
	// A damaged MPEG file's frames; the samples of a frame and those the first decoder leaves out at
	// the start (an encoder's delay, for gapless decoding); where each run's first frame lies in
	// the output, counted in frames of the file; where the output ends.
	std::unique_ptr<MpegFrames> _mpeg;
	int64_t _mpeg_lead = 0;
	std::vector<int64_t> _mpeg_first;
	int64_t _mpeg_end = 0;
	size_t _mpeg_run = 0;  // the run the decoder reads
	std::vector<int64_t> _mpeg_bytes;  // the bytes of damage before each run (not whole frames written twice)
	std::vector<int64_t> _mpeg_left;  // those of them for which no frame is counted, left out
	std::vector<int64_t> _mpeg_twice;  // the frames written twice before each run, left out
	std::vector<bool> _mpeg_joined;  // the reservoir goes on into each run, no frame lost before it
	// Frames written twice after the last run, and the bytes before them; whether they were told.
	int64_t _mpeg_end_twice = 0;
	int64_t _mpeg_end_bytes = 0;
	bool _mpeg_end_told_flag = false;
	bool _mpeg_start_flag = false;  // damage before the first run: it is read as the others are
	bool _mpeg_entered_flag = false;  // the frames of the first run are being fed
	// The decoder of a damaged MPEG file, fed frame by frame (next_mpeg_frame): the next frame of
	// the run to feed; the bytes of data of the run's frames fed so far, and
	// whether the reservoir goes on into the run from the one before; the frames fed whose samples
	// have not come, each with its place and whether it is silent; samples given that no frame has
	// taken yet; the frame being handed out, and its place.
	std::unique_ptr<MpegDecoder> _mpeg_decoder;
	int64_t _mpeg_index = 0;
	int64_t _mpeg_run_data = 0;
	bool _mpeg_joined_flag = false;
	int64_t _mpeg_last_data = 0;  // the bytes of data of the last frame fed
	int64_t _mpeg_suspect_data = 0;  // those of the frame before the run's, silent, where bytes were put in
	struct FedFrame {
		int64_t place;
		bool mute_flag;
	};
	std::deque<FedFrame> _mpeg_fed;
	std::vector<float> _mpeg_samples;
	std::vector<float> _mpeg_chunk;
	int64_t _mpeg_chunk_place = 0;
	std::vector<uint8_t> _mpeg_frame;  // the bytes of the frame fed
	// Frames the info frame counts that were lost where no run or damaged place shows them: at the
	// file's end (cut short, or damaged to it), or cut out whole where the reservoir does not tell,
	// which the file does not tell from a file cut short at a frame's end.
	int64_t _mpeg_missing = 0;
	bool _mpeg_tail_damaged_flag = false;  // what follows the last frame is damage, not a tag or padding
	// A FLAC file's frames (find_resume), once looked for: the first sample of each and where it
	// starts; and where its metadata ends (-1: not looked for yet).
	std::vector<std::pair<int64_t, int64_t>> _flac_frames;
	int64_t _flac_head = -1;
	bool _flac_start_checked_flag = false;  // the first frame was looked at since the file's start
	// An Ogg file's Vorbis and Opus streams, decoded here (libsndfile reads only a chained file's
	// first stream, and places nothing after damage where the undamaged file has it); and a later
	// stream of other channels or another rate where the output ends (-1: none), with those (a
	// rate of 0: neither Vorbis nor Opus).
	std::unique_ptr<OggStreams> _ogg;
	int64_t _other_at = -1;
	int _other_channels = 0;
	int32_t _other_rate = 0;
	std::function<sf_private_tag*()> _open_anew;  // the file's first decoder again
	int64_t _unread_frames = 0;  // frames the file holds past those the audio library reads
	int64_t _read_end = -1;  // the frames read at the most, when libsndfile would read more; or -1
};

// Returns an empty string on success, else a message for the user.
std::string read_audio_file(AudioData& data, const std::string& path);

}  // namespace render
