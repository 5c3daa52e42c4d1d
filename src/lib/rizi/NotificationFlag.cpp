#include "lib/rizi/NotificationFlag.h"

namespace rizi {

void NotificationFlag::notify(NotifierInterface& /*notifier*/)
{
	set();
}

}  // namespace rizi
