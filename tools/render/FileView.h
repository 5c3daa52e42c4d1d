// How libsndfile is shown bytes that have no name of their own (a stream's, a descriptor's, a part
// of a file): with no file beside them taken for part of them, and what decoders print of them
// kept from the user.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

// The length libsndfile is told for bytes whose end is not known: far past anything it may look
// for, so that no header is taken for one cut short where the bytes come to an end so far.
constexpr sf_count_t UNKNOWN_LENGTH = sf_count_t(1) << 40;

// Runs `open`, a libsndfile open of bytes that have no name of their own (a stream's, a
// descriptor's), where libsndfile finds no file beside them: given no name, it takes "._" or
// ".AppleDouble" in the working folder for a Sound Designer II resource fork and reads it (a pipe
// there would never answer). The open runs in a thread whose working folder holds no file; where
// the system gives a thread no working folder of its own, it runs in place unless the working
// folder holds such a name. Returns the open's result, or nullptr with a message in err when it
// could not run.
SNDFILE* open_unnamed(const std::string& path, const std::function<SNDFILE*()>& open, std::string& err);

// The bytes of a file from `start` to its end, read through its descriptor where they are, without
// moving it:
// - SIZED: as a file of that length, which libsndfile reads and seeks in; headerless samples of
//   audio its header does not announce (see find_unannounced_audio);
// - UNSIZED: as a stream whose end is not known (SEEK_END fails), so that an MPEG decoder neither
//   guesses a length from the file's size nor looks for tags at its end: what libsndfile then
//   announces is the header's own length (an encoder's tag's), or none (SF_COUNT_MAX), and the
//   audio is read to its end.
class FileView {
public:
	enum Length { SIZED,
		          UNSIZED };
	// end: where a SIZED view's bytes end, before the file does; -1: at the file's end. head: the
	// file's first bytes, shown before those from `start` (a header for frames read past damage).
	FileView(int fd, int64_t start, Length length, int64_t end = -1, int64_t head = 0)
	: _fd(fd)
	, _start(start)
	, _end(end)
	, _head(std::max<int64_t>(0, std::min(head, start)))
	, _length(length)
	{}
	// The same, with head_bytes shown before those from `start` in place of the file's own (a
	// header mended where the file's is damaged).
	FileView(int fd, int64_t start, Length length, int64_t end, std::vector<uint8_t> head_bytes)
	: _fd(fd)
	, _start(start)
	, _end(end)
	, _head(int64_t(head_bytes.size()))
	, _head_bytes(std::move(head_bytes))
	, _length(length)
	{}
	FileView(const FileView&) = delete;
	FileView& operator=(const FileView&) = delete;
	// Opens the bytes with libsndfile from their start (again), as info's headerless format when
	// it gives one: nullptr when it refuses.
	SNDFILE* open(const std::string& path, SF_INFO& info, std::string& err);
	bool is_sized() const { return _length == SIZED; }
	// A longer length a SIZED view tells in place of its own, the bytes past its own read as zeros:
	// an MPEG decoder guesses a free bit rate's frames from it, and libsndfile reads no further than
	// that guess. No more zeros than mpg123 searches through for a next frame (see MOST_TOLD_ZEROS).
	void tell_length(int64_t told);

private:
	static sf_count_t get_length(void* view);
	static sf_count_t seek(sf_count_t offset, int whence, void* view);
	static sf_count_t read(void* dst, sf_count_t count, void* view);
	static sf_count_t tell(void* view);

	int _fd;
	int64_t _start;
	int64_t _end;
	int64_t _head;
	std::vector<uint8_t> _head_bytes;
	Length _length;
	int64_t _told = -1;
	int64_t _pos = 0;
};

// MPEG audio of `size` bytes at fd whose first frames are damaged, which its decoder does not
// start past (libsndfile says "Cannot get MPEG decoder configuration"): opened from the first run of
// frames it takes, through `view`; nullptr when none is (err: why, when not libsndfile's refusal).
SNDFILE* open_mpeg_past_damage(int fd, int64_t size, const std::string& path, SF_INFO& info, std::unique_ptr<FileView>& view, std::string& err);

}  // namespace render
