/*
 * Drives a ProfilerClient over a loopback TCP connection and checks, byte for byte, the records it
 * writes and its answers to requests. A record is a big-endian 32-bit length that counts itself, a
 * type byte and a payload, so the shortest has five bytes. Client and server share one thread: the
 * client's loop turns only inside the pump methods or a direct run_once, so a test must pump
 * before it looks at what arrived. Receiving the five-byte hello also proves that the server has
 * accepted, which it must have done before it can send. Layout tests need no connection and read
 * the cache directly.
 */
#include "lib/quarnel/odbg/ProfilerClient.h"
#include "platform/carbon_events/EventLoop.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::carbon_events::EventLoop;
using quarnel::odbg::ProfilerClient;
typedef std::vector<unsigned char> Bytes;

// A function with a symbol of its own, for the symbol table test.
__attribute__((noinline)) int vortigan_profiler_marker(int x)
{
	return x * 3 + 1;
}

namespace {

void put32(Bytes& b, uint32_t v)
{
	// Shifting gives the highest byte first whatever the host's byte order: 0x01020304 is appended
	// as 1, 2, 3, 4.
	for (int s = 24; s >= 0; s -= 8) {
		b.push_back(static_cast<unsigned char>(v >> s));
	}
}

void put64(Bytes& b, uint64_t v)
{
	for (int s = 56; s >= 0; s -= 8) {
		b.push_back(static_cast<unsigned char>(v >> s));
	}
}

void put_text(Bytes& b, const std::string& s)
{
	// The length counts the bytes without a terminating zero: "hi" becomes 0, 0, 0, 2, 'h', 'i',
	// and an empty text is four zero bytes.
	put32(b, static_cast<uint32_t>(s.size()));
	b.insert(b.end(), s.begin(), s.end());
}

// The caller must make sure that four bytes are there from pos on.
uint32_t get32(const Bytes& b, size_t pos)
{
	return (uint32_t(b[pos]) << 24) | (uint32_t(b[pos + 1]) << 16) | (uint32_t(b[pos + 2]) << 8) | b[pos + 3];
}

uint64_t get64(const Bytes& b, size_t pos)
{
	return (uint64_t(get32(b, pos)) << 32) | get32(b, pos + 4);
}

// Returns a copy, so the result stays as it was when the client later writes more or sends its
// cache.
Bytes cache_of(const ProfilerClient& c)
{
	return Bytes(c.get_cache(), c.get_cache() + c.get_cache_pos());
}

// Splits a byte stream into records by their length fields; false when it is not a whole
// number of well-formed records.
bool split_records(const Bytes& b, std::vector<Bytes>& out)
{
	size_t pos = 0;
	while (pos < b.size()) {
		// Fewer than five bytes cannot hold a length and a type, and get32 must not read past the
		// end.
		if (b.size() - pos < 5) {
			return false;
		}
		const uint32_t len = get32(b, pos);
		// The length includes its own four bytes and the type, so anything under 5 is malformed; a
		// length of 0 would also keep pos in place and the loop would never end. A length beyond
		// the remaining bytes means the last record has not fully arrived.
		if (len < 5 || len > b.size() - pos) {
			return false;
		}
		// Records are appended and out is not cleared first, so a caller that reuses the vector
		// clears it. When the result is false, out still holds the records before the bad one.
		out.emplace_back(b.begin() + pos, b.begin() + pos + len);
		pos += len;
	}
	return true;
}

// The profiling server's end, on loopback.
class TestServer {
public:
	TestServer()
	{
		_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in sa;
		std::memset(&sa, 0, sizeof(sa));
		sa.sin_family = AF_INET;
		sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// Port 0 lets the system pick a free port, so tests running side by side do not collide;
		// getsockname then reads back which one it was.
		sa.sin_port = 0;
		::bind(_listen_fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
		::listen(_listen_fd, 1);
		socklen_t len = sizeof(sa);
		::getsockname(_listen_fd, reinterpret_cast<sockaddr*>(&sa), &len);
		_port = ntohs(sa.sin_port);
	}
	~TestServer()
	{
		if (_conn_fd >= 0) {
			::close(_conn_fd);
		}
		::close(_listen_fd);
	}

	int get_port() const { return _port; }

	// Runs the client's loop while waiting for the connection and then for the condition.
	bool pump_until(const std::function<bool()>& done, double timeout = 5.0)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
		while (std::chrono::steady_clock::now() < end) {
			// The client can only connect, send and handle requests while its loop turns, so each
			// round gives it a short turn before the server's side is looked at.
			EventLoop::use_current().run_once(0.002);
			if (_conn_fd < 0) {
				// Polling with a zero timeout keeps accept4 from blocking, which would also stop
				// the client's loop in this same thread.
				pollfd p{_listen_fd, POLLIN, 0};
				if (::poll(&p, 1, 0) > 0) {
					_conn_fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
				}
			}
			if (_conn_fd >= 0) {
				unsigned char buf[65536];
				for (;;) {
					const ssize_t n = ::recv(_conn_fd, buf, sizeof(buf), MSG_DONTWAIT);
					// Ends the round both when nothing is waiting (-1) and when the client has
					// closed (0).
					if (n <= 0) {
						break;
					}
					received.insert(received.end(), buf, buf + n);
				}
			}
			if (done()) {
				return true;
			}
		}
		// One last check, so that the condition is tested at least once even when the timeout is
		// already over.
		return done();
	}
	bool pump_until_size(size_t n)
	{
		return pump_until([&]() { return received.size() >= n; });
	}
	// Runs the loop for a while, collecting whatever arrives.
	void pump_for(double seconds)
	{
		pump_until([]() { return false; }, seconds);
	}

