// Linux side of RemoteMessagePort: a local datagram socket (AF_UNIX, SOCK_DGRAM).
//
// A port name that starts with '/' is the path of the receiver's socket file; any other
// name is looked up in the local abstract socket namespace, where the receiver binds it.
#pragma once

#include <cstdint>
#include <string>

namespace quarnel {
namespace sys {

class RemoteMessagePortImpl {
public:
	enum Status : int32_t {
		Status_OK = 0,
		Status_SEND_TIMEOUT = -1,  // no room at the receiver within the time-out
		Status_IS_INVALID = -3,  // no usable port
		Status_TRANSPORT = -4,  // the message could not be carried (size, ...)
		Status_BECAME_INVALID = -5  // the receiver has gone
	};

	explicit RemoteMessagePortImpl(const std::string& name);
	virtual ~RemoteMessagePortImpl();
	RemoteMessagePortImpl(const RemoteMessagePortImpl&) = delete;
	RemoteMessagePortImpl& operator=(const RemoteMessagePortImpl&) = delete;

	int32_t send(unsigned char* data, int32_t size, double timeout);

private:
	int _fd = -1;
};

}  // namespace sys
}  // namespace quarnel
