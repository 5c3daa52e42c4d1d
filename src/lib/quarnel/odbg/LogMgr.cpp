/*
 * Routes each debug record to one back end, chosen by an atomic mode. A selector takes the
 * creation mutex, lets select_mode() find or create the single instance, fills in what its back
 * end needs, and stores the mode last. A record then takes no lock here: write() and write_cache()
 * go through write_record(), which reads the mode once and calls the matching writer. The tab text
 * and the slash text are each built in one place and shared by the writers that send them. In
 * plugin mode the record leaves through a callback in a form that execute_command() can unpack and
 * log again.
 */
#include "lib/quarnel/odbg/LogMgr.h"
#include "lib/quarnel/odbg/ProfilerClient.h"
#include "lib/quarnel/sys/CritSec.h"
#include "lib/quarnel/sys/Mutex.h"
#include "lib/quarnel/sys/RemoteMessagePort.h"
#include "lib/quarnel/sys/ThreadMgr.h"
#include "lib/quarnel/txt/out/Print.h"
#include "lib/quarnel/util/LogMgr.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include <syslog.h>

namespace quarnel {
namespace odbg {

namespace {

// Guards the creation of the instance and the change of its mode. Never destroyed, so
// that whatever logs during process exit still finds it.
const sys::Mutex& use_creation_mutex()
{
	// Built on first use, because records can arrive while other static objects are still being
	// initialised.
	static const sys::Mutex* mutex_ptr = new sys::Mutex;
	return *mutex_ptr;
}

// Gives the tab and slash texts a word for every level, so a record with an unknown level is still
// written there. The syslog and printf writers drop such a record instead.
const char* level_text(Debugger::Level level)
{
	const char* txt = Debugger::get_level_text(level);
	return (txt != nullptr) ? txt : "OOPS";
}

const char* or_empty(const char* txt)
{
	return (txt != nullptr) ? txt : "";
}

// Fills one of the NAME_LEN arrays. At most 255 bytes are copied, so the terminator always fits; a
// longer name is cut and a null one becomes empty.
void copy_name(char* dst, const char* src)
{
	src = or_empty(src);
	const size_t len = ::strnlen(src, LogMgr::NAME_LEN - 1);
	std::memcpy(dst, src, len);
	dst[len] = '\0';
}

// Appends the value with its highest byte first, whatever the byte order of the machine: 258
// becomes 0, 0, 1, 2.
void put_be32(std::vector<unsigned char>& buf, uint32_t val)
{
	for (int s = 24; s >= 0; s -= 8) {
		buf.push_back(static_cast<unsigned char>(val >> s));
	}
}

// The platform stand-ins log through a hook of their own; wherever this log is linked, their
// records join it as if written here with QLOG, at start-up, before any stand-in runs.
void write_platform_record(int level, const char* msg, const char* location, const char* function, int line)
{
	LogMgr::use_instance().write(level, msg, location, function, line);
}

// The variable exists for its initialiser: the comma expression installs the sink during static
// initialisation and then yields true.
[[maybe_unused]] const bool platform_log_plugged = (::platform::logging::set_sink(&write_platform_record), true);

}  // namespace

const char* const LogMgr::PORT_NAME = "com.quarnel.analog";

// Constant-initialised, so use_instance() can read it even from another file's static initialiser.
std::atomic<LogMgr*> LogMgr::_instance_ptr{nullptr};
LogMgr::InstanceDeleter LogMgr::_instance_deleter;

// The pointer is cleared before the object is deleted, so a record written later in process exit
// finds null and creates a fresh instance instead of touching the old one.
LogMgr::InstanceDeleter::~InstanceDeleter()
{
	sys::CritSec lock(use_creation_mutex(), true);
	delete _instance_ptr.exchange(nullptr, std::memory_order_acq_rel);
}

LogMgr::LogMgr()
{
	_name[0] = '\0';
	_port_client_name[0] = '\0';
	_syslog_ident[0] = '\0';
}

LogMgr::~LogMgr() = default;

// The usual path is a single atomic load. Only a null pointer leads to create_as_util(), which
// takes the creation mutex, so this must not be called by a thread that already holds that mutex.
LogMgr& LogMgr::use_instance()
{
	LogMgr* inst = _instance_ptr.load(std::memory_order_acquire);
	if (inst == nullptr) {
		create_as_util();
		inst = _instance_ptr.load(std::memory_order_acquire);
		if (inst == nullptr) {
			// Out of memory: a mute stand-in, so that callers need not check.
			static LogMgr mute;
			return mute;
		}
	}
	return *inst;
}

// The caller holds the creation mutex. The load and the store are separate steps, so without it
// two threads could each create an instance and one would be lost.
LogMgr* LogMgr::create_empty_if_not_existing()
{
	LogMgr* inst = _instance_ptr.load(std::memory_order_acquire);
	if (inst == nullptr) {
		try {
			// The new object is published in Mode_NONE. A record from another thread that arrives
			// before the selector stores its mode is silently discarded.
			inst = new LogMgr;
			_instance_ptr.store(inst, std::memory_order_release);
		} catch (const std::bad_alloc&) {
			inst = nullptr;  // things stay as they were
		}
	}
	return inst;
}

// Returns the instance when the caller has to finish the switch, or null when there is nothing to
// do: the mode is already set, or memory ran out. Selecting the current mode again therefore
// changes nothing, not even the names or the callback that come with it.
LogMgr* LogMgr::select_mode(Mode mode)
{
	LogMgr* inst = _instance_ptr.load(std::memory_order_acquire);
	if (inst != nullptr && inst->get_mode() == mode) {
		return nullptr;
	}
	inst = create_empty_if_not_existing();
	if (inst == nullptr) {
		return nullptr;
	}
	// Puts back the default name, so that a name given to create_as_plugin() does not outlive that
	// mode. The plugin selector sets its own name after this.
	copy_name(inst->_name, "main");
	return inst;
}

void LogMgr::create_as_util()
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_UTIL)) {
		// The release store pairs with the acquire load in get_mode(). In each selector it comes
		// last, so a thread that sees the new mode also sees the fields written before it.
		inst->_mode.store(Mode_UTIL, std::memory_order_release);
	}
}

