// The flag a parameter raises on change and the audio object polls and lowers.
// Writers on other threads store the parameter's value first and raise the flag last (release);
// the audio thread reads the flag (acquire), lowers it, then reads the value, so a change that
// arrives meanwhile raises the flag again and is picked up at the next sub-block.
#pragma once

#include "lib/rizi/NotifiedInterface.h"

#include <atomic>

namespace rizi {

class NotificationFlag : public NotifiedInterface {
public:
	NotificationFlag() = default;
	explicit NotificationFlag(bool state)
	: _state(state)
	{}
	~NotificationFlag() override = default;

	void notify(NotifierInterface& notifier) override;

	void set()
	{
		_state.store(true, std::memory_order_release);
		do_set();
	}
	void reset()
	{
		_state.store(false, std::memory_order_release);
		do_reset();
	}
	bool get_state() const { return _state.load(std::memory_order_acquire); }
	bool operator()() const { return get_state(); }

protected:
	virtual void do_reset() {}
	virtual void do_set() {}

private:
	std::atomic<bool> _state{false};
};

}  // namespace rizi
