// The log file: every line gets an ordinal, the writing thread and the fine-clock seconds,
// waits in a ring of 64 preallocated lines and is written to the file under the mutex.
//
// File layout, one line per record:
//   ordinal \t thread (hex) \t seconds (3 decimals) \t message \t [scope[, line]] \n
// The first line of a file reads "Log started", the last "Log ended".
#pragma once

#include "lib/quarnel/mem/LockFreeRingFifo.h"
#include "lib/quarnel/sys/Mutex.h"
#include "lib/quarnel/util/LogLine.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace quarnel {
namespace sys {
class TimerFine;
}
namespace util {

class LogMgr {
public:
	enum { RING_SIZE = 64 };

	static LogMgr& use_instance();

	~LogMgr();
	LogMgr(const LogMgr&) = delete;
	LogMgr& operator=(const LogMgr&) = delete;

	// 0, or -1 when the file cannot be opened (the earlier file stays closed): also when a
	// link or anything but a regular file is at the path, or another process has the file open
	// (errno is EWOULDBLOCK then).
	int open_file(const char* path);
	int close_file();
	int close_file_no_lock();
	int close_file_no_guard();
	int close_file_no_guard_no_lock();

	void write(const char* msg, const char* scope, int32_t line);
	void write_cache(const char* msg, const char* scope, int32_t line);
	void flush();
	void write_no_lock(const char* msg, const char* scope, int32_t line);
	void write_cache_no_lock(const char* msg, const char* scope, int32_t line);
	void flush_no_lock();

	bool needs_flush() const;
	std::string get_filename() const;

	// A second stream that receives the bare messages, for example stderr.
	void use_aux_stream(FILE* stream);
	void stop_using_aux_stream();

	static void flush_line(FILE* stream, const LogLine& line, bool full);

	// The mutex every public operation takes; the _no_lock forms expect it held.
	static const sys::Mutex& use_mutex();

private:
	LogMgr();

	static const sys::Mutex& _instance_mutex;
	static std::unique_ptr<LogMgr> _instance_ptr;

	const sys::Mutex& _mutex;
	const sys::TimerFine& _timer;
	double _start_time;
	int32_t _next_ord = 0;
	mem::LockFreeRingFifo<LogLine> _ring;
	FILE* _file_ptr = nullptr;
	std::string _filename;
	FILE* _aux_ptr = nullptr;
};

}  // namespace util
}  // namespace quarnel
