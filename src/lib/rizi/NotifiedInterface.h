// Listener told when a notifier changed.
#pragma once

namespace rizi {

class NotifierInterface;

class NotifiedInterface {
public:
	virtual ~NotifiedInterface() = default;
	virtual void notify(NotifierInterface& notifier) = 0;
};

}  // namespace rizi