	// Works only after a pump has accepted the connection. A failed ASSERT_EQ returns from this
	// method only, so the calling test goes on.
	void send(const Bytes& b) { ASSERT_EQ(static_cast<ssize_t>(b.size()), ::send(_conn_fd, b.data(), b.size(), 0)); }

	// Everything received since the last clear, in order. Tests clear it to drop the hello and
	// count offsets from the next record.
	Bytes received;

private:
	int _listen_fd = -1;
	int _conn_fd = -1;
	int _port = 0;
};

}  // namespace

// One row of the layout table: write fills a new client's cache, and expected builds the exact
// bytes that must be there.
struct RecordCase {
	const char* what;
	std::function<void(ProfilerClient&)> write;
	std::function<Bytes()> expected;
};

TEST(ProfilerClient, RecordLayouts)
{
	// The length in the argument row adds up as 4 for itself, 1 for the type 9, 2 for the tag 1
	// and the value -2 (0xFE), 1 for the tag 15, 4 + 2 for "hi" and 1 for the closing zero: 15.
	// Times appear unchanged because no time request has set an offset.
	const RecordCase cases[] = {
		{"function entry: 17 bytes",
	     [](ProfilerClient& c) { c.notify_func_enter(reinterpret_cast<void*>(0x12345678), 0x0102030405060708ull); },
	     []() { return Bytes{0, 0, 0, 17, 4, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6, 7, 8}; }},
		{"function exit",
	     [](ProfilerClient& c) { c.notify_func_exit(reinterpret_cast<void*>(0xABCDEF01), 5); },
	     []() { return Bytes{0, 0, 0, 17, 5, 0xAB, 0xCD, 0xEF, 0x01, 0, 0, 0, 0, 0, 0, 0, 5}; }},
		{"argument items",
	     [](ProfilerClient& c) { c.write_cache_protocol(9); c.add_arg(int8_t(-2)); c.add_arg("hi"); c.end_arg(); },
	     []() { Bytes b { 0, 0, 0, 15, 9, 1, 0xFE, 15 }; put_text(b, "hi"); b.push_back(0); return b; }},
		{"integers are big-endian",
	     [](ProfilerClient& c) { c.write_cache_protocol(8); c.write_cache_16(0x0102); c.write_cache_8(3); c.write_end_cache_protocol(); },
	     []() { return Bytes{0, 0, 0, 8, 8, 1, 2, 3}; }},
	};
	for (const auto& rc : cases) {
		ProfilerClient client;
		rc.write(client);
		EXPECT_EQ(rc.expected(), cache_of(client)) << rc.what;
	}
}

