// Reads and writes banks in the preset-bank form: "QVPB", the big-endian size d, then a bank
// image of d bytes. Used for files (extension "pbk") and for the bundle's bank resources.
// Every operation reports by its code (see QvpbErr.h); a failed load leaves the bank as it was.
// The file operations log only what their own checks refuse (a name that is no regular file or
// no place for one, a file too large) and a commit that failed; a file that cannot be opened,
// read or written is told by its code alone.
#pragma once

#include "lib/rizi/QvpbErr.h"
#include "lib/rizi/QvpbFileHeader.h"

namespace rizi {

class BankConverterInterface;
class BankManager;

class QvpbFileOp {
public:
	// The largest bank image this system accepts (bank header and programs): 12 programs of 100
	// values and 48 extra bytes, each under the largest name field an image can announce,
	// 398,732 bytes. The readers refuse anything larger with QvpbErr_TOO_LARGE before reading
	// it in (a file of 398,740 bytes with its header); so does the host's bank chunk.
	static constexpr long MAX_BANK_IMAGE_SIZE = 8 + 12 * (12 + 32767 + 4 * 100 + 48);

	// QvpbErr_TAG when the tag is not "QVPB"; otherwise data points after the header and size
	// is the announced data size (not checked against anything).
	static int check_header(const QvpbFileHeader* header, const unsigned char*& data, long& size);

	// Reads the bank image of size bytes into a temporary bank, converts it when a converter
	// is given, checks its shape against bank in strict mode, then replaces bank's programs.
	// Only what cannot be read safely is refused before the converter and the strict checks
	// (QvpbErr_BANK_READ): a count and stride that do not fit size, a program whose own counts
	// run past its stride. Without a converter and not strict it takes exactly what the host's
	// bank chunk takes.
	static int check_data(const unsigned char* image, long size, BankManager& bank,
	                      BankConverterInterface* converter_ptr, bool strict_flag);

	// A whole preset-bank image of mem_size bytes in memory.
	static int load_bank_mem(const void* mem, long mem_size, BankManager& bank,
	                         BankConverterInterface* converter_ptr, bool strict_flag);

	static int load_bank(const char* path, BankManager& bank,
	                     BankConverterInterface* converter_ptr, bool strict_flag);

	// Writes a temporary file next to path and renames it over path, so a failed save keeps
	// the old file.
	static int save_bank(const char* path, const BankManager& bank);
};

}  // namespace rizi
