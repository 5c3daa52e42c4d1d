// Writing audio files (see AudioWriter.h).
#include "tools/render/AudioWriter.h"

#include "tools/render/Formats.h"
#include "tools/render/OutputSize.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace render {

namespace {

// The integer sample of x in a linear PCM file of `bits` bits, scaled to 32 bits as libsndfile
// takes integers (it drops the low bits, so every container and depth holds the same numbers):
// x times 2^(bits - 1), rounded to nearest with halves away from zero, clipped to the depth's
// range (1.0 and beyond to its top, -1.0 and beyond to its bottom), NaN as 0. A silent render's
// faint noise is written as zeros. nbr_clipped counts the samples the range changed: 1.0 among
// them, whose integer is one step beyond the top; -1.0 is the bottom itself.
int32_t int_sample(float x, int bits, int64_t& nbr_clipped)
{
	const double full = std::ldexp(1.0, bits - 1);
	const double v = std::isnan(x) ? 0.0 : std::round(double(x) * full);
	const double clipped = std::min(std::max(v, -full), full - 1.0);
	nbr_clipped += (clipped != v) ? 1 : 0;
	return int32_t(int64_t(clipped) * (int64_t(1) << (32 - bits)));
}

// An errno that only a failed write of the file sets: a full disk, a quota, the file-size limit,
// the device. libsndfile tells it in its own words ("System error : No space left on device."),
// in another's (its FLAC encoder's "problem with initialization of the flac decoder") or not at
// all (the FLAC encoder's last frames, written as the file closes).
bool is_write_errno(int e)
{
	return e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO;
}

// Why a write failed, in the writer's words: libsndfile's text, but for a failure of the system,
// told as the system tells it. saved_errno is errno right after the failure (0 before the call).
std::string write_failure(int sf_err, const char* sf_text, int saved_errno)
{
	return (saved_errno != 0 && (sf_err == SF_ERR_SYSTEM || is_write_errno(saved_errno))) ? std::strerror(saved_errno) : sf_text;
}

// Tells a file of 1-byte mono frames the frames written where libsndfile counts a byte after them
// as one: the pad byte after an odd number in AIFF (in COMM's count and SSND's size, which holds 8
// bytes of offset and block size, then the audio), VOC's end byte after u-law and A-law (in the
// size of its block at 26 bytes, which holds 12 bytes, then the audio). False when what it tells
// is not found or cannot be written.
bool tell_frames(int fd, int32_t format, int64_t frames)
{
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_VOC && (sub == SF_FORMAT_ULAW || sub == SF_FORMAT_ALAW)) {
		const uint8_t b[3] = {uint8_t(frames + 12), uint8_t((frames + 12) >> 8), uint8_t((frames + 12) >> 16)};
		return ::pwrite(fd, b, 3, 27) == 3;
	}
	if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF || frames % 2 == 0) {
		return true;
	}
	const auto put = [fd](uint32_t v, int64_t at) {
		const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
		return ::pwrite(fd, b, 4, off_t(at)) == 4;
	};
	bool comm_flag = false;
	bool ssnd_flag = false;
	uint8_t head[8];
	for (int64_t at = 12; !(comm_flag && ssnd_flag) && ::pread(fd, head, 8, off_t(at)) == 8;) {
		if (std::memcmp(head, "COMM", 4) == 0) {
			comm_flag = put(uint32_t(frames), at + 10);  // after the size and the channels
		} else if (std::memcmp(head, "SSND", 4) == 0) {
			ssnd_flag = put(uint32_t(frames + 8), at + 4);
		}
		const int64_t size = (int64_t(head[4]) << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
		at += 8 + size + (size & 1);
	}
	return comm_flag && ssnd_flag;
}

bool format_holds(int32_t format, int32_t sample_rate, int nbr_chn)
{
	SF_INFO info{};
	info.samplerate = sample_rate;
	info.channels = nbr_chn;
	info.format = format;
	return sf_format_check(&info) != 0;
}

}  // namespace

