// Scoped lock on a Mutex. enter() and leave() are idempotent for one CritSec object, so a
// scope left by return or exception releases the lock exactly once. One thread per object.
#pragma once

#include "lib/quarnel/sys/Mutex.h"

namespace quarnel {
namespace sys {

class CritSec {
public:
	explicit CritSec(const Mutex& mutex, bool lock_now = true);
	virtual ~CritSec();

	void enter();
	void leave();
	bool is_held() const { return _held; }

private:
	CritSec(const CritSec&) = delete;
	CritSec& operator=(const CritSec&) = delete;

	const Mutex& _mutex;
	bool _held;
};

}  // namespace sys
}  // namespace quarnel
