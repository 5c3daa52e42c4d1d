// A FLAC file read by libsndfile's decoder and on past damage: where the decoder loses its place (it
// does not find it again), one opened anew at the first frame after the damage that it reads goes
// on, and the frames between are silent in their place; a damaged first frame, which the decoder
// reads as if it were whole, is read past alike. What the damage did is told (FormatReading.h).
#pragma once

#include "tools/render/FormatReading.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

class FileView;

class FlacPastDamage : public KeptDamage {
public:
	// The FLAC file at fd, named path, as `file`, libsndfile's decoder of it, reads it (through `view`
	// when not null), which it takes over; of nbr_chn channels and nbr_frames frames, as its header
	// says.
	FlacPastDamage(int fd, const std::string& path, int nbr_chn, int64_t nbr_frames, SNDFILE* file, std::unique_ptr<FileView> view);
	~FlacPastDamage() override;
	FlacPastDamage(const FlacPastDamage&) = delete;
	FlacPastDamage& operator=(const FlacPastDamage&) = delete;

	int64_t read(float* dst, int64_t want) override;
	bool rewind() override;

private:
	// The first frame from `at` on that a decoder opened anew on its bytes reads, which then becomes
	// the file's; -1 when none is found.
	int64_t find_resume(int64_t at);
	// A decoder opened on the file's metadata followed by its bytes from `start`, shown it through
	// view; nullptr when it cannot be, or is of other channels.
	SNDFILE* open_at(int64_t start, std::unique_ptr<FileView>& view) const;
	// Whether the file's first frame is whole (its decoder does not tell).
	bool start_whole() const;
	// The file's first decoder again, on the whole file; nullptr when it cannot be.
	SNDFILE* open_again() const;

	int _fd;
	std::string _path;
	int _nbr_chn;
	int64_t _nbr_frames;
	// The decoder read, and the part of the file it is shown when not the whole; whether it is one
	// opened anew past damage.
	std::unique_ptr<FileView> _view;
	SNDFILE* _file;
	bool _swapped_flag = false;
	// The reading so far: the frames handed out, silent ones to hand out in place of those that could
	// not be decoded, and whether the first frame was looked at.
	int64_t _nbr_given = 0;
	int64_t _gap = 0;
	bool _start_checked_flag = false;
	// The file's frames (find_resume), once looked for: the first sample of each and where it starts;
	// and where its metadata ends (-1: not looked for yet).
	std::vector<std::pair<int64_t, int64_t>> _frames;
	int64_t _head = -1;
};

}  // namespace render
