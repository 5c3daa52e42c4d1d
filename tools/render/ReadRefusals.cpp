// The words of a refused input (see ReadRefusals.h).
#include "tools/render/ReadRefusals.h"

#include "tools/render/FileBytes.h"
#include "tools/render/LibraryLog.h"
#include "tools/render/UnannouncedAudio.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// Whether the file's first page begins a FLAC stream (flac --ogg writes them, as .oga), which the
// audio library takes for one of its own but cannot decode.
bool is_ogg_flac(int fd, int64_t size)
{
	uint8_t head[27 + 255 + 5];
	const size_t got = read_at(fd, after_id3_tags(fd, size), head, sizeof(head));
	if (got < 27 || std::memcmp(head, "OggS", 4) != 0) {
		return false;
	}
	const size_t body = 27 + size_t(head[26]);
	return got >= body + 5 && std::memcmp(head + body, "\x7F"
	                                                   "FLAC",
	                                      5)
	                              == 0;
}

// A command that converts the Ogg FLAC file to WAV, beside it.
std::string ogg_flac_command(const std::string& path)
{
	if (path == "-") {
		return "flac -d --ogg -o out.wav -";
	}
	const size_t slash = path.rfind('/');
	const size_t dot = path.rfind('.');
	const bool ending_flag = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
	std::string wav = (ending_flag ? path.substr(0, dot) : path) + ".wav";
	wav = (wav == path) ? path + ".wav" : wav;
	return "flac -d --ogg -o \"" + wav + "\" \"" + path + "\"";
}

}  // namespace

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
	const std::string log = sndfile_log(nullptr);
	// A header libsndfile read whole but for its rate: it says only that its fields are incomplete.
	const char* const rate_tag = "-\n Sample rate :";
	const char* rate = std::strstr(log.c_str(), rate_tag);
	if (rate != nullptr && std::strtol(rate + std::strlen(rate_tag), nullptr, 10) <= 0) {
		return start + "its header gives a sample rate of "
		       + std::to_string(std::strtol(rate + std::strlen(rate_tag), nullptr, 10)) + " Hz";
	}
	// libsndfile says a file that the MPEG decoder cannot take is none or a pipe.
	if (std::strstr(log.c_str(), "mpg123 could not open the file") != nullptr
	    || std::strstr(log.c_str(), "Cannot get MPEG decoder configuration") != nullptr) {
		return start + NO_MPEG_FRAME;
	}
	// CAF's open length, which libsndfile 1.2.0 takes for no data chunk: read to the end only as
	// samples of a fixed size (see find_unannounced_audio).
	if (std::strstr(log.c_str(), "data : -1 *** Should be >= 0 ***") != nullptr) {
		return start + "its audio's length is left open (a data chunk of size -1), which is read only for linear PCM, float, u-law and A-law audio";
	}
	// ffmpeg writes ALAC in CAF with format flags of 0, where libsndfile wants the bit depth's code.
	if (std::strstr(log.c_str(), "Bad ALAC format flag value") != nullptr) {
		return start + "its ALAC audio's description gives no bit depth (format flags of 0, as ffmpeg writes them), "
		               "which the audio library cannot read";
	}
	if (fd >= 0 && is_ogg_flac(fd, size)) {
		return start + "it is Ogg FLAC (FLAC audio in an Ogg file), which is not read: convert it to WAV or FLAC, e.g. with " + ogg_flac_command(path);
	}
	// What the system said, without libsndfile's words around it ("System error : ... .").
	const std::string system_tag = "System error : ";
	if (msg.compare(0, system_tag.size(), system_tag) == 0 && msg.size() > system_tag.size() + 1 && msg.back() == '.') {
		return start + msg.substr(system_tag.size(), msg.size() - system_tag.size() - 1);
	}
	if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) {
		// Formats the audio library does not read at all, told by their first bytes.
		uint8_t head[12] = {};
		const size_t got = (fd >= 0) ? read_at(fd, after_id3_tags(fd, size), head, sizeof(head)) : 0;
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
		if (path == "-" && found_no_header(log.c_str())) {
			// libsndfile takes some bytes it knows no header of by their file's name.
			return start + msg + " Standard input has no name whose ending gives its format, as a file's may (.mp3, .au, .snd, "
			                     ".vox, .gsm): give the file by its name.";
		}
	}
	return start + msg;
}

std::string refused_header_words(const std::string& path, int64_t size, int fd, const HeaderJudge& judge)
{
	if (size != 0) {
		int nbr_chn = 0;
		int rate = 0;
		format_of_log(sndfile_log(nullptr).c_str(), nbr_chn, rate);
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

}  // namespace render
