// Reading audio files (see AudioReader.h): the ways an input is opened, its header judged and its
// length found, and the frames handed out. The hand-over to a format's reading that goes on past
// damage, and the words of what it met, are ReadPastDamage.cpp's; a stream's header judged from its
// first bytes, StreamLook.cpp's; the words of a refusal, ReadRefusals.cpp's.
//
// How an input reaches libsndfile, by the way it comes:
//
//   way          the inputs                                   what libsndfile is given
//   NAME         a named file whose name's ending gives no    its name (sf_open)
//                format (see named_format)
//   DESCRIPTOR   standard input's file, read from its start;  a descriptor of the file's own, in a thread
//                a named file with "._name" or                whose working folder holds no file (a
//                ".AppleDouble/name" beside it, which         "._" there would be read as part of it);
//                libsndfile would read as part of it; a       the name's format from named_format, where
//                named file whose name's ending gives a       it finds no header: the same bytes by the
//                format (.mp3, .au, ...)                      same rules however the file comes
//   STREAM       a pipe or a named one, a socket, a device;   the unnamed file spool_stream copies it into
//                standard input standing past its file's      once its header, judged from its first bytes
//                start (another program read what stood       as the file's would be, is taken; then as
//                before)                                      DESCRIPTOR, a named pipe's name giving the
//                                                             format a file's name would
//
// Then, whichever way, the same steps (AudioReader::open): the header as libsndfile read it, or
// audio it refused that is read all the same (a length left open), or else the words of the
// refusal; the reader's rules and the caller's; audio the header does not announce
// (UnannouncedAudio.h); the length, which an MPEG file's decoder may only guess; and the hand-over
// to the format's reading.
#include "tools/render/AudioReader.h"

#include "tools/render/FileBytes.h"
#include "tools/render/FileView.h"
#include "tools/render/FlacPastDamage.h"
#include "tools/render/LibraryLog.h"
#include "tools/render/MpegFrames.h"
#include "tools/render/MpegPastDamage.h"
#include "tools/render/MpegSilencedGranules.h"
#include "tools/render/Formats.h"
#include "tools/render/StandardStreams.h"
#include "tools/render/StreamLook.h"
#include "tools/render/UnannouncedAudio.h"
#include "tools/render/UnnamedMpeg.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace render {

AudioReader::AudioReader() = default;

AudioReader::~AudioReader()
{
	close();
}