TEST(ProfilerClient, LogRecordsWithTextsAndWithKeys)
{
	ProfilerClient client;
	client.write_cache_expand(quarnel::odbg::LogLevel_ERROR, "x", "", "", 7, "", "");
	Bytes b = cache_of(client);
	// 4 + 1 + 1 for length, type and level, 5 for "x", 4 for each of the four empty texts, 4 for
	// the number 7 and 8 more at the end make 39. Only the first 31 bytes are compared; the last
	// eight are not.
	ASSERT_EQ(39u, b.size());
	Bytes head{0, 0, 0, 39, 2, 2};
	put_text(head, "x");
	put_text(head, "");
	put_text(head, "");
	put32(head, 7);
	put_text(head, "");
	put_text(head, "");
	EXPECT_EQ(head, Bytes(b.begin(), b.begin() + 31));

	// Type 1: the texts go as keys; one text, one key.
	ProfilerClient keyed;
	keyed.write_cache(quarnel::odbg::LogLevel_INFO, "msg", "src.cpp", "void f()", 12, "main", "msg");
	b = cache_of(keyed);
	ASSERT_EQ(4u + 1 + 1 + 4 * 3 + 4 + 4 * 2 + 8, b.size());
	EXPECT_EQ(1, b[4]);
	EXPECT_EQ(4, b[5]);
	// After the six bytes of length, type and level come three keys at 6, 10 and 14, the line
	// number at 18 and two more keys at 22 and 26.
	const uint32_t k_msg = get32(b, 6);
	EXPECT_NE(0u, k_msg);
	EXPECT_NE(k_msg, get32(b, 10));
	EXPECT_NE(get32(b, 10), get32(b, 14));
	EXPECT_EQ(12u, get32(b, 18));
	EXPECT_EQ(k_msg, get32(b, 26));  // the same text again
}

TEST(ProfilerClient, CacheNeverOverruns)
{
	// Without a connection nothing leaves the cache: records that do not fit are dropped
	// whole and the cache stays a sequence of whole records.
	ProfilerClient client;
	for (int i = 0; i < 70000; ++i) {
		client.notify_func_enter(nullptr, static_cast<uint64_t>(i));
	}
	EXPECT_LE(client.get_cache_pos(), ProfilerClient::CACHE_SIZE);
	// Each record takes 17 bytes, so CACHE_SIZE / 17 of them fit and the rest count as dropped.
	// The loop writes 70000 * 17 = 1190000 bytes; a cache larger than that would never fill up and
	// the test would need more rounds.
	EXPECT_EQ(70000 - ProfilerClient::CACHE_SIZE / 17, client.get_nbr_dropped_records());
	std::vector<Bytes> recs;
	EXPECT_TRUE(split_records(cache_of(client), recs));
	EXPECT_EQ(static_cast<size_t>(ProfilerClient::CACHE_SIZE / 17), recs.size());

	// A record larger than the whole cache is dropped, the rest stays intact.
	ProfilerClient big;
	big.notify_func_enter(nullptr, 1);
	const std::string huge(ProfilerClient::CACHE_SIZE + 10, 'h');
	big.write_cache_expand(quarnel::odbg::LogLevel_INFO, huge.c_str(), "", "", 1, "", "");
	// This small record comes after the dropped one to show that the drop left the write position
	// where it was.
	big.notify_func_exit(nullptr, 2);
	recs.clear();
	EXPECT_TRUE(split_records(cache_of(big), recs));
	ASSERT_EQ(2u, recs.size());
	EXPECT_EQ(4, recs[0][4]);
	EXPECT_EQ(5, recs[1][4]);
	EXPECT_EQ(1, big.get_nbr_dropped_records());
}

TEST(ProfilerClient, FullCacheGoesToTheConnection)
{
	TestServer server;
	ProfilerClient client;
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	ASSERT_TRUE(server.pump_until_size(5));
	// Three caches' worth between two turns of the loop: nothing may be lost.
	const int n = 3 * ProfilerClient::CACHE_SIZE / 17;
	// The loop does not turn here, so the client has to pass on full caches from within
	// notify_func_enter instead of waiting for its timer. The counter goes in as the address,
	// which lets the check below find a lost or reordered record.
	for (int i = 0; i < n; ++i) {
		client.notify_func_enter(reinterpret_cast<void*>(static_cast<uintptr_t>(i)), 0);
	}
	EXPECT_LE(client.get_cache_pos(), ProfilerClient::CACHE_SIZE);
	EXPECT_EQ(0, client.get_nbr_dropped_records());
	ASSERT_TRUE(server.pump_until_size(5 + size_t(n) * 17));
	std::vector<Bytes> recs;
	ASSERT_TRUE(split_records(server.received, recs));
	ASSERT_EQ(size_t(n) + 1, recs.size());
	// Record 0 is the hello, hence i + 1; the address starts at offset 5, after length and type.
	for (int i = 0; i < n; ++i) {
		ASSERT_EQ(static_cast<uint32_t>(i), get32(recs[i + 1], 5)) << i;
	}
}

