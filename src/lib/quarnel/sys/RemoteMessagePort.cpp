/*
 * Forwards construction and sending to RemoteMessagePortImpl, keeping its details out of the
 * public header.
 */
#include "lib/quarnel/sys/RemoteMessagePort.h"
#include "lib/quarnel/sys/RemoteMessagePortImpl.h"

namespace quarnel {
namespace sys {

RemoteMessagePort::RemoteMessagePort(const std::string& name)
: _impl_aptr(new RemoteMessagePortImpl(name))
{
}

// Defaulted here because unique_ptr needs the complete type to delete it.
RemoteMessagePort::~RemoteMessagePort() = default;

int32_t RemoteMessagePort::send(unsigned char* data, int32_t size, double timeout)
{
	return _impl_aptr->send(data, size, timeout);
}

}  // namespace sys
}  // namespace quarnel