namespace {

// Whether a file has one beside it that libsndfile takes for its Sound Designer II resource fork
// when it does not know the file's format: an AppleDouble file "._name" (as a Mac leaves on a disk
// it writes) or one in ".AppleDouble".
bool has_fork_beside(const std::string& path)
{
	const size_t slash = path.rfind('/');
	const std::string folder = (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
	const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
	struct stat st;
	return ::lstat((folder + "._" + name).c_str(), &st) == 0 || ::lstat((folder + ".AppleDouble/" + name).c_str(), &st) == 0;
}

// Where the MPEG frames of a WAV file's data chunk, from `first` on, end: at the chunk's end
// `data_end`, or the file's `size` before it, or the tags after the frames before both; but where
// a frame begun inside the chunk runs past its end (bytes put in before it pushed it there), or the
// frames go on unbroken from its end (whole frames written twice before it pushed them there), where
// the frames found after it end.
int64_t wav_mpeg_frames_end(int fd, int64_t first, int64_t data_end, int64_t size)
{
	const int64_t end = std::min(data_end, size);
	// Tags after the frames (an MP3 file's, which tools add to a WAV file too) that begin before the
	// chunk's end: its size was not made smaller when bytes before them were cut out.
	const int64_t tags = (first >= 0) ? mpeg_tags_start(fd, size) : size;
	if (tags > first && tags < end) {
		return tags;
	}
	if (first < 0 || end >= size) {
		return end;
	}
	const MpegFrames m = map_mpeg_frames(fd, first, size, size_t(most_restarts(size)) + 2);
	const std::vector<MpegFrames::Frame>& f = m.frames;
	size_t i = 0;
	while (i < f.size() && f[i].pos + f[i].bytes <= end) {
		++i;
	}
	const bool goes_on_flag = i > 0 && i < f.size() && f[i].pos == end && f[i - 1].pos + f[i - 1].bytes == end;
	// So too where the chunk's end falls inside bytes that hold no frame, frames after them: bytes
	// put in there pushed the frames the chunk counts past it.
	const bool in_damage_flag = i < f.size() && (i == 0 || f[i - 1].pos + f[i - 1].bytes < end) && end < f[i].pos;
	// Where bytes that hold no frame run from the last frame across the chunk's end (past its pad
	// byte) and damage broke the frames before, bytes cut out there left the chunk's size too large,
	// taking in bytes after it that are none of its own: the frames end where the last does, as an
	// MP3 file's do before what follows them. (Damage from the last frame to the chunk's end breaks
	// none before it: that is read as lost.)
	const bool past_frames_flag = i == f.size() && i > 0 && f[i - 1].pos + f[i - 1].bytes < end && m.runs.size() > 1 && size > data_end + (data_end & 1);
	if (past_frames_flag) {
		return m.runs.back().end;
	}
	if (i == f.size() || (f[i].pos >= end && !goes_on_flag && !in_damage_flag)) {
		return end;
	}
	return m.runs.back().end;
}

}  // namespace

std::string AudioReader::open(const std::string& path, const HeaderJudge& judge)
{
	close();
	_path = path;
	Way way = Way::NAME;
	std::string err = find_way(way);
	if (err.empty()) {
		err = open_source(way, judge);
	}
	SF_INFO info{};
	UnannouncedAudio unannounced;
	if (err.empty()) {
		err = open_decoder(way, judge, info, unannounced);
	}
	if (err.empty()) {
		if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && info.samplerate == 1) {
			source_fd();  // for the rate its header gives
		}
		err = header_refusal(path, info, judge, _src_fd);
	}
	if (err.empty()) {
		err = read_unannounced_audio(info, unannounced);
	}
	if (!err.empty()) {
		close();
		return err;
	}
	_sample_rate = info.samplerate;
	_format = info.format;
	_nbr_chn = info.channels;
	err = find_length(info);
	if (!err.empty()) {
		close();
		return err;
	}
	hand_over();
	return std::string();
}

int AudioReader::source_fd()
{
	if (_src_fd < 0) {
		_src_fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
	}
	return _src_fd;
}

std::string AudioReader::find_way(Way& way) const
{
	if (_path == "-" && standard_input_was_closed()) {
		return "cannot read audio file \"-\": standard input is closed";
	}
	// "-" is standard input, read through its own descriptor whatever file of that name the
	// working folder holds. A pipe is copied into a file first: WAV and AIFF could be read on the
	// way, but a FLAC decoder loses its place in a stream it cannot seek.
	struct stat st;
	const bool stdin_flag = (_path == "-");
	const bool stat_flag = (stdin_flag ? ::fstat(STDIN_FILENO, &st) : ::stat(_path.c_str(), &st)) == 0;
	if (stat_flag && S_ISDIR(st.st_mode)) {
		return "cannot read audio file \"" + _path + "\": it is a folder";
	}
	const bool moved_flag = stdin_flag && stat_flag && S_ISREG(st.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) > 0;
	if (stat_flag && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (stdin_flag && !S_ISREG(st.st_mode)) || moved_flag)) {
		way = Way::STREAM;
	} else if (stdin_flag || has_fork_beside(_path) || named_format(_path).kind != NamedFormat::NONE) {
		way = Way::DESCRIPTOR;
	} else {
		way = Way::NAME;
	}
	return std::string();
}

std::string AudioReader::open_source(Way way, const HeaderJudge& judge)
{
	const bool stdin_flag = (_path == "-");
	if (way == Way::STREAM) {
		const int in_fd = stdin_flag ? STDIN_FILENO : ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
		if (in_fd < 0) {
			return "cannot read audio file \"" + _path + "\": " + std::strerror(errno);
		}
		std::string err;
		_src_fd = spool_stream(in_fd, _path, judge, err);
		if (!stdin_flag) {
			::close(in_fd);
		}
		return err;
	}
	if (way == Way::DESCRIPTOR) {
		_src_fd = stdin_flag ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
		if (_src_fd < 0) {
			return "cannot read audio file \"" + _path + "\": " + std::strerror(errno);
		}
	}
	return std::string();
}

