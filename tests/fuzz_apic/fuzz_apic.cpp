// Fuzz target for the apic2 reader: any bytes are refused with one of the reader's own texts
// or read into pictures and fonts that draw without leaving the bytes.
#include "reviru_pic/ApicExercise.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A copy of exactly the input's length, so that a read past it is caught.
	std::vector<uint8_t> exact(data, data + size);
	pic_test::exercise_apic(exact.empty() ? nullptr : exact.data(), exact.size());
	return 0;
}
