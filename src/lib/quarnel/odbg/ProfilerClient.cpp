/*
 * Streams log records, function entries and exits, and symbol names to a profiling server over
 * TCP. Every record is built in a fixed cache between write_cache_protocol() and
 * write_end_cache_protocol(), framed by a big-endian length and a type byte. A timer, or a cache
 * that runs full, moves finished records to the send buffer, which drains into a non-blocking
 * socket as the event loop reports it writable. Requests from the server come back through the
 * same watch and ask for a text by key, a clock adjustment or the symbol table. The compiler's
 * instrumentation hooks at the end feed in the function calls.
 */
#include "lib/quarnel/odbg/ProfilerClient.h"
#include "platform/carbon_events/EventLoop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// libiberty would declare its own basename(); the C library's is already there.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

extern char** environ;

namespace quarnel {
namespace odbg {

// Nonzero between the constructor and the destructor below. The hooks test it, so calls made
// before start-up or after shutdown of this module are not recorded.
int profile = 0;

namespace {

__attribute__((constructor, no_instrument_function)) void main_constructor()
{
	++profile;
}

__attribute__((destructor, no_instrument_function)) void main_destuctor()
{
	--profile;
}

using platform::carbon_events::EventLoop;

// A symbol is left out when its demangled name contains one of these anywhere, not just at the
// start.
const char* const excluded_names[] = {
	"__PRETTY_FUNCTION__", "virtual", "vtable", "VTT for", "typeinfo ", "std::fill", "std::__fill",
	"std::copy", "std::__copy", "std::uninitialized", "std::__uninitialized", "_M_allocate_and_copy",
	"guard variable", "__static_initialization", "global constructors"};

// A text shorter than the prefix compares as different, so it needs no length check.
bool starts_with(const std::string& s, const char* prefix)
{
	return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// A null module path just fetches the instance, as the hooks and the log do on each call. Any
// other path is remembered for the symbol table and starts a new connection; the result of
// connect() is not passed on, so a failed attempt simply leaves the client disconnected.
ProfilerClient& ProfilerClient::use_instance(const char* module_path, uint32_t addr, int port)
{
	static ProfilerClient instance;
	if (module_path != nullptr) {
		instance._module_path = module_path;
		instance.connect(addr, port);
	}
	return instance;
}

// The cache gets its full size once and is then written by index, with _cache_pos marking the end
// of the used part.
ProfilerClient::ProfilerClient()
: _cache(CACHE_SIZE, 0)
{
}

ProfilerClient::~ProfilerClient()
{
	disconnect();
}

// Nanoseconds of the steady clock, which never jumps back but has an arbitrary zero point. Times
// are therefore sent with _time_offset added, which brings them onto the server's clock.
uint64_t ProfilerClient::get_abs_time()
{
	return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
									 std::chrono::steady_clock::now().time_since_epoch())
	                                 .count());
}

// Expects the address in host byte order. Returns 0 once the attempt is under way, not when the
// connection stands: a refusal shows up later as an event on the watch. On -1 the earlier
// connection is already closed and nothing new is registered.
int ProfilerClient::connect(uint32_t addr, int port)
{
	disconnect();
	if (port <= 0 || port > 65535) {
		return -1;
	}
	const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
	if (fd < 0) {
		return -1;
	}
	sockaddr_in sa;
	std::memset(&sa, 0, sizeof(sa));
	sa.sin_family = AF_INET;
	sa.sin_port = htons(static_cast<uint16_t>(port));
	sa.sin_addr.s_addr = htonl(addr);
	// On a non-blocking socket EINPROGRESS is the normal answer and means that the connection is
	// still being made.
	if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0 && errno != EINPROGRESS) {
		::close(fd);
		return -1;
	}
	const int one = 1;
	::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

