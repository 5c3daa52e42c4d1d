// Fuzz target for the apic2 reader: any bytes are refused with one of the reader's own texts
// or read into pictures and fonts that draw without leaving the bytes.
//
// With clang this is a libFuzzer target; otherwise a driver that runs the files named on its
// command line (a corpus, or crashes found elsewhere).
#include "reviru_pic/ApicExercise.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A copy of exactly the input's length, so that a read past it is caught.
	std::vector<uint8_t> exact(data, data + size);
	pic_test::exercise_apic(exact.empty() ? nullptr : exact.data(), exact.size());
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
