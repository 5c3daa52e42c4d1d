// A small event loop: repeating and one-shot timers, and watches on file descriptors.
//
// Each thread has its own loop (use_current()); the process's main thread owns the main
// loop (use_main()). Callbacks run only inside run() / run_once() on the thread that runs
// the loop. Timers and watches may be added and removed from any thread and from inside
// callbacks; quit() may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace carbon_events {

class EventLoop {
public:
	typedef uint64_t Id;  // 0 is never a valid id
	typedef std::function<void()> TimerProc;
	typedef std::function<void(int fd, unsigned events)> IoProc;
	typedef std::chrono::steady_clock Clock;

	enum IoEvent : unsigned {
		IoEvent_READ = 1,  // bytes (or a connection) can be read
		IoEvent_WRITE = 2,  // bytes can be written
		IoEvent_ERROR = 4,  // the descriptor reports an error
		IoEvent_HANGUP = 8  // the peer closed
	};

	EventLoop();
	~EventLoop();
	EventLoop(const EventLoop&) = delete;
	EventLoop& operator=(const EventLoop&) = delete;

	static EventLoop& use_main();
	static EventLoop& use_current();

	// The time the timers run on, in seconds; null (the default): the steady clock. A host
	// that renders faster than real time paces its plug-ins' timers with its audio through it.
	// Must never go back; set it before the timers it is to time are added.
	typedef double (*TimeSource)();
	void set_time_source(TimeSource source);
	TimeSource get_time_source() const { return _time_source.load(std::memory_order_acquire); }

	// First call after first_delay seconds, then every interval seconds (interval <= 0:
	// once). A late loop does not fire the missed calls in a burst.
	Id add_timer(double first_delay, double interval, TimerProc proc);
	bool remove_timer(Id id);
	// Next call after delay seconds; the interval stays.
	bool set_timer_next_fire(Id id, double delay);
	bool has_timer(Id id) const;

	// Watches fd for the given events (ERROR and HANGUP are always reported).
	Id add_watch(int fd, unsigned events, IoProc proc);
	bool set_watch_events(Id id, unsigned events);
	bool remove_watch(Id id);

	// Runs what is due, waiting at most timeout seconds (0: no wait) for something to be
	// due. Returns the number of callbacks run.
	int run_once(double timeout);
	// Runs callbacks until quit() or until max_seconds have passed (negative: no limit).
	// Returns true when it ended by quit(); a quit() made while the loop was not running
	// ends the next run() at once.
	bool run(double max_seconds = -1.0);
	void quit();

private:
	struct Timer {
		Clock::time_point due;
		Clock::duration interval;
		TimerProc proc;
	};
	struct Watch {
		int fd;
		unsigned events;
		IoProc proc;
	};

	Id next_id();
	void wake();
	void drain_wake();
	static Clock::duration to_duration(double seconds);
	Clock::time_point now() const;

	mutable std::mutex _mutex;
	std::map<Id, std::shared_ptr<Timer>> _timers;
	std::map<Id, std::shared_ptr<Watch>> _watches;
	Id _last_id = 0;
	int _wake_fd = -1;
	std::atomic<bool> _quit_flag{false};
	std::atomic<TimeSource> _time_source{nullptr};
};

}  // namespace carbon_events
}  // namespace platform