	_socket_fd = fd;
	_loop_ptr = &EventLoop::use_current();
	// Writable also tells when the connection is made.
	_watch_id = _loop_ptr->add_watch(fd, EventLoop::IoEvent_READ | EventLoop::IoEvent_WRITE,
	                                 [this](int, unsigned events) {
										 try {
											 handle_io(events);
										 } catch (...) {
											 // A callback of the loop must not throw.
										 }
									 });
	// Fires about 60 times a second and moves the cached records on, so a record waits roughly 17
	// ms at most while the loop is running freely.
	platform::carbon_events::InstallEventLoopTimer(
		platform::carbon_events::GetCurrentEventLoop(), 0, 0.016666668f,
		&ProfilerClient::handle_timer_proc, this, &_timer);

	// A greeting without content: record type 0, whose five bytes are 0, 0, 0, 5, 0. It waits in
	// the cache for the next timer turn.
	write_cache_protocol(0);
	write_end_cache_protocol();
	return 0;
}

// Can be called in any state and more than once, since each part is released only if present. The
// watch goes before the descriptor is closed; otherwise the loop could go on watching a number
// that the system has given to another file. Unsent and half-received bytes are dropped because
// they would not fit into the stream of a new connection. The record cache stays.
void ProfilerClient::disconnect()
{
	if (_timer != nullptr) {
		platform::carbon_events::RemoveEventLoopTimer(_timer);
		_timer = nullptr;
	}
	if (_loop_ptr != nullptr && _watch_id != 0) {
		_loop_ptr->remove_watch(_watch_id);
	}
	_watch_id = 0;
	_loop_ptr = nullptr;
	if (_socket_fd >= 0) {
		::close(_socket_fd);
		_socket_fd = -1;
	}
	_send_buf.clear();
	_request_buf.clear();
}

// An error ends the connection and skips the other events. A hang-up is treated as readable, so
// that bytes still waiting are read first and the end of the stream is then seen by recv(). The
// connection is tested again before sending, as reading may have closed it.
void ProfilerClient::handle_io(unsigned events)
{
	if ((events & EventLoop::IoEvent_ERROR) != 0) {
		int err = 0;
		socklen_t len = sizeof(err);
		::getsockopt(_socket_fd, SOL_SOCKET, SO_ERROR, &err, &len);
		report_stream_error(err);
		return;
	}
	if ((events & EventLoop::IoEvent_READ) != 0 || (events & EventLoop::IoEvent_HANGUP) != 0) {
		read_stream();
	}
	if (is_connected() && (events & EventLoop::IoEvent_WRITE) != 0) {
		send_data_cache();
	}
}

void ProfilerClient::report_stream_error(int err)
{
	// 1: the POSIX error domain.
	std::printf("domain=%d, err=%ld\n", 1, static_cast<long>(err));
	// A broken stream reports its error at every turn of the loop: stop here.
	disconnect();
}

// Reads until the socket has no more bytes. Requests are handled after each piece, and one of them
// may disconnect, which ends the loop through its condition.
void ProfilerClient::read_stream()
{
	unsigned char buf[2048];
	while (is_connected()) {
		const ssize_t n = ::recv(_socket_fd, buf, sizeof(buf), MSG_DONTWAIT);
		if (n > 0) {
			_request_buf.insert(_request_buf.end(), buf, buf + n);
			handle_server_request();
		} else if (n == 0) {
			disconnect();  // the server closed the connection
		} else if (errno == EINTR) {
			continue;
		} else {
			if (errno != EAGAIN && errno != EWOULDBLOCK) {
				report_stream_error(errno);
			}
			break;
		}
	}
}

// Works through the requests gathered so far. A request is a type byte plus 4 bytes of key, 8
// bytes of time or nothing. One that is still incomplete stays at the front of the buffer until
// read_stream() brings the rest: with 3 of the 5 bytes of a text request, the loop stops and
// leaves all 3.
void ProfilerClient::handle_server_request()
{
	std::puts("ProfilerClient::handle_server_request");
	while (!_request_buf.empty()) {
		const unsigned char req = _request_buf[0];
		size_t used = 1;
		if (req == Request_STRING) {
			if (_request_buf.size() < 5) {
				break;
			}
			uint32_t key = 0;
			read_ptr(key, &_request_buf[1]);
			fetch_string(key);
			used = 5;
		} else if (req == Request_TIME) {
			if (_request_buf.size() < 9) {
				break;
			}
			uint64_t t = 0;
			for (int i = 1; i <= 8; ++i) {
				t = (t << 8) | _request_buf[i];
			}
			set_host_timestamp(t);
			used = 9;
		} else if (req == Request_SYMBOL_TABLE) {
			request_symbol_table();
		}
		// Any other byte is skipped: no request is rejected with an answer.
		if (!is_connected()) {
			// An answer that failed to send has disconnected and emptied the request buffer.
			// Erasing the used bytes now would reach past its end.
			break;
		}
		_request_buf.erase(_request_buf.begin(), _request_buf.begin() + used);
	}
}

void ProfilerClient::set_host_timestamp(uint64_t host_time)
{
	// Unsigned arithmetic lets the offset stand for a negative difference too. With a host time of
	// 1000 and a local time of 5000 it wraps round, and a local 5200 plus the offset wraps back to
	// 1200.
	_time_offset = host_time - get_abs_time();
}

// Writes a type-2 record, which carries its texts in full and needs no question back from the
// server. The order of the fields is the wire format and must match what the server reads.
void ProfilerClient::write_cache_expand(Debugger::Level level, const char* msg, const char* src,
                                        const char* func, int32_t line, const char* name,
                                        const char* extra)
{
	write_cache_protocol(2);
	write_cache_8(static_cast<uint8_t>(level));
	write_cache_str(msg);
	write_cache_str(src);
	write_cache_str(func);
	write_cache_32(static_cast<uint32_t>(line));
	write_cache_str(name);
	write_cache_str(extra);
	write_cache_64(get_abs_time() + _time_offset);
	write_end_cache_protocol();
}

// Writes a type-1 record with the fields of write_cache_expand(), but with a 4-byte key in place
// of each text. Repeated texts thus cost little, and the server asks once for those it does not
// know.
void ProfilerClient::write_cache(Debugger::Level level, const char* msg, const char* src,
                                 const char* func, int32_t line, const char* name, const char* extra)
{
	write_cache_protocol(1);
	write_cache_8(static_cast<uint8_t>(level));
	write_cache_text_ref(msg);
	write_cache_text_ref(src);
	write_cache_text_ref(func);
	write_cache_32(static_cast<uint32_t>(line));
	write_cache_text_ref(name);
	write_cache_text_ref(extra);
	write_cache_64(get_abs_time() + _time_offset);
	write_end_cache_protocol();
}

// A type-1 record refers to its texts by key. The key stands for a copy of the text taken
// now: the caller's buffer may be gone or reused by the time the server asks for it, and
// the server can only ever read texts the client gave it.
void ProfilerClient::write_cache_text_ref(const char* txt)
{
	if (txt == nullptr) {
		// Key 0 stands for a null text, which is why the counter below skips 0 when it wraps.
		write_cache_32(0);
		return;
	}
	const std::string text(txt);
	auto it = _text_keys.find(text);
	if (it == _text_keys.end()) {
		if (static_cast<int32_t>(_key_texts.size()) >= TEXT_TABLE_MAX) {
			// Keys are never reused; the forgotten ones are simply no longer answered.
			_text_keys.clear();
			_key_texts.clear();
		}
		++_last_key;
		if (_last_key == 0) {
			++_last_key;
		}
		// Both directions are kept in step: text to key for writing records, key to text for
		// fetch_string().
		it = _text_keys.emplace(text, _last_key).first;
		_key_texts[_last_key] = text;
	}
	write_cache_32(it->second);
}

// Answers with a type-3 record holding the key and its text. The cache is sent before, so that
// earlier records keep their place, and again after, so that the answer does not wait for the
// timer. An unknown key returns false and the server gets no answer.
bool ProfilerClient::fetch_string(uint32_t key)
{
	const auto it = _key_texts.find(key);
	if (it == _key_texts.end()) {
		return false;
	}
	send_cache();
	write_cache_protocol(3);
	write_cache_32(key);
	write_cache_str(it->second.c_str());
	write_end_cache_protocol();
	send_cache();
	return true;
}

// The time is taken by the hook and passed in; only the offset to the server's clock is added
// here.
void ProfilerClient::notify_func_enter(void* function, uint64_t time)
{
	write_cache_protocol(4);
	write_cache_ptr(function);
	write_cache_64(time + _time_offset);
	write_end_cache_protocol();
}

void ProfilerClient::notify_func_exit(void* function, uint64_t time)
{
	write_cache_protocol(5);
	write_cache_ptr(function);
	write_cache_64(time + _time_offset);
	write_end_cache_protocol();
}

// Blocks until nm has finished. The answer is not sent as one block: parse_line() sends a type-6
// record for each symbol it accepts, and the map is only local.
void ProfilerClient::request_symbol_table()
{
	std::puts("ProfilerClient::request_symbol_table");
	send_cache();

	std::puts("ProfilerClient::request_symbol_table execing nm");
	std::string out;
	if (!_module_path.empty()) {
		// No shell: the module path is one argument, whatever characters it holds.
		out = exec({"/usr/bin/nm", "-P", "-t", "d", "--", _module_path});
	}

	std::puts("ProfilerClient::request_symbol_table parsing nm");
	std::map<uint32_t, std::string> symbols;
	parse(symbols, out);

	std::puts("ProfilerClient::request_symbol_table sending nm");
	std::puts("ProfilerClient::request_symbol_table OK");
}

// Runs a program and returns its standard output, or an empty string if it cannot be started. The
// first argument must be a path, since posix_spawn() does not search for the program.
std::string ProfilerClient::exec(const std::vector<std::string>& argv)
{
	std::string out;
	if (argv.empty()) {
		return out;
	}
	int pipe_fd[2];
	// Close-on-exec keeps the pipe's own descriptors out of the child. The copy made by dup2 as
	// standard output does not inherit the flag and stays open.
	if (::pipe2(pipe_fd, O_CLOEXEC) != 0) {
		return out;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

	std::vector<char*> args;
	for (const auto& a : argv) {
		args.push_back(const_cast<char*>(a.c_str()));
	}
	args.push_back(nullptr);

	pid_t pid = -1;
	const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	::close(pipe_fd[1]);
	// The parent's write end had to be closed before this loop. While any write end is open,
	// read() never reports the end of the output and would wait forever.
	if (rc == 0) {
		char buf[65536];
		for (;;) {
			const ssize_t n = ::read(pipe_fd[0], buf, sizeof(buf));
			if (n > 0) {
				out.append(buf, static_cast<size_t>(n));
			} else if (n < 0 && errno == EINTR) {
				continue;
			} else {
				break;
			}
		}
		int status = 0;
		// Collects the child, which would otherwise remain as a zombie.
		while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
			continue;
		}
	}
	::close(pipe_fd[0]);
	return out;
}

// Either line break ends a line, so "\r\n" also yields an empty line, which parse_line() rejects.
void ProfilerClient::parse(std::map<uint32_t, std::string>& symbols, const std::string& text)
{
	size_t start = 0;
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] == '\r' || text[i] == '\n') {
			parse_line(symbols, text.substr(start, i - start));
			start = i + 1;
		}
	}
	// A last piece without a line break is not a complete line.
}

