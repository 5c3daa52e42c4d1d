// Writes audio files block by block through a temporary file beside the target, renamed over it
// only when complete: the samples as integers of the file's depth, clipped and counted, and the
// container's size limit kept (OutputSize.h). Which format an output gets is Formats.h's.
#pragma once

#include "tools/render/AudioReader.h"
#include "tools/render/OutputSize.h"
#include "lib/sys/SafeFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace render {

// Writes an audio file block by block into a temporary file beside the target; finish()
// completes it and commit() puts it in place. Dropped before commit(), it leaves nothing.
class AudioWriter {
public:
	AudioWriter() = default;
	~AudioWriter();
	AudioWriter(const AudioWriter&) = delete;
	AudioWriter& operator=(const AudioWriter&) = delete;

	// The frames to be written, when they are not known.
	static constexpr int64_t LENGTH_UNKNOWN = -1;

	// Creates the temporary file. Returns an empty string on success, else a message.
	std::string open(const std::string& path, int32_t format, int32_t sample_rate, int nbr_chn,
	                 int64_t nbr_frames = LENGTH_UNKNOWN);
	// open() in two steps: the temporary file, while the format may not be known yet, then the
	// audio file in it. On an error the temporary file is gone. nbr_frames, the frames to be
	// written when known, chooses RF64 for a WAV file they take past what WAV holds (libsndfile
	// writes it as WAV still if it ends smaller), and refuses them when the container's header
	// cannot tell them (AIFF past 4 GiB), by the size of the whole file (file_bytes). Whether
	// known or not, a write past what the container holds fails, naming the limit.
	std::string create(const std::string& path);
	std::string start(int32_t format, int32_t sample_rate, int nbr_chn, int64_t nbr_frames = LENGTH_UNKNOWN);
	// Lowers the limit of the next start()'s container of limited size to a file of `bytes`, so
	// that tests meet it in small files.
	void lower_limit(int64_t bytes) { _lowered_limit = bytes; }
	// Writes n frames from chn[0 .. nbr_chn - 1].
	std::string write(const float* const* chn, int64_t n);
	// Completes the file (header, buffers) while it still has its temporary name, and makes it
	// durable: only the rename is left.
	std::string finish();
	const std::string& get_target() const { return _path; }
	// The samples written (a frame holds one for each channel), and those of them whose integer the
	// depth's range changed: beyond full scale, 1.0 included (written one step below it). A
	// float file holds every value as it is and has none.
	int64_t get_nbr_samples() const { return _nbr_samples; }
	int64_t get_nbr_clipped() const { return _nbr_clipped; }
	// The frames of silence finish() wrote after those written, to fill up an SDS file's messages.
	int64_t get_nbr_padded() const { return _nbr_padded; }
	// The format of the finished file: the one started, but RF64 for a WAV file past 4 GiB.
	int32_t get_format_written() const { return _format_written; }
	// Renames the finished file over the target.
	std::string commit();
	// The finished file, to commit with others (sys::commit_together).
	sys::TempFile& use_file() { return _tmp; }
	void discard();

private:
	// Writes the frames held in _inter.
	std::string flush();
	// Why `more` frames cannot follow those written (the container holds no more), or empty.
	std::string limit_refusal(int64_t more) const;
	// The size of the temporary file.
	int64_t written_bytes() const;

	static constexpr int64_t CHUNK_FRAMES = 16384;
	// Frames written between two starts of the writeback (at most some 4 MB of file).
	static constexpr int64_t WRITEBACK_FRAMES = 8 * CHUNK_FRAMES;
	sys::TempFile _tmp;
	sf_private_tag* _file = nullptr;
	std::string _path;
	int _nbr_chn = 0;
	int32_t _sample_rate = 0;
	int32_t _format = 0;
	int32_t _format_written = 0;
	bool _rf64_flag = false;  // a WAV file written as RF64 when it passes what WAV holds
	SizeLimit _limit{};  // of the file's container
	int64_t _lowered_limit = 0;  // see lower_limit(); 0: the container's own
	bool _wrote_flag = false;  // frames have reached the file
	std::vector<float> _inter;  // frames not yet written, interleaved
	int64_t _held = 0;
	int64_t _unsent = 0;  // frames written since the writeback last started
	int64_t _nbr_samples = 0;
	int64_t _nbr_clipped = 0;
	int64_t _nbr_padded = 0;
	int _int_bits = 0;  // bits of the file's linear PCM samples, or 0 (written as floats)
	bool _companded_flag = false;  // u-law or A-law, written from 16-bit integers
	std::vector<int32_t> _ints;  // _inter as integer samples
};

// What a tool says, after its name and "warning: ", of an output whose samples were clipped
// (the file named as given, the count, what lowers it); empty when none were.
std::string clipping_warning(const AudioWriter& writer);

// What a tool says, after its name and "warning: ", of an output that finish() filled up with
// silence; empty when it did not.
std::string padding_warning(const AudioWriter& writer);

// Writes through a temporary file beside the target, renamed over it only when complete, so a
// failure leaves no partial output.
std::string write_audio_file(const AudioData& data, int32_t format, const std::string& path);

}  // namespace render