void LogMgr::create_as_syslog(const char* ident)
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_SYSLOG)) {
		// openlog keeps the pointer: give it our own copy.
		copy_name(inst->_syslog_ident, ident);
		::openlog(inst->_syslog_ident, LOG_PID | LOG_NDELAY, LOG_USER);
		inst->_mode.store(Mode_SYSLOG, std::memory_order_release);
	}
}

void LogMgr::create_as_printf()
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_PRINTF)) {
		inst->_mode.store(Mode_PRINTF, std::memory_order_release);
	}
}

void LogMgr::create_as_profiler()
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_PROFILER)) {
		inst->_mode.store(Mode_PROFILER, std::memory_order_release);
	}
}

void LogMgr::create_as_analog_util()
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_ANALOG_UTIL)) {
		inst->_mode.store(Mode_ANALOG_UTIL, std::memory_order_release);
	}
}

void LogMgr::create_as_analog_printf()
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_ANALOG_PRINTF)) {
		inst->_mode.store(Mode_ANALOG_PRINTF, std::memory_order_release);
	}
}

// Keeps a port that an earlier selection opened, even if another port name is given now. The
// client name is replaced on each real switch to this mode, since it is sent in front of every
// message.
void LogMgr::create_as_analog_ipc(const char* client_name, const char* port_name)
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_ANALOG_IPC)) {
		copy_name(inst->_port_client_name, client_name);
		if (!inst->_port_aptr) {
			try {
				inst->_port_aptr.reset(new sys::RemoteMessagePort(or_empty(port_name)));
			} catch (...) {
				// Reported on standard output, because the log itself has no working back end at
				// this point.
				std::printf("RemoveMessagePort %s unavailable - logging deactivated\n", or_empty(port_name));
			}
		}
		// Set even when the port could not be opened. write_analog_ipc() then finds no port and
		// drops each record.
		inst->_mode.store(Mode_ANALOG_IPC, std::memory_order_release);
	}
}

void LogMgr::create_as_win32_debugger()
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_WIN32_DEBUGGER)) {
		inst->_mode.store(Mode_WIN32_DEBUGGER, std::memory_order_release);
	}
}

void LogMgr::create_as_plugin(const char* name, Callback callback)
{
	sys::CritSec lock(use_creation_mutex(), true);
	if (LogMgr* inst = select_mode(Mode_PLUGIN)) {
		copy_name(inst->_name, name);
		// Stored before the mode, so that a record which sees Mode_PLUGIN also sees this callback.
		// A null callback is accepted: write_record() then drops the record and returns 0.
		inst->_callback = callback;
		inst->_mode.store(Mode_PLUGIN, std::memory_order_release);
	}
}

void LogMgr::write(Debugger::Level level, const char* msg, const char* src, const char* func, int32_t line)
{
	write_record(_name, level, msg, src, func, line, false);
}

void LogMgr::write_cache(Debugger::Level level, const char* msg, const char* src, const char* func,
                         int32_t line)
{
	write_record(_name, level, msg, src, func, line, true);
}

