// How large an output is, and the most each container holds: the bytes a codec's blocks take, the
// limits of containers whose header tells sizes in 32 bits or less, and their words. The writer
// (AudioWriter.h) refuses by them what would not fit.
#pragma once

#include <cstdint>
#include <string>

namespace render {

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

// The limit of a format word's container.
SizeLimit size_limit(int32_t format);

// What a refusal for a container's limit says of the one written without it.
extern const char* const NO_LIMIT_HINT;

// Room kept below a size limit for the header and what an encoder holds before it writes.
constexpr int64_t LIMIT_MARGIN = 64 * 1024;

// An amount in a limit's unit: "4 GiB", "4.52 GiB", "16 MiB", "2097151 frames".
std::string amount_text(double amount, const SizeLimit& limit);

// The limit itself, in its unit.
std::string limit_text(const SizeLimit& limit);

// The bytes nbr_frames frames take in a file of this format, its header aside, as libsndfile
// writes them: a codec's whole blocks (the last one filled up; IMA and MS ADPCM's in WAV are as long
// as the rate asks), padded to an even size. -1 where the size depends on the audio (DWVW, FLAC,
// ALAC, Vorbis, Opus, MPEG); the writer refuses frames a container cannot hold by it.
int64_t audio_bytes(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames);

}  // namespace render