AudioWriter::~AudioWriter()
{
	discard();
}

std::string AudioWriter::open(const std::string& path, int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames)
{
	discard();
	_path = path;
	if (!format_holds(format, sample_rate, nbr_chn)) {
		return "the output format cannot hold this audio";
	}
	const std::string err = create(path);
	return err.empty() ? start(format, sample_rate, nbr_chn, nbr_frames) : err;
}

std::string AudioWriter::create(const std::string& path)
{
	discard();
	_path = path;
	return _tmp.create(path, "output file");
}

std::string AudioWriter::start(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames)
{
	if (!format_holds(format, sample_rate, nbr_chn)) {
		_tmp.discard();
		return "the output format cannot hold this audio";
	}
	// A WAV file past what WAV holds (WAVE_FORMAT_EXTENSIBLE's too) is written as RF64, which
	// libsndfile writes as WAV still should it end smaller (an input shorter than its header says).
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	SizeLimit limit = size_limit(format, nbr_chn);
	limit.bytes = (limit.bytes > 0 && _lowered_limit > 0) ? std::min(limit.bytes, _lowered_limit) : limit.bytes;
	const int64_t need = (nbr_frames >= 0) ? file_bytes(format, sample_rate, nbr_chn, nbr_frames) : -1;
	const int32_t container = format & SF_FORMAT_TYPEMASK;
	_rf64_flag = (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) && limit.bytes > 0 && need > limit.bytes
	             && format_holds(SF_FORMAT_RF64 | sub, sample_rate, nbr_chn);
	const int32_t file_format = _rf64_flag ? (SF_FORMAT_RF64 | sub) : format;
	_limit = _rf64_flag ? size_limit(file_format, nbr_chn) : limit;
	SF_INFO info{};
	info.samplerate = sample_rate;
	info.channels = nbr_chn;
	info.format = file_format;
	// The descriptor stays the temporary file's: its commit() makes the bytes durable first.
	errno = 0;
	_file = sf_open_fd(_tmp.get_fd(), SFM_WRITE, &info, SF_FALSE);
	if (_file == nullptr) {
		const std::string msg = write_failure(sf_error(nullptr), sf_strerror(nullptr), errno);
		_tmp.discard();
		return "cannot write audio file \"" + _path + "\": " + msg;
	}
	if (_rf64_flag) {
		sf_command(_file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
	}
	// What the container cannot tell is refused before any frame is written, when the frames are
	// known and so is their size (not DWVW's); else the writes stop at the limit.
	const int64_t over = (nbr_frames >= 0 && _limit.frames > 0 && nbr_frames > _limit.frames) ? nbr_frames
	                     : (_limit.bytes > 0 && need > _limit.bytes)                          ? need
	                                                                                          : -1;
	if (over >= 0) {
		discard();
		return "cannot write audio file \"" + _path + "\": " + too_large_text(over, _limit, format_label(format));
	}
	// Integer formats clip rather than wrap what lies beyond full scale. Linear PCM is
	// converted here (see int_sample): libsndfile's clipping conversion rounds down, its
	// FLAC encoder to nearest.
	sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	// Codecs are written from integers clipped as linear PCM is (see integer_bits). u-law and
	// A-law codes stand for 14- and 13-bit samples: from floats beyond full scale libsndfile makes
	// codes of the wrong size and sign; from 16-bit integers the loudest code (but of the smallest
	// integer, a positive one).
	_companded_flag = (sub == SF_FORMAT_ULAW || sub == SF_FORMAT_ALAW);
	_int_bits = integer_bits(format);
	_nbr_chn = nbr_chn;
	_sample_rate = sample_rate;
	_format = format;
	_format_written = file_format;
	_wrote_flag = false;
	_unsent = 0;
	_nbr_samples = 0;
	_nbr_clipped = 0;
	_nbr_padded = 0;
	return std::string();
}

std::string AudioWriter::write(const float* const* chn, int64_t n)
{
	if (_file == nullptr) {
		return "error while writing \"" + _path + "\"";
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	const size_t need = size_t(_held + n) * nbr_chn;
	if (_inter.size() < need) {
		_inter.resize(std::max(need, size_t(CHUNK_FRAMES) * nbr_chn));
	}
	float* dst = _inter.data() + size_t(_held) * nbr_chn;
	for (int64_t i = 0; i < n; ++i) {
		for (size_t c = 0; c < nbr_chn; ++c) {
			dst[size_t(i) * nbr_chn + c] = chn[c][i];
		}
	}
	_held += n;
	// Whole chunks rather than host blocks: far fewer writes to the file.
	return (_held >= CHUNK_FRAMES) ? flush() : std::string();
}

std::string AudioWriter::limit_refusal(int64_t more) const
{
	const int64_t frames = _nbr_samples / _nbr_chn + more;
	bool past = _limit.frames > 0 && frames > _limit.frames;
	if (_limit.bytes > 0) {
		// A size that depends on the audio (DWVW's) is the file's, as written so far.
		const int64_t bytes = file_bytes(_format, _sample_rate, _nbr_chn, frames);
		past = past || ((bytes >= 0) ? bytes : written_bytes()) > _limit.bytes;
	}
	return past ? past_limit_text(_limit, format_label(_format)) : std::string();
}

int64_t AudioWriter::written_bytes() const
{
	struct stat st;
	return (::fstat(_tmp.get_fd(), &st) == 0) ? int64_t(st.st_size) : 0;
}

std::string AudioWriter::flush()
{
	if (_held > 0 && (_limit.bytes > 0 || _limit.frames > 0)) {
		const std::string past = limit_refusal(_held);
		if (!past.empty()) {
			discard();
			return "error while writing \"" + _path + "\": " + past;
		}
	}
	bool written = true;
	errno = 0;
	if (_held > 0 && _int_bits > 0) {
		const size_t count = size_t(_held) * size_t(_nbr_chn);
		if (_ints.size() < count) {
			_ints.resize(std::max(count, size_t(CHUNK_FRAMES) * size_t(_nbr_chn)));
		}
		for (size_t i = 0; i < count; ++i) {
			_ints[i] = int_sample(_inter[i], _int_bits, _nbr_clipped);
		}
		if (_companded_flag) {
			for (size_t i = 0; i < count; ++i) {
				_ints[i] = std::max(_ints[i], std::numeric_limits<int32_t>::min() + (1 << 16));
			}
		}
		written = sf_writef_int(_file, _ints.data(), _held) == _held;
	} else if (_held > 0) {
		written = sf_writef_float(_file, _inter.data(), _held) == _held;
	}
	if (!written || is_write_errno(errno)) {
		const std::string msg = write_failure(sf_error(_file), sf_strerror(_file), errno);
		discard();
		return "error while writing \"" + _path + "\": " + msg;
	}
	_wrote_flag = _wrote_flag || _held > 0;
	_nbr_samples += _held * _nbr_chn;
	_unsent += _held;
	_held = 0;
	// The disk writes while the render goes on, rather than all at the end.
	if (_unsent >= WRITEBACK_FRAMES) {
		_tmp.start_writeback();
		_unsent = 0;
	}
	return std::string();
}

std::string AudioWriter::finish()
{
	if (_file == nullptr) {
		return "error while writing \"" + _path + "\"";
	}
	// libsndfile reads an SDS file only in whole messages, and nothing of a file of one: its frames
	// are filled up with silence to whole messages, two at the least.
	const int64_t message = sds_message_frames(_format);
	const int64_t frames = _nbr_samples / _nbr_chn + _held;
	_nbr_padded = (message > 0 && frames > 0) ? std::max(2 * message, (frames + message - 1) / message * message) - frames : 0;
	if (_nbr_padded > 0) {
		_inter.resize(std::max(_inter.size(), size_t(_held + _nbr_padded) * size_t(_nbr_chn)));
		std::fill(_inter.begin() + _held * _nbr_chn, _inter.begin() + (_held + _nbr_padded) * _nbr_chn, 0.0f);
		_held += _nbr_padded;
	}
	const std::string flush_err = flush();
	if (!flush_err.empty()) {
		return flush_err;
	}
	_nbr_samples -= _nbr_padded * _nbr_chn;
	// The FLAC encoder writes its header with the first frames: without any, the file would stay
	// empty, which no reader takes. An empty stream is still a valid file.
	if (!_wrote_flag && (_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
		sf_command(_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
	}
	errno = 0;
	const int err = sf_close(_file);
	const int saved_errno = errno;
	_file = nullptr;
	if (err != 0 || is_write_errno(saved_errno)) {
		discard();
		return "error while writing \"" + _path + "\": " + write_failure(err, sf_error_number(err), saved_errno);
	}
	errno = 0;
	if (bytes_per_frame(_format, _nbr_chn) == 1 && !tell_frames(_tmp.get_fd(), _format, _nbr_samples)) {
		const int e = errno;
		discard();
		return "error while writing \"" + _path + "\": " + ((e != 0) ? std::strerror(e) : "its header is not as written");
	}
	// A size that depends on the audio is known now.
	const int64_t size = written_bytes();
	if (_limit.bytes > 0 && size > _limit.bytes) {
		discard();
		return "error while writing \"" + _path + "\": " + past_limit_text(_limit, format_label(_format));
	}
	// libsndfile writes RF64 from 4 GiB on (0xFFFFFFFF bytes), WAV below.
	if (_rf64_flag && size < int64_t(0xFFFFFFFF)) {
		_format_written = SF_FORMAT_WAV | (_format & SF_FORMAT_SUBMASK);
	}
	return _tmp.prepare();
}

std::string AudioWriter::commit()
{
	if (_file != nullptr) {
		const std::string err = finish();
		if (!err.empty()) {
			return err;
		}
	}
	return _tmp.commit();
}

void AudioWriter::discard()
{
	_held = 0;
	if (_file != nullptr) {
		sf_close(_file);
		_file = nullptr;
	}
	_tmp.discard();
}

std::string clipping_warning(const AudioWriter& writer)
{
	const int64_t n = writer.get_nbr_clipped();
	if (n == 0) {
		return std::string();
	}
	return "the output file \"" + writer.get_target() + "\" is clipped: " + std::to_string(n) + " of its "
	       + std::to_string(writer.get_nbr_samples()) + " samples reached full scale and "
	       + (n == 1 ? "was" : "were") + " cut there; lower Master Vol or the input's level";
}

std::string padding_warning(const AudioWriter& writer)
{
	const int64_t n = writer.get_nbr_padded();
	if (n == 0) {
		return std::string();
	}
	return "the output file \"" + writer.get_target() + "\" ends with " + std::to_string(n) + " frame" + (n == 1 ? "" : "s")
	       + " of silence after the audio: libsndfile reads an SDS file only in whole messages (of "
	       + std::to_string(sds_message_frames(writer.get_format_written())) + " frames here), two at the least";
}

std::string write_audio_file(const AudioData& data, int32_t format, const std::string& path)
{
	AudioWriter writer;
	const int nbr_chn = int(data._chn.size());
	std::string err = writer.open(path, format, data._sample_rate, nbr_chn, data.get_nbr_frames());
	if (!err.empty()) {
		return err;
	}
	const int64_t frames = data.get_nbr_frames();
	const int64_t block = 4096;
	std::vector<const float*> ptr(static_cast<size_t>(nbr_chn), nullptr);
	for (int64_t pos = 0; pos < frames; pos += block) {
		for (int c = 0; c < nbr_chn; ++c) {
			ptr[size_t(c)] = data._chn[size_t(c)].data() + pos;
		}
		err = writer.write(ptr.data(), std::min(block, frames - pos));
		if (!err.empty()) {
			return err;
		}
	}
	return writer.commit();
}

}  // namespace render
