// The fuzz targets of programs, settings and MIDI feed one long-lived instance, input after
// input, as a host loading presets for hours does. Heap in use after thousands of different
// inputs must be what it was after the first few: the readers and the instance keep nothing
// per input, and neither does the rig between inputs.
#include "fuzz/FuzzInstance.h"
#include "support/PrivateHome.h"

#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/SettingMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

::testing::Environment* const home_env =
	::testing::AddGlobalTestEnvironment(new test_support::PrivateHome("vortigan-fuzz-memory"));

using Bytes = std::vector<uint8_t>;

Bytes read_seed(const char* name)
{
	std::ifstream f(std::string(VORTIGAN_FUZZ_CORPUS) + "/" + name, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Heap bytes in use, large blocks (which the allocator maps on their own) included.
size_t heap_in_use()
{
	const struct mallinfo2 mi = ::mallinfo2();
	return mi.uordblks + mi.hblkhd;
}

class FuzzMemory : public ::testing::Test {
protected:
	void SetUp() override
	{
		_prog_seed = read_seed("program/prog_5.bin");
		_midi_seed = read_seed("midi/nrpn_notes.bin");
		ASSERT_GT(_prog_seed.size(), 100u);
		ASSERT_FALSE(_midi_seed.empty());
		_settings_path = std::string(std::getenv("VORTIGAN_HOME")) + "/fuzz_memory.cfg.txt";
	}
	void TearDown() override { std::remove(_settings_path.c_str()); }

	// One input of each target, all different from the inputs before: a program with other
	// values, a MIDI stream played from another point, a settings file of another mapping.
	void feed(int n)
	{
		rizi::ProgramSlot prog;
		Bytes img = _prog_seed;
		img[12 + 64 + 4 * size_t(n % 100) + 1] ^= uint8_t(1 + n % 7);
		if (prog.read_from_memory(img.data(), long(img.size())) == 0) {
			fuzz::reset();
			fuzz::instance().apply_program(prog);
			fuzz::run_audio(256);
		}

		fuzz::reset();
		for (size_t i = 0; i + 2 < _midi_seed.size(); i += 3) {
			const size_t k = (i + size_t(n)) % (_midi_seed.size() - 2);
			fuzz::instance().push_midi(_midi_seed[k] | 0x80, _midi_seed[k + 1] & 0x7F, _midi_seed[k + 2] & 0x7F, 0);
		}
		fuzz::run_audio(256);

		fuzz::reset();
		std::ofstream(_settings_path, std::ios::trunc)
			<< "Vortigan_config_section =\n{\n   version = 1.23\n   midi =\n   {\n      control_map =\n      {\n"
			<< "         id_" << (n % 90) << " = cc_" << (n % 120) << "\n      }\n   }\n}\n";
		fuzz::instance().use_dsp().use_settings().load_settings(_settings_path);
	}

	Bytes _prog_seed;
	Bytes _midi_seed;
	std::string _settings_path;
};

TEST_F(FuzzMemory, HeapInUseStaysAsAfterTheFirstInputs)
{
	for (int n = 0; n < 50; ++n) {
		feed(n);
	}
	const size_t before = heap_in_use();
	if (before == 0) {
		GTEST_SKIP() << "the heap in use is not known under this allocator (a sanitizer's)";
	}
	for (int n = 50; n < 1050; ++n) {
		feed(n);
	}
	const size_t after = heap_in_use();
	// Blocks of the allocator's own come and go; what an input keeps would add up to far more.
	EXPECT_LT(long(after) - long(before), 16 * 1024) << before << " bytes before, " << after << " after";
}

}  // namespace
