/*
 * Connects one local datagram socket to a named receiver at construction, then sends each message
 * as a single datagram. The constructor either leaves a connected descriptor in _fd or throws, and
 * the destructor closes it. send() sets the blocking behaviour anew on each call and turns the
 * outcome of the system call, through errno, into the Status codes.
 */
#include "lib/quarnel/sys/RemoteMessagePortImpl.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel {
namespace sys {

RemoteMessagePortImpl::RemoteMessagePortImpl(const std::string& name)
{
	sockaddr_un addr;
	std::memset(&addr, 0, sizeof(addr));
	addr.sun_family = AF_UNIX;
	socklen_t addr_len = 0;
	const bool is_path = (!name.empty() && name[0] == '/');
	// Path: NUL-terminated. Abstract name: a leading NUL, then the name's bytes.
	const size_t room = sizeof(addr.sun_path) - 1;
	if (name.empty() || name.size() > room || name.find('\0') != std::string::npos) {
		throw std::runtime_error("Could not create message port");
	}
	if (is_path) {
		std::memcpy(addr.sun_path, name.data(), name.size());
		// The length counts the terminator that the memset left behind: "/tmp/a" gives the offset
		// of sun_path + 6 + 1.
		addr_len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
	} else {
		std::memcpy(addr.sun_path + 1, name.data(), name.size());
		// In an abstract name each byte within the length is significant, so counting a trailing
		// NUL here would address a different name.
		addr_len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
	}

	_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (_fd < 0) {
		throw std::runtime_error("Could not create message port");
	}
	// The destructor does not run when a constructor throws, so a failed connect has to close the
	// descriptor itself.
	if (::connect(_fd, reinterpret_cast<const sockaddr*>(&addr), addr_len) != 0) {
		::close(_fd);
		_fd = -1;
		throw std::runtime_error("Could not create message port");
	}
}

RemoteMessagePortImpl::~RemoteMessagePortImpl()
{
	if (_fd >= 0) {
		::close(_fd);
	}
}

int32_t RemoteMessagePortImpl::send(unsigned char* data, int32_t size, double timeout)
{
	if (_fd < 0) {
		return Status_IS_INVALID;
	}
	if (size < 0 || (size > 0 && data == nullptr)) {
		return Status_TRANSPORT;
	}

	int flags = MSG_NOSIGNAL;
	if (timeout > 0) {
		// The cap keeps the conversion to time_t in range. A time-out of 2.5 gives tv_sec 2 and
		// tv_usec 500000.
		const double t = std::min(timeout, 1e6);
		timeval tv;
		tv.tv_sec = static_cast<time_t>(std::floor(t));
		tv.tv_usec = static_cast<suseconds_t>((t - std::floor(t)) * 1e6);
		if (tv.tv_sec == 0 && tv.tv_usec == 0) {
			tv.tv_usec = 1;  // 0 would mean "wait forever"
		}
		::setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
	} else {
		// A zero or negative time-out does not wait: a full receiver gives Status_SEND_TIMEOUT at
		// once.
		flags |= MSG_DONTWAIT;
	}

	ssize_t sent;
	do {
		sent = ::send(_fd, data, static_cast<size_t>(size), flags);
	} while (sent < 0 && errno == EINTR);

	if (sent == static_cast<ssize_t>(size)) {
		return Status_OK;
	}
	if (sent >= 0) {
		return Status_TRANSPORT;
	}
	switch (errno) {
	case EAGAIN:
#if EWOULDBLOCK != EAGAIN
	case EWOULDBLOCK:
#endif
		return Status_SEND_TIMEOUT;
	case ECONNREFUSED:
	case ENOTCONN:
	case ENOENT:
	case EPIPE:
		return Status_BECAME_INVALID;
	case EBADF:
		return Status_IS_INVALID;
	default:
		return Status_TRANSPORT;
	}
}

}  // namespace sys
}  // namespace quarnel
