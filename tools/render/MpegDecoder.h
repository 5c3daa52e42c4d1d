// An MPEG audio decoder fed frame by frame: the frames a damaged file's map finds, in the order
// they are to be heard, without the bytes between them that hold none. The samples are mpg123's,
// as libsndfile has it decode them (32-bit float), but without gapless decoding's trimming, which
// the reader does where it places the frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace render {

class MpegDecoder {
public:
	MpegDecoder() = default;
	~MpegDecoder();
	MpegDecoder(const MpegDecoder&) = delete;
	MpegDecoder& operator=(const MpegDecoder&) = delete;
	// Starts anew, for frames of this rate and channels: false when mpg123 cannot.
	bool open(int32_t rate, int nbr_chn);
	// Gives mpg123 the bytes of one frame, and appends the samples it gives back (interleaved) to
	// out: a frame's, or none yet (it looks at the frame after the first before it gives the
	// first), or two frames'. False when it cannot decode them; it is then to be opened anew.
	bool feed(const uint8_t* frame, size_t len, std::vector<float>& out);
	// Has it give the samples of the last frame fed, which it holds back until it sees where the
	// next begins: it is shown a header of the frame's kind (that of `frame`). Nothing is to be
	// fed after this; it is to be opened anew.
	void flush(const uint8_t* frame, std::vector<float>& out);
	void close();

private:
	mpg123_handle_struct* _handle = nullptr;
	int _nbr_chn = 0;
};

}  // namespace render
