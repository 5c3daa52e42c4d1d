// Process Manager stand-in: the running process and the file of its program.
#pragma once

#include "platform/files/Files.h"

struct ProcessSerialNumber {
	UInt32 highLongOfPSN;
	UInt32 lowLongOfPSN;
};

struct ProcessInfoRec {
	UInt32 processInfoLength;
	StringPtr processName;  // may be null
	ProcessSerialNumber processNumber;
	UInt32 processType;
	OSType processSignature;
	UInt32 processMode;
	Ptr processLocation;
	UInt32 processSize;
	UInt32 processFreeMem;
	ProcessSerialNumber processLauncher;
	UInt32 processLaunchDate;
	UInt32 processActiveTime;
	FSSpec* processAppSpec;  // may be null; receives the program's file
};

enum : UInt32 { kCurrentProcess = 2 };

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