// The pause between writing and aborting gives a back end that works outside this thread some time
// to take the last record.
void LogMgr::write_dump_abort(Debugger::Level level, const char* msg, const char* src, const char* func,
                              int32_t line)
{
	write(level, msg, src, func, line);
	sys::ThreadMgr::sleep(1.0);
	std::abort();
}

// Returns 0 when the record was written, dropped or lost to an exception, so 0 does not prove
// delivery. Only plugin mode passes on another result, and a mode outside the enumeration gives
// -2. The cached flag matters to the tab-text file back end and to the callback; the other back
// ends ignore it.
int LogMgr::write_record(const char* name, Debugger::Level level, const char* msg, const char* src,
                         const char* func, int32_t line, bool cached_flag)
{
	try {
		switch (get_mode()) {
		case Mode_NONE:
			break;
		case Mode_UTIL:
			if (cached_flag) {
				write_util_cache(name, level, msg, src, func, line);
			} else {
				write_util(name, level, msg, src, func, line);
			}
			break;
		case Mode_SYSLOG:
			write_syslog(name, level, msg, src, func, line);
			break;
		case Mode_PRINTF:
			write_printf(name, level, msg, src, func, line);
			break;
		case Mode_PROFILER:
			write_profiler(name, level, msg, src, func, line);
			break;
		case Mode_ANALOG_UTIL:
			write_analog_util(name, level, msg, src, func, line);
			break;
		case Mode_ANALOG_PRINTF:
			write_analog_printf(name, level, msg, src, func, line);
			break;
		case Mode_ANALOG_IPC:
			write_analog_ipc(name, level, msg, src, func, line);
			break;
		case Mode_WIN32_DEBUGGER:
			write_win32_debugger();
			break;
		case Mode_PLUGIN:
			if (_callback != nullptr) {
				// The record lives on this stack frame and only borrows its texts, so it is valid
				// just for the duration of the callback.
				ForwardedRecord rec{name, level, msg, src, func, line, cached_flag ? 1 : 0};
				return _callback(Command_WRITE, &rec);
			}
			break;
		default:
			return -2;
		}
	} catch (...) {
		// The log never throws at its callers.
	}
	return 0;
}

// The receiving end of plugin mode: unpacks a forwarded record and writes it through this
// process's own back end under the sender's name. The instance is fetched before the arguments are
// checked, so even a rejected command creates the log if there is none.
int LogMgr::execute_command(int command, void* data)
{
	LogMgr& inst = use_instance();
	if (command != Command_WRITE || data == nullptr) {
		return -1;
	}
	const ForwardedRecord& rec = *static_cast<const ForwardedRecord*>(data);
	return inst.write_record(or_empty(rec.name), rec.level, rec.msg, rec.src, rec.func, rec.line,
	                         rec.cached_flag != 0);
}

// Doubles each slash, so that a slash from the text cannot be read as part of the "/;" between
// fields: "a/b" becomes "a//b". The search resumes two characters on, past the original and its
// copy; one step less would find the same slash again and never end.
void LogMgr::escape_slash(std::string& txt)
{
	for (size_t pos = txt.find('/'); pos != std::string::npos; pos = txt.find('/', pos + 2)) {
		txt.insert(pos, 1, '/');
	}
}

// The buffer must hold max_len + 1 characters, since the terminator is written after the cut text.
void LogMgr::write_util_str(const char* name, Debugger::Level level, const char* msg, const char* src,
                            const char* func, int32_t line, char* buf, long max_len)
{
	// The text "%1%\t%2%\t%3%\t%4%\t%5%\t%6%" formats with name, level text, message,
	// source location, function signature and line, cut at max_len characters. Written
	// part by part: every record of the file passes here, the picture reads alone
	// some seven thousand times per instance start.
	if (max_len < 0) {
		max_len = 0;
	}
	size_t pos = 0;
	const size_t max = size_t(max_len);
	auto put = [&](const char* txt, size_t len) {
		// Copies only what still fits. With max 10 and pos 8, a five-character part gives 2
		// characters; from then on pos equals max and later parts add nothing. A very long message
		// can thus push out the location and the line number.
		const size_t n = (pos < max) ? std::min(len, max - pos) : 0;
		std::memcpy(buf + pos, txt, n);
		pos += n;
	};
	const char* const part_arr[] = {or_empty(name), level_text(level), or_empty(msg), or_empty(src),
	                                or_empty(func)};
	for (const char* part : part_arr) {
		put(part, std::strlen(part));
		put("\t", 1);
	}
	char nbr[32];
	const int len = std::snprintf(nbr, sizeof(nbr), "%ld", static_cast<long>(line));
	put(nbr, size_t(len));
	buf[pos] = '\0';
}