TEST(ProfilerClient, ConnectSendsHelloThenTheTimerSendsRecords)
{
	TestServer server;
	ProfilerClient client;
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	ASSERT_TRUE(server.pump_until_size(5));
	EXPECT_EQ((Bytes{0, 0, 0, 5, 0}), server.received);

	client.write_cache_expand(quarnel::odbg::LogLevel_WARNING, "careful", "a.cpp", "int g()", 3, "main", "");
	// The hello's 5 bytes, then length, type and level, the three texts with their length fields
	// (4 + 7, 4 + 5, 4 + 7), the line number, "main" (4 + 4), the empty text and the last eight
	// bytes: 66 in all.
	ASSERT_TRUE(server.pump_until_size(5 + 4 + 1 + 1 + 11 + 9 + 11 + 4 + 8 + 4 + 8));
	std::vector<Bytes> recs;
	ASSERT_TRUE(split_records(server.received, recs));
	ASSERT_EQ(2u, recs.size());
	EXPECT_EQ(2, recs[1][4]);
	EXPECT_EQ(3, recs[1][5]);
	EXPECT_EQ(0, client.get_cache_pos());
}

TEST(ProfilerClient, StringRequestAnsweredOnceWhenComplete)
{
	TestServer server;
	ProfilerClient client;
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	client.write_cache(quarnel::odbg::LogLevel_INFO, "hello there", "", "", 1, "", "");
	ASSERT_TRUE(server.pump_until_size(5 + 38));
	// 5 skips the hello, and 6 skips the length, type and level of the 38-byte record that carries
	// keys instead of texts.
	const uint32_t key = get32(server.received, 5 + 6);
	server.received.clear();

	// A request is the type 3 and a big-endian key, five bytes in all. Only two go out here, so
	// the client has to keep them until the other three arrive.
	Bytes part1{3};
	part1.push_back(static_cast<unsigned char>(key >> 24));
	server.send(part1);
	server.pump_for(0.05);
	EXPECT_TRUE(server.received.empty());

	server.send(Bytes{static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 8),
	                  static_cast<unsigned char>(key)});
	Bytes expected{0, 0, 0, 0, 3};
	put32(expected, key);
	put_text(expected, "hello there");
	// The total is 4 + 1 + 4 + 4 + 11 = 24, which fits into the lowest byte of the length.
	expected[3] = static_cast<unsigned char>(expected.size());
	ASSERT_TRUE(server.pump_until_size(expected.size()));
	// Waits a little longer, since a second answer would only show up after the first.
	server.pump_for(0.05);
	EXPECT_EQ(expected, server.received);
}

TEST(ProfilerClient, StringRequestForAKeyNeverSentIsNotAnswered)
{
	TestServer server;
	ProfilerClient client;
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	ASSERT_TRUE(server.pump_until_size(5));
	server.received.clear();
	// Raw addresses of this process, and keys the client never gave.
	const uintptr_t addr = reinterpret_cast<uintptr_t>("secret");
	// Three whole requests and a stray byte go out in one send, so the client must get past each
	// unanswered one to reach the next.
	Bytes req{3};
	put32(req, static_cast<uint32_t>(addr));
	req.push_back(3);
	put32(req, 0);
	req.push_back(3);
	put32(req, 12345);
	req.push_back(0x42);  // not a request: skipped
	server.send(req);
	server.pump_for(0.1);
	EXPECT_TRUE(server.received.empty());
	EXPECT_TRUE(client.is_connected());
	EXPECT_FALSE(client.fetch_string(0));
}

TEST(ProfilerClient, TimeRequestSetsTheTimeBase)
{
	TestServer server;
	ProfilerClient client;
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	ASSERT_TRUE(server.pump_until_size(5));
	const uint64_t host_time = 0x0123456789000000ull;
	Bytes req{7};
	put64(req, host_time);
	server.send(req);
	// Taken before the loop turns again, hence before the client can handle the request. If it
	// does so 2 ticks after t0 and the record follows 3 ticks later, the record says host_time + 3
	// while elapsed is at least 5, so both bounds hold however slow the run is.
	const uint64_t t0 = ProfilerClient::get_abs_time();
	ASSERT_TRUE(server.pump_until([&]() { return client.get_time_offset() != 0; }));
	client.notify_func_enter(nullptr, ProfilerClient::get_abs_time());
	const uint64_t elapsed = ProfilerClient::get_abs_time() - t0;
	const Bytes b = cache_of(client);
	ASSERT_EQ(17u, b.size());
	const uint64_t t = get64(b, 9);
	EXPECT_GE(t, host_time);
	EXPECT_LE(t, host_time + elapsed);
}

