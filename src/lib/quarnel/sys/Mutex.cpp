/*
 * Wraps a pthread mutex with default attributes and turns a failing init, lock or unlock into a
 * std::runtime_error.
 */
#include "lib/quarnel/sys/Mutex.h"

#include <stdexcept>

namespace quarnel {
namespace sys {

Mutex::Mutex()
{
	if (pthread_mutex_init(&_mutex, nullptr) != 0) {
		throw std::runtime_error("quarnel::sys::Mutex::Mutex(): Cannot create mutex.");
	}
}

Mutex::Mutex(const Mutex& other)
{
	(void)other;
	// A pthread mutex must not be copied bytewise, so the new one starts unlocked even if other is
	// held.
	if (pthread_mutex_init(&_mutex, nullptr) != 0) {
		throw std::runtime_error("quarnel::sys::Mutex::Mutex(const Mutex &): Cannot create mutex.");
	}
}

Mutex::~Mutex()
{
	// Must be unlocked by now: destroying a locked mutex is undefined.
	pthread_mutex_destroy(&_mutex);
}

Mutex& Mutex::operator=(const Mutex& other)
{
	(void)other;
	return *this;
}

void Mutex::lock() const
{
	if (pthread_mutex_lock(&_mutex) != 0) {
		throw std::runtime_error("quarnel::sys::Mutex::lock(): Cannot lock mutex.");
	}
}

void Mutex::unlock() const
{
	if (pthread_mutex_unlock(&_mutex) != 0) {
		throw std::runtime_error("quarnel::sys::Mutex::unlock(): Cannot unlock mutex.");
	}
}

}  // namespace sys
}  // namespace quarnel
