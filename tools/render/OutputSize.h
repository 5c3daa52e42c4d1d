// How large an output is, and the most each container holds: the whole file libsndfile writes of
// a number of frames, the limits of containers whose header tells sizes or counts in 32 bits or
// less, and their words. The writer (AudioWriter.h) refuses by them what would not fit.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// The most a container's header can tell, by the field that overflows first as libsndfile writes
// and reads it: the size of the whole file less its first bytes (WAV's RIFF, AIFF's and IFF's
// FORM: 4 GiB and 7 bytes at most), of the audio (MAT5, WVE; VOC's block, in 24 bits), or a count
// of frames (MAT4's signed, HTK's as libsndfile reads it back, AVR's, XI's and MPC 2000's unsigned;
// SDS's in three 7-bit bytes, of whole messages). The others have sizes in 64 bits (RF64, W64, CAF, NIST), none (PAF, IRCAM, PVF; FLAC,
// Ogg and MPEG streams) or, past 2 GiB, one that means "to the end" (AU): no limit.
struct SizeLimit {
	int64_t bytes;  // the largest file; 0: no limit
	int64_t frames;  // the most frames; 0: no limit
	int64_t unit;  // the bytes of the unit it is told in; 0: frames
	const char* unit_name;
};

// The limit of a format word's container, for audio of nbr_chn channels.
SizeLimit size_limit(int32_t format, int nbr_chn);

// The frames of one of an SDS file's messages, which libsndfile reads back only whole; 0 for the
// other formats.
int64_t sds_message_frames(int32_t format);

// The size of the file libsndfile writes of nbr_frames frames in this format: its header and
// trailing chunks, the audio (a codec's whole blocks, the last one filled up; IMA and MS ADPCM's
// in WAV as long as the rate asks) and a pad byte after audio of an odd size where the container
// has one. -1 where the size depends on the audio (DWVW, FLAC, ALAC, Vorbis, Opus, MPEG).
int64_t file_bytes(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames);

// Why an output the container cannot hold is refused, told before the render: "the audio would
// take X, more than the F format holds (L); ...", need being the file's bytes, or its frames
// for a limit of frames. The figures are in the limit's unit, or in bytes where its unit would
// not show the excess.
std::string too_large_text(int64_t need, const SizeLimit& limit, const std::string& label);

// Why the writes of an output of unknown length stop: "the audio goes past L, the most the F
// format holds; ...".
std::string past_limit_text(const SizeLimit& limit, const std::string& label);

}  // namespace render
