// Non-recursive mutex. Copies are new, independent mutexes.
#pragma once

#include <pthread.h>

namespace quarnel {
namespace sys {

class Mutex {
public:
	Mutex();
	Mutex(const Mutex& other);
	~Mutex();
	// Each object keeps its own mutex: assignment changes nothing.
	Mutex& operator=(const Mutex& other);

	void lock() const;
	void unlock() const;

private:
	mutable pthread_mutex_t _mutex;
};

}  // namespace sys
}  // namespace quarnel