std::string AudioReader::open_decoder(Way way, const HeaderJudge& judge, SF_INFO& info, UnannouncedAudio& unannounced)
{
	const std::string& path = _path;
	std::string err;
	if (way != Way::NAME) {
		// libsndfile closes the descriptor it is given when it refuses the file, whatever it is
		// asked: it is given one of its own.
		const int sf_fd = ::fcntl(_src_fd, F_DUPFD_CLOEXEC, 0);
		if (sf_fd < 0) {
			err = "cannot read audio file \"" + path + "\": " + std::strerror(errno);
		} else {
			_file = open_unnamed(
				path, [&] { return sf_open_fd(sf_fd, SFM_READ, &info, SF_TRUE); }, err);
		}
	} else {
		_file = sf_open(path.c_str(), SFM_READ, &info);
	}
	if (_file != nullptr || !err.empty()) {
		return err;
	}
	const int open_error = sf_error(nullptr);
	const std::string open_log = sndfile_log(nullptr);
	// Audio libsndfile refuses for a length left open, read from its start to the file's end.
	unannounced = find_unannounced(SF_INFO());
	if (unannounced.start >= 0) {
		info = unannounced.raw;
		info.format = unannounced.format;
		return std::string();
	}
	if (open_error == SF_ERR_UNRECOGNISED_FORMAT && found_no_header(open_log.c_str()) && source_fd() >= 0) {
		// Bytes of no header libsndfile knows, of a file it was not given by its name: read as it
		// reads them by that name; MPEG audio whose first bytes are damaged, as by a name ending in
		// .mp3 whatever the name (see UnnamedMpeg.h).
		_file = open_by_name_format(info, err);
		if (_file != nullptr || !err.empty()) {
			return err;
		}
	}
	if (std::strstr(open_log.c_str(), "Cannot get MPEG decoder configuration") != nullptr && source_fd() >= 0) {
		// MPEG audio whose first frames are damaged, which its decoder does not start past: read
		// from the first frame it takes (the damage before it is told as it is read).
		_file = open_mpeg_past_damage(_src_fd, file_size(_src_fd), path, info, _view, err);
		if (_file != nullptr || !err.empty()) {
			return err;
		}
	}
	if (source_fd() >= 0) {
		// A FLAC file whose metadata after STREAMINFO is damaged, which its decoder refuses whole:
		// read from its first frame, the damaged block told as it is read.
		_file = FlacPastDamage::open_past_damaged_head(_src_fd, path, info, _view, err);
		if (_file != nullptr || !err.empty()) {
			return err;
		}
	}
	// What the file holds, for the words of the refusal.
	struct stat held;
	const bool sized_flag = (_src_fd >= 0) ? ::fstat(_src_fd, &held) == 0 : ::stat(path.c_str(), &held) == 0;
	return refused_header_words(path, sized_flag && S_ISREG(held.st_mode) ? int64_t(held.st_size) : -1, source_fd(), judge);
}

UnannouncedAudio AudioReader::find_unannounced(const SF_INFO& read)
{
	// A few fields of the header, read from the file by a descriptor of its own.
	const int fd = source_fd();
	struct stat held;
	return (fd >= 0 && ::fstat(fd, &held) == 0) ? find_unannounced_audio(fd, int64_t(held.st_size), read, _path) : UnannouncedAudio();
}

std::string AudioReader::read_unannounced_audio(SF_INFO& info, UnannouncedAudio& unannounced)
{
	// Containers whose sizes may announce no audio, or less than the file holds.
	const int32_t container = info.format & SF_FORMAT_TYPEMASK;
	if (_file != nullptr
	    && (info.frames == 0 || container == SF_FORMAT_W64 || container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX
	        || container == SF_FORMAT_AIFF || container == SF_FORMAT_AU)) {
		unannounced = find_unannounced(info);
		if (!unannounced.refusal.empty()) {
			return unannounced.refusal;
		}
	}
	if (unannounced.start < 0) {
		return std::string();
	}
	_view.reset(new FileView(_src_fd, unannounced.start, FileView::SIZED, unannounced.end));
	SF_INFO raw = unannounced.raw;
	std::string err;
	SNDFILE* const tail = _view->open(_path, raw, err);
	if (tail == nullptr) {
		return !err.empty() ? err : "cannot read audio file \"" + _path + "\": " + sf_strerror(nullptr);
	}
	if (_file != nullptr) {
		sf_close(_file);
	}
	_file = tail;
	info.frames = raw.frames;
	_unread_frames = std::max<int64_t>(0, unannounced.held_frames - raw.frames);
	return std::string();
}

