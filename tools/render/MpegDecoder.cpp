// An MPEG audio decoder fed frame by frame (see MpegDecoder.h).
#include "tools/render/MpegDecoder.h"

#include <mpg123.h>

namespace render {

MpegDecoder::~MpegDecoder()
{
	close();
}

bool MpegDecoder::open(int32_t rate, int nbr_chn)
{
	close();
	int err = MPG123_OK;
	_handle = mpg123_new(nullptr, &err);
	if (_handle == nullptr) {
		return false;
	}
	_nbr_chn = nbr_chn;
	// Float samples of the file's rate and channels, as libsndfile has mpg123 give them; every
	// sample of every frame, each frame placed by the reader.
	if (mpg123_param(_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0) != MPG123_OK
	    || mpg123_param(_handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_AUTO_RESAMPLE, 0.0) != MPG123_OK
	    || mpg123_format_none(_handle) != MPG123_OK
	    || mpg123_format(_handle, long(rate), nbr_chn == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK
	    || mpg123_open_feed(_handle) != MPG123_OK) {
		close();
		return false;
	}
	return true;
}

bool MpegDecoder::feed(const uint8_t* frame, size_t len, std::vector<float>& out)
{
	if (_handle == nullptr || mpg123_feed(_handle, frame, len) != MPG123_OK) {
		return false;
	}
	for (;;) {
		off_t num = 0;
		unsigned char* audio = nullptr;
		size_t bytes = 0;
		const int r = mpg123_decode_frame(_handle, &num, &audio, &bytes);
		if (r == MPG123_NEED_MORE) {
			return true;
		}
		if (r == MPG123_NEW_FORMAT) {
			long rate = 0;
			int channels = 0;
			int encoding = 0;
			if (mpg123_getformat(_handle, &rate, &channels, &encoding) != MPG123_OK || channels != _nbr_chn || encoding != MPG123_ENC_FLOAT_32) {
				return false;
			}
			continue;
		}
		if (r != MPG123_OK) {
			return false;
		}
		const float* const s = reinterpret_cast<const float*>(audio);
		out.insert(out.end(), s, s + bytes / sizeof(float));
	}
}

void MpegDecoder::flush(const uint8_t* frame, std::vector<float>& out)
{
	feed(frame, 4, out);
}

void MpegDecoder::close()
{
	if (_handle != nullptr) {
		mpg123_delete(_handle);
		_handle = nullptr;
	}
}

}  // namespace render
