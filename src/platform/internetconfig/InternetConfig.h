// Internet Config stand-in. There is no browser to hand an address to, so a launched address is
// recorded (tests read the record) and never passed to a shell or another program.
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <string>
#include <vector>

struct OpaqueICInstance;
typedef OpaqueICInstance* ICInstance;

OSStatus ICStart(ICInstance* inst, OSType signature);
OSStatus ICStop(ICInstance inst);
// Launches the address data[*selStart, *selEnd).
OSStatus ICLaunchURL(ICInstance inst, ConstStr255Param hint, const char* data, long len, long* selStart,
                     long* selEnd);

namespace standin {
namespace ic {

std::vector<std::string> launched_urls();
void clear_launched_urls();

}  // namespace ic
}  // namespace standin
