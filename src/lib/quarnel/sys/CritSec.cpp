#include "lib/quarnel/sys/CritSec.h"

namespace quarnel {
namespace sys {

CritSec::CritSec(const Mutex& mutex, bool lock_now)
: _mutex(mutex)
, _held(false)
{
	if (lock_now) {
		enter();
	}
}

CritSec::~CritSec()
{
	try {
		leave();
	} catch (...) {
		// A destructor must not throw; the unlock failure cannot be reported here.
	}
}

void CritSec::enter()
{
	if (!_held) {
		_mutex.lock();
		_held = true;
	}
}

void CritSec::leave()
{
	if (_held) {
		_held = false;
		_mutex.unlock();
	}
}

}  // namespace sys
}  // namespace quarnel
