/*
 * Checks the sending end of a message port against a Unix datagram socket bound in the same
 * process. The Receiver has to be bound before a RemoteMessagePort is created with the same name,
 * because the constructor throws when nobody is listening. After that, send reports failures by
 * status, and messages wait in the socket's queue until receive takes them, so no second thread is
 * needed.
 */
#include "lib/quarnel/sys/RemoteMessagePort.h"
#include "lib/quarnel/sys/RemoteMessagePortImpl.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using quarnel::sys::RemoteMessagePort;
using quarnel::sys::RemoteMessagePortImpl;

namespace {

// The receiving end, as a log viewer opens it.
class Receiver {
public:
	explicit Receiver(const std::string& name)
	{
		_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_un addr;
		std::memset(&addr, 0, sizeof(addr));
		addr.sun_family = AF_UNIX;
		socklen_t len;
		// A path is bound with its terminating zero. Any other name is an abstract one:
		// sun_path[0] stays zero and the length must be exact, since every counted byte belongs to
		// the name.
		if (name[0] == '/') {
			std::memcpy(addr.sun_path, name.data(), name.size());
			len = offsetof(sockaddr_un, sun_path) + name.size() + 1;
		} else {
			std::memcpy(addr.sun_path + 1, name.data(), name.size());
			len = offsetof(sockaddr_un, sun_path) + 1 + name.size();
		}
		_bound = (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len) == 0);
	}
	~Receiver() { close(); }
	void close()
	{
		if (_fd >= 0) {
			::close(_fd);
			// Lets the destructor run after an early close without closing a descriptor number
			// that has been reused.
			_fd = -1;
		}
	}
	bool is_bound() const { return _bound; }
	// -1 when no message is waiting.
	ssize_t receive(std::string& msg)
	{
		char buf[4096];
		const ssize_t n = ::recv(_fd, buf, sizeof(buf), MSG_DONTWAIT);
		// 0 is an empty datagram here, not the end of a stream.
		if (n >= 0) {
			msg.assign(buf, static_cast<size_t>(n));
		}
		return n;
	}

private:
	int _fd = -1;
	bool _bound = false;
};

std::string unique_name(const char* what)
{
	// The process id keeps test runs at the same time apart.
	return std::string("vortigan.test.") + what + "." + std::to_string(::getpid());
}

size_t count_open_fds()
{
	// Listing the directory opens a descriptor that is counted too, so only differences between
	// two calls mean anything.
	size_t n = 0;
	for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
		(void)e;
		++n;
	}
	return n;
}

}  // namespace

TEST(RemoteMessagePort, PortNobodyOpenedThrows)
{
	TempDir tmp;
	const std::string names[] = {
		unique_name("nobody"),
		tmp.file("no-such-port"),
		"",
		std::string(200, 'x'),  // longer than any socket name
	};
	for (const auto& name : names) {
		try {
			RemoteMessagePort port(name);
			ADD_FAILURE() << "no exception for '" << name << "'";
		} catch (const std::runtime_error& e) {
			EXPECT_STREQ("Could not create message port", e.what());
		}
	}
}

TEST(RemoteMessagePort, DeliversWholeMessagesByNameAndByPath)
{
	TempDir tmp;
	const std::string names[] = {unique_name("deliver"), tmp.file("port")};
	for (const auto& name : names) {
		Receiver rx(name);
		ASSERT_TRUE(rx.is_bound()) << name;
		RemoteMessagePort port(name);

		// The zero inside shows that the size, not a terminator, decides what is sent.
		unsigned char hello[] = {'h', 'e', 'l', 'l', 'o', 0, 1};
		EXPECT_EQ(0, port.send(hello, 7, 10.0));
		EXPECT_EQ(0, port.send(nullptr, 0, 10.0));  // an empty message is still a message
		EXPECT_EQ(0, port.send(hello, 2, 0.0));

		std::string msg;
		ASSERT_EQ(7, rx.receive(msg));
		EXPECT_EQ(std::string("hello\0\1", 7), msg);
		EXPECT_EQ(0, rx.receive(msg));
		EXPECT_EQ("", msg);
		ASSERT_EQ(2, rx.receive(msg));
		EXPECT_EQ("he", msg);
		EXPECT_EQ(-1, rx.receive(msg));  // nothing more
	}
}

TEST(RemoteMessagePort, FailuresReturnStatus)
{
	const std::string name = unique_name("status");
	Receiver rx(name);
	ASSERT_TRUE(rx.is_bound());
	RemoteMessagePort port(name);

	unsigned char b = 'b';
	EXPECT_EQ(RemoteMessagePortImpl::Status_TRANSPORT, port.send(&b, -1, 1.0));

	// A receiver that never reads: the send times out once its queue is full.
	int32_t status = 0;
	// Only the last, failing send waits its 5 ms; the limit ends the loop if the queue never
	// fills.
	for (int i = 0; i < 100000 && status == 0; ++i) {
		status = port.send(&b, 1, 0.005);
	}
	EXPECT_EQ(RemoteMessagePortImpl::Status_SEND_TIMEOUT, status);

	rx.close();
	EXPECT_EQ(RemoteMessagePortImpl::Status_BECAME_INVALID, port.send(&b, 1, 1.0));
}

TEST(RemoteMessagePort, DestroyingReleasesThePortOnce)
{
	const std::string name = unique_name("release");
	Receiver rx(name);
	ASSERT_TRUE(rx.is_bound());
	// Taken after the receiver has opened its socket, so the difference is the port's descriptor
	// alone.
	const size_t before = count_open_fds();
	{
		RemoteMessagePort port(name);
		EXPECT_EQ(before + 1, count_open_fds());
	}
	EXPECT_EQ(before, count_open_fds());
}