// Accepts or rejects one line of nm output. In "_Z3foov T 4096 12" the name is "_Z3foov", the type
// "T" and the value 4096, and the symbol is sent as "foo()" at address 4096. True means that the
// symbol passed every filter, not that it reached the server.
bool ProfilerClient::parse_line(std::map<uint32_t, std::string>& symbols, const std::string& line)
{
	// name, type, value[, size], separated by one blank
	const size_t sp1 = line.find(' ');
	if (sp1 == std::string::npos || sp1 == 0) {
		return false;
	}
	const size_t sp2 = line.find(' ', sp1 + 1);
	if (sp2 == std::string::npos) {
		return false;
	}
	const std::string name = line.substr(0, sp1);
	const std::string type = line.substr(sp1 + 1, sp2 - sp1 - 1);
	const size_t sp3 = line.find(' ', sp2 + 1);
	const std::string value = line.substr(sp2 + 1, (sp3 == std::string::npos) ? std::string::npos : sp3 - sp2 - 1);

	if (type != "S" && type != "T" && type != "s") {
		return false;
	}
	if (name.find(".eh") != std::string::npos || name.find("__gnu_cxx") != std::string::npos) {
		return false;
	}
	if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
		return false;
	}
	// Base 10 is given explicitly because nm may pad with zeros, which must not be taken as octal.
	// The cut to 32 bits matches write_cache_ptr(), so that the addresses of calls and symbols can
	// be compared.
	const uint32_t address = static_cast<uint32_t>(std::strtoull(value.c_str(), nullptr, 10));

	// ELF symbol names carry no leading underscore: the name is demangled as printed.
	const std::string demangled = demangle(name);
	if (demangled.empty() || starts_with(demangled, "std::") || starts_with(demangled, "void std")
	    || starts_with(demangled, "bool std")) {
		return false;
	}
	for (const char* ex : excluded_names) {
		if (demangled.find(ex) != std::string::npos) {
			return false;
		}
	}

	symbols[address] = demangled;
	write_cache_protocol(6);
	write_cache_32(address);
	write_cache_str(demangled.c_str());
	write_cache_32(0);
	write_end_cache_protocol();
	send_cache();
	return true;
}

