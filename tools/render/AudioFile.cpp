#include "tools/render/AudioFile.h"

#include "tools/render/Chunks.h"
#include "tools/render/FileView.h"
#include "tools/render/NamedFormat.h"
#include "tools/render/StreamLook.h"
#include "tools/render/UnannouncedAudio.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace render {

namespace {

// libsndfile sizes a file by what it holds when its header announces more, and says so only in
// its log: the frames the header announces there, or 0 when it announces no more than the file
// holds, or a placeholder. The audio's size in bytes is told by the line of the data chunk (WAV's
// with what the file holds beside it; W64's counts its 24-byte head and is rounded up to W64's
// 8-byte chunks, CAF's counts its 4-byte edit count; -1 is CAF's open length), by RF64's ds64 chunk
// and by AU's header (-1: open); AIFF's frame count by its COMM chunk.
int64_t frames_announced_in_log(SNDFILE* file, int32_t format, int nbr_chn)
{
	const int64_t frame_size = bytes_per_frame(format, nbr_chn);
	const int32_t container = format & SF_FORMAT_TYPEMASK;
	const char* tag = nullptr;  // what the line begins with, spaces aside
	int64_t head = 0;  // bytes of the size that are no audio
	bool wide_flag = true;  // a size in 64 bits
	switch (container) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
		tag = "data : ";
		wide_flag = false;
		break;
	case SF_FORMAT_W64:
		tag = "data : ";
		head = 24;
		break;
	case SF_FORMAT_CAF:
		tag = "data : ";
		head = 4;
		break;
	case SF_FORMAT_RF64:
		tag = "Data size : ";
		break;
	case SF_FORMAT_AU:
		tag = "Data Size   : ";
		wide_flag = false;
		break;
	case SF_FORMAT_AIFF:
		tag = "*** Frame count read from 'COMM' chunk (";
		wide_flag = false;
		break;
	default:
		return 0;
	}
	if (frame_size <= 0) {
		return 0;
	}
	std::vector<char> log(16384, '\0');
	sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
	const char* line = log.data();
	while (*line != '\0') {
		const char* end = std::strchr(line, '\n');
		const std::string l(line, end != nullptr ? size_t(end - line) : std::strlen(line));
		line = (end != nullptr) ? end + 1 : line + l.size();
		const size_t first = l.find_first_not_of(' ');
		if (first == std::string::npos || l.compare(first, std::strlen(tag), tag) != 0) {
			continue;
		}
		const char* number = l.c_str() + first + std::strlen(tag);
		char* number_end = nullptr;
		errno = 0;
		const long long announced = std::strtoll(number, &number_end, 10);
		// WAV's line without "(should be" says the file holds what it announces.
		if (number_end == number || errno != 0 || announced <= head
		    || ((container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) && std::strstr(number_end, "(should be") == nullptr)) {
			return 0;
		}
		if (container == SF_FORMAT_AIFF) {
			return is_placeholder(uint64_t(announced) * uint64_t(frame_size), false) ? 0 : int64_t(announced);
		}
		if (is_placeholder(uint64_t(announced), wide_flag)) {
			return 0;
		}
		const int64_t bytes = int64_t(announced) - head;
		if (container == SF_FORMAT_W64) {
			// Rounded up to 8 bytes, the audio may be up to 7 bytes less: only the frames it
			// holds in any case count.
			return (bytes < 8) ? 0 : (bytes - 8) / frame_size + 1;
		}
		return bytes / frame_size;
	}
	return 0;
}

// The frames an IMA or MS ADPCM file's data chunk holds in its blocks, as libsndfile counts them
// (every block whole, the last one too), or a GSM 6.10 file's in its whole blocks, told by its log;
// 0 when it does not tell. libsndfile counts them in 32 bits, and reads no more than that count:
// past 2^32 it wraps.
int64_t frames_held_in_blocks(SNDFILE* file, int32_t format)
{
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	const int32_t container = format & SF_FORMAT_TYPEMASK;
	if ((sub != SF_FORMAT_IMA_ADPCM && sub != SF_FORMAT_MS_ADPCM && sub != SF_FORMAT_GSM610)
	    || (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_W64)) {
		return 0;
	}
	std::vector<char> log(16384, '\0');
	sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
	long long align = 0;
	long long per_block = 0;
	long long bytes = -1;
	for (const char* line = log.data(); *line != '\0';) {
		const char* end = std::strchr(line, '\n');
		const std::string l(line, end != nullptr ? size_t(end - line) : std::strlen(line));
		line = (end != nullptr) ? end + 1 : line + l.size();
		const size_t first = l.find_first_not_of(' ');
		const size_t colon = l.find(':');
		if (first == std::string::npos || colon == std::string::npos) {
			continue;
		}
		const std::string key = l.substr(first, l.find_last_not_of(' ', colon - 1) + 1 - first);
		const long long value = std::strtoll(l.c_str() + colon + 1, nullptr, 10);
		if (key == "Block Align") {
			align = value;
		} else if (key == "Samples/Block") {
			per_block = value;
		} else if (key == "data" && bytes < 0) {
			// What the file holds, when it holds less than the chunk's size.
			const size_t held = l.find("(should be ");
			bytes = (held != std::string::npos) ? std::min(value, std::strtoll(l.c_str() + held + 11, nullptr, 10)) : value;
			bytes -= (container == SF_FORMAT_W64) ? 24 : 0;
		}
	}
	if (align <= 0 || per_block <= 0 || bytes <= 0) {
		return 0;
	}
	// A GSM 6.10 block is whole or none: libsndfile counts one more for a part of one (a pad byte
	// too), and decodes it from what follows.
	return int64_t(sub == SF_FORMAT_GSM610 ? bytes / align : (bytes + align - 1) / align) * int64_t(per_block);
}

// Bits of an integer PCM sample format; 0 for the others (float, companded, compressed).
int int_pcm_bits(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
		return 8;
	case SF_FORMAT_PCM_16:
		return 16;
	case SF_FORMAT_PCM_24:
		return 24;
	case SF_FORMAT_PCM_32:
		return 32;
	default:
		return 0;
	}
}

// Bits of the integers a codec's samples are written from: libsndfile's float path converts
// without clipping, and a sample beyond full scale comes out with the other sign. From integers
// clipped as linear PCM's are, each codec makes its loudest code of the right sign. 0 for the
// others (linear PCM, floats, and the lossy codecs of floats: Vorbis, Opus, MP3).
int codec_int_bits(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_ULAW:
	case SF_FORMAT_ALAW:
	case SF_FORMAT_IMA_ADPCM:
	case SF_FORMAT_MS_ADPCM:
	case SF_FORMAT_GSM610:
	case SF_FORMAT_NMS_ADPCM_16:
	case SF_FORMAT_NMS_ADPCM_24:
	case SF_FORMAT_NMS_ADPCM_32:
	case SF_FORMAT_DPCM_16:
	case SF_FORMAT_DWVW_16:
		return 16;
	case SF_FORMAT_DPCM_8:
		return 8;
	case SF_FORMAT_DWVW_24:
		return 24;
	default:
		return 0;
	}
}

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

