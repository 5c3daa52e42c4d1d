// Result codes of the program, bank and preset-bank readers and writers (0: success).
#pragma once

namespace rizi {

enum QvpbErr : int {
	QvpbErr_OK = 0,
	QvpbErr_OPEN = -1002,  // the file cannot be opened
	QvpbErr_HEADER_WRITE = -1004,  // the 8-byte header was not written completely
	QvpbErr_HEADER_SHORT = -1005,  // shorter than the 8-byte header
	QvpbErr_BANK_WRITE = -1006,  // the bank refused to write its image
	QvpbErr_BANK_READ = -1007,  // the bank refused to read the image (damaged image)
	QvpbErr_DATA_WRITE = -1008,  // the bank image was not written completely
	QvpbErr_DATA_SHORT = -1009,  // fewer bytes than the header announces
	QvpbErr_TAG = -1010,  // the tag is not "QVPB"
	QvpbErr_STRICT_NBR_PROG = -1011,  // strict mode: program count differs
	QvpbErr_STRICT_NBR_PARAM = -1012,  // strict mode: value count of a program differs
	QvpbErr_CONVERTER = -1013,  // the converter refused the bank
	QvpbErr_TOO_LARGE = -1014  // larger than the largest bank this system accepts
};

}  // namespace rizi