// One line of nm output as name, type, address and size, with what parse_line must make of it;
// address and name count only when kept is true.
struct NmLineCase {
	const char* line;
	bool kept;
	uint32_t address;
	const char* name;
};

TEST(ProfilerClient, NmLines)
{
	// Addresses are decimal, and leading zeros do not make them octal: "0000000078" is 78. Of the
	// types tried here, T, S and s are kept, while t, D and a line without an address are not.
	const NmLineCase cases[] = {
		{"_Z1fi T 4096 14", true, 4096, "f(int)"},
		{"_ZN5quarn3Foo3barEv S 77 1", true, 77, "quarn::Foo::bar()"},
		{"_ZN5quarn3Foo3barEv s 0000000078 1", true, 78, "quarn::Foo::bar()"},
		{"_main T 4096 12", false, 0, nullptr},  // not a mangled name
		{"main T 4096 12", false, 0, nullptr},
		{"_Z1fi U", false, 0, nullptr},
		{"_Z1fi D 4096 4", false, 0, nullptr},
		{"_Z1fi t 4096 4", false, 0, nullptr},
		{"_ZNSt6vectorIiSaIiEE9push_backERKi T 5 5", false, 0, nullptr},  // std::
		{"_ZTV3Foo T 5 5", false, 0, nullptr},  // vtable
		{"_ZGVZ1fvE1x T 5 5", false, 0, nullptr},  // guard variable
		{"_Z1fi.eh T 5 5", false, 0, nullptr},
		{"_Z1fi T x5 5", false, 0, nullptr},
		{"", false, 0, nullptr},
	};
	// Each kept symbol is sent at once.
	TestServer server;
	ProfilerClient client;
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	ASSERT_TRUE(server.pump_until_size(5));
	for (const auto& c : cases) {
		// Clearing the buffer and starting with an empty map keep one case's symbol from passing
		// for the next one's.
		server.received.clear();
		std::map<uint32_t, std::string> symbols;
		EXPECT_EQ(c.kept, client.parse_line(symbols, c.line)) << c.line;
		if (!c.kept) {
			EXPECT_TRUE(symbols.empty()) << c.line;
			server.pump_for(0.01);
			EXPECT_TRUE(server.received.empty()) << c.line;
			continue;
		}
		EXPECT_EQ(c.name, symbols[c.address]) << c.line;
		Bytes expected{0, 0, 0, 0, 6};
		put32(expected, c.address);
		put_text(expected, c.name);
		// The record ends with a 32-bit zero after the name; for "f(int)" that makes 4 + 1 + 4 +
		// 10 + 4 = 23 bytes.
		put32(expected, 0);
		expected[3] = static_cast<unsigned char>(expected.size());
		EXPECT_TRUE(server.pump_until_size(expected.size())) << c.line;
		EXPECT_EQ(expected, server.received) << c.line;
	}
}

TEST(ProfilerClient, ParseTakesOnlyCompleteLines)
{
	ProfilerClient client;
	std::map<uint32_t, std::string> symbols;
	// The first line ends in CR LF and the second in LF; the third has no line end and is left
	// out. The size is checked before the lookups because operator[] would add missing entries.
	client.parse(symbols, "_Z1fi T 1 1\r\n_Z1gi T 2 2\n_Z1hi T 3 3");
	EXPECT_EQ(2u, symbols.size());
	EXPECT_EQ("f(int)", symbols[1]);
	EXPECT_EQ("g(int)", symbols[2]);
}

