// Conversions between UtcTime and the Mac file system's UTCDateTime record.
#pragma once

#include "lib/quarnel/sys/UtcTime.h"
#include "platform/carboncore/UTCUtils.h"

namespace quarnel {
namespace sys {

class MacTimeFnc {
public:
	static void UTCDateTime_to_UtcTime(UtcTime& t, const UTCDateTime& u);
	static void UtcTime_to_UTCDateTime(UTCDateTime& u, const UtcTime& t);
};

}  // namespace sys
}  // namespace quarnel
