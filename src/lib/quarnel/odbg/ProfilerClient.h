// Streams run-time events of the process to a profiling server over TCP: log records,
// function entries and exits, and the module's symbol table.
//
// Records are batched in a fixed cache that a 1/60 s timer of the calling thread's event
// loop hands to the socket. Every integer on the wire is big-endian; a record is its
// 32-bit length (these 4 bytes included), a type byte and the payload.
//
// Not locked: use it from the thread whose event loop it was connected on.
#pragma once

#include "lib/quarnel/odbg/Debugger.h"
#include "platform/carbon_events/CarbonEvents.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarnel {
namespace odbg {

// Non-zero while the module is loaded; the function hooks report only then.
extern int profile;

class ProfilerClient {
public:
	static constexpr int32_t CACHE_SIZE = 1000000;
	// Hand-overs beyond this many unsent bytes are dropped whole (a server that stopped
	// reading must not make the process grow without end).
	static constexpr int32_t SEND_BUFFER_MAX = 16 * CACHE_SIZE;
	// Texts that type-1 records refer to and the server may fetch.
	static constexpr int32_t TEXT_TABLE_MAX = 65536;

	enum Request : uint8_t {
		Request_STRING = 3,
		Request_SYMBOL_TABLE = 6,
		Request_TIME = 7
	};

	// Creates the instance on the first call; with a module path, stores it and connects
	// to the IPv4 address and port (both in host byte order).
	static ProfilerClient& use_instance(const char* module_path, uint32_t addr, int port);

	ProfilerClient();
	virtual ~ProfilerClient();
	ProfilerClient(const ProfilerClient&) = delete;
	ProfilerClient& operator=(const ProfilerClient&) = delete;

	void set_module_path(const std::string& path) { _module_path = path; }
	// 0, or -1 when the connection cannot be started.
	int connect(uint32_t addr, int port);
	bool is_connected() const { return _socket_fd >= 0; }
	void disconnect();

	void set_host_timestamp(uint64_t host_time);
	static uint64_t get_abs_time();  // nanoseconds of a monotonic clock

	void write_cache_expand(Debugger::Level level, const char* msg, const char* src, const char* func,
	                        int32_t line, const char* name, const char* extra);
	void write_cache(Debugger::Level level, const char* msg, const char* src, const char* func,
	                 int32_t line, const char* name, const char* extra);
	void notify_func_enter(void* function, uint64_t time);
	void notify_func_exit(void* function, uint64_t time);
	// Answers request 3: sends the text the client itself gave under this key in a type-1
	// record. Returns false (and sends nothing) for a key it never gave.
	bool fetch_string(uint32_t key);
	void request_symbol_table();

	void send_cache();
	void handle_timer();
	static void handle_timer_proc(platform::carbon_events::EventLoopTimerRef timer, void* user_data);
	void send_cache_expand_str();
	void send_data(const void* data, int32_t size);
	void push_cache(const void* data, int32_t size);
	void send_data_cache();

	void write_cache_8(uint8_t val);
	void write_cache_16(uint16_t val);
	void write_cache_32(uint32_t val);
	void write_cache_64(uint64_t val);
	void write_cache_ptr(const void* ptr);
	void write_cache_str(const char* txt);
	void write_cache_byte_arr(const void* data, int32_t size);
	void write_cache_protocol(uint8_t type);
	void write_end_cache_protocol();
	void add_arg(int8_t val);
	void add_arg(const char* txt);
	void end_arg();
	static void read_ptr(uint32_t& val, const unsigned char* data);

	// Runs a program (argv[0] is its path) without a shell; its standard output.
	static std::string exec(const std::vector<std::string>& argv);
	void parse(std::map<uint32_t, std::string>& symbols, const std::string& text);
	bool parse_line(std::map<uint32_t, std::string>& symbols, const std::string& line);
	static std::string demangle(const std::string& name);

	// Seen by tests.
	const unsigned char* get_cache() const { return _cache.data(); }
	int32_t get_cache_pos() const { return _cache_pos; }
	uint64_t get_time_offset() const { return _time_offset; }
	int32_t get_nbr_dropped_records() const { return _nbr_dropped; }
	size_t get_send_buffer_size() const { return _send_buf.size(); }

private:
	void read_stream();
	void handle_io(unsigned events);
	void handle_server_request();
	void report_stream_error(int err);
	bool make_room(int32_t size);
	void write_cache_text_ref(const char* txt);
	void update_write_watch();

	std::vector<unsigned char> _cache;
	int32_t _cache_pos = 0;
	int32_t _record_start = 0;
	bool _record_open_flag = false;
	bool _overflow_flag = false;
	int32_t _nbr_dropped = 0;
	uint64_t _time_offset = 0;
	std::string _module_path;

	int _socket_fd = -1;
	platform::carbon_events::EventLoop* _loop_ptr = nullptr;
	uint64_t _watch_id = 0;
	platform::carbon_events::EventLoopTimerRef _timer = nullptr;
	std::vector<unsigned char> _request_buf;
	std::vector<unsigned char> _send_buf;

	std::map<std::string, uint32_t> _text_keys;
	std::map<uint32_t, std::string> _key_texts;
	uint32_t _last_key = 0;
};

}  // namespace odbg
}  // namespace quarnel
