// Gestalt system queries of our Carbon stand-in.
#pragma once

#include "platform/carboncore/MacTypes.h"

enum : OSType {
	gestaltSystemVersion = make_fcc("sysv")
};

// The system version answered for 'sysv': 10.6.8, the last the system was tested on.
constexpr SInt32 kStandinSystemVersion = 0x1068;

OSErr Gestalt(OSType selector, SInt32* response);
