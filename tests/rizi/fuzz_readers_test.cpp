// Truncated, damaged and random images and files through every reader: only result codes,
// never a crash, and no allocation out of proportion to the bytes handed in.
#include "lib/rizi/BankManager.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A program object is about 130 bytes and a program image at least 12: a bank of tiny
// programs costs about 11 bytes of bookkeeping per input byte. Nothing may come near an
// announced size.
std::size_t alloc_bound(std::size_t input_size) { return 16 * input_size + 4096; }

Bytes valid_file_image()
{
	rizi::BankManager bank(5);
	for (int p = 0; p < 5; ++p) {
		bank[p].set_nbr_param(20);
		for (int i = 0; i < 20; ++i) {
			bank[p][i] = float(i) / 20;
		}
		bank[p].set_extra_byte_size(6);
		bank[p].set_name("Fuzz");
	}
	Bytes b(8 + size_t(bank.get_object_size()), 0);
	std::memcpy(b.data(), "QVPB", 4);
	const uint32_t d = uint32_t(bank.get_object_size());
	b[4] = uint8_t(d >> 24);
	b[5] = uint8_t(d >> 16);
	b[6] = uint8_t(d >> 8);
	b[7] = uint8_t(d);
	EXPECT_EQ(bank.write_to_memory(b.data() + 8), 0);
	return b;
}

bool is_load_code(int code)
{
	return code == 0 || (code <= -1002 && code >= -1013 && code != -1003);
}

// Runs every in-memory reader over the bytes; each gets exactly those bytes in a buffer of
// their size, so AddressSanitizer sees any read past them.
void feed(const Bytes& input)
{
	const long size = long(input.size());
	// An exact-size heap copy (an empty input still gets a valid pointer).
	std::unique_ptr<unsigned char[]> buf(new unsigned char[input.empty() ? 1 : input.size()]);
	if (!input.empty()) {
		std::memcpy(buf.get(), input.data(), input.size());
	}

	rizi::ProgramSlot prog;
	rizi::BankManager bank(2);
	rizi::BankManager target(2);

	testsupport::alloc_max_size_reset();
	{
		testsupport::AllocScope scope;
		const int r1 = prog.read_from_memory(buf.get(), size);
		EXPECT_TRUE(r1 == 0 || r1 == rizi::QvpbErr_BANK_READ) << r1;
		const int r2 = bank.read_from_memory(buf.get(), size);
		EXPECT_TRUE(r2 == 0 || r2 == rizi::QvpbErr_BANK_READ) << r2;
		if (size >= 8) {
			const int r3 = bank.read_from_memory(buf.get() + 8, size - 8);
			EXPECT_TRUE(r3 == 0 || r3 == rizi::QvpbErr_BANK_READ) << r3;
		}
		const int r4 = rizi::QvpbFileOp::load_bank_mem(buf.get(), size, target, nullptr, false);
		EXPECT_TRUE(is_load_code(r4)) << r4;
		const int r5 = rizi::QvpbFileOp::load_bank_mem(buf.get(), size, target, nullptr, true);
		EXPECT_TRUE(is_load_code(r5)) << r5;
	}
	EXPECT_LE(testsupport::alloc_max_size(), alloc_bound(input.size()));
}

TEST(FuzzReaders, EveryTruncationOfAValidFile)
{
	const Bytes full = valid_file_image();
	for (size_t len = 0; len <= full.size(); ++len) {
		feed(Bytes(full.begin(), full.begin() + long(len)));
	}
}

TEST(FuzzReaders, RandomByteFlipsOfAValidFile)
{
	const Bytes full = valid_file_image();
	std::mt19937 rng(1234);
	for (int iter = 0; iter < 3000; ++iter) {
		Bytes b = full;
		const int nbr_flips = 1 + int(rng() % 4);
		for (int k = 0; k < nbr_flips; ++k) {
			// Mostly the header and count fields, where the damage matters.
			const size_t pos = (rng() % 3 == 0) ? rng() % b.size() : rng() % 28;
			b[pos] = static_cast<unsigned char>(rng());
		}
		if (rng() % 4 == 0) {
			b.resize(rng() % (b.size() + 1));
		}
		feed(b);
	}
}

TEST(FuzzReaders, RandomBytes)
{
	std::mt19937 rng(99);
	for (int iter = 0; iter < 2000; ++iter) {
		Bytes b(rng() % 300);
		for (auto& c : b) {
			c = static_cast<unsigned char>(rng());
		}
		if (b.size() >= 4 && rng() % 2 == 0) {
			std::memcpy(b.data(), "QVPB", 4);
		}
		feed(b);
	}
}

TEST(FuzzReaders, DamagedFiles)
{
	namespace fs = std::filesystem;
	std::string tmpl = (fs::temp_directory_path() / "rizi_fuzz_XXXXXX").string();
	ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
	const std::string path = tmpl + "/f.pbk";
	const Bytes full = valid_file_image();
	std::mt19937 rng(7);
	for (int iter = 0; iter < 200; ++iter) {
		Bytes b = full;
		b[rng() % 24] = static_cast<unsigned char>(rng());
		b.resize(rng() % (b.size() + 1));
		{
			std::ofstream f(path, std::ios::binary | std::ios::trunc);
			f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
		}
		rizi::BankManager bank;
		testsupport::alloc_max_size_reset();
		int code = 0;
		{
			testsupport::AllocScope scope;
			code = rizi::QvpbFileOp::load_bank(path.c_str(), bank, nullptr, false);
		}
		EXPECT_TRUE(is_load_code(code)) << code;
		EXPECT_LE(testsupport::alloc_max_size(), alloc_bound(b.size()));
	}
	fs::remove_all(tmpl);
}

}  // namespace
