// Program images from outside (a program of a host chunk or of a preset-bank file): the sized
// reader refuses damaged ones without changing anything; an accepted one goes through the
// effect's converter as a host load does, and a running instance takes it and keeps giving
// finite output.
#include "fuzz/FuzzInstance.h"

#include "effect/dsp/VortiganBankConverter.h"
#include "lib/rizi/ProgramSlot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	rizi::ProgramSlot prog;
	if (prog.read_from_memory(data, long(size)) != 0) {
		return 0;
	}
	VortiganBankConverter conv;
	const VortiganBankConverter::Layout layout = conv.classify_prog(prog);
	const bool usable = conv.convert_prog(prog);
	if (usable != (layout != VortiganBankConverter::Layout_REFUSED)) {
		std::abort();
	}
	if (!usable) {
		return 0;
	}
	// Converted programs are current.
	if (conv.classify_prog(prog) != VortiganBankConverter::Layout_CURRENT) {
		std::abort();
	}
	fuzz::reset();
	fuzz::instance().apply_program(prog);
	fuzz::run_audio(256);
	return 0;
}
