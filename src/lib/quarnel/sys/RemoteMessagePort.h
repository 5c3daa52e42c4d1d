// One-way byte messages to a named port that another process on this machine has opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quarnel {
namespace sys {

class RemoteMessagePortImpl;

class RemoteMessagePort {
public:
	// Throws std::runtime_error "Could not create message port" when no process has
	// opened a port of that name.
	explicit RemoteMessagePort(const std::string& name);
	virtual ~RemoteMessagePort();
	RemoteMessagePort(const RemoteMessagePort&) = delete;
	RemoteMessagePort& operator=(const RemoteMessagePort&) = delete;

	// Sends size bytes as one message, waiting at most timeout seconds for room.
	// 0 when delivered, else one of the negative Status values.
	int32_t send(unsigned char* data, int32_t size, double timeout);

private:
	std::unique_ptr<RemoteMessagePortImpl> _impl_aptr;
};

}  // namespace sys
}  // namespace quarnel
