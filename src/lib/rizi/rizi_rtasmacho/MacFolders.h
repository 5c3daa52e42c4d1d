// Well-known folders as a volume reference and a folder id, the form the adapter's folder
// walks take.
#pragma once

#include "platform/files/Folders.h"

namespace rizi {

// noErr and the folder's volume and id; an error when the folder does not exist (it is not made).
OSErr find_folder(SInt16 domain, OSType type, SInt16& vol_ref, SInt32& dir_id);

}  // namespace rizi
