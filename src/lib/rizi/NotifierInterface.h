// Marks an object that can be the subject of a notification.
#pragma once

namespace rizi {

class NotifierInterface {
public:
	virtual ~NotifierInterface() = default;
};

}  // namespace rizi
