// The process-wide debug log. Each record (level, message, source location, function
// signature, line) goes to the back end chosen once at start-up by one of the create_as_*
// selectors; use_instance() without a selector picks the log file.
//
// Call sites use the QLOG_* macros of Log.h. Never log from the audio thread.
#pragma once

#include "lib/quarnel/odbg/Debugger.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace quarnel {
namespace sys {
class RemoteMessagePort;
}
namespace odbg {

class LogMgr {
public:
	enum Mode : int32_t {
		Mode_NONE = -1,
		Mode_UTIL = 0,  // the log file, tab text
		Mode_SYSLOG = 1,
		Mode_PRINTF = 2,
		Mode_PROFILER = 3,
		Mode_ANALOG_UTIL = 4,  // the log file, slash text
		Mode_ANALOG_PRINTF = 5,
		Mode_ANALOG_IPC = 6,  // the message port PORT_NAME
		Mode_WIN32_DEBUGGER = 7,  // nowhere
		Mode_PLUGIN = 8  // the forwarding callback
	};

	enum Command : int {
		Command_WRITE = 1
	};

	enum { NAME_LEN = 256 };

	typedef int (*Callback)(int command, void* data);

	// What mode 8 forwards and execute_command() receives.
	struct ForwardedRecord {
		const char* name;
		int32_t level;
		const char* msg;
		const char* src;
		const char* func;
		int32_t line;
		int32_t cached_flag;  // 0 for write, 1 for write_cache
	};

	static const char* const PORT_NAME;  // "com.quarnel.analog"

	static LogMgr& use_instance();

	static void create_as_util();
	static void create_as_syslog(const char* ident);
	static void create_as_printf();
	static void create_as_profiler();
	static void create_as_analog_util();
	static void create_as_analog_printf();
	// The port name is PORT_NAME unless another is given.
	static void create_as_analog_ipc(const char* client_name, const char* port_name = PORT_NAME);
	static void create_as_win32_debugger();
	static void create_as_plugin(const char* name, Callback callback);

	void write(Debugger::Level level, const char* msg, const char* src, const char* func, int32_t line);
	void write_cache(Debugger::Level level, const char* msg, const char* src, const char* func, int32_t line);
	[[noreturn]] void write_dump_abort(Debugger::Level level, const char* msg, const char* src,
	                                   const char* func, int32_t line);

	// 0; -1 for an unknown command or a missing record; -2 for a broken mode; the
	// callback's result in mode 8.
	static int execute_command(int command, void* data);

	static void escape_slash(std::string& txt);

	Mode get_mode() const { return _mode.load(std::memory_order_acquire); }
	const char* get_name() const { return _name; }

	~LogMgr();
	LogMgr(const LogMgr&) = delete;
	LogMgr& operator=(const LogMgr&) = delete;

private:
	LogMgr();

	static LogMgr* create_empty_if_not_existing();
	// The instance, created with the given mode unless it has it already. Under the
	// creation mutex: two threads may select or create at once.
	static LogMgr* select_mode(Mode mode);

	int write_record(const char* name, Debugger::Level level, const char* msg, const char* src,
	                 const char* func, int32_t line, bool cached_flag);

	static void write_util_str(const char* name, Debugger::Level level, const char* msg, const char* src,
	                           const char* func, int32_t line, char* buf, long max_len);
	static void write_util(const char* name, Debugger::Level level, const char* msg, const char* src,
	                       const char* func, int32_t line);
	static void write_util_cache(const char* name, Debugger::Level level, const char* msg,
	                             const char* src, const char* func, int32_t line);
	static void write_syslog(const char* name, Debugger::Level level, const char* msg, const char* src,
	                         const char* func, int32_t line);
	static void write_printf(const char* name, Debugger::Level level, const char* msg, const char* src,
	                         const char* func, int32_t line);
	static void write_profiler(const char* name, Debugger::Level level, const char* msg, const char* src,
	                           const char* func, int32_t line);
	static std::string write_analog_str(const char* name, Debugger::Level level, const char* msg,
	                                    const char* src, const char* func, int32_t line);
	void write_analog_ipc(const char* name, Debugger::Level level, const char* msg, const char* src,
	                      const char* func, int32_t line);
	static void write_analog_printf(const char* name, Debugger::Level level, const char* msg,
	                                const char* src, const char* func, int32_t line);
	static void write_analog_util(const char* name, Debugger::Level level, const char* msg,
	                              const char* src, const char* func, int32_t line);
	static void write_win32_debugger();

	// Deletes the instance at process exit, without further output.
	class InstanceDeleter {
	public:
		~InstanceDeleter();
	};

	static std::atomic<LogMgr*> _instance_ptr;
	static InstanceDeleter _instance_deleter;

	std::atomic<Mode> _mode{Mode_NONE};
	char _name[NAME_LEN];
	char _port_client_name[NAME_LEN];
	char _syslog_ident[NAME_LEN];
	Callback _callback = nullptr;
	std::unique_ptr<sys::RemoteMessagePort> _port_aptr;
};

}  // namespace odbg
}  // namespace quarnel
