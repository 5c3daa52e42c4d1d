// Output sizes and container limits (see OutputSize.h).
#include "tools/render/OutputSize.h"

#include "tools/render/Formats.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace render {

namespace {

constexpr int64_t MAX_U32 = 0xFFFFFFFF;
constexpr int64_t GIB = int64_t(1) << 30;

// A file written in memory, for libsndfile's virtual I/O.
struct MemoryFile {
	std::vector<char> bytes;
	sf_count_t at = 0;
};

// The size of the file libsndfile writes without a frame: its header and trailing chunks, as it
// writes them for this format, rate and count of channels (PVF's header tells the rate in text).
int64_t empty_file_bytes(int32_t format, int32_t sample_rate, int nbr_chn)
{
	SF_VIRTUAL_IO io{};
	io.get_filelen = [](void* p) { return sf_count_t(static_cast<MemoryFile*>(p)->bytes.size()); };
	io.seek = [](sf_count_t offset, int whence, void* p) {
		MemoryFile& m = *static_cast<MemoryFile*>(p);
		m.at = offset + ((whence == SEEK_CUR) ? m.at : (whence == SEEK_END) ? sf_count_t(m.bytes.size())
		                                                                    : 0);
		return m.at;
	};
	io.read = [](void* dst, sf_count_t n, void* p) {
		MemoryFile& m = *static_cast<MemoryFile*>(p);
		const sf_count_t got = std::max<sf_count_t>(0, std::min<sf_count_t>(n, sf_count_t(m.bytes.size()) - m.at));
		std::memcpy(dst, m.bytes.data() + m.at, size_t(got));
		m.at += got;
		return got;
	};
	io.write = [](const void* src, sf_count_t n, void* p) {
		MemoryFile& m = *static_cast<MemoryFile*>(p);
		m.bytes.resize(std::max(m.bytes.size(), size_t(m.at + n)));
		std::memcpy(m.bytes.data() + m.at, src, size_t(n));
		m.at += n;
		return n;
	};
	io.tell = [](void* p) { return static_cast<MemoryFile*>(p)->at; };
	MemoryFile mem;
	SF_INFO info{};
	info.samplerate = sample_rate;
	info.channels = nbr_chn;
	info.format = format;
	SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
	if (file == nullptr) {
		return -1;
	}
	sf_close(file);
	return int64_t(mem.bytes.size());
}

// A size or count in a limit's unit, to two decimals at most ("4.07 GiB", "16 MiB"), or in bytes.
std::string figure(int64_t amount, const SizeLimit& limit, bool bytes_flag)
{
	char text[64];
	if (limit.unit == 0 || bytes_flag) {
		std::snprintf(text, sizeof(text), "%lld %s", (long long)amount, (limit.unit == 0) ? limit.unit_name : "bytes");
		return text;
	}
	std::snprintf(text, sizeof(text), "%.2f", double(amount) / double(limit.unit));
	std::string s = text;
	if (s.size() > 3 && s.compare(s.size() - 3, 3, ".00") == 0) {
		s.resize(s.size() - 3);
	}
	return s + " " + limit.unit_name;
}

// The most of a limit, in its terms.
int64_t most_of(const SizeLimit& limit)
{
	return (limit.frames > 0) ? limit.frames : limit.bytes;
}

const char* const NO_LIMIT_HINT = "; a FLAC output (a name ending in .flac) has no such limit";

}  // namespace

SizeLimit size_limit(int32_t format, int nbr_chn)
{
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
	case SF_FORMAT_AIFF:
	case SF_FORMAT_SVX:
		// RIFF's and FORM's size: the file past its first 8 bytes.
		return {MAX_U32 + 8, 0, GIB, "GiB"};
	case SF_FORMAT_MAT5:
		// Its array's size: the audio and 64 of the 264 bytes before it.
		return {MAX_U32 + 200, 0, GIB, "GiB"};
	case SF_FORMAT_WVE:
		// The audio's size, after 32 bytes.
		return {MAX_U32 + 32, 0, GIB, "GiB"};
	case SF_FORMAT_VOC:
		// Its block's size, in 24 bits: all but the first 31 bytes (26 of the file's header, 4 of the
		// block's, the end byte), and the 8 of the block before in 8-bit stereo.
		return {0xFFFFFF + 31 + ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 && nbr_chn == 2 ? 8 : 0), 0,
		        int64_t(1) << 20, "MiB"};
	case SF_FORMAT_SDS:
		// Frames in 21 bits, of whole messages (sds_message_frames).
		return {0, 0x1FFFFF / sds_message_frames(format) * sds_message_frames(format), 0, "frames"};
	case SF_FORMAT_MAT4:
		// A signed 32-bit count.
		return {0, INT32_MAX, 0, "frames"};
	case SF_FORMAT_HTK:
		// libsndfile reads a file back while its size, 12 bytes and two a frame, is a signed 32-bit
		// integer.
		return {0, (INT32_MAX - 12) / 2, 0, "frames"};
	case SF_FORMAT_AVR:
	case SF_FORMAT_XI:
	case SF_FORMAT_MPC2K:
		return {0, MAX_U32, 0, "frames"};
	default:
		return {0, 0, 0, ""};
	}
}

int64_t sds_message_frames(int32_t format)
{
	// 120 bytes of samples, in 7-bit bytes: two for an 8-bit sample, three for 16 bits, four for 24.
	return ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_SDS) ? 120 / (bytes_per_frame(format, 1) + 1) : 0;
}

std::string too_large_text(int64_t need, const SizeLimit& limit, const std::string& label)
{
	const int64_t most = most_of(limit);
	const bool bytes_flag = limit.unit > 0 && (most < limit.unit || figure(need, limit, false) == figure(most, limit, false));
	return "the audio would take " + figure(need, limit, bytes_flag) + ", more than the " + label + " format holds ("
	       + figure(most, limit, bytes_flag) + ")" + NO_LIMIT_HINT;
}

std::string past_limit_text(const SizeLimit& limit, const std::string& label)
{
	const int64_t most = most_of(limit);
	return "the audio goes past " + figure(most, limit, most < limit.unit) + ", the most the " + label + " format holds"
	       + NO_LIMIT_HINT;
}

namespace {

// The bytes of nbr_frames frames' audio as libsndfile writes them, its pad byte aside; -1 where the
// size depends on the audio.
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
		// MIDI messages of 127 bytes.
		block_frames = sds_message_frames(format);
		block_bytes = 127;
	}
	if (block_bytes <= 0) {
		return -1;  // a size that depends on the audio (DWVW, ALAC, G.72x's)
	}
	const int64_t blocks = nbr_frames / block_frames + ((nbr_frames % block_frames != 0) ? 1 : 0);
	int64_t bytes = 0;
	return __builtin_mul_overflow(blocks, block_bytes, &bytes) ? INT64_MAX : bytes;
}

}  // namespace

int64_t file_bytes(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames)
{
	const int64_t audio = audio_bytes(format, sample_rate, nbr_chn, nbr_frames);
	const int64_t empty = (audio >= 0) ? empty_file_bytes(format, sample_rate, nbr_chn) : -1;
	if (empty < 0) {
		return -1;
	}
	// A chunk of an odd size is followed by a pad byte.
	int64_t pad = 0;
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
	case SF_FORMAT_RF64:
	case SF_FORMAT_AIFF:
	case SF_FORMAT_CAF:
		pad = audio % 2;
		break;
	default:
		break;
	}
	return (audio > INT64_MAX - empty - pad) ? INT64_MAX : empty + audio + pad;
}

}  // namespace render