bool AudioReader::read_wav_mpeg_frames(const SF_INFO& info)
{
	// MPEG audio in a WAV file: libsndfile guesses its frames from the data chunk's size and
	// reads no further than its guess, short of a VBR file's end or past a CBR one's. The data
	// chunk is read as the MPEG stream it is, to its end: the frames its decoder gives. One cut
	// short is told against the frames its fact chunk counts; one damaged is read past as an
	// MPEG file of the same frames is, the fact chunk counting them.
	const WavData data = find_wav_data(source_fd());
	std::unique_ptr<FileView> view(data.start >= 0 ? new FileView(_src_fd, data.start, FileView::UNSIZED, data.end) : nullptr);
	SF_INFO stream{};
	std::string err;
	SNDFILE* f = view ? view->open(_path, stream, err) : nullptr;
	int64_t first = (data.start >= 0) ? find_mpeg_frames(_src_fd, std::min(data.end, file_size(_src_fd)), data.start) : -1;
	if (first < 0 && data.start >= 0 && data.end < file_size(_src_fd)) {
		// Bytes put in near its start may push every frame the chunk counts past its end.
		first = find_mpeg_frames(_src_fd, file_size(_src_fd), data.start);
	}
	const int64_t end = wav_mpeg_frames_end(_src_fd, first, data.end, file_size(_src_fd));
	const bool other_kind_flag = f != nullptr && (stream.channels != info.channels || stream.samplerate != info.samplerate);
	if ((f == nullptr || other_kind_flag) && first > data.start) {
		// Its decoder looks for a frame at the data chunk's start only: where damage lies there,
		// it is shown the data from the first frame found after it, as an MPEG file is. So too
		// where what it takes for a frame there is of another kind than the header's.
		if (f != nullptr) {
			sf_close(f);
		}
		view.reset(new FileView(_src_fd, first, FileView::UNSIZED, data.end));
		f = view->open(_path, stream, err);
	}
	if (f != nullptr && stream.channels == info.channels && stream.samplerate == info.samplerate) {
		sf_close(_file);
		_file = f;
		_view = std::move(view);
		const bool cut_flag = data.end > file_size(_src_fd) && data.fact_frames > 0;
		_length_known_flag = cut_flag || stream.frames != SF_COUNT_MAX;
		_nbr_frames = cut_flag ? data.fact_frames : _length_known_flag ? std::max<int64_t>(0, stream.frames)
		                                                               : SF_COUNT_MAX;
		MpegFrames whole;
		_reading = MpegPastDamage::open(_src_fd, end, first, info.samplerate, info.channels, true, _nbr_frames,
		                                _length_known_flag, data.start, data.fact_frames, &whole, data.end - data.start);
		watch_mpeg_output(std::move(whole));
		return true;
	}
	if (f != nullptr) {
		sf_close(f);
	}
	return false;
}

std::string AudioReader::find_length(const SF_INFO& info)
{
	// libsndfile's word for a length the header does not give.
	_length_known_flag = (info.frames != SF_COUNT_MAX);
	_nbr_frames = std::max<int64_t>(0, info.frames);
	int64_t in_file = -1;  // libsndfile's count of what a cut file holds, where it tells
	const int32_t sub = info.format & SF_FORMAT_SUBMASK;
	// MPEG audio in a WAV file libsndfile refused (its decoder was shown the frames alone) is read
	// as the data chunk it lies in, as one it opened.
	const bool mpeg_flag = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
	const bool wav_data_flag = mpeg_flag && source_fd() >= 0 && find_wav_data(_src_fd).start >= 0;
	std::string err;
	if (mpeg_flag) {
		if (!wav_data_flag || !read_wav_mpeg_frames(info)) {
			err = read_mpeg_frames(info);
		}
	} else if (!_view && (sub == SF_FORMAT_MPEG_LAYER_I || sub == SF_FORMAT_MPEG_LAYER_II || sub == SF_FORMAT_MPEG_LAYER_III)) {
		read_wav_mpeg_frames(info);
	} else if (!_view) {
		// Frames the header announces past those libsndfile reads (the file holds fewer), or that
		// a codec's blocks hold past its count.
		in_file = _nbr_frames;
		_nbr_frames = std::max(_nbr_frames, frames_announced_in_log(_file, info.format, info.channels));
		const int64_t held = frames_held_in_blocks(_file, info.format);
		if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_GSM610 && held > 0 && held < _nbr_frames) {
			_read_end = held;  // no frames from past the data chunk's last whole block
			_nbr_frames = held;
		}
		_unread_frames = std::max<int64_t>(0, held - _nbr_frames);
	}
	// libsndfile sizes a cut file by what it holds: an output is judged by that, as the warning
	// that the input is cut judges it once read, not by a header that announces more.
	_nbr_frames_held = (in_file >= 0) ? std::min(_nbr_frames, in_file) : _nbr_frames;
	return err;
}