// The most a container's header can tell of its audio: WAV, AIFF and the other files whose
// sizes, or frame counts, have 32 bits (IFF, AVR, MAT4, MAT5, XI, MPC 2000, WVE, HTK, SD2) hold
// 4 GiB, VOC's block 16 MiB, SDS's length in three 7-bit bytes 2097151 frames. The others have
// sizes in 64 bits (RF64, W64, CAF, NIST), none (PAF, IRCAM, PVF; FLAC, Ogg and MPEG streams) or,
// past 2 GiB, one that means "to the end" (AU): no limit.
struct SizeLimit {
	int64_t bytes;  // the largest file; 0: no limit
	int64_t frames;  // the most frames; 0: no limit
	int64_t unit;  // the bytes of the unit it is told in; 0: frames
	const char* unit_name;
};

SizeLimit size_limit(int32_t format)
{
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
	case SF_FORMAT_AIFF:
	case SF_FORMAT_SVX:
	case SF_FORMAT_AVR:
	case SF_FORMAT_MAT4:
	case SF_FORMAT_MAT5:
	case SF_FORMAT_XI:
	case SF_FORMAT_MPC2K:
	case SF_FORMAT_WVE:
	case SF_FORMAT_HTK:
	case SF_FORMAT_SD2:
		return {0xFFFFFFFF, 0, int64_t(1) << 30, "GiB"};
	case SF_FORMAT_VOC:
		return {0xFFFFFF, 0, int64_t(1) << 20, "MiB"};
	case SF_FORMAT_SDS:
		return {0, 0x1FFFFF, 0, "frames"};
	default:
		return {0, 0, 0, ""};
	}
}

// What a refusal for a container's limit says of the one written without it.
const char* const NO_LIMIT_HINT = "; a FLAC output (a name ending in .flac) has no such limit";

// Room kept below a size limit for the header and what an encoder holds before it writes.
constexpr int64_t LIMIT_MARGIN = 64 * 1024;

// An amount in a limit's unit: "4 GiB", "4.52 GiB", "16 MiB", "2097151 frames".
std::string amount_text(double amount, const SizeLimit& limit)
{
	const double v = (limit.unit > 0) ? amount / double(limit.unit) : amount;
	char text[64];
	std::snprintf(text, sizeof(text), (v == std::floor(v)) ? "%.0f %s" : "%.2f %s", v, limit.unit_name);
	return text;
}

// The limit itself, in its unit.
std::string limit_text(const SizeLimit& limit)
{
	return amount_text(limit.frames > 0 ? double(limit.frames) : double(limit.bytes + 1), limit);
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

int64_t audio_bytes(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames)
{
	const int32_t container = format & SF_FORMAT_TYPEMASK;
	if (nbr_chn < 1 || nbr_frames < 0 || container == SF_FORMAT_FLAC || container == SF_FORMAT_OGG || container == SF_FORMAT_MPEG) {
		return -1;
	}
	// A codec codes block_frames frames at a time into block_bytes bytes, the last block filled up.
	int64_t block_frames = 1;
	int64_t block_bytes = bytes_per_frame(format, nbr_chn);
	const bool wav_flag = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_W64;
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_24:
		if (container == SF_FORMAT_PAF) {
			// PARIS packs 10 samples into 32 bytes, a block for each channel.
			block_frames = 10;
			block_bytes = 32 * nbr_chn;
		}
		break;
	case SF_FORMAT_DPCM_8:
		block_bytes = nbr_chn;
		break;
	case SF_FORMAT_DPCM_16:
		block_bytes = 2 * nbr_chn;
		break;
	case SF_FORMAT_VOX_ADPCM:
		block_frames = 2;
		block_bytes = nbr_chn;
		break;
	case SF_FORMAT_IMA_ADPCM:
	case SF_FORMAT_MS_ADPCM:
		if (wav_flag) {
			// libsndfile's block: 2048 bytes, halved below 44000, 23000 and 12000 samples a second
			// (of all channels); the frames it holds after each channel's head (IMA's 4 bytes and a
			// sample, MS's 7 bytes and two samples).
			const int64_t rate = int64_t(sample_rate) * nbr_chn;
			block_bytes = 2048;
			for (const int64_t below : {44000, 23000, 12000}) {
				block_bytes /= (rate < below) ? 2 : 1;
			}
			block_frames = ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM) ? 2 * (block_bytes - 4 * nbr_chn) / nbr_chn + 1
			                                                                     : 2 * (block_bytes - 7 * nbr_chn) / nbr_chn + 2;
		} else if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM && container == SF_FORMAT_AIFF) {
			// AIFF-C's ima4: 34 bytes a channel for 64 frames.
			block_frames = 64;
			block_bytes = 34 * nbr_chn;
		} else {
			return -1;
		}
		break;
	case SF_FORMAT_GSM610:
		// WAV's GSM 6.10 packs two frames of 160 samples into 65 bytes, the others each into 33.
		block_frames = wav_flag ? 320 : 160;
		block_bytes = (wav_flag ? 65 : 33) * nbr_chn;
		break;
	case SF_FORMAT_NMS_ADPCM_16:
		block_frames = 160;
		block_bytes = 42 * nbr_chn;
		break;
	case SF_FORMAT_NMS_ADPCM_24:
		block_frames = 160;
		block_bytes = 62 * nbr_chn;
		break;
	case SF_FORMAT_NMS_ADPCM_32:
		block_frames = 160;
		block_bytes = 82 * nbr_chn;
		break;
	default:
		break;
	}
	if (container == SF_FORMAT_SDS && block_bytes > 0) {
		// MIDI messages of 127 bytes, each with 120 bytes of samples in 7-bit bytes.
		block_frames = 120 / (block_bytes / nbr_chn + 1) / nbr_chn;
		block_bytes = 127;
	}
	if (block_bytes <= 0) {
		return -1;  // a size that depends on the audio (DWVW, ALAC, G.72x's)
	}
	const int64_t blocks = nbr_frames / block_frames + ((nbr_frames % block_frames != 0) ? 1 : 0);
	int64_t bytes = 0;
	if (__builtin_mul_overflow(blocks, block_bytes, &bytes) || bytes == INT64_MAX) {
		return INT64_MAX;
	}
	// A chunk of an odd size is padded to an even one.
	return bytes + bytes % 2;
}

std::string header_refusal(const std::string& path, const SF_INFO& info, const HeaderJudge& judge, int fd)
{
	if (info.channels < 1 || info.channels > 2) {
		return "audio file \"" + path + "\" has " + std::to_string(info.channels)
		       + " channels; only mono and stereo are supported";
	}
	if (info.samplerate <= 0) {
		return "audio file \"" + path + "\" has no valid sample rate";
	}
	// libsndfile reads an AIFF file's rate below 1 Hz, 0 among them, as 1 Hz.
	// Without the file, or where its rate cannot be read again, it is taken for 0 Hz.
	double aiff_rate = 1.0;
	if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && info.samplerate == 1) {
		aiff_rate = (fd >= 0) ? aiff_header_rate(fd) : 0.0;
		aiff_rate = std::isnan(aiff_rate) ? 0.0 : aiff_rate;
	}
	if (aiff_rate < 1.0) {
		return "cannot read audio file \"" + path + "\": its header gives a sample rate " + (aiff_rate == 0.0 ? "of 0 Hz" : "below 1 Hz");
	}
	AudioHeader header;
	header._sample_rate = info.samplerate;
	header._format = info.format;
	header._nbr_chn = info.channels;
	return judge ? judge(header) : std::string();
}

