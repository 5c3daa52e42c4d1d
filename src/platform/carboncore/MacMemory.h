// Relocatable memory blocks (handles) of our Carbon stand-in.
#pragma once

#include "platform/carboncore/MacTypes.h"

Handle NewHandle(long size);
void DisposeHandle(Handle h);
long GetHandleSize(Handle h);
void SetHandleSize(Handle h, long size);
void HLock(Handle h);
void HUnlock(Handle h);
OSErr MemError();
// Copies size bytes from src into a new handle in *out.
OSErr PtrToHand(const void* src, Handle* out, long size);
