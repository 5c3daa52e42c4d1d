// Fuzz target for the processor's state reader: any bytes give a result code (or the refused
// program's exception), never a crash, and the processor keeps a state that writes exactly
// the announced size and reads back whole.
#include "effect_state/StateFixture.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	state_test::FakeProc proc;
	std::vector<unsigned char> exact(data, data + size);
	try {
		proc._state.read_from_memory(exact.empty() ? nullptr : exact.data(), long(exact.size()));
	} catch (const std::runtime_error&) {
	}
	const long out_size = proc._state.get_object_size();
	std::vector<unsigned char> out(static_cast<size_t>(out_size));
	if (out_size != StateChunk::get_max_size() || proc._state.write_to_memory(out.data(), out_size) != 0) {
		std::abort();
	}
	state_test::FakeProc copy;
	if (copy._state.read_from_memory(out.data(), out_size) != 0) {
		std::abort();
	}
	return 0;
}
