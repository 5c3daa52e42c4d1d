// Fuzz target for the processor's state reader: any bytes give a result code (or the refused
// program's exception), never a crash, and the processor keeps a state that writes exactly
// the announced size and reads back whole.
//
// With clang this is a libFuzzer target; otherwise a driver that runs the files named on its
// command line (a corpus, or crashes found elsewhere).
#include "effect_state/StateFixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

#if !defined(VORTIGAN_LIBFUZZER)
int main(int argc, char** argv)
{
	for (int i = 1; i < argc; ++i) {
		std::ifstream in(argv[i], std::ios::binary);
		const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
		std::printf("%s: ok\n", argv[i]);
	}
	return 0;
}
#endif