// Returns an empty string for a name that the demangler does not recognise, which makes
// parse_line() skip that symbol. The demangler allocates its result with malloc, so it is released
// with free().
std::string ProfilerClient::demangle(const std::string& name)
{
	std::string result;
	char* dem = cplus_demangle_v3(name.c_str(), DMGL_PARAMS | DMGL_ANSI | DMGL_TYPES);
	if (dem != nullptr) {
		result = dem;
		std::free(dem);
	}
	return result;
}

// Call this only between records. It takes everything up to _cache_pos, and an open record would
// go out with its length still 0. The cache is emptied even if the bytes could not be handed over.
void ProfilerClient::send_cache()
{
	if (_cache_pos > 0) {
		push_cache(_cache.data(), _cache_pos);
		send_data_cache();
		_cache_pos = 0;
	}
}

void ProfilerClient::handle_timer()
{
	send_cache();
}

void ProfilerClient::handle_timer_proc(platform::carbon_events::EventLoopTimerRef, void* user_data)
{
	try {
		static_cast<ProfilerClient*>(user_data)->handle_timer();
	} catch (...) {
		// A callback of the loop must not throw.
	}
}

void ProfilerClient::send_cache_expand_str()
{
	_cache_pos = 0;
}

// Bypasses the cache, so the data overtakes records still waiting there. It must consist of whole,
// framed records.
void ProfilerClient::send_data(const void* data, int32_t size)
{
	push_cache(data, size);
	send_data_cache();
}

