// Bytes without a name of their own shown to libsndfile (see FileView.h): the open run where no
// file can be taken for a resource fork, a part of a file shown as a file or as a stream, and
// mpg123's handles made quiet as libsndfile makes them. The reading itself is AudioReader.cpp's.
#include "tools/render/FileView.h"

#include "tools/render/MpegFrames.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <mpg123.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

// mpg123, which decodes MPEG audio for libsndfile, prints on standard error what it finds wrong in
// the bytes it is shown (a frame it skips, a stream cut short, bytes that are no MPEG audio, a length
// its tag does not match) unless its handle is told to keep quiet, which libsndfile does not do: the
// user is told in the reader's words. This definition comes before mpg123's own for every handle
// libsndfile makes, and makes each quiet as it is made. Nothing else is kept from standard error.
extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error)
{
	typedef mpg123_handle* (*New)(const char*, int*);
	static const New real_new = reinterpret_cast<New>(::dlsym(RTLD_NEXT, "mpg123_new"));
	if (real_new == nullptr) {
		if (error != nullptr) {
			*error = MPG123_ERR;
		}
		return nullptr;
	}
	mpg123_handle* const h = real_new(decoder, error);
	if (h != nullptr) {
		mpg123_param2(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
	}
	return h;
}

namespace render {

namespace {

// A working folder in which no file can be: the folder of the process's open descriptors holds
// only their numbers.
const char* const EMPTY_FOLDER = "/proc/self/fd";

// A working folder of its own for the calling thread, in which no file can be.
bool enter_empty_folder()
{
	return ::unshare(CLONE_FS) == 0 && ::chdir(EMPTY_FOLDER) == 0;
}

// Whether the working folder holds a name libsndfile reads as the resource fork of bytes that have
// no name.
bool working_folder_holds_fork()
{
	struct stat st;
	return ::lstat("._", &st) == 0 || ::lstat(".AppleDouble", &st) == 0;
}

}  // namespace

SNDFILE* open_unnamed(const std::string& path, const std::function<SNDFILE*()>& open, std::string& err)
{
	SNDFILE* f = nullptr;
	bool run_flag = false;
	bool thread_flag = false;
	try {
		std::thread runner([&] {
			if (enter_empty_folder()) {
				run_flag = true;
				f = open();
			}
		});
		thread_flag = true;
		runner.join();
	} catch (const std::system_error&) {
		// No thread: the open runs in place, as below.
	}
	if (!run_flag) {
		if (working_folder_holds_fork()) {
			err = "cannot read audio file \"" + path + "\" here: the working folder holds \"._\" or \".AppleDouble\", "
			                                           "which the audio library would read as part of it, and "
			      + (thread_flag ? "this system gives the reader no working folder of its own"
			                     : "no thread could be started to read it from a working folder of its own")
			      + "; run it from another folder";
			return nullptr;
		}
		f = open();
	}
	return f;
}

SNDFILE* FileView::open(const std::string& path, SF_INFO& info, std::string& err)
{
	_pos = 0;
	SF_VIRTUAL_IO io = {&FileView::get_length, &FileView::seek, &FileView::read, nullptr, &FileView::tell};
	return open_unnamed(
		path, [&] { return sf_open_virtual(&io, SFM_READ, &info, this); }, err);
}

SNDFILE* open_mpeg_past_damage(int fd, int64_t size, const std::string& path, SF_INFO& info, std::unique_ptr<FileView>& view, std::string& err)
{
	const int64_t first = find_mpeg_frames(fd, size);
	const MpegFrames m = (first >= 0) ? map_mpeg_frames(fd, first, size, 16) : MpegFrames();
	for (const MpegFrames::Run& r : m.runs) {
		view.reset(new FileView(fd, r.pos, FileView::UNSIZED));
		info = SF_INFO();
		SNDFILE* const f = view->open(path, info, err);
		if (f != nullptr || !err.empty()) {
			return f;
		}
	}
	view.reset();
	return nullptr;
}

namespace {

// mpg123 searches no further than 1024 bytes past a frame for the next (its resync limit), then
// gives up with an error that takes the audio of the read with it: the zeros told past a view's
// bytes stay short of that, whatever lay before the frames or after them (noise put in before the
// first, a tag cut off after the last), and the guess of the length is the frames' own at the least.
constexpr int64_t MOST_TOLD_ZEROS = 1000;

}  // namespace

void FileView::tell_length(int64_t told)
{
	struct stat st;
	if (::fstat(_fd, &st) != 0) {
		_told = told;
		return;
	}
	const int64_t end = (_end >= 0) ? std::min<int64_t>(_end, int64_t(st.st_size)) : int64_t(st.st_size);
	_told = std::min(told, _head + std::max<int64_t>(0, end - _start) + MOST_TOLD_ZEROS);
}

sf_count_t FileView::get_length(void* view)
{
	const FileView& v = *static_cast<FileView*>(view);
	struct stat st;
	if (v._length == UNSIZED) {
		return UNKNOWN_LENGTH;
	}
	if (::fstat(v._fd, &st) != 0) {
		return 0;
	}
	const int64_t end = (v._end >= 0) ? std::min<int64_t>(v._end, int64_t(st.st_size)) : int64_t(st.st_size);
	return std::max<sf_count_t>(v._told, v._head + std::max<sf_count_t>(0, sf_count_t(end) - v._start));
}

sf_count_t FileView::seek(sf_count_t offset, int whence, void* view)
{
	FileView& v = *static_cast<FileView*>(view);
	int64_t from = (whence == SEEK_CUR) ? v._pos : 0;
	if (whence == SEEK_END) {
		if (v._length == UNSIZED) {
			return -1;
		}
		from = get_length(view);
	}
	int64_t to = 0;
	if (__builtin_add_overflow(from, int64_t(offset), &to) || to < 0) {
		return -1;
	}
	v._pos = to;
	return to;
}

sf_count_t FileView::read(void* dst, sf_count_t count, void* view)
{
	FileView& v = *static_cast<FileView*>(view);
	const sf_count_t asked = count;
	if (v._end >= 0) {
		count = std::min<sf_count_t>(count, std::max<sf_count_t>(0, v._head + v._end - v._start - v._pos));
	}
	sf_count_t done = 0;
	while (done < count) {
		// The head's bytes, then those from the start on.
		const bool head_flag = v._pos < v._head;
		const sf_count_t want = head_flag ? std::min<sf_count_t>(count - done, v._head - v._pos) : count - done;
		if (head_flag && !v._head_bytes.empty()) {
			std::copy(v._head_bytes.begin() + v._pos, v._head_bytes.begin() + v._pos + want, static_cast<uint8_t*>(dst) + done);
			v._pos += want;
			done += want;
			continue;
		}
		const off_t at = off_t(head_flag ? v._pos : v._start + v._pos - v._head);
		const ssize_t n = ::pread(v._fd, static_cast<char*>(dst) + done, size_t(want), at);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		v._pos += n;
		done += n;
		if (n < want) {
			break;
		}
	}
	// Past the bytes, to the length told: zeros, in which no decoder finds a frame.
	const sf_count_t zeros = (v._told >= 0) ? std::min<sf_count_t>(asked - done, std::max<sf_count_t>(0, v._told - v._pos)) : 0;
	std::fill_n(static_cast<uint8_t*>(dst) + done, zeros, uint8_t(0));
	v._pos += zeros;
	return done + zeros;
}

sf_count_t FileView::tell(void* view)
{
	return static_cast<FileView*>(view)->_pos;
}

}  // namespace render
