// Client of a time-stamped event queue, told when the queue is full.
#pragma once

namespace rizi {

class QueueTSClientInterface {
public:
	virtual ~QueueTSClientInterface() = default;
	virtual void signal_queue_overflow() = 0;
};

}  // namespace rizi