void ProfilerClient::push_cache(const void* data, int32_t size)
{
	// Only whole records are handed over, so dropping a hand-over keeps the stream framed.
	if (!is_connected() || size <= 0
	    || _send_buf.size() + static_cast<size_t>(size) > static_cast<size_t>(SEND_BUFFER_MAX)) {
		return;
	}
	const unsigned char* p = static_cast<const unsigned char*>(data);
	_send_buf.insert(_send_buf.end(), p, p + size);
}

// Sends as much as the socket takes now and keeps the rest. If 300 of 1000 bytes go out, 700 stay
// at the front and the writable event calls this again. ENOTCONN is no failure here: the
// connection is still being made and the bytes wait for it.
void ProfilerClient::send_data_cache()
{
	if (!is_connected()) {
		_send_buf.clear();
		return;
	}
	if (!_send_buf.empty()) {
		ssize_t n;
		do {
			n = ::send(_socket_fd, _send_buf.data(), _send_buf.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
		} while (n < 0 && errno == EINTR);
		if (n > 0) {
			_send_buf.erase(_send_buf.begin(), _send_buf.begin() + n);
		} else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) {
			report_stream_error(errno);
			return;
		}
	}
	update_write_watch();
}

// Ask for the writable event only while bytes wait: a socket is nearly always writable.
void ProfilerClient::update_write_watch()
{
	if (_loop_ptr != nullptr && _watch_id != 0) {
		unsigned events = EventLoop::IoEvent_READ;
		if (!_send_buf.empty()) {
			events |= EventLoop::IoEvent_WRITE;
		}
		_loop_ptr->set_watch_events(_watch_id, events);
	}
}

