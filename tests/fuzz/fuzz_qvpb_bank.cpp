// Feeds arbitrary bytes to the program, bank and preset-bank readers: they must answer with a
// result code, never crash, read past the bytes or allocate from an announced size.
#include "lib/rizi/BankManager.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const long len = long(size);
	rizi::ProgramSlot prog;
	prog.read_from_memory(data, len);

	rizi::BankManager bank(2);
	if (bank.read_from_memory(data, len) == 0) {
		// What was read must write back into exactly the size it reports, when writable.
		if (bank.is_writable()) {
			std::vector<unsigned char> img(size_t(bank.get_object_size()));
			if (bank.write_to_memory(img.data()) != 0) {
				std::abort();
			}
		}
	}
	rizi::BankManager target(3);
	const int code = rizi::QvpbFileOp::load_bank_mem(data, len, target, nullptr, false);
	if (code != 0 && (code > rizi::QvpbErr_OPEN || code < rizi::QvpbErr_TOO_LARGE)) {
		std::abort();
	}
	rizi::QvpbFileOp::load_bank_mem(data, len, target, nullptr, true);
	return 0;
}