SNDFILE* AudioReader::open_by_name_format(SF_INFO& info, std::string& err)
{
	const std::string& path = _path;
	NamedFormat named = named_format(path);
	const int64_t size = file_size(_src_fd);
	if (size == 0) {
		return nullptr;  // an empty file, told so
	}
	if (named.kind == NamedFormat::NONE && find_unnamed_mpeg_frames(_src_fd, size) >= 0) {
		named.kind = NamedFormat::MPEG;
	}
	if (named.kind == NamedFormat::RAW) {
		if (after_id3_tags(_src_fd, size) > 0) {
			// libsndfile reads the file after the tag as one embedded in another, which it does not
			// do for headerless samples (its words).
			err = "cannot read audio file \"" + path + "\": Error : embedding not supported for this file format.";
			return nullptr;
		}
		_view.reset(new FileView(_src_fd, 0, FileView::SIZED));
		info = named.raw;
	} else if (named.kind == NamedFormat::MPEG) {
		const int64_t first = find_mpeg_frames(_src_fd, size);
		if (first < 0) {
			err = "cannot read audio file \"" + path + "\": " + NO_MPEG_FRAME;
			return nullptr;
		}
		// Read to its end: libsndfile's guess of its length would be no more than a guess. Frames of
		// a free bit rate are shown sized: mpg123 finds their length only in a stream it can seek.
		// They are shown to the tags after them, which it then does not take for damage, told as
		// long as the file after the tags before them: its guess of their length, which libsndfile
		// reads no further than, is the one it makes of the file by its name, whatever lies before
		// the first frame.
		const bool free_flag = is_free_mpeg_frame(_src_fd, first, size);
		const int64_t tags = mpeg_tags_start(_src_fd, size);
		_view.reset(new FileView(_src_fd, first, free_flag ? FileView::SIZED : FileView::UNSIZED, (free_flag && tags > first && tags < size) ? tags : -1));
		if (free_flag) {
			_view->tell_length(size - after_id3_tags(_src_fd, size));
		}
		info = SF_INFO();
	} else {
		return nullptr;
	}
	SNDFILE* const f = _view->open(path, info, err);
	if (f == nullptr) {
		_view.reset();
	}
	return f;
}