std::string open_refusal(const std::string& path, int64_t size, int fd)
{
	const std::string start = "cannot read audio file \"" + path + "\": ";
	const std::string msg = sf_strerror(nullptr);
	if (size == 0) {
		return start + (path == "-" ? "standard input is empty" : "it is empty");
	}
	// libsndfile's own account of the header it read.
	std::vector<char> log(16384, '\0');
	sf_command(nullptr, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
	// A header libsndfile read whole but for its rate: it says only that its fields are incomplete.
	const char* const rate_tag = "-\n Sample rate :";
	const char* rate = std::strstr(log.data(), rate_tag);
	if (rate != nullptr && std::strtol(rate + std::strlen(rate_tag), nullptr, 10) <= 0) {
		return start + "its header gives a sample rate of "
		       + std::to_string(std::strtol(rate + std::strlen(rate_tag), nullptr, 10)) + " Hz";
	}
	// libsndfile says a file that the MPEG decoder cannot take is none or a pipe.
	if (std::strstr(log.data(), "mpg123 could not open the file") != nullptr
	    || std::strstr(log.data(), "Cannot get MPEG decoder configuration") != nullptr) {
		return start + NO_MPEG_FRAME;
	}
	// CAF's open length, which libsndfile 1.2.0 takes for no data chunk: read to the end only as
	// samples of a fixed size (see find_unannounced_audio).
	if (std::strstr(log.data(), "data : -1 *** Should be >= 0 ***") != nullptr) {
		return start + "its audio's length is left open (a data chunk of size -1), which is read only for linear PCM, float, u-law and A-law audio";
	}
	// ffmpeg writes ALAC in CAF with format flags of 0, where libsndfile wants the bit depth's code.
	if (std::strstr(log.data(), "Bad ALAC format flag value") != nullptr) {
		return start + "its ALAC audio's description gives no bit depth (format flags of 0, as ffmpeg writes them), "
		               "which the audio library cannot read";
	}
	// What the system said, without libsndfile's words around it ("System error : ... .").
	const std::string system_tag = "System error : ";
	if (msg.compare(0, system_tag.size(), system_tag) == 0 && msg.size() > system_tag.size() + 1 && msg.back() == '.') {
		return start + msg.substr(system_tag.size(), msg.size() - system_tag.size() - 1);
	}
	if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) {
		// Formats the audio library does not read at all, told by their first bytes.
		uint8_t head[12] = {};
		size_t got = 0;
		int64_t base = 0;
		while (fd >= 0 && (got = size_t(std::max<ssize_t>(0, ::pread(fd, head, sizeof(head), off_t(base))))) >= 10
		       && std::memcmp(head, "ID3", 3) == 0) {
			base += 10 + ((int64_t(head[6] & 0x7F) << 21) | (int64_t(head[7] & 0x7F) << 14) | (int64_t(head[8] & 0x7F) << 7) | int64_t(head[9] & 0x7F));
		}
		if (got >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0) {
			return start + "it is an MPEG-4 file (M4A, MP4), which is not read: convert it to WAV, AIFF or FLAC";
		}
		if (got >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0) {
			return start + "it is AAC audio, which is not read: convert it to WAV, AIFF or FLAC";
		}
		const std::string ext = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
		if (ext.size() == 4 && std::tolower(static_cast<unsigned char>(ext[1])) == 's' && std::tolower(static_cast<unsigned char>(ext[2])) == 'd'
		    && ext[3] == '2') {
			return start + msg + " Sound Designer II files, whose header lies in a file beside them, are not read.";
		}
		if (path == "-" && found_no_header(log.data())) {
			// libsndfile takes some bytes it knows no header of by their file's name.
			return start + msg + " Standard input has no name whose ending gives its format, as a file's may (.mp3, .au, .snd, "
			                     ".vox, .gsm): give the file by its name.";
		}
	}
	return start + msg;
}

// The channels and the rate libsndfile told in its account of a header it read but refused, as
// it tells them of each container ("Channels : 2", "Channels / frame : 2", "Sample Rate : 44100",
// "Sample rate  : 44100.000"); 0 for what it did not tell.
void format_of_log(const char* log, int& nbr_chn, int& rate)
{
	nbr_chn = 0;
	rate = 0;
	for (const char* line = log; *line != '\0';) {
		const char* end = std::strchr(line, '\n');
		const std::string l(line, end != nullptr ? size_t(end - line) : std::strlen(line));
		line = (end != nullptr) ? end + 1 : line + l.size();
		const size_t colon = l.find(':');
		const size_t first = l.find_first_not_of(' ');
		if (colon == std::string::npos || first == std::string::npos || first > colon) {
			continue;
		}
		std::string key = l.substr(first, colon - first);
		for (char& c : key) {
			c = char(std::tolower(static_cast<unsigned char>(c)));
		}
		const double value = std::strtod(l.c_str() + colon + 1, nullptr);
		if (nbr_chn == 0 && key.compare(0, 8, "channels") == 0 && value >= 1 && value < 65536) {
			nbr_chn = int(value);
		} else if (rate == 0 && key.compare(0, 11, "sample rate") == 0 && value >= 1 && value < 1e9) {
			rate = int(value);
		}
	}
}

