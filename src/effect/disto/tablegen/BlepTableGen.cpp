// Writes the step-correction table of DistoDspDecim as C++ initialisers, at build time: the
// values of dsp::TableGenBlepMinPhase_build(table, 1), written exactly (hexadecimal floats),
// so that a start of the plug-in does not compute its 32768 sines.
// Usage: disto_tablegen OUTPUT.inc
#include "lib/dsp/SampleAndHold.h"

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: disto_tablegen OUTPUT.inc\n");
		return 2;
	}
	typedef dsp::WavetablePolyphaseData<16, 8, float> BlepTable;
	static BlepTable table;
	dsp::TableGenBlepMinPhase_build(table, 1);
	std::FILE* f = std::fopen(argv[1], "w");
	if (f == nullptr) {
		std::perror(argv[1]);
		return 1;
	}
	std::fprintf(f, "// Made by disto_tablegen at build time; do not edit.\n");
	for (int i = 0; i < BlepTable::DATA_LEN; ++i) {
		if (!std::isfinite(table.data[i])) {
			std::fprintf(stderr, "disto_tablegen: entry %d is not finite\n", i);
			std::fclose(f);
			return 1;
		}
		std::fprintf(f, "%af,%s", double(table.data[i]), (i % 8 == 7) ? "\n" : " ");
	}
	return (std::fclose(f) == 0) ? 0 : 1;
}
