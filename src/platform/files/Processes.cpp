/*
 * Answers questions about the one process these calls know, the running one. GetCurrentProcess
 * hands out a fixed serial number, and GetProcessInformation accepts that number alone, then
 * derives name and file from the /proc/self/exe link.
 */
#include "platform/files/Processes.h"

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

OSErr GetCurrentProcess(ProcessSerialNumber* psn)
{
	if (psn == nullptr) return paramErr;
	psn->highLongOfPSN = 0;
	psn->lowLongOfPSN = kCurrentProcess;
	return noErr;
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info)
{
	if (psn == nullptr || info == nullptr) return paramErr;
	if (psn->highLongOfPSN != 0 || psn->lowLongOfPSN != kCurrentProcess) return paramErr;
	char exe[PATH_MAX];
	// readlink writes no terminator, so one byte is kept back for it.
	const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	if (n <= 0) return fnfErr;
	exe[n] = '\0';
	const std::string path(exe);
	const size_t slash = path.rfind('/');
	const std::string leaf = path.substr(slash + 1);
	info->processNumber = *psn;
	info->processType = make_fcc("APPL");
	info->processSignature = make_fcc("????");
	if (info->processName != nullptr) {
		// The name is a Pascal string cut to 31 bytes, so the caller's buffer needs 32 with the
		// length byte.
		const size_t k = leaf.size() > 31 ? 31 : leaf.size();
		info->processName[0] = static_cast<unsigned char>(k);
		std::memcpy(info->processName + 1, leaf.data(), k);
	}
	if (info->processAppSpec != nullptr) {
		unsigned char name[256];
		const std::string pseudo = path;
		const size_t k = pseudo.size() > 255 ? 255 : pseudo.size();
		name[0] = static_cast<unsigned char>(k);
		std::memcpy(name + 1, pseudo.data(), k);
		// The whole path goes in as the name, with volume and folder 0. A failure is returned
		// after the fields above have been filled.
		const OSErr st = FSMakeFSSpec(0, 0, name, info->processAppSpec);
		if (st != noErr) return st;
	}
	return noErr;
}