std::string refused_header_words(const std::string& path, int64_t size, int fd, const HeaderJudge& judge)
{
	if (size != 0) {
		std::vector<char> log(16384, '\0');
		sf_command(nullptr, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
		int nbr_chn = 0;
		int rate = 0;
		format_of_log(log.data(), nbr_chn, rate);
		if (nbr_chn > 0 && nbr_chn <= MAX_READ_CHANNELS && rate > 0) {
			SF_INFO info{};
			info.channels = nbr_chn;
			info.samplerate = rate;
			const std::string words = header_refusal(path, info, judge);
			if (!words.empty()) {
				return words;
			}
		}
	}
	return open_refusal(path, size, fd);
}

// AudioReader

AudioReader::AudioReader() = default;

AudioReader::~AudioReader()
{
	close();
}

namespace {

// The size of the file at fd; -1 when it is not known.
int64_t file_size(int fd)
{
	struct stat st;
	return (::fstat(fd, &st) == 0) ? int64_t(st.st_size) : -1;
}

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

}  // namespace

namespace {

// Standard input was closed when the program started (see open_closed_standard_streams).
bool g_stdin_closed_flag = false;

}  // namespace

// The ways an input takes:
// - a pipe (standard input's, or a named one), a socket, a device, or standard input standing past
//   its file's start: spool_stream (StreamLook.cpp) judges its header from its first bytes, as the
//   file's, and copies it into an unnamed file, which is then read below as standard input's file
//   is (by its descriptor; a named pipe's name still gives the format libsndfile takes from names);
// - standard input's file, or a named file with a file beside it that libsndfile would take for its
//   resource fork: through a descriptor of its own, without a name;
// - any other named file: by its name.
// Then, whichever way: audio its header does not announce (UnannouncedAudio.h), a format taken from
// the name (NamedFormat.h), an MPEG file's length (read to its end when it is a guess).
std::string AudioReader::open(const std::string& path, const HeaderJudge& judge)
{
	close();
	_path = path;
	if (path == "-" && g_stdin_closed_flag) {
		return "cannot read audio file \"-\": standard input is closed";
	}
	SF_INFO info{};
	// "-" is standard input, read through its own descriptor whatever file of that name the
	// working folder holds. A pipe, a named one too, is read into a file first: WAV and AIFF could
	// be read on the way, but a FLAC decoder loses its place in a stream it cannot seek. Standard
	// input from a device (/dev/null, a terminal) is read so too; from a file, it is that file, but
	// for a file whose descriptor stands past its start (what stood before was read by another
	// program): that one is read from where it stands as a stream, as a pipe of the same bytes.
	struct stat st;
	const bool stdin_flag = (path == "-");
	const bool stat_flag = (stdin_flag ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st)) == 0;
	if (stat_flag && S_ISDIR(st.st_mode)) {
		return "cannot read audio file \"" + path + "\": it is a folder";
	}
	const bool moved_flag = stdin_flag && stat_flag && S_ISREG(st.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) > 0;
	const bool stream_flag = stat_flag && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (stdin_flag && !S_ISREG(st.st_mode)) || moved_flag);
	std::string err;
	if (stream_flag) {
		const int in_fd = stdin_flag ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (in_fd < 0) {
			return "cannot read audio file \"" + path + "\": " + std::strerror(errno);
		}
		_src_fd = spool_stream(in_fd, path, judge, err);
		if (!stdin_flag) {
			::close(in_fd);
		}
		if (_src_fd < 0) {
			return err;
		}
	} else if (stdin_flag || has_fork_beside(path)) {
		// A file that has no name here, or whose format libsndfile would look for in a file beside
		// it, which the user did not name: read through a descriptor of its own.
		_src_fd = stdin_flag ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (_src_fd < 0) {
			return "cannot read audio file \"" + path + "\": " + std::strerror(errno);
		}
	}
	if (_src_fd >= 0) {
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
		if (_file != nullptr && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) {
			// Headerless samples that libsndfile takes by the name's ending, it reads from past the
			// bytes it looked at for a header (12): they are read from the file's start.
			sf_close(_file);
			_file = nullptr;
			_src_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
			if (_src_fd < 0) {
				return "cannot read audio file \"" + path + "\": " + std::strerror(errno);
			}
			_file = open_by_name_format(path, info, err);
		}
	}
	// A few fields of the header, read from the file by a descriptor of its own: audio libsndfile
	// reads as none, or refuses for a length left open, is read from its start to the file's end.
	const auto find_unannounced = [&](const SF_INFO& read) {
		if (_src_fd < 0) {
			_src_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		}
		struct stat held;
		return (_src_fd >= 0 && ::fstat(_src_fd, &held) == 0) ? find_unannounced_audio(_src_fd, int64_t(held.st_size), read, path)
		                                                      : UnannouncedAudio();
	};
	const int open_error = sf_error(nullptr);
	std::vector<char> open_log(16384, '\0');
	if (_file == nullptr) {
		sf_command(nullptr, SFC_GET_LOG_INFO, open_log.data(), int(open_log.size() - 1));
	}
	UnannouncedAudio unannounced;
	if (_file == nullptr && err.empty()) {
		unannounced = find_unannounced(SF_INFO());
		if (unannounced.start >= 0) {
			info = unannounced.raw;
			info.format = unannounced.format;
		}
	}
	if (_file == nullptr && err.empty() && unannounced.start < 0 && open_error == SF_ERR_UNRECOGNISED_FORMAT && !stdin_flag
	    && _src_fd >= 0 && found_no_header(open_log.data())) {
		// Bytes of no header libsndfile knows, of a file it was not given by its name: read as it
		// reads them by that name.
		_file = open_by_name_format(path, info, err);
	}
	if (_file == nullptr && unannounced.start < 0) {
		if (err.empty()) {
			// What the file holds, for the words of the refusal.
			struct stat held;
			const bool sized_flag = (_src_fd >= 0) ? ::fstat(_src_fd, &held) == 0 : ::stat(path.c_str(), &held) == 0;
			if (_src_fd < 0) {
				_src_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
			}
			err = refused_header_words(path, sized_flag && S_ISREG(held.st_mode) ? int64_t(held.st_size) : -1, _src_fd, judge);
		}
		close();
		return err;
	}
	if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && info.samplerate == 1 && _src_fd < 0) {
		_src_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // for the rate its header gives
	}
	const std::string refusal = header_refusal(path, info, judge, _src_fd);
	if (!refusal.empty()) {
		close();
		return refusal;
	}
	// Containers whose sizes may announce no audio, or less than the file holds.
	const int32_t container = info.format & SF_FORMAT_TYPEMASK;
	if (_file != nullptr
	    && (info.frames == 0 || container == SF_FORMAT_W64 || container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX
	        || container == SF_FORMAT_AIFF || container == SF_FORMAT_AU)) {
		unannounced = find_unannounced(info);
		if (!unannounced.refusal.empty()) {
			close();
			return unannounced.refusal;
		}
	}
	if (unannounced.start >= 0) {
		_view.reset(new FileView(_src_fd, unannounced.start, FileView::SIZED, unannounced.end));
		SF_INFO raw = unannounced.raw;
		SNDFILE* const tail = _view->open(path, raw, err);
		if (tail == nullptr) {
			if (err.empty()) {
				err = "cannot read audio file \"" + path + "\": " + sf_strerror(nullptr);
			}
			close();
			return err;
		}
		if (_file != nullptr) {
			sf_close(_file);
		}
		_file = tail;
		info.frames = raw.frames;
	}
	_sample_rate = info.samplerate;
	_format = info.format;
	_nbr_chn = info.channels;
	// libsndfile's word for a length the header does not give.
	_length_known_flag = (info.frames != SF_COUNT_MAX);
	_nbr_frames = std::max<int64_t>(0, info.frames);
	if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && _length_known_flag) {
		// The MPEG decoder gives the length an encoder's tag announces, or else guesses it from
		// the file's size and the first frame's rate, and reads no further than it. A guess is no
		// length: the file is then read as a stream whose end is not known, to its end.
		if (_src_fd < 0) {
			_src_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		}
		if (_src_fd >= 0) {
			_view.reset(new FileView(_src_fd, 0, FileView::UNSIZED));
			SF_INFO unsized_info{};
			std::string unsized_err;
			SNDFILE* unsized = _view->open(path, unsized_info, unsized_err);
			int64_t first = -1;
			if (unsized == nullptr && named_format(path).kind == NamedFormat::MPEG
			    && (first = find_mpeg_frames(_src_fd, file_size(_src_fd))) > 0) {
				// Bytes before the first frame, which libsndfile takes only by the file's name:
				// the view starts at the frame its decoder finds.
				_view.reset(new FileView(_src_fd, first, FileView::UNSIZED));
				unsized_info = SF_INFO();
				unsized = _view->open(path, unsized_info, unsized_err);
			}
			// Read so, a damaged file may show its decoder another first frame, of other channels
			// or another rate: it is then read as it was opened.
			if (unsized != nullptr && unsized_info.frames == SF_COUNT_MAX && unsized_info.channels == info.channels
			    && unsized_info.samplerate == info.samplerate) {
				sf_close(_file);
				_file = unsized;
				_length_known_flag = false;
				_nbr_frames = SF_COUNT_MAX;
			} else {
				// A file libsndfile takes only by its name, which no view shows it, has a length
				// that is the decoder's guess: no length.
				_length_known_flag = _length_known_flag && unsized != nullptr;
				if (unsized != nullptr) {
					sf_close(unsized);
				}
				_view.reset();
			}
		}
	} else if (!_view) {
		_nbr_frames = std::max(_nbr_frames, frames_announced_in_log(_file, info.format, info.channels));
		const int64_t held = frames_held_in_blocks(_file, info.format);
		if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_GSM610 && held > 0 && held < _nbr_frames) {
			_read_end = held;  // no frames from past the data chunk's last whole block
			_nbr_frames = held;
		}
		_unread_frames = std::max<int64_t>(0, held - _nbr_frames);
	}
	if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && _src_fd < 0) {
		// Kept to open the file anew past frames its decoder cannot read (see find_resume).
		_src_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	}
	// How the file's first decoder is opened again, once another has gone on past damage.
	if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && _view) {
		const int64_t start = _view->get_start();
		_open_anew = [this, start] {
			_view.reset(new FileView(_src_fd, start, FileView::UNSIZED));
			SF_INFO again{};
			std::string again_err;
			return _view->open(_path, again, again_err);
		};
	} else if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && _src_fd < 0) {
		_open_anew = [this] {
			_view.reset();
			SF_INFO again{};
			return sf_open(_path.c_str(), SFM_READ, &again);
		};
	} else {
		_open_anew = [this] {
			_view.reset();
			SF_INFO again{};
			return open_again(again);
		};
	}
	return std::string();
}

