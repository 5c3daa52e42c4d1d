#pragma once

namespace quarnel {
namespace sys {

enum TimeZoneType {
	TimeZoneType_LOCAL = 0,  // the system's current time zone
	TimeZoneType_UTC = 1
};

}  // namespace sys
}  // namespace quarnel
