// The one clock of the toolkit: the window stamps timer ticks with it and controls time their
// animations, glides and repeats with it. It reads sys::get_time_stamp() unless a test
// installs its own source (see ManualClock).
#pragma once

#include <atomic>

namespace reviru {

class ClockSourceInterface {
public:
	virtual ~ClockSourceInterface() = default;

	// Seconds, as sys::get_time_stamp().
	virtual double get_time_stamp() const = 0;
};

class Clock {
public:
	// Seconds since start-up, or the installed source's time.
	static double get_time_stamp();

	// Null goes back to the system clock. The source is not owned. Returns the previous one.
	static ClockSourceInterface* set_source(ClockSourceInterface* source_ptr);
	static ClockSourceInterface* get_source();

private:
	static std::atomic<ClockSourceInterface*> _source_ptr;
};

// A clock that only moves when told to. Installs itself while it lives and then puts the
// previous source back, so tests never wait on wall-clock time.
class ManualClock : public ClockSourceInterface {
public:
	explicit ManualClock(double start_time = 0.0);
	~ManualClock() override;
	ManualClock(const ManualClock&) = delete;
	ManualClock& operator=(const ManualClock&) = delete;

	double get_time_stamp() const override { return _time.load(std::memory_order_acquire); }
	void set_time(double t) { _time.store(t, std::memory_order_release); }
	void advance(double dt) { set_time(get_time_stamp() + dt); }

private:
	std::atomic<double> _time;
	ClockSourceInterface* _prev_ptr;
};

}  // namespace reviru