SNDFILE* AudioReader::open_by_name_format(const std::string& path, SF_INFO& info, std::string& err)
{
	const NamedFormat named = named_format(path);
	const int64_t size = file_size(_src_fd);
	if (size == 0) {
		return nullptr;  // an empty file, told so
	}
	if (named.kind == NamedFormat::RAW) {
		uint8_t head[3] = {};
		if (::pread(_src_fd, head, sizeof(head), 0) == ssize_t(sizeof(head)) && std::memcmp(head, "ID3", 3) == 0) {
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
		// Read to its end: libsndfile's guess of its length would be no more than a guess.
		_view.reset(new FileView(_src_fd, first, FileView::UNSIZED));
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
	if (_file == nullptr || n <= 0) {
		return 0;
	}
	const size_t nbr_chn = size_t(_nbr_chn);
	int64_t done = 0;
	bool short_read = false;
	while (done < n) {
		if (_pos >= _held) {
			if (short_read) {
				break;  // the file ends here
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
				const int e = (_file != nullptr) ? sf_error(_file) : SF_ERR_NO_ERROR;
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

namespace {

// The most reads in a row that find no MPEG frame, each past some 1 KiB of bytes that are none,
// before the decoder is taken to have come to the end.
constexpr int MAX_RESYNCS = 1 << 12;

// The most decoders opened anew past damage in one read of a file: one damaged all along is read as
// far as that, not looked through again and again.
constexpr int MAX_RESUMES = 64;

// Where an MPEG decoder opened anew past damage starts: the samples of a frame past those read.
constexpr int64_t MPEG_RESUME_MARGIN = 1152;
// What an MPEG decoder leaves of its frames at their end: an encoder's info frame, delay and
// padding, which gapless decoding trims.
constexpr int64_t MPEG_END_MARGIN = 4 * 1152;
// The samples of an encoder's info frame and its delay, which gapless decoding leaves out at the
// start, at the most.
constexpr int64_t MPEG_TRIM = 2 * 1152;
// Bytes after an MPEG file's last frame, no tag, that tell it damaged rather than ended.
constexpr int64_t MPEG_DAMAGED_TAIL = 4096;

// Where FLAC audio is looked for again after frames its decoder cannot read: at steps of a common
// frame's length, this many times, then ever further.
constexpr int64_t RESUME_STEP = 4096;
constexpr int RESUME_LINEAR_LOOKS = 16;

}  // namespace

int64_t AudioReader::decode(int64_t want)
{
	const size_t nbr_chn = size_t(_nbr_chn);
	const int32_t container = _format & SF_FORMAT_TYPEMASK;
	int64_t got = 0;
	int misses = 0;  // reads in a row that found no MPEG frame
	int64_t missed_at = -1;
	while (got < want) {
		float* const dst = _inter.data() + size_t(got) * nbr_chn;
		if (_gap > 0) {
			// Frames that could not be decoded, silent in their place.
			const int64_t n = std::min(want - got, _gap);
			std::fill(dst, dst + size_t(n) * nbr_chn, 0.0f);
			_gap -= n;
			got += n;
			continue;
		}
		const sf_count_t n = sf_readf_float(_file, dst, want - got);
		// A read that ends at an error gives the frames before it and tells the error, which the
		// next read forgets.
		const int e = (n < want - got) ? sf_error(_file) : SF_ERR_NO_ERROR;
		if (n > 0) {
			got += n;
			if (misses > 0 && _skipped_at < 0) {
				_skipped_at = missed_at;
			}
			misses = 0;
		}
		const int64_t at = _nbr_read + got;
		if ((n > 0 && e == SF_ERR_NO_ERROR) || at == 0) {
			if (n > 0) {
				continue;
			}
			break;  // an error before any frame, which the caller tells
		}
		if (container == SF_FORMAT_MPEG) {
			if (e != SF_ERR_NO_ERROR && misses < MAX_RESYNCS) {
				// mpg123 gives up on bytes that are no frame, then finds the next frame as it is
				// asked again: what it could not read is left out, and the audio goes on.
				missed_at = (misses == 0) ? at : missed_at;
				++misses;
				continue;
			}
			// A decoder that stops before the file's frames end is opened anew past the damage.
			if (_nbr_resumes < MAX_RESUMES && (++_nbr_resumes, resume_mpeg(at))) {
				misses = 0;
				continue;
			}
			break;
		}
		if (e == SF_ERR_NO_ERROR) {
			break;  // the end
		}
		if (container == SF_FORMAT_FLAC && _src_fd >= 0 && _length_known_flag && _nbr_resumes < MAX_RESUMES) {
			++_nbr_resumes;
			// The FLAC decoder that lost its place does not find it again; one opened anew finds
			// the first frame it can read after the damage, and the frames between are silent.
			const int64_t resume = find_resume(at);
			if (resume > at) {
				_gap = resume - at;
				_lost_at = (_lost_at < 0) ? at : _lost_at;
				_nbr_lost += _gap;
				continue;
			}
		}
		break;
	}
	return got;
}

bool AudioReader::resume_mpeg(int64_t at)
{
	if (_src_fd < 0) {
		return false;
	}
	const int64_t size = file_size(_src_fd);
	if (_mpeg_from < 0) {
		_mpeg_from = find_mpeg_frames(_src_fd, size);
		if (_mpeg_from < 0) {
			return false;
		}
	}
	// The frames the decoder read are walked. A decoder stops at damage, where the frames' headers
	// break off: a decoder opened anew goes on from the frame after the first break past what was
	// read (less the frames a decoder may leave out by itself at a break before). Where no break is,
	// but the decoder stopped short of the frames' end (damage inside a frame), it goes on one frame
	// past those read, so that none is read twice.
	const int64_t decoded = at - _mpeg_base;
	const MpegWalk walk = walk_mpeg_frames(_src_fd, _mpeg_from, size, decoded + MPEG_RESUME_MARGIN);
	int64_t next = -1;
	for (const MpegWalk::Break& b : walk.breaks) {
		if (b.samples + MPEG_END_MARGIN >= decoded) {
			next = b.next;
			break;
		}
	}
	// A decoder that has come within a few frames of the end (which the gapless trimming of an
	// encoder's delay and padding keeps) has read them all.
	if (next < 0 && walk.samples - decoded > MPEG_END_MARGIN) {
		next = walk.frame_after;
	}
	if (next <= _mpeg_from) {
		if (walk.tail >= MPEG_DAMAGED_TAIL && _ended_at < 0) {
			_ended_at = at;
			_ended_tail = walk.tail;
		}
		// Bytes between frames that the decoder left out by itself, without a word: told as damage
		// after no more frames than came before them (less what its gapless trimming takes).
		if (_skipped_at < 0 && !walk.breaks.empty()) {
			_skipped_at = _mpeg_base + std::max<int64_t>(0, walk.breaks.front().samples - MPEG_TRIM);
		}
		return false;
	}
	std::unique_ptr<FileView> view(new FileView(_src_fd, next, FileView::UNSIZED));
	SF_INFO info{};
	std::string err;
	SNDFILE* const f = view->open(_path, info, err);
	if (f == nullptr || info.channels != _nbr_chn) {
		if (f != nullptr) {
			sf_close(f);
		}
		return false;
	}
	sf_close(_file);
	_file = f;
	_view = std::move(view);
	_swapped_flag = true;
	_skipped_at = (_skipped_at < 0) ? at : _skipped_at;
	_mpeg_from = next;
	_mpeg_base = at;
	return true;
}

SNDFILE* AudioReader::open_again(SF_INFO& info)
{
	// libsndfile reads a descriptor from where it stands, as a file that starts there: the
	// descriptor it is given shares its place with _src_fd, and with decoders opened before. It is
	// opened in place: a file whose format libsndfile knew once is never taken for a resource fork's.
	const int fd = ::fcntl(_src_fd, F_DUPFD_CLOEXEC, 0);
	if (fd < 0) {
		return nullptr;
	}
	if (::lseek(fd, 0, SEEK_SET) != 0) {
		::close(fd);
		return nullptr;
	}
	return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

int64_t AudioReader::find_resume(int64_t at)
{
	// Whether a decoder opened anew reads frames from `pos` on; if so, it is kept as the file's.
	const auto reads_from = [this](int64_t pos, bool keep_flag) {
		SF_INFO info{};
		SNDFILE* const f = open_again(info);
		if (f == nullptr) {
			return false;
		}
		std::vector<float> frame(size_t(std::max(1, info.channels)));
		const bool ok_flag = sf_seek(f, pos, SEEK_SET) == pos && sf_readf_float(f, frame.data(), 1) == 1 && sf_seek(f, pos, SEEK_SET) == pos;
		if (ok_flag && keep_flag) {
			sf_close(_file);
			_file = f;
			_swapped_flag = true;
		} else {
			sf_close(f);
		}
		return ok_flag;
	};
	// Looked for at steps of a few frames' length first, then of twice as far each time, so that a
	// file damaged to its end (or a header that announces far more than it holds) takes a few
	// dozen looks, not one for every step to its announced end.
	int64_t fail = at;
	int64_t found = -1;
	int64_t step = RESUME_STEP;
	for (int64_t pos = at + 1, n = 0; pos < _nbr_frames; pos += step, ++n) {
		if (reads_from(pos, false)) {
			found = pos;
			break;
		}
		fail = pos;
		step = (n < RESUME_LINEAR_LOOKS) ? RESUME_STEP : std::min(step * 2, INT64_MAX / 4);
	}
	if (found < 0) {
		return -1;
	}
	// The first frame read after the damage lies between the last place that failed and the
	// first that did not.
	while (found - fail > 1) {
		const int64_t mid = fail + (found - fail) / 2;
		(reads_from(mid, false) ? found : fail) = mid;
	}
	return reads_from(found, true) ? found : -1;
}

std::string AudioReader::get_read_warning() const
{
	const std::string file = "the audio file \"" + _path + "\"";
	std::vector<std::string> lines;
	if (_lost_at >= 0) {
		lines.push_back(file + " is damaged: " + std::to_string(_nbr_lost) + (_nbr_lost == 1 ? " frame" : " frames") + " from frame "
		                + std::to_string(_lost_at) + " on could not be decoded and " + (_nbr_lost == 1 ? "is" : "are")
		                + " silent in the output");
	}
	if (_skipped_at >= 0) {
		lines.push_back(file + " is damaged after " + std::to_string(_skipped_at)
		                + " frames: its decoder left out what it could not read there, and the output goes on with what follows");
	}
	if (_ended_at >= 0) {
		lines.push_back(file + " is damaged after " + std::to_string(_ended_at) + " frames: no frame that can be decoded follows in its last "
		                + std::to_string(_ended_tail) + " bytes, and the output ends there");
	}
	if (_unread_frames > 0) {
		lines.push_back(file + " holds " + std::to_string(_nbr_frames + _unread_frames) + " frames, of which the audio library reads only the first "
		                + std::to_string(_nbr_frames) + ": the output ends after them");
	}
	std::string text;
	for (const std::string& line : lines) {
		text += (text.empty() ? "" : "\n") + line;
	}
	return text;
}

bool AudioReader::explains_missing_frames() const
{
	return _skipped_at >= 0 || _ended_at >= 0 || _unread_frames > 0;
}

std::string AudioReader::rewind()
{
	_held = 0;
	_pos = 0;
	_nbr_read = 0;
	_gap = 0;
	_nbr_resumes = 0;
	if (_file != nullptr && _swapped_flag) {
		// A decoder opened anew past damage: the file's first one is opened again.
		sf_close(_file);
		_file = _open_anew ? _open_anew() : nullptr;
		_swapped_flag = false;
		_lost_at = -1;
		_nbr_lost = 0;
		_skipped_at = -1;
		_ended_at = -1;
		_mpeg_from = -1;
		_mpeg_base = 0;
	} else if (_file != nullptr && _view && !_view->is_sized()) {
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

void AudioReader::close()
{
	_held = 0;
	_pos = 0;
	_nbr_read = 0;
	_gap = 0;
	_lost_at = -1;
	_nbr_lost = 0;
	_skipped_at = -1;
	_ended_at = -1;
	_ended_tail = 0;
	_unread_frames = 0;
	_read_end = -1;
	_swapped_flag = false;
	_mpeg_from = -1;
	_mpeg_base = 0;
	_nbr_resumes = 0;
	_open_anew = nullptr;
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

// AudioWriter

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
	// A WAV file the frames take past 4 GiB is written as RF64, which libsndfile writes as WAV
	// still should it end smaller (an input shorter than its header says).
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	const int64_t frame_bytes = bytes_per_frame(format, nbr_chn);
	_rf64_flag = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && nbr_frames >= 0 && frame_bytes > 0
	             && nbr_frames > (size_limit(format).bytes - LIMIT_MARGIN) / frame_bytes
	             && format_holds(SF_FORMAT_RF64 | sub, sample_rate, nbr_chn);
	const int32_t file_format = _rf64_flag ? (SF_FORMAT_RF64 | sub) : format;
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
	// Frames the container cannot tell are refused before any is written, when they are known
	// and so is their size (a codec's blocks); else its writes stop at the limit.
	const SizeLimit limit = size_limit(file_format);
	_limit_bytes = limit.bytes;
	_limit_frames = limit.frames;
	const int64_t bytes = (nbr_frames >= 0) ? audio_bytes(format, sample_rate, nbr_chn, nbr_frames) : -1;
	double need = -1.0;  // in the limit's terms
	if (nbr_frames >= 0 && limit.frames > 0) {
		need = double(nbr_frames);
	} else if (limit.bytes > 0 && bytes >= 0) {
		need = double(bytes);
	}
	if (need >= 0.0 && need > (limit.frames > 0 ? double(limit.frames) : double(limit.bytes - LIMIT_MARGIN))) {
		sf_close(_file);
		_file = nullptr;
		_tmp.discard();
		return "cannot write audio file \"" + _path + "\": the audio would take " + amount_text(need, limit) + ", more than the "
		       + format_label(format) + " format holds (" + limit_text(limit) + ")" + NO_LIMIT_HINT;
	}
	// Integer formats clip rather than wrap what lies beyond full scale. Linear PCM is
	// converted here (see int_sample): libsndfile's clipping conversion rounds down, its
	// FLAC encoder to nearest.
	sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	// Codecs are written from integers clipped as linear PCM is (see codec_int_bits). u-law and
	// A-law codes stand for 14- and 13-bit samples: from floats beyond full scale libsndfile makes
	// codes of the wrong size and sign; from 16-bit integers the loudest code (but of the smallest
	// integer, a positive one).
	_companded_flag = (sub == SF_FORMAT_ULAW || sub == SF_FORMAT_ALAW);
	_int_bits = int_pcm_bits(format) > 0 ? int_pcm_bits(format) : codec_int_bits(format);
	_nbr_chn = nbr_chn;
	_sample_rate = sample_rate;
	_format = format;
	_format_written = file_format;
	_wrote_flag = false;
	_unsent = 0;
	_nbr_samples = 0;
	_nbr_clipped = 0;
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
	bool past = _limit_frames > 0 && _nbr_samples / _nbr_chn + more > _limit_frames;
	if (_limit_bytes > 0) {
		// What the file holds, and what the frames may take at most: a codec's blocks and the one
		// it holds unfinished, DWVW's widest words.
		struct stat st;
		const int64_t size = (::fstat(_tmp.get_fd(), &st) == 0) ? int64_t(st.st_size) : 0;
		const int64_t frame_bytes = bytes_per_frame(_format, _nbr_chn);
		const int64_t coded = audio_bytes(_format, _sample_rate, _nbr_chn, more);
		int64_t more_bytes = more * 8 * _nbr_chn;
		if (frame_bytes > 0) {
			more_bytes = more * frame_bytes;
		} else if (coded >= 0) {
			more_bytes = coded + audio_bytes(_format, _sample_rate, _nbr_chn, 1);
		}
		past = past || size + more_bytes + LIMIT_MARGIN > _limit_bytes;
	}
	if (!past) {
		return std::string();
	}
	const SizeLimit limit = size_limit(_format);
	return "the audio goes past " + limit_text(limit) + ", the most the " + format_label(_format) + " format holds" + NO_LIMIT_HINT;
}

std::string AudioWriter::flush()
{
	if (_held > 0 && (_limit_bytes > 0 || _limit_frames > 0)) {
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
	const std::string flush_err = flush();
	if (!flush_err.empty()) {
		return flush_err;
	}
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
	// libsndfile writes RF64 from 4 GiB on (0xFFFFFFFF bytes), WAV below.
	struct stat st;
	if (_rf64_flag && (::fstat(_tmp.get_fd(), &st) != 0 || int64_t(st.st_size) < int64_t(0xFFFFFFFF))) {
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

// Whole files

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

namespace {

// Whether libsndfile writes the encoding in the container, in mono or stereo at some rate. Its
// check takes MPEG in a WAV file, which it then does not write.
bool container_holds(int32_t container, int32_t sub)
{
	if (sub == SF_FORMAT_MPEG_LAYER_I || sub == SF_FORMAT_MPEG_LAYER_II || sub == SF_FORMAT_MPEG_LAYER_III) {
		return false;
	}
	for (const int nbr_chn : {1, 2}) {
		SF_INFO info{};
		info.samplerate = 44100;
		info.channels = nbr_chn;
		info.format = container | sub;
		if (sf_format_check(&info) != 0) {
			return true;
		}
	}
	return false;
}

}  // namespace

int32_t format_from_name(const std::string& name, int32_t source_format)
{
	int32_t sub = source_format & SF_FORMAT_SUBMASK;
	if (name == "wav") {
		// WAV's 8-bit samples are unsigned. An encoding WAV cannot hold (MP3, ALAC, Vorbis,
		// Opus ...) is written as 24-bit samples.
		sub = (sub == SF_FORMAT_PCM_S8) ? SF_FORMAT_PCM_U8 : sub;
		return SF_FORMAT_WAV | (container_holds(SF_FORMAT_WAV, sub) ? sub : SF_FORMAT_PCM_24);
	}
	if (name == "aiff") {
		// AIFF's 8-bit samples are signed: unsigned ones are written as AIFF-C, which some readers
		// (sox) refuse.
		sub = (sub == SF_FORMAT_PCM_U8) ? SF_FORMAT_PCM_S8 : sub;
		return SF_FORMAT_AIFF | (container_holds(SF_FORMAT_AIFF, sub) ? sub : SF_FORMAT_PCM_24);
	}
	if (name == "flac") {
		// FLAC's 8-bit samples are signed.
		if (sub == SF_FORMAT_PCM_U8) {
			sub = SF_FORMAT_PCM_S8;
		}
		if (sub != SF_FORMAT_PCM_16 && sub != SF_FORMAT_PCM_24 && sub != SF_FORMAT_PCM_S8) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_FLAC | sub;
	}
	return 0;
}

std::string format_name_of_word(const std::string& word)
{
	std::string w = word;
	for (char& c : w) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	if (w == "wav") {
		return "wav";
	}
	if (w == "aif" || w == "aiff") {
		return "aiff";
	}
	if (w == "flac") {
		return "flac";
	}
	return std::string();
}

std::string format_name_of_path(const std::string& path)
{
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
		return std::string();
	}
	return format_name_of_word(path.substr(dot + 1));
}

namespace {

// Audio formats a name may ask for that are not written by name: libsndfile's container and
// encoding when it has them (written from an input of that format, which a name of no format
// of its own keeps), else 0 (never written).
struct OtherFormat {
	const char* ext;
	const char* label;  // with its article
	int32_t container;
	int32_t encoding;  // 0: any
};

const OtherFormat other_format_arr[] = {
	{"mp3", "an MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
	{"mp2", "an MP2", 0, 0},  // libsndfile's MPEG encoder writes Layer III alone
	{"ogg", "an Ogg", SF_FORMAT_OGG, 0},
	{"oga", "an Ogg", SF_FORMAT_OGG, 0},
	{"opus", "an Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
	{"au", "an AU", SF_FORMAT_AU, 0},
	{"snd", "an AU", SF_FORMAT_AU, 0},
	{"caf", "a CAF", SF_FORMAT_CAF, 0},
	{"w64", "a Wave64", SF_FORMAT_W64, 0},
	{"rf64", "an RF64", SF_FORMAT_RF64, 0},
	{"aifc", "an AIFF-C", SF_FORMAT_AIFF, 0},
	{"m4a", "an M4A", 0, 0},
	{"m4b", "an M4B", 0, 0},
	{"mp4", "an MP4", 0, 0},
	{"aac", "an AAC", 0, 0},
	{"alac", "an ALAC", 0, 0},
	{"wma", "a WMA", 0, 0},
	{"ape", "an APE", 0, 0},
	{"wv", "a WavPack", 0, 0},
	{"tta", "a TTA", 0, 0},
	{"mka", "a Matroska", 0, 0},
	{"webm", "a WebM", 0, 0},
	{"amr", "an AMR", 0, 0},
	{"ac3", "an AC-3", 0, 0},
	{"dts", "a DTS", 0, 0},
	{"spx", "a Speex", 0, 0},
};

const OtherFormat* other_format_of_path(const std::string& path)
{
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
		return nullptr;
	}
	std::string ext = path.substr(dot + 1);
	for (char& c : ext) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	for (const OtherFormat& f : other_format_arr) {
		if (ext == f.ext) {
			return &f;
		}
	}
	return nullptr;
}

}  // namespace

std::string other_audio_format_of_path(const std::string& path)
{
	const OtherFormat* f = other_format_of_path(path);
	return (f != nullptr) ? f->label : "";
}

namespace {

std::string refusal_text(const std::string& path, const OtherFormat& f)
{
	return "the output \"" + path + "\" is named as " + f.label + " file, which is "
	       + (f.container != 0 ? std::string("written only from ") + f.label + " input" : std::string("not written"))
	       + ": the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
}

}  // namespace

std::string unwritten_source_refusal(const std::string& path, int32_t format)
{
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG || (sub != SF_FORMAT_MPEG_LAYER_I && sub != SF_FORMAT_MPEG_LAYER_II)) {
		return std::string();
	}
	return "the output \"" + path + "\" would be written as the input is, as " + format_description(format)
	       + ", which is not written: the output is WAV, AIFF or FLAC (a name ending in .wav, .aif, .aiff or .flac)";
}

std::string output_name_refusal(const std::string& path)
{
	const OtherFormat* f = other_format_of_path(path);
	return (f != nullptr && f->container == 0) ? refusal_text(path, *f) : std::string();
}

std::string output_name_refusal(const std::string& path, int32_t source_format)
{
	const OtherFormat* f = other_format_of_path(path);
	if (f == nullptr) {
		return std::string();
	}
	const bool same = f->container != 0 && (source_format & SF_FORMAT_TYPEMASK) == f->container
	                  && (f->encoding == 0 || (source_format & SF_FORMAT_SUBMASK) == f->encoding);
	return same ? std::string() : refusal_text(path, *f);
}

namespace {

// Encodings libsndfile's encoder cannot write right, written as linear PCM of their depth in
// their container. Its ALAC encoder overruns its packet table once packets reach 16 KiB (loud
// audio that packs badly, as a distorted render may be) and the program aborts. G.721 and G.723
// reconstruct loud audio, near full scale and even well below it, beyond the 14 bits their
// decoder gives back, which then has the other sign. What it writes as 12-bit DWVW, it does not
// read back.
int32_t writable(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_ALAC_16:
	case SF_FORMAT_G721_32:
	case SF_FORMAT_G723_24:
	case SF_FORMAT_G723_40:
	case SF_FORMAT_DWVW_12:
		return (format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_16;
	case SF_FORMAT_ALAC_20:
	case SF_FORMAT_ALAC_24:
		return (format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_24;
	case SF_FORMAT_ALAC_32:
		return (format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_32;
	default:
		return format;
	}
}

}  // namespace

int32_t format_for_output(const std::string& path, const std::string& fmt_name, int32_t source_format)
{
	if (!fmt_name.empty()) {
		return writable(format_from_name(fmt_name, source_format));
	}
	const std::string by_name = format_name_of_path(path);
	if (by_name.empty()) {
		return writable(source_format);
	}
	const int32_t format = format_from_name(by_name, source_format);
	return writable(((format & SF_FORMAT_TYPEMASK) == (source_format & SF_FORMAT_TYPEMASK)) ? source_format : format);
}

std::string format_label(int32_t format)
{
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
		return "WAV";
	case SF_FORMAT_AIFF:
		return "AIFF";
	case SF_FORMAT_FLAC:
		return "FLAC";
	case SF_FORMAT_W64:
		return "Wave64";
	case SF_FORMAT_OGG:
		return "Ogg";
	case SF_FORMAT_MPEG:
		return "MPEG";
	case SF_FORMAT_NIST:
		return "NIST SPHERE";
	case SF_FORMAT_IRCAM:
		return "IRCAM";
	case SF_FORMAT_MPC2K:
		return "MPC 2000";
	default:
		break;
	}
	// libsndfile's name, without its long form: "CAF", "AU", "RF64", "VOC", ...
	SF_FORMAT_INFO info{};
	info.format = format & SF_FORMAT_TYPEMASK;
	if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, int(sizeof(info))) == 0 && info.name != nullptr) {
		const std::string name = info.name;
		return name.substr(0, name.find(" ("));
	}
	return "audio";
}

std::string format_description(int32_t format)
{
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	const char* encoding = nullptr;
	switch (sub) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
		encoding = "8-bit";
		break;
	case SF_FORMAT_PCM_16:
		encoding = "16-bit";
		break;
	case SF_FORMAT_PCM_24:
		encoding = "24-bit";
		break;
	case SF_FORMAT_PCM_32:
		encoding = "32-bit";
		break;
	case SF_FORMAT_FLOAT:
		encoding = "float";
		break;
	case SF_FORMAT_DOUBLE:
		encoding = "64-bit float";
		break;
	case SF_FORMAT_ULAW:
		encoding = "u-law";
		break;
	case SF_FORMAT_ALAW:
		encoding = "A-law";
		break;
	case SF_FORMAT_IMA_ADPCM:
		encoding = "IMA ADPCM";
		break;
	case SF_FORMAT_MS_ADPCM:
		encoding = "MS ADPCM";
		break;
	case SF_FORMAT_GSM610:
		encoding = "GSM 6.10";
		break;
	case SF_FORMAT_NMS_ADPCM_16:
		encoding = "16 kbit/s NMS ADPCM";
		break;
	case SF_FORMAT_NMS_ADPCM_24:
		encoding = "24 kbit/s NMS ADPCM";
		break;
	case SF_FORMAT_NMS_ADPCM_32:
		encoding = "32 kbit/s NMS ADPCM";
		break;
	case SF_FORMAT_DPCM_8:
		encoding = "8-bit DPCM";
		break;
	case SF_FORMAT_DPCM_16:
		encoding = "16-bit DPCM";
		break;
	case SF_FORMAT_DWVW_16:
		encoding = "16-bit DWVW";
		break;
	case SF_FORMAT_DWVW_24:
		encoding = "24-bit DWVW";
		break;
	case SF_FORMAT_VORBIS:
		return "Ogg Vorbis";
	case SF_FORMAT_OPUS:
		return "Ogg Opus";
	case SF_FORMAT_MPEG_LAYER_I:
		return "MP1";
	case SF_FORMAT_MPEG_LAYER_II:
		return "MP2";
	case SF_FORMAT_MPEG_LAYER_III:
		return "MP3";
	default:
		break;
	}
	if (encoding == nullptr) {
		// Not written (see writable()), but named all the same.
		SF_FORMAT_INFO info{};
		info.format = sub;
		const bool named = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, int(sizeof(info))) == 0 && info.name != nullptr;
		return (named ? std::string(info.name) + " " : std::string()) + format_label(format);
	}
	return std::string(encoding) + " " + format_label(format);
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

void open_closed_standard_streams()
{
	for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
		if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
			continue;
		}
		// The lowest free descriptor: this one, as those below it are open.
		const int null_fd = ::open("/dev/null", O_RDWR);
		if (null_fd >= 0 && null_fd != fd) {
			::dup2(null_fd, fd);
			::close(null_fd);
		}
		g_stdin_closed_flag = g_stdin_closed_flag || fd == STDIN_FILENO;
	}
}

std::string input_place(const std::string& path)
{
	return (path == "-") ? "/proc/self/fd/0" : path;
}

bool is_same_file(const std::string& a, const std::string& b)
{
	struct stat sa;
	struct stat sb;
	if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) {
		return false;
	}
	return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace render
