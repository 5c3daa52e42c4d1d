// What libsndfile's account of an open (its log) tells that its answers do not: the frames a
// header announces beyond those it reads, the frames of a codec's blocks, the channels and rate of
// a header it refused, and whether it found a header at all. The words these lead to are the
// reader's (ReadRefusals.cpp, AudioReader.cpp).
#include "tools/render/LibraryLog.h"

#include "tools/render/FileBytes.h"
#include "tools/render/Formats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace render {

std::string sndfile_log(SNDFILE* file)
{
	std::vector<char> log(16384, '\0');
	sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
	return log.data();
}

namespace {

// The lines of libsndfile's log, as it writes them.
std::vector<std::string> lines_of(const std::string& log)
{
	std::vector<std::string> lines;
	for (size_t at = 0; at < log.size();) {
		const size_t end = std::min(log.find('\n', at), log.size());
		lines.push_back(log.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

}  // namespace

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
	const std::string log = sndfile_log(file);
	for (const std::string& l : lines_of(log)) {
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
			// Writers round the data chunk's size up to 8 bytes without the padding, and give the
			// file's own size exactly in its riff chunk: where the data chunk ends the file, the
			// audio runs from the 8-byte boundary its size leaves to the file's end. Else only the
			// frames it holds in any case count.
			const size_t riff = log.find("riff : ");
			const long long file = (riff == std::string::npos) ? -1 : std::strtoll(log.c_str() + riff + 7, nullptr, 10);
			const int64_t audio = file - ((file - bytes + 7) / 8 * 8);
			return (audio > bytes - 8 && audio <= bytes) ? audio / frame_size : (bytes < 8) ? 0
			                                                                                : (bytes - 8) / frame_size + 1;
		}
		return bytes / frame_size;
	}
	return 0;
}

// The frames an IMA or MS ADPCM file's data chunk holds in its blocks, as libsndfile counts them
// (every block whole, the last one too), or a GSM 6.10 file's in its whole blocks, told by its log;
// 0 when it does not tell. libsndfile reads no more than it counts (see find_ima_past_count in
// UnannouncedAudio.cpp).
int64_t frames_held_in_blocks(SNDFILE* file, int32_t format)
{
	const int32_t sub = format & SF_FORMAT_SUBMASK;
	const int32_t container = format & SF_FORMAT_TYPEMASK;
	if ((sub != SF_FORMAT_IMA_ADPCM && sub != SF_FORMAT_MS_ADPCM && sub != SF_FORMAT_GSM610)
	    || (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_W64)) {
		return 0;
	}
	const std::string log = sndfile_log(file);
	long long align = 0;
	long long per_block = 0;
	long long bytes = -1;
	for (const std::string& l : lines_of(log)) {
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

void format_of_log(const char* log, int& nbr_chn, int& rate)
{
	nbr_chn = 0;
	rate = 0;
	for (const std::string& l : lines_of(log)) {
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

bool found_no_header(const char* log)
{
	// The lines libsndfile writes before it looks for a header, and while it skips the ID3 tags
	// before one; a reader of a header that ran writes its own.
	static const char* const before_header[] = {"File :", "Length :", "Error : psf_fread returned short count.",
	                                            "Found 'ID3' marker.", "  ID3v2", "---"};
	// Past a tag larger than its header buffer may grow to, it tells that it could not hold the
	// tag, and looks for a header after it all the same.
	static const char* const large_tag = "Request for header allocation of ";
	bool tag_flag = false;
	for (const std::string& l : lines_of(log)) {
		bool known_flag = l.empty() || (tag_flag && l.compare(0, std::strlen(large_tag), large_tag) == 0);
		for (const char* tag : before_header) {
			known_flag = known_flag || l.compare(0, std::strlen(tag), tag) == 0;
		}
		tag_flag = tag_flag || l.compare(0, 19, "Found 'ID3' marker.") == 0;
		if (!known_flag) {
			return false;
		}
	}
	return true;
}

}  // namespace render
