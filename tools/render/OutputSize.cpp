// Output sizes and container limits (see OutputSize.h).
#include "tools/render/OutputSize.h"

#include "tools/render/Formats.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>

namespace render {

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

const char* const NO_LIMIT_HINT = "; a FLAC output (a name ending in .flac) has no such limit";

std::string amount_text(double amount, const SizeLimit& limit)
{
	const double v = (limit.unit > 0) ? amount / double(limit.unit) : amount;
	char text[64];
	std::snprintf(text, sizeof(text), (v == std::floor(v)) ? "%.0f %s" : "%.2f %s", v, limit.unit_name);
	return text;
}

std::string limit_text(const SizeLimit& limit)
{
	return amount_text(limit.frames > 0 ? double(limit.frames) : double(limit.bytes + 1), limit);
}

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

}  // namespace render
