// Multiprocessing Services stand-in: the id of the calling task (thread).
#pragma once

#include "platform/carboncore/MacTypes.h"

struct OpaqueMPTaskID;
typedef OpaqueMPTaskID* MPTaskID;

// Equal for calls from one thread, different between threads that live at the same time.
MPTaskID MPCurrentTaskID();