// The cache never overruns: a record that does not fit first makes the finished records
// before it go to the connection; when it still does not fit (no connection, or a record
// larger than the cache) the record is dropped whole at its end.
bool ProfilerClient::make_room(int32_t size)
{
	// After one failed write the rest of the record is refused too. A later, smaller field might
	// fit, but it would land in the wrong place.
	if (_overflow_flag) {
		return false;
	}
	if (size >= 0 && _cache_pos <= CACHE_SIZE - size) {
		return true;
	}
	// Only the part before the open record is complete and may leave. Take a cache of 100 bytes, a
	// record that began at 80, a position of 95 and 10 bytes to add: the first 80 go out, the 15
	// of the open record move to the front, and the position becomes 15 and the start 0.
	const int32_t keep_from = _record_open_flag ? _record_start : _cache_pos;
	if (is_connected() && keep_from > 0) {
		push_cache(_cache.data(), keep_from);
		send_data_cache();
		std::memmove(_cache.data(), _cache.data() + keep_from, static_cast<size_t>(_cache_pos - keep_from));
		_cache_pos -= keep_from;
		_record_start -= std::min(_record_start, keep_from);
		if (size >= 0 && _cache_pos <= CACHE_SIZE - size) {
			return true;
		}
	}
	// Reached when the room is still too small, and for any negative size, which write_cache_str()
	// uses to force this result.
	_overflow_flag = true;
	if (!_record_open_flag) {
		// A write outside a record: nothing to roll back, just drop it.
		_overflow_flag = false;
		++_nbr_dropped;
	}
	return false;
}

// Like the other writers of fixed size, it asks for room for the whole value first, so a number is
// stored complete or not at all.
void ProfilerClient::write_cache_8(uint8_t val)
{
	if (make_room(1)) {
		_cache[_cache_pos++] = val;
	}
}

void ProfilerClient::write_cache_16(uint16_t val)
{
	if (make_room(2)) {
		_cache[_cache_pos++] = static_cast<unsigned char>(val >> 8);
		_cache[_cache_pos++] = static_cast<unsigned char>(val);
	}
}

void ProfilerClient::write_cache_32(uint32_t val)
{
	if (make_room(4)) {
		for (int s = 24; s >= 0; s -= 8) {
			_cache[_cache_pos++] = static_cast<unsigned char>(val >> s);
		}
	}
}

void ProfilerClient::write_cache_64(uint64_t val)
{
	if (make_room(8)) {
		for (int s = 56; s >= 0; s -= 8) {
			_cache[_cache_pos++] = static_cast<unsigned char>(val >> s);
		}
	}
}

void ProfilerClient::write_cache_ptr(const void* ptr)
{
	// The wire carries 32 bits. Code addresses are sent relative to their module, as nm
	// lists them, so they stay small.
	write_cache_32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr)));
}

// Writes a 4-byte length and then the characters without a terminator; null becomes length 0. The
// length is tested before it is narrowed to 32 bits, so an enormous text cannot turn into a small
// or negative size.
void ProfilerClient::write_cache_str(const char* txt)
{
	const size_t len = (txt == nullptr) ? 0 : std::strlen(txt);
	if (len > static_cast<size_t>(CACHE_SIZE)) {
		make_room(-1);  // cannot fit: drop the record
		return;
	}
	write_cache_32(static_cast<uint32_t>(len));
	write_cache_byte_arr(txt, static_cast<int32_t>(len));
}

