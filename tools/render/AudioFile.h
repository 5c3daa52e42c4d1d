// Audio file reading and writing over libsndfile, as planar float channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct AudioData {
	int32_t _sample_rate = 0;
	int32_t _format = 0;                       // libsndfile format word of the source
	std::vector<std::vector<float>> _chn;      // one vector per channel
	int64_t get_nbr_frames() const { return _chn.empty() ? 0 : int64_t(_chn[0].size()); }
};

// Returns an empty string on success, else a message for the user.
std::string read_audio_file(AudioData& data, const std::string& path);

// Format word for a name ("wav", "aiff", "flac") with a sample format that keeps the source's
// resolution where the container allows it; 0 for an unknown name.
int32_t format_from_name(const std::string& name, int32_t source_format);

// Writes through a temporary file beside the target, renamed over it only when complete, so a
// failure leaves no partial output.
std::string write_audio_file(const AudioData& data, int32_t format, const std::string& path);

// True when both paths name the same existing file.
bool is_same_file(const std::string& a, const std::string& b);

}  // namespace render
