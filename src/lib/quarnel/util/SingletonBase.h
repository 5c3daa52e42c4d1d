// Process-wide object created on the first use_instance() and kept until exit.
//   class TimerFine : public quarnel::util::SingletonBase<TimerFine> { ... };
//   TimerFine::use_instance().get();
// Creation is guarded by a per-class mutex; later calls take no lock.
#pragma once

#include "lib/quarnel/sys/CritSec.h"
#include "lib/quarnel/sys/Mutex.h"

#include <atomic>
#include <memory>

namespace quarnel {
namespace util {

template <class T>
class SingletonBase {
public:
	virtual ~SingletonBase() = default;

	static T& use_instance();

protected:
	SingletonBase() = default;

private:
	SingletonBase(const SingletonBase&) = delete;
	SingletonBase& operator=(const SingletonBase&) = delete;

	static std::unique_ptr<T> _singleton_aptr;
	static std::atomic<bool> _singleton_init_flag;
};

template <class T>
std::unique_ptr<T> SingletonBase<T>::_singleton_aptr;

template <class T>
std::atomic<bool> SingletonBase<T>::_singleton_init_flag(false);

template <class T>
T& SingletonBase<T>::use_instance()
{
	if (!_singleton_init_flag.load(std::memory_order_acquire)) {
		static sys::Mutex mutex_new;
		sys::CritSec lock(mutex_new, true);
		if (!_singleton_init_flag.load(std::memory_order_relaxed)) {
			// A throwing constructor leaves the singleton absent; a later call tries again.
			std::unique_ptr<T> obj(new T);
			_singleton_aptr = std::move(obj);
			_singleton_init_flag.store(true, std::memory_order_release);
		}
	}
	return *_singleton_aptr;
}

}  // namespace util
}  // namespace quarnel
