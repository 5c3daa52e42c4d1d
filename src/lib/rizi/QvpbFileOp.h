// Reads and writes banks in the preset-bank form: "QVPB", the big-endian size d, then a bank
// image of d bytes. Used for files (extension "pbk") and for the bundle's bank resources.
// Every operation reports by its code (see QvpbErr.h); a failed load leaves the bank as it was.
#pragma once

#include "lib/rizi/QvpbErr.h"
#include "lib/rizi/QvpbFileHeader.h"

namespace rizi {

class BankConverterInterface;
class BankManager;

class QvpbFileOp {
public:
	// QvpbErr_TAG when the tag is not "QVPB"; otherwise data points after the header and size
	// is the announced data size (not checked against anything).
	static int check_header(const QvpbFileHeader* header, const unsigned char*& data, long& size);

	// Reads the bank image of size bytes into a temporary bank, converts it when a converter
	// is given, checks its shape against bank in strict mode, then replaces bank's programs.
	// The one reading of bank images, files and host chunks alike: an image larger than the
	// converter's largest, not exactly filled by its programs, or whose programs differ in
	// size once read, is refused.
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
