// Turns the readable source of the factory banks into the bundle's bank resources:
//   mkbanks <source file> <output folder>
// writes <output folder>/<bank name>.qvpb for every bank of the source, in the preset-bank
// form the plug-in reads, and reads each file back to check it.
#include "PresetSource.h"
#include "ProgramLayout.h"

#include "effect/dsp/VortiganBankConverter.h"
#include "lib/rizi/QvpbFileOp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: mkbanks <source file> <output folder>\n");
		return 2;
	}
	ProgramLayout layout;
	PresetSource source(layout);
	std::string err;
	if (!source.parse_file(argv[1], err)) {
		std::fprintf(stderr, "mkbanks: %s\n", err.c_str());
		return 1;
	}
	for (const SourceBank& sb : source.use_banks()) {
		const std::string path = std::string(argv[2]) + "/" + sb._name + ".qvpb";
		int ret_val = rizi::QvpbFileOp::save_bank(path.c_str(), sb._bank);
		if (ret_val != 0) {
			std::fprintf(stderr, "mkbanks: cannot write %s (%d)\n", path.c_str(), ret_val);
			return 1;
		}
		rizi::BankManager check;
		VortiganBankConverter converter;
		ret_val = rizi::QvpbFileOp::load_bank(path.c_str(), check, &converter, false);
		if (ret_val != 0 || check.get_nbr_prog() != sb._bank.get_nbr_prog()) {
			std::fprintf(stderr, "mkbanks: %s does not read back (%d)\n", path.c_str(), ret_val);
			return 1;
		}
	}
	return 0;
}
