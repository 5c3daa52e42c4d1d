/*
 * Runs timers and descriptor callbacks on one thread while other threads may change what is
 * registered. run() repeats run_once(), which builds a poll list under the mutex, sleeps in ppoll
 * until a descriptor or the nearest due time, then calls the ready watches and after them the due
 * timers. An eventfd sits first in the poll list, so a change made elsewhere can cut the sleep
 * short. Callbacks are called with the mutex released.
 */
#include "platform/carbon_events/EventLoop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace carbon_events {

namespace {

// Starts at 1 while each thread's seen_generation starts at 0, so the first query on a thread asks
// the kernel.
std::atomic<unsigned> fork_generation{1};

// Asked at every turn of the loop: the kernel is asked once per thread, and again after a
// fork (whose child runs on its process's first thread).
bool is_main_thread()
{
	static std::once_flag fork_hook;
	std::call_once(fork_hook, [] {
		::pthread_atfork(nullptr, nullptr, [] { fork_generation.fetch_add(1, std::memory_order_relaxed); });
	});
	thread_local unsigned seen_generation = 0;
	thread_local bool is_main = false;
	const unsigned generation = fork_generation.load(std::memory_order_relaxed);
	if (seen_generation != generation) {
		// On Linux the first thread's id equals the process id.
		is_main = static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
		seen_generation = generation;
	}
	return is_main;
}

}  // namespace

EventLoop::EventLoop()
{
	_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (_wake_fd < 0) {
		throw std::runtime_error("platform::carbon_events::EventLoop::EventLoop(): Cannot create wake-up descriptor.");
	}
}

EventLoop::~EventLoop()
{
	if (_wake_fd >= 0) {
		::close(_wake_fd);
	}
}

EventLoop& EventLoop::use_main()
{
	static EventLoop loop;
	return loop;
}

EventLoop& EventLoop::use_current()
{
	if (is_main_thread()) {
		return use_main();
	}
	thread_local EventLoop loop;
	return loop;
}

EventLoop::Clock::duration EventLoop::to_duration(double seconds)
{
	// Written as a negation so that NaN also becomes zero, along with negative values.
	if (!(seconds > 0.0)) {
		return Clock::duration::zero();
	}
	// Beyond a year is as good as never.
	seconds = std::min(seconds, 365.0 * 24 * 3600);
	return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void EventLoop::set_time_source(TimeSource source)
{
	_time_source.store(source, std::memory_order_release);
	wake();
}

EventLoop::Clock::time_point EventLoop::now() const
{
	const TimeSource source = _time_source.load(std::memory_order_acquire);
	if (source == nullptr) {
		return Clock::now();
	}
	return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(source())));
}

EventLoop::Id EventLoop::next_id()
{
	// The callers hold _mutex. The first id is 1, which leaves 0 free for the wake-up slot in
	// run_once().
	return ++_last_id;
}

void EventLoop::wake()
{
	const uint64_t one = 1;
	ssize_t r;
	do {
		r = ::write(_wake_fd, &one, sizeof(one));
	} while (r < 0 && errno == EINTR);
}

void EventLoop::drain_wake()
{
	uint64_t count = 0;
	// One read resets the eventfd counter however many wakes were added; the next read fails
	// because the descriptor is non-blocking, and that ends the loop.
	while (::read(_wake_fd, &count, sizeof(count)) > 0) {
		continue;
	}
}

EventLoop::Id EventLoop::add_timer(double first_delay, double interval, TimerProc proc)
{
	auto timer = std::make_shared<Timer>();
	timer->due = now() + to_duration(first_delay);
	timer->interval = to_duration(interval);
	timer->proc = std::move(proc);
	Id id;
	{
		std::lock_guard<std::mutex> lock(_mutex);
		id = next_id();
		_timers[id] = timer;
	}
	// A loop already asleep computed its wait without this timer and has to recompute it.
	wake();
	return id;
}

bool EventLoop::remove_timer(Id id)
{
	std::lock_guard<std::mutex> lock(_mutex);
	// No wake is needed: at worst the loop wakes at the old due time and finds nothing to call.
	return _timers.erase(id) > 0;
}

bool EventLoop::set_timer_next_fire(Id id, double delay)
{
	{
		std::lock_guard<std::mutex> lock(_mutex);
		const auto it = _timers.find(id);
		if (it == _timers.end()) {
			return false;
		}
		it->second->due = now() + to_duration(delay);
	}
	wake();
	return true;
}

bool EventLoop::has_timer(Id id) const
{
	std::lock_guard<std::mutex> lock(_mutex);
	return _timers.count(id) > 0;
}

EventLoop::Id EventLoop::add_watch(int fd, unsigned events, IoProc proc)
{
	auto watch = std::make_shared<Watch>();
	watch->fd = fd;
	watch->events = events;
	watch->proc = std::move(proc);
	Id id;
	{
		std::lock_guard<std::mutex> lock(_mutex);
		id = next_id();
		_watches[id] = watch;
	}
	wake();
	return id;
}

bool EventLoop::set_watch_events(Id id, unsigned events)
{
	{
		std::lock_guard<std::mutex> lock(_mutex);
		const auto it = _watches.find(id);
		if (it == _watches.end()) {
			return false;
		}
		it->second->events = events;
	}
	wake();
	return true;
}

