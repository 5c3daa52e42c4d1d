#include "tools/render/AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace render {

std::string read_audio_file(AudioData& data, const std::string& path)
{
	SF_INFO info{};
	SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
	if (f == nullptr) {
		return "cannot read audio file \"" + path + "\": " + sf_strerror(nullptr);
	}
	if (info.channels < 1 || info.channels > 2) {
		sf_close(f);
		return "audio file \"" + path + "\" has " + std::to_string(info.channels)
			+ " channels; only mono and stereo are supported";
	}
	if (info.samplerate <= 0) {
		sf_close(f);
		return "audio file \"" + path + "\" has no valid sample rate";
	}
	data._sample_rate = info.samplerate;
	data._format = info.format;
	data._chn.assign(size_t(info.channels), std::vector<float>());
	const sf_count_t block = 4096;
	std::vector<float> inter(size_t(block) * size_t(info.channels));
	for (;;) {
		const sf_count_t got = sf_readf_float(f, inter.data(), block);
		if (got <= 0) {
			break;
		}
		for (int c = 0; c < info.channels; ++c) {
			std::vector<float>& dst = data._chn[size_t(c)];
			for (sf_count_t i = 0; i < got; ++i) {
				dst.push_back(inter[size_t(i) * size_t(info.channels) + size_t(c)]);
			}
		}
	}
	const int err = sf_error(f);
	sf_close(f);
	if (err != SF_ERR_NO_ERROR) {
		return "error while reading \"" + path + "\": " + sf_error_number(err);
	}
	return std::string();
}

int32_t format_from_name(const std::string& name, int32_t source_format)
{
	int32_t sub = source_format & SF_FORMAT_SUBMASK;
	if (name == "wav") {
		if (sub == 0 || sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_WAV | sub;
	}
	if (name == "aiff") {
		if (sub == 0 || sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_AIFF | sub;
	}
	if (name == "flac") {
		if (sub != SF_FORMAT_PCM_16 && sub != SF_FORMAT_PCM_24 && sub != SF_FORMAT_PCM_S8) {
			sub = SF_FORMAT_PCM_24;
		}
		return SF_FORMAT_FLAC | sub;
	}
	return 0;
}

std::string write_audio_file(const AudioData& data, int32_t format, const std::string& path)
{
	SF_INFO info{};
	info.samplerate = data._sample_rate;
	info.channels = int(data._chn.size());
	info.format = format;
	if (!sf_format_check(&info)) {
		return "the output format cannot hold this audio";
	}
	const std::string tmp = path + ".part";
	SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
	if (f == nullptr) {
		return "cannot write audio file \"" + path + "\": " + sf_strerror(nullptr);
	}
	// Integer formats clip rather than wrap what lies beyond full scale.
	sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	const int64_t frames = data.get_nbr_frames();
	const int64_t block = 4096;
	std::vector<float> inter(size_t(block) * size_t(info.channels));
	bool ok = true;
	for (int64_t pos = 0; pos < frames && ok; pos += block) {
		const int64_t n = std::min(block, frames - pos);
		for (int64_t i = 0; i < n; ++i) {
			for (int c = 0; c < info.channels; ++c) {
				inter[size_t(i) * size_t(info.channels) + size_t(c)] = data._chn[size_t(c)][size_t(pos + i)];
			}
		}
		ok = (sf_writef_float(f, inter.data(), n) == n);
	}
	const int close_err = sf_close(f);
	if (!ok || close_err != 0) {
		std::remove(tmp.c_str());
		return "error while writing \"" + path + "\"";
	}
	if (std::rename(tmp.c_str(), path.c_str()) != 0) {
		std::remove(tmp.c_str());
		return "cannot move the finished file to \"" + path + "\"";
	}
	return std::string();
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