int64_t AudioReader::read(float* const* chn, int64_t n, std::string& err)
{
	if ((_file == nullptr && !_reading) || n <= 0 || _end_flag) {
		return 0;  // after the end, nothing more: not the decoder's word on a read past it
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t done = 0;
	bool short_read = false;
	while (done < n) {
		if (_pos >= _held) {
			if (short_read) {
				_end_flag = true;  // the file ends here
				break;
			}
			// Whole chunks rather than host blocks: far fewer reads of the file. An MPEG file read
			// to its end through a view whose end is not known is read a frame's worth at a time
			// (see below).
			const bool to_end_flag = _view && !_view->is_sized();
			const int64_t want = to_end_flag ? MPEG_FRAME_CHUNK : std::max<int64_t>(n - done, CHUNK_FRAMES);
			const size_t need = size_t(want) * nbr_chn;
			if (_inter.size() < need) {
				_inter.resize(need);
			}
			_pos = 0;
			_held = 0;
			const sf_count_t got = (_read_end >= 0) ? decode(std::min<int64_t>(want, std::max<int64_t>(0, _read_end - _nbr_read)))
			                                        : decode(want);
			if (got <= 0) {
				// A format's own reading has no error of libsndfile's to tell.
				const int e = (_file != nullptr && !_reading) ? sf_error(_file) : SF_ERR_NO_ERROR;
				// A FLAC file cut inside a frame leaves its decoder without the rest of the
				// frame ("lost sync"): the audio ends with the last whole frame, as a WAV or
				// AIFF file ends with its last whole sample, and the short file is reported.
				// The MPEG decoder of a file read to its end without its length meets a frame cut
				// short so too, as an error that takes the frame's samples with it.
				const bool cut_frame_flag = (_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC || (to_end_flag && _nbr_read > 0);
				if (e != SF_ERR_NO_ERROR && done == 0 && !cut_frame_flag) {
					err = "error while reading \"" + _path + "\": " + sf_error_number(e);
					return -1;
				}
				_end_flag = true;
				break;
			}
			_held = int64_t(got);
			_nbr_read += _held;
			short_read = got < want;
		}
		const int64_t take = std::min(n - done, _held - _pos);
		const float* src = _inter.data() + size_t(_pos) * nbr_chn;
		for (size_t c = 0; c < nbr_chn; ++c) {
			float* dst = chn[c] + done;
			for (int64_t i = 0; i < take; ++i) {
				dst[i] = src[size_t(i) * nbr_chn + c];
			}
		}
		_pos += take;
		done += take;
	}
	return done;
}

int64_t AudioReader::decode(int64_t want)
{
	if (_reading) {
		return _reading->read(_inter.data(), want);
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t got = 0;
	while (got < want) {
		const int64_t ask = want - got;
		const sf_count_t n = sf_readf_float(_file, _inter.data() + size_t(got) * nbr_chn, ask);
		got += std::max<sf_count_t>(0, n);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets.
		if (n <= 0 || (n < ask && sf_error(_file) != SF_ERR_NO_ERROR)) {
			break;
		}
	}
	if (_silenced_granules) {
		_silenced_granules->look(_inter.data(), got, _nbr_chn, _nbr_read);
		if (got < want) {
			_silenced_granules->end(_nbr_read + got);
		}
	}
	return got;
}

std::string AudioReader::rewind()
{
	start_reading();
	if (_reading) {
		// The format's reading goes back to its start: of a stream too, read from the file it was
		// copied into.
		return _reading->rewind() ? std::string() : "error while reading \"" + _path + "\": its start cannot be found again";
	}
	if (_file != nullptr && _view && !_view->is_sized()) {
		// The MPEG decoder of a stream whose end is not known cannot seek: it starts anew.
		sf_close(_file);
		SF_INFO info{};
		std::string err;
		_file = _view->open(_path, info, err);
	} else if (_file != nullptr && sf_seek(_file, 0, SEEK_SET) != 0) {
		sf_close(_file);
		_file = nullptr;
	}
	if (_file == nullptr) {
		return "error while reading \"" + _path + "\": its start cannot be found again";
	}
	return std::string();
}

void AudioReader::start_reading()
{
	if (_silenced_granules) {
		_silenced_granules->restart();
	}
	_held = 0;
	_pos = 0;
	_end_flag = false;
	_nbr_read = 0;
}

void AudioReader::close()
{
	start_reading();
	_unread_frames = 0;
	_read_end = -1;
	_reading.reset();
	_silenced_granules.reset();
	if (_file != nullptr) {
		sf_close(_file);
		_file = nullptr;
	}
	_view.reset();
	if (_src_fd >= 0) {
		::close(_src_fd);
		_src_fd = -1;
	}
}

std::string read_audio_file(AudioData& data, const std::string& path)
{
	AudioReader reader;
	std::string err = reader.open(path);
	if (!err.empty()) {
		return err;
	}
	const int nbr_chn = reader.get_nbr_chn();
	data._sample_rate = reader.get_sample_rate();
	data._format = reader.get_format();
	data._chn.assign(size_t(nbr_chn), std::vector<float>());
	const int64_t block = 4096;
	std::vector<float> buf[2] = {std::vector<float>(block), std::vector<float>(block)};
	float* ptr[2] = {buf[0].data(), buf[1].data()};
	for (;;) {
		const int64_t got = reader.read(ptr, block, err);
		if (got < 0) {
			return err;
		}
		if (got == 0) {
			break;
		}
		for (int c = 0; c < nbr_chn; ++c) {
			data._chn[size_t(c)].insert(data._chn[size_t(c)].end(), buf[c].begin(), buf[c].begin() + got);
		}
	}
	return std::string();
}

}  // namespace render
