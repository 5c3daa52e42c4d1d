// What libsndfile takes bytes to be by the ending of their file's name, when it knows no header in
// them: it does so only when it opens a file by its name, so the reader does it for the files it
// opens otherwise (through a descriptor of their own, a named pipe copied into a file).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct NamedFormat {
	enum Kind {
		NONE,  // the name gives no format
		RAW,  // headerless samples of `raw`: .au and .snd (u-law, 8 kHz mono), .vox and .vox8 (VOX ADPCM,
		// 8 kHz mono), .vox6 (6 kHz), .gsm (GSM 6.10, 8 kHz mono)
		MPEG  // .mp3: MPEG audio that its decoder finds after bytes that are none
	};
	Kind kind = NONE;
	SF_INFO raw{};
};

// The format the name's ending gives, in any case.
NamedFormat named_format(const std::string& path);

// Whether libsndfile's account of an open it refused as a format not recognised (SFC_GET_LOG_INFO)
// shows that it found no header it knows: only then does it take the format from the name's ending.
// A header it knows but cannot read (an AU header of an unknown encoding) is refused, whatever the
// name.
bool found_no_header(const char* log);

// The most bytes that are no MPEG frame which its decoder skips before the first frame it takes.
constexpr int64_t MPEG_SEARCH = int64_t(64) << 10;

// Where the first MPEG audio frame lies in the file at fd of `size` bytes, after the ID3 tags before
// it and within MPEG_SEARCH bytes of them: a frame header whose frame is followed by another of the
// same version, layer and rate, as mpg123 takes it; -1 when none is.
int64_t find_mpeg_frames(int fd, int64_t size);

// A walk over the MPEG audio frames of the file at fd from the frame at `from`, header by header, as
// its decoder goes: where the headers break off (damage), on at the next frame that another of its
// kind follows, as the decoder finds its place again.
struct MpegWalk {
	int64_t frame_after = -1;  // the first frame whose audio starts `samples` or more in; -1: none
	int64_t samples = 0;  // the samples of every frame walked
	int64_t tail = 0;  // bytes after the last frame that hold no frame and are no tag
	struct Break {
		int64_t samples;  // of the frames before it
		int64_t next;  // where the frame after it lies
	};
	std::vector<Break> breaks;  // where the headers break off and go on again, in order
};
MpegWalk walk_mpeg_frames(int fd, int64_t from, int64_t size, int64_t samples);

}  // namespace render
