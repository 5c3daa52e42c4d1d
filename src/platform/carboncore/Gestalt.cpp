/*
 * Answers one selector, the system version, and refuses others without writing a response.
 */
#include "platform/carboncore/Gestalt.h"

OSErr Gestalt(OSType selector, SInt32* response)
{
	if (response == nullptr) return paramErr;
	if (selector == gestaltSystemVersion) {
		*response = kStandinSystemVersion;
		return noErr;
	}
	return gestaltUndefSelectorErr;
}
