// An Ogg file's Vorbis and Opus streams decoded one after another (a chained file, as stream
// recorders and joined audiobooks leave them), page by page from the file's bytes, each packet's
// samples placed by the pages' granule positions: past damage, what follows stays where the
// undamaged file has it, and the time of what was lost is kept as silence where it can be counted.
// Of streams side by side (audio beside video, or beside audio), the first is read. An undamaged
// stream decodes sample for sample as libsndfile decodes it, to the same length, whatever its
// pages, its comment's size or the granule position it starts at.
#pragma once

#include "tools/render/FormatReading.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace render {

class OggStreams : public FormatReading {
public:
	// A damaged place: where in the output, the frames kept silent there, and the bytes that were
	// no page there when its time could not be counted (or when nothing was lost).
	using Place = DamagePlace;
	// A later stream that is not read, and where the output ends: its channels and rate (rate 0:
	// neither Vorbis nor Opus). at is -1 when there is none.
	using Other = OtherStream;

	// The file at fd, of `size` bytes; the output's rate and channels (the first stream's, as
	// libsndfile reads them); the decoders started anew past damage in one reading, at the most.
	OggStreams(int fd, int64_t size, int32_t rate, int channels, int64_t most_restarts);
	~OggStreams() override;
	OggStreams(const OggStreams&) = delete;
	OggStreams& operator=(const OggStreams&) = delete;

	// Walks the file once without decoding, for its length: false when its first stream is not
	// one this decodes at the rate and channels given.
	bool open();
	// The frames of the whole output, read to its end.
	int64_t get_length() const { return _length; }
	// Decodes up to `want` frames into dst, interleaved: the count, 0 at the end.
	int64_t read(float* dst, int64_t want) override;
	// Back to the first frame; what was told of the damage is forgotten. Always true.
	bool rewind() override;

	const std::vector<Place>& get_places() const override;
	// Where the output ended at damage with bytes following that hold no frame to decode, and
	// those bytes; -1 and 0 when it did not.
	int64_t get_ended_at() const override;
	int64_t get_ended_tail() const override;
	// Where the bound on decoders started anew stopped the reading, or -1; and how many were.
	int64_t get_stopped_at() const override;
	int64_t get_restarts() const override;
	const Other& get_other() const override;
	bool holds_beside() const override;

	struct Walk;

private:
	// Walks on to the file's end once every frame is handed out.
	void finish_walk();

	int _fd;
	int64_t _size;
	int32_t _rate;
	int _channels;
	int64_t _most_restarts;
	int64_t _length = 0;
	std::vector<int64_t> _ends;  // where each stream's last granule position ends it (see Walk)
	std::unique_ptr<Walk> _walk;
};

}  // namespace render