void LogMgr::write_util(const char* name, Debugger::Level level, const char* msg, const char* src,
                        const char* func, int32_t line)
{
	char buf[1024 + 1];
	write_util_str(name, level, msg, src, func, line, buf, 1024);
	util::LogMgr::use_instance().write(buf, "", -1);
}

void LogMgr::write_util_cache(const char* name, Debugger::Level level, const char* msg, const char* src,
                              const char* func, int32_t line)
{
	char buf[1024 + 1];
	write_util_str(name, level, msg, src, func, line, buf, 1024);
	util::LogMgr::use_instance().write_cache(buf, "", -1);
}

// Maps the level to a syslog priority; debug and assert records share LOG_DEBUG. The fixed format
// string matters: the message is passed as an argument, so a percent sign in it is printed, not
// interpreted.
void LogMgr::write_syslog(const char* name, Debugger::Level level, const char* msg, const char* src,
                          const char* func, int32_t line)
{
	int priority;
	switch (level) {
	case LogLevel_PANIC: priority = LOG_EMERG; break;
	case LogLevel_ERROR: priority = LOG_ERR; break;
	case LogLevel_WARNING: priority = LOG_WARNING; break;
	case LogLevel_INFO: priority = LOG_INFO; break;
	case LogLevel_DEBUG:
	case LogLevel_ASSERT: priority = LOG_DEBUG; break;
	default:
		return;
	}
	::syslog(priority, "%s %s %s %s %d", or_empty(name), or_empty(msg), or_empty(src), or_empty(func),
	         static_cast<int>(line));
}

void LogMgr::write_printf(const char* name, Debugger::Level level, const char* msg, const char* src,
                          const char* func, int32_t line)
{
	const char* txt = Debugger::get_level_text(level);
	if (txt == nullptr) {
		return;
	}
	std::printf("%s %s %s %s %s %ld\n", txt, or_empty(name), or_empty(msg), or_empty(src), or_empty(func),
	            static_cast<long>(line));
}

void LogMgr::write_profiler(const char* name, Debugger::Level level, const char* msg, const char* src,
                            const char* func, int32_t line)
{
	ProfilerClient::use_instance(nullptr, 0, 0).write_cache_expand(level, or_empty(msg), or_empty(src), or_empty(func), line, or_empty(name), "");
}

std::string LogMgr::write_analog_str(const char* name, Debugger::Level level, const char* msg,
                                     const char* src, const char* func, int32_t line)
{
	std::string name_e(or_empty(name));
	std::string msg_e(or_empty(msg));
	std::string src_e(or_empty(src));
	escape_slash(name_e);
	escape_slash(msg_e);
	escape_slash(src_e);
	txt::out::Print pf;
	pf.print("%1%/;%2%/;%3%/;%4%/;%5%/;%6%")
		.arg(name_e.c_str())
		.arg(level_text(level))
		.arg(msg_e.c_str())
		.arg(src_e.c_str())
		.arg(or_empty(func))
		.arg(static_cast<long>(line));
	return pf.use_string();
}

// Sends two length-prefixed strings in one message: the client name, then the slash text. Neither
// carries a terminator, so the receiver depends on the lengths. A 4-byte client name and a 30-byte
// text make 4 + 4 + 4 + 30 = 42 bytes.
void LogMgr::write_analog_ipc(const char* name, Debugger::Level level, const char* msg, const char* src,
                              const char* func, int32_t line)
{
	if (!_port_aptr) {
		return;
	}
	const std::string txt = write_analog_str(name, level, msg, src, func, line);
	const size_t client_len = std::strlen(_port_client_name);
	std::vector<unsigned char> buf;
	buf.reserve(8 + client_len + txt.size());
	put_be32(buf, static_cast<uint32_t>(client_len));
	buf.insert(buf.end(), _port_client_name, _port_client_name + client_len);
	put_be32(buf, static_cast<uint32_t>(txt.size()));
	buf.insert(buf.end(), txt.begin(), txt.end());
	_port_aptr->send(buf.data(), static_cast<int32_t>(buf.size()), 10.0);
}

void LogMgr::write_analog_printf(const char* name, Debugger::Level level, const char* msg,
                                 const char* src, const char* func, int32_t line)
{
	std::puts(write_analog_str(name, level, msg, src, func, line).c_str());
}

// Sends the slash text to the same file log that write_util() feeds with tab text.
void LogMgr::write_analog_util(const char* name, Debugger::Level level, const char* msg,
                               const char* src, const char* func, int32_t line)
{
	const std::string txt = write_analog_str(name, level, msg, src, func, line);
	util::LogMgr::use_instance().write(txt.c_str(), "", -1);
}

void LogMgr::write_win32_debugger()
{
}

}  // namespace odbg
}  // namespace quarnel
