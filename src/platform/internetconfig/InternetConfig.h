// Internet Config stand-in. A launched address goes to the desktop's opener, xdg-open from an
// absolute folder of PATH, as the one argument of a program of its own (never through a shell);
// the call returns once the opener has started, without waiting for the browser. The addresses
// handed on are recorded (tests read the record).
#pragma once

#include "platform/carboncore/MacTypes.h"

#include <string>
#include <vector>

struct OpaqueICInstance;
typedef OpaqueICInstance* ICInstance;

enum : OSStatus {
	icPrefNotFoundErr = -666,  // no helper for the address: no opener on PATH
	icInternalErr = -669  // the opener could not be started
};

OSStatus ICStart(ICInstance* inst, OSType signature);
OSStatus ICStop(ICInstance inst);
// Launches the address data[*selStart, *selEnd): noErr once the opener has it; paramErr for an
// address that is empty, holds a NUL or starts with '-' (the opener would take it for an option).
OSStatus ICLaunchURL(ICInstance inst, ConstStr255Param hint, const char* data, long len, long* selStart,
                     long* selEnd);

namespace standin {
namespace ic {

std::vector<std::string> launched_urls();
void clear_launched_urls();

}  // namespace ic
}  // namespace standin
