#include "lib/quarnel/util/LogMgr.h"
#include "lib/quarnel/sys/CritSec.h"
#include "lib/quarnel/sys/ThreadMgr.h"
#include "lib/quarnel/sys/TimerFine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {
namespace util {

namespace {

// Never destroyed: whatever logs during process exit still finds a working mutex.
const sys::Mutex& make_mutex()
{
	static const sys::Mutex* mutex_ptr = new sys::Mutex;
	return *mutex_ptr;
}

}  // namespace

const sys::Mutex& LogMgr::_instance_mutex = make_mutex();
std::unique_ptr<LogMgr> LogMgr::_instance_ptr;

const sys::Mutex& LogMgr::use_mutex()
{
	return make_mutex();
}

namespace {

// Deletes the instance at process exit. It is made on the first use_instance(), after the
// clock, so it goes before the clock does: the last line still gets its time stamp.
struct InstanceHolder {
	explicit InstanceHolder(std::unique_ptr<LogMgr>& ptr)
	: _ptr(ptr)
	{}
	~InstanceHolder()
	{
		_ptr.reset();
	}
	std::unique_ptr<LogMgr>& _ptr;
};

// Opens the log file for this process alone, emptied; null when it cannot be had, with errno
// telling why (EWOULDBLOCK: another process has it).
//
// A link at the path is never followed: a symbolic link (or a pipe or device) is refused, as
// writing would empty or feed whatever it names; a file with other hard links is replaced by a
// new one, so the other names keep their content. The file stays locked (flock) while it is
// open, and is emptied only once the lock is held: a second process (a host scanning the
// plug-in while another plays it) finds the log in use and goes without one, rather than
// emptying the first one's file under it and interleaving lines with it.
FILE* open_own_file(const char* path)
{
	// Non-blocking: opening a pipe for writing would wait for a reader.
	const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
	int fd = ::open(path, flags, 0644);
	if (fd < 0) {
		return nullptr;
	}
	struct stat st;
	bool ok_flag = (::fstat(fd, &st) == 0);
	if (ok_flag && !S_ISREG(st.st_mode)) {
		errno = EINVAL;
		ok_flag = false;
	}
	ok_flag = ok_flag && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
	if (ok_flag && st.st_nlink > 1) {
		// Locked first, so no other process is using this name's file.
		const int old_fd = fd;
		fd = -1;
		if (::unlink(path) == 0) {
			fd = ::open(path, flags | O_EXCL, 0644);
		}
		::close(old_fd);
		ok_flag = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
	}
	ok_flag = ok_flag && ::ftruncate(fd, 0) == 0 && ::fcntl(fd, F_SETFL, 0) == 0;
	FILE* f = ok_flag ? ::fdopen(fd, "w") : nullptr;
	if (f == nullptr && fd >= 0) {
		const int err = errno;
		::close(fd);
		errno = err;
	}
	return f;
}

}  // namespace

LogMgr& LogMgr::use_instance()
{
	sys::CritSec lock(make_mutex(), true);
	if (!_instance_ptr) {
		sys::TimerFine::use_instance();
		static InstanceHolder holder(_instance_ptr);
		_instance_ptr.reset(new LogMgr);
	}
	return *_instance_ptr;
}

LogMgr::LogMgr()
: _mutex(make_mutex())
, _timer(sys::TimerFine::use_instance())
, _start_time(_timer.get())
, _ring(RING_SIZE)
{
}

LogMgr::~LogMgr()
{
	close_file_no_guard();
}

int LogMgr::open_file(const char* path)
{
	sys::CritSec lock(_mutex, true);
	try {
		close_file_no_lock();
		if (path == nullptr) {
			return -1;
		}
		FILE* f = open_own_file(path);
		if (f == nullptr) {
			return -1;
		}
		_file_ptr = f;
		_filename = path;
		write_cache_no_lock("Log started", "", -1);
		flush_no_lock();
	} catch (...) {
		return -1;
	}
	return 0;
}

int LogMgr::close_file()
{
	sys::CritSec lock(_mutex, true);
	return close_file_no_lock();
}

int LogMgr::close_file_no_lock()
{
	close_file_no_guard_no_lock();
	// A close that failed keeps the file and its name.
	if (_file_ptr == nullptr) {
		_filename.clear();
	}
	return 0;
}

int LogMgr::close_file_no_guard()
{
	FILE* f = nullptr;
	try {
		{
			sys::CritSec lock(_mutex, true);
			if (_file_ptr == nullptr) {
				return 0;
			}
			write_cache_no_lock("Log ended", "", -1);
			flush_no_lock();
		}
		sys::CritSec lock(_mutex, true);
		flush_no_lock();
		// Detached under the mutex, so no other writer reaches a closed stream.
		f = _file_ptr;
		_file_ptr = nullptr;
	} catch (...) {
		// The log reports nothing to its callers.
	}
	if (f != nullptr) {
		std::fclose(f);
	}
	return 0;
}

int LogMgr::close_file_no_guard_no_lock()
{
	try {
		if (_file_ptr != nullptr) {
			write_cache_no_lock("Log ended", "", -1);
			flush_no_lock();
			flush_no_lock();
			std::fclose(_file_ptr);
			_file_ptr = nullptr;
		}
	} catch (...) {
		// The log reports nothing to its callers.
	}
	return 0;
}

void LogMgr::write(const char* msg, const char* scope, int32_t line)
{
	sys::CritSec lock(_mutex, true);
	write_no_lock(msg, scope, line);
}

void LogMgr::write_cache(const char* msg, const char* scope, int32_t line)
{
	sys::CritSec lock(_mutex, true);
	write_cache_no_lock(msg, scope, line);
}

void LogMgr::flush()
{
	sys::CritSec lock(_mutex, true);
	flush_no_lock();
}

void LogMgr::write_no_lock(const char* msg, const char* scope, int32_t line)
{
	write_cache_no_lock(msg, scope, line);
	flush_no_lock();
}

void LogMgr::write_cache_no_lock(const char* msg, const char* scope, int32_t line)
{
	// A full ring is written out first, so no line is lost.
	if (_ring.is_full()) {
		flush_no_lock();
	}
	int32_t nbr_free = 0;
	LogLine& slot = _ring.use_data_block_write(nbr_free);
	if (nbr_free > 0) {
		slot.set_log(_next_ord, _timer.get() - _start_time, msg, scope, line);
		_ring.advance_write();
	}
	++_next_ord;
}

void LogMgr::flush_no_lock()
{
	bool written = false;
	try {
		while (!_ring.is_empty()) {
			int32_t nbr = 0;
			const LogLine& line = _ring.use_data_block_read(nbr);
			if (_file_ptr != nullptr) {
				flush_line(_file_ptr, line, true);
				written = true;
			}
			if (_aux_ptr != nullptr) {
				flush_line(_aux_ptr, line, false);
				written = true;
			}
			// Consumed even without a stream: lines of a closed log are lost.
			_ring.advance_read();
		}
		if (written) {
			if (_file_ptr != nullptr) {
				std::fflush(_file_ptr);
			}
			if (_aux_ptr != nullptr) {
				std::fflush(_aux_ptr);
			}
		}
	} catch (...) {
		// The log reports nothing to its callers.
	}
}

bool LogMgr::needs_flush() const
{
	return _ring.is_full();
}

std::string LogMgr::get_filename() const
{
	sys::CritSec lock(_mutex, true);
	return _filename;
}

void LogMgr::use_aux_stream(FILE* stream)
{
	sys::CritSec lock(_mutex, true);
	flush_no_lock();
	_aux_ptr = stream;
}

void LogMgr::stop_using_aux_stream()
{
	sys::CritSec lock(_mutex, true);
	flush_no_lock();
	_aux_ptr = nullptr;
}

void LogMgr::flush_line(FILE* stream, const LogLine& line, bool full)
{
	// The line is put together here and handed to the stream in one call: one lock of the
	// stream and one copy per line rather than five.
	char txt[64 + 2 * LogLine::TXT_LEN + 32];
	size_t pos = 0;
	if (full) {
		const int n = std::snprintf(txt, 64, "%ld\t%lX\t%.3f\t", static_cast<long>(line.get_ord()),
		                            static_cast<unsigned long>(sys::ThreadMgr::get_current_thread_id()),
		                            line.get_date());
		// A date too large for the room (never seen: seconds since the log began) goes the long way.
		if (n < 0 || n >= 64) {
			std::fprintf(stream, "%ld\t%lX\t%.3f\t", static_cast<long>(line.get_ord()),
			             static_cast<unsigned long>(sys::ThreadMgr::get_current_thread_id()), line.get_date());
		} else {
			pos = size_t(n);
		}
	}
	const size_t msg_len = ::strnlen(line.get_msg(), LogLine::TXT_LEN);
	std::memcpy(txt + pos, line.get_msg(), msg_len);
	pos += msg_len;
	txt[pos++] = '\t';
	if (full) {
		const size_t scope_len = ::strnlen(line.get_scope(), LogLine::TXT_LEN);
		std::memcpy(txt + pos, line.get_scope(), scope_len);
		pos += scope_len;
		if (line.get_line_nbr() > 0) {
			pos += size_t(std::snprintf(txt + pos, 32, ", %ld", static_cast<long>(line.get_line_nbr())));
		}
	}
	txt[pos++] = '\n';
	std::fwrite(txt, 1, pos, stream);
}

}  // namespace util
}  // namespace quarnel
