// Fine clock: seconds since system start-up, monotonic, unrelated to calendar time.
//   double t = quarnel::sys::TimerFine::use_instance().get();
#pragma once

#include "lib/quarnel/util/SingletonBase.h"

namespace quarnel {
namespace sys {

class TimerFine : public util::SingletonBase<TimerFine> {
public:
	double get() const;
};

}  // namespace sys
}  // namespace quarnel
