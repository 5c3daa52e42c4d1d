#include "platform/carboncore/Multiprocessing.h"

MPTaskID MPCurrentTaskID()
{
	// The address of a thread's own variable names the thread while it lives.
	thread_local char marker;
	return reinterpret_cast<MPTaskID>(&marker);
}