void ProfilerClient::write_cache_byte_arr(const void* data, int32_t size)
{
	// An empty block is skipped: its pointer may be null, and with a full cache the position would
	// lie behind the last element.
	if (size > 0 && make_room(size)) {
		std::memcpy(&_cache[_cache_pos], data, static_cast<size_t>(size));
		_cache_pos += size;
	}
}

// Opens a record. The flags are set before the first write, because make_room() needs the new
// start and would refuse everything while an old overflow was still marked.
void ProfilerClient::write_cache_protocol(uint8_t type)
{
	_record_start = _cache_pos;
	_record_open_flag = true;
	_overflow_flag = false;
	write_cache_32(0);  // the length, filled in at the end
	write_cache_8(type);
}

// Closes the record. After an overflow the position goes back to the start, so no part of the
// record remains. Otherwise the length, which counts its own 4 bytes and the type byte, is written
// over the zeros. _record_start is read here and not remembered by callers, since make_room() may
// have moved the record meanwhile.
void ProfilerClient::write_end_cache_protocol()
{
	if (!_record_open_flag) {
		return;
	}
	_record_open_flag = false;
	if (_overflow_flag) {
		_overflow_flag = false;
		_cache_pos = _record_start;
		++_nbr_dropped;
		return;
	}
	const uint32_t len = static_cast<uint32_t>(_cache_pos - _record_start);
	for (int i = 0; i < 4; ++i) {
		_cache[_record_start + i] = static_cast<unsigned char>(len >> (24 - 8 * i));
	}
}

// Adds a tagged argument to the record that the caller has opened. The tag byte tells the reader
// what follows: 1 for a single byte, 15 for a text, and 0 from end_arg() for the end of the list.
void ProfilerClient::add_arg(int8_t val)
{
	write_cache_8(1);
	write_cache_8(static_cast<uint8_t>(val));
}

void ProfilerClient::add_arg(const char* txt)
{
	write_cache_8(15);
	write_cache_str(txt);
}

void ProfilerClient::end_arg()
{
	write_cache_8(0);
	write_end_cache_protocol();
}

// The reverse of write_cache_32(); the caller makes sure that 4 bytes are there. The bytes are
// widened before the shift, since shifting a promoted int by 24 could overflow.
void ProfilerClient::read_ptr(uint32_t& val, const unsigned char* data)
{
	val = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | uint32_t(data[3]);
}

}  // namespace odbg
}  // namespace quarnel

namespace {

// Subtracts the load address of the module that contains the function: 0x7f0000001200 in a module
// loaded at 0x7f0000000000 gives 0x1200. If the module cannot be found, the address is returned
// unchanged.
__attribute__((no_instrument_function)) void* module_relative(void* function)
{
	Dl_info info;
	if (::dladdr(function, &info) != 0 && info.dli_fbase != nullptr) {
		return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(function)
		                               - reinterpret_cast<uintptr_t>(info.dli_fbase));
	}
	return function;
}

}  // namespace

extern "C" {

// Called by the compiler's instrumentation at the start of each instrumented function. The
// attribute keeps the compiler from adding such a call to the hook itself, which would then
// re-enter itself.
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* function, void* call_site)
{
	(void)call_site;
	if (quarnel::odbg::profile != 0) {
		quarnel::odbg::ProfilerClient::use_instance(nullptr, 0, 0).notify_func_enter(module_relative(function), quarnel::odbg::ProfilerClient::get_abs_time());
	}
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* function, void* call_site)
{
	(void)call_site;
	if (quarnel::odbg::profile != 0) {
		quarnel::odbg::ProfilerClient::use_instance(nullptr, 0, 0).notify_func_exit(module_relative(function), quarnel::odbg::ProfilerClient::get_abs_time());
	}
}

}  // extern "C"