TEST(ProfilerClient, SymbolTableOfThisProgram)
{
	TestServer server;
	ProfilerClient client;
	client.set_module_path(std::filesystem::read_symlink("/proc/self/exe").string());
	ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
	ASSERT_TRUE(server.pump_until_size(5));
	// The symbol table request is the single byte 6.
	server.send(Bytes{6});

	Dl_info info;
	ASSERT_NE(0, ::dladdr(reinterpret_cast<void*>(&vortigan_profiler_marker), &info));
	// Subtracting the load base gives the address within the module, which does not change with
	// where the program was loaded.
	const uint32_t expected_addr = static_cast<uint32_t>(
		reinterpret_cast<uintptr_t>(&vortigan_profiler_marker) - reinterpret_cast<uintptr_t>(info.dli_fbase));
	const std::string expected_name = "vortigan_profiler_marker(int)";

	bool found = false;
	server.pump_until([&]() {
		std::vector<Bytes> recs;
		// False while the last record is still incomplete; the whole stream is split again on the
		// next round.
		if (!split_records(server.received, recs)) {
			return false;
		}
		for (const auto& r : recs) {
			// The address is at 5, the name's length at 9 and the name at 13. Checking the type
			// first keeps the shorter hello from being read at 9, and comparing lengths first
			// keeps the name's range inside the record.
			if (r[4] == 6 && get32(r, 9) == expected_name.size()
			    && std::string(r.begin() + 13, r.begin() + 13 + expected_name.size()) == expected_name) {
				EXPECT_EQ(expected_addr, get32(r, 5));
				found = true;
			}
		}
		return found;
	});
	EXPECT_TRUE(found);
	EXPECT_EQ(7, vortigan_profiler_marker(2));
}

TEST(ProfilerClient, ModulePathIsNeverACommand)
{
	TempDir tmp;
	ASSERT_FALSE(tmp.path().empty());
	const std::string marker = tmp.file("injected");
	// A shell that read any of these would create the marker file, through a closed quote, a
	// command substitution or a semicolon. The last one also begins like an option.
	const std::string paths[] = {
		tmp.file("a\"; touch " + marker + "; \""),
		"$(touch " + marker + ")",
		"`touch " + marker + "`",
		"-h; touch " + marker,
	};
	for (const auto& p : paths) {
		ProfilerClient client;
		client.set_module_path(p);
		client.request_symbol_table();
		EXPECT_FALSE(std::filesystem::exists(marker)) << p;
		EXPECT_EQ(0, client.get_cache_pos());
	}
	// exec hands arguments over as they are.
	EXPECT_EQ("a b;c $(x)\n", ProfilerClient::exec({"/bin/echo", "a b;c", "$(x)"}));
}

TEST(ProfilerClient, ServerClosingEndsTheConnection)
{
	// Declared outside the block so that it outlives the server, whose destructor closes both
	// sockets.
	ProfilerClient client;
	{
		TestServer server;
		ASSERT_EQ(0, client.connect(INADDR_LOOPBACK, server.get_port()));
		ASSERT_TRUE(server.pump_until_size(5));
	}
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	// No server is left to pump, so the loop is turned directly until the client notices the
	// close.
	while (client.is_connected() && std::chrono::steady_clock::now() < end) {
		EventLoop::use_current().run_once(0.01);
	}
	EXPECT_FALSE(client.is_connected());
	client.notify_func_enter(nullptr, 0);  // still fine to write into the cache
	EXPECT_EQ(17, client.get_cache_pos());
}

// The hooks that GCC calls on entry to and exit from each function built with
// -finstrument-functions. Declaring them here lets the test call them by hand.
extern "C" void __cyg_profile_func_enter(void* function, void* call_site);
extern "C" void __cyg_profile_func_exit(void* function, void* call_site);

TEST(ProfilerClient, HooksReportModuleRelativeAddresses)
{
	ProfilerClient& prof = ProfilerClient::use_instance(nullptr, 0, 0);
	ASSERT_NE(0, quarnel::odbg::profile);  // counted when the module was loaded
	void* fn = reinterpret_cast<void*>(&vortigan_profiler_marker);
	Dl_info info;
	ASSERT_NE(0, ::dladdr(fn, &info));
	const uint32_t rel = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn) - reinterpret_cast<uintptr_t>(info.dli_fbase));

	// The hooks write into this shared instance, which may already hold records, so only the bytes
	// after this position are looked at. The loop must not turn before the copy, or the cache
	// could be sent and the position would move back.
	const int32_t before = prof.get_cache_pos();
	__cyg_profile_func_enter(fn, nullptr);
	__cyg_profile_func_exit(fn, nullptr);
	ASSERT_EQ(before + 34, prof.get_cache_pos());
	const Bytes b(prof.get_cache() + before, prof.get_cache() + before + 34);
	EXPECT_EQ(4, b[4]);
	EXPECT_EQ(rel, get32(b, 5));
	EXPECT_EQ(5, b[17 + 4]);
	EXPECT_EQ(rel, get32(b, 17 + 5));
	// The second record starts at 17, so the times are at 9 and 26; the exit must not be earlier
	// than the entry.
	EXPECT_LE(get64(b, 9), get64(b, 17 + 9));
}
