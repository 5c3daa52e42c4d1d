// Reads audio files block by block into planar float channels, however the input comes (a file
// by its name, beside a "._" file, standard input, a pipe), with a header judged by the reader's
// rules and the caller's (ReadRefusals.h), and on past damage where the decoder can go on.
#pragma once

#include "tools/render/FormatReading.h"
#include "tools/render/ReadRefusals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

namespace render {

class FileView;
class MpegSilencedGranules;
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
	// What the reader could not read as the file's header says, once read to its end: damaged parts
	// before the audio that are not read, a line each; the damaged places whose frames are silent,
	// those its decoder left out, damage it ended at, in one line; bytes at the end that may be no
	// audio, the bound on reading past damage, frames the audio library does not read, a line each;
	// empty when none (a file that is only shorter than its header says is told by the caller).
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
	// _nbr_frames and whether the length is known; or why the file cannot be read.
	std::string find_length(const SF_INFO& info);
	// An MPEG file read through a view from its first frame, to its end when its decoder only
	// guessed its length; handed over to MpegPastDamage where it is damaged. The words of a
	// refusal where no frame of it can be decoded, else empty.
	std::string read_mpeg_frames(const SF_INFO& info);
	// The frames from `first` on, mapped as `real`, read past the damage at their own rate and
	// channels, where the decoder took a false header of another kind for the first frame.
	void read_mpeg_frames_of_their_kind(const MpegFrames& real, int64_t first, int64_t size);
	// A whole stream joined late, from its first whole frame `first` on, shown its decoder from there.
	void read_joined_late_from_first_frame(const MpegFrames& real, int64_t first, int64_t size);
	// The MPEG frames of a WAV file's data chunk, read as an MPEG file's are, its fact chunk counting
	// them: false where its decoder takes none there of the file's kind.
	bool read_wav_mpeg_frames(const SF_INFO& info);
	// Where an MPEG file libsndfile reads is whole, the watch over its output for granules its
	// decoder drops (their data damaged), with its frames' map.
	void watch_mpeg_output(MpegFrames whole_map);
	// A whole MPEG file of a free bit rate, from `first` on, read by libsndfile without the tags
	// after its frames.
	void read_free_mpeg_before_tags(const SF_INFO& info, int64_t first, int64_t size);
	// The same, its first audio frame's header shown with the channel mode of the frames after it
	// where damage changed that alone.
	void show_free_mpeg_mode_mended(const SF_INFO& info, int64_t first, int64_t size, const MpegFrames& whole);
	// The MPEG file read by libsndfile through `view` in place of how it was opened, where it takes
	// the frames there at info's channels and rate.
	void show_mpeg_view(const SF_INFO& info, std::unique_ptr<FileView> view);
	// Hands the file over to its format's reading where it has one that goes on past damage (FLAC,
	// Ogg Vorbis and Opus; MPEG's is found with its length).
	void hand_over();
	// _src_fd, opened by the name when not yet: -1 when it cannot be.
	int source_fd();
	UnannouncedAudio find_unannounced(const SF_INFO& read);
	// Opens the bytes at _src_fd as libsndfile opens a file of that name whose header it does not
	// know (see named_format), through _view: nullptr when the name gives no format they have. MPEG
	// audio whose frames leave no doubt is opened as by a name ending in .mp3 whatever the name.
	sf_private_tag* open_by_name_format(SF_INFO& info, std::string& err);
	// Forgets what was read.
	void start_reading();
	// Decodes up to want frames into _inter: the format's reading, or else libsndfile's.
	int64_t decode(int64_t want);
	// _reading, for an Ogg Vorbis or Opus file, and the length of all its streams.
	void open_ogg();
	// What the format's reading met on the way so far, as the words tell it: nothing where
	// libsndfile reads the file.
	DamageMet get_damage_met() const;

	// libsndfile's decoder of the file; a FLAC file's is handed over to its reading (hand_over).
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
	bool _end_flag = false;  // a read came to the end of the audio
	int64_t _nbr_read = 0;  // frames read from the file since its start
	// The format's reading the file is handed over to, past damage where it can go on; null where
	// libsndfile reads it.
	std::unique_ptr<FormatReading> _reading;
	// Where libsndfile reads a whole MPEG file: the granules its decoder gave silent.
	std::unique_ptr<MpegSilencedGranules> _silenced_granules;
	int64_t _unread_frames = 0;  // frames the file holds past those the audio library reads
	int64_t _read_end = -1;  // the frames read at the most, when libsndfile would read more; or -1
};

// Returns an empty string on success, else a message for the user.
std::string read_audio_file(AudioData& data, const std::string& path);

}  // namespace render