bool EventLoop::remove_watch(Id id)
{
	std::lock_guard<std::mutex> lock(_mutex);
	return _watches.erase(id) > 0;
}

int EventLoop::run_once(double timeout)
{
	std::vector<pollfd> fds;
	std::vector<Id> fd_ids;
	Clock::time_point wait_end = now() + to_duration(timeout);
	{
		std::lock_guard<std::mutex> lock(_mutex);
		for (const auto& t : _timers) {
			wait_end = std::min(wait_end, t.second->due);
		}
		fds.push_back(pollfd{_wake_fd, POLLIN, 0});
		// Placeholder for the wake-up descriptor, keeping fd_ids[i] in step with fds[i].
		fd_ids.push_back(0);
		for (const auto& w : _watches) {
			short ev = 0;
			if ((w.second->events & IoEvent_READ) != 0) {
				ev |= POLLIN;
			}
			if ((w.second->events & IoEvent_WRITE) != 0) {
				ev |= POLLOUT;
			}
			fds.push_back(pollfd{w.second->fd, ev, 0});
			fd_ids.push_back(w.first);
		}
	}

	const Clock::duration wait = std::max(Clock::duration::zero(), wait_end - now());
	const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
	timespec ts;
	ts.tv_sec = static_cast<time_t>(ns / 1000000000);
	ts.tv_nsec = static_cast<long>(ns % 1000000000);
	const int nready = ::ppoll(fds.data(), fds.size(), &ts, nullptr);

	int nbr_calls = 0;
	if (nready > 0) {
		if ((fds[0].revents & POLLIN) != 0) {
			drain_wake();
		}
		for (size_t i = 1; i < fds.size(); ++i) {
			const short re = fds[i].revents;
			if (re == 0) {
				continue;
			}
			// The shared pointer keeps the callback alive if it removes its own watch, and calling
			// it outside the lock lets it use the loop's methods, which take the same
			// non-recursive mutex.
			std::shared_ptr<Watch> watch;
			{
				std::lock_guard<std::mutex> lock(_mutex);
				const auto it = _watches.find(fd_ids[i]);
				if (it != _watches.end()) {
					watch = it->second;
				}
			}
			if (!watch) {
				continue;  // removed by an earlier callback of this round
			}
			unsigned events = 0;
			if ((re & POLLIN) != 0) {
				events |= IoEvent_READ;
			}
			if ((re & POLLOUT) != 0) {
				events |= IoEvent_WRITE;
			}
			if ((re & (POLLERR | POLLNVAL)) != 0) {
				events |= IoEvent_ERROR;
			}
			if ((re & (POLLHUP | POLLRDHUP)) != 0) {
				events |= IoEvent_HANGUP;
			}
			watch->proc(fds[i].fd, events);
			++nbr_calls;
		}
	}

	// Timers due now, earliest first. Each is looked up again before its call, since an
	// earlier callback may have removed it.
	const Clock::time_point now = this->now();
	// A snapshot: a timer added by a callback below waits for the next round, even with no delay.
	// Equal due times fall back to id order, so the older timer goes first.
	std::vector<std::pair<Clock::time_point, Id>> due;
	{
		std::lock_guard<std::mutex> lock(_mutex);
		for (const auto& t : _timers) {
			if (t.second->due <= now) {
				due.emplace_back(t.second->due, t.first);
			}
		}
	}
	std::sort(due.begin(), due.end());
	for (const auto& d : due) {
		std::shared_ptr<Timer> timer;
		{
			std::lock_guard<std::mutex> lock(_mutex);
			const auto it = _timers.find(d.second);
			// The due time is tested again because an earlier callback may have postponed this
			// timer.
			if (it == _timers.end() || it->second->due > now) {
				continue;
			}
			timer = it->second;
			if (timer->interval > Clock::duration::zero()) {
				// Stays on the original grid when only slightly late. With an interval of 10 and a
				// due time of 100, a round at 104 gives 110; a round at 135 finds 110 already past
				// and gives 145, dropping the missed calls.
				timer->due += timer->interval;
				if (timer->due <= now) {
					timer->due = now + timer->interval;
				}
			} else {
				// Erased before the call, so has_timer() and set_timer_next_fire() already answer
				// false inside a one-shot callback.
				_timers.erase(it);
			}
		}
		timer->proc();
		++nbr_calls;
	}

	return nbr_calls;
}

bool EventLoop::run(double max_seconds)
{
	const bool limited = (max_seconds >= 0.0);
	// The limit is measured on the steady clock even when a time source drives the timers. For a
	// negative limit this value is not used.
	const Clock::time_point end = Clock::now() + to_duration(max_seconds);
	for (;;) {
		// The exchange consumes the request, so one quit() ends one run().
		if (_quit_flag.exchange(false, std::memory_order_acq_rel)) {
			return true;
		}
		// Without a limit the loop simply starts another round at least once an hour.
		double remaining = 3600.0;
		if (limited) {
			const Clock::time_point now = Clock::now();
			if (now >= end) {
				return false;
			}
			remaining = std::chrono::duration<double>(end - now).count();
		}
		run_once(remaining);
	}
}

void EventLoop::quit()
{
	// The flag is set before the wake so that the woken loop finds it on its next turn.
	_quit_flag.store(true, std::memory_order_release);
	wake();
}

}  // namespace carbon_events
}  // namespace platform
