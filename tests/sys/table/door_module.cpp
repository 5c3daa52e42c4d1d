// A plug-in with its own copy of the file door, hidden inside it as a bundle's is: it starts a
// file beside a target and leaves it unfinished, listed in whichever table its door took.
#include "lib/sys/SafeFile.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* door_start_file(const char* target)
{
	// Never finished: the process that asked ends with it unfinished.
	static sys::TempFile* const file = new sys::TempFile;
	static std::string err;
	err = file->create(target, "test file");
	return err.c_str();
}
