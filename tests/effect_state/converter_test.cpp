// Version recognition, the renumbering of older distortion types, bank conversion and the
// version-0 extra bytes.
#include "effect/dsp/PresetChunk.h"
#include "effect/dsp/VortiganBankConverter.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/BigEndian.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Three chunks, each a four-letter tag, a big-endian 32-bit size and its data: "PIID" at 0 with
// its data at 8, "VERS" at 12 with the version at 20, and "MISC" at 24 with its size at 28 and 16
// zero bytes from 32. The tests below patch these offsets directly.
const unsigned char V0_BYTES[48] = {
	'P', 'I', 'I', 'D', 0, 0, 0, 4, 'P', 'D', 'T', '2',
	'V', 'E', 'R', 'S', 0, 0, 0, 4, 0, 0, 0, 0,
	'M', 'I', 'S', 'C', 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Extra bytes are only sized here; a caller that asks for some has to fill them before their
// content matters.
rizi::ProgramSlot make_prog(int nbr_param, long extra, float fill = 0.25f)
{
	rizi::ProgramSlot prog;
	prog.set_nbr_param(nbr_param);
	for (int i = 0; i < nbr_param; ++i) {
		prog[i] = fill;
	}
	prog.set_extra_byte_size(extra);
	return prog;
}

rizi::ProgramSlot make_v0(float fill = 0.25f)
{
	rizi::ProgramSlot prog = make_prog(100, 48, fill);
	std::memcpy(prog.use_extra_byte_buf(), V0_BYTES, 48);
	return prog;
}

// Needs at least 24 extra bytes, since the version takes bytes 20 to 23.
void set_version(rizi::ProgramSlot& prog, uint32_t version)
{
	rizi::be::write_u32(prog.use_extra_byte_buf() + 20, version);
}

}  // namespace

TEST(BankConverter, WriteChunkV0GivesTheFixedBytes)
{
	VortiganBankConverter conv;
	rizi::ProgramSlot prog = make_prog(100, 48);
	// The 0xAA fill proves that the zero bytes of the block are really written and not merely
	// found there.
	std::memset(prog.use_extra_byte_buf(), 0xAA, 48);
	ASSERT_TRUE(conv.write_chunk_v0(prog));
	EXPECT_EQ(0, std::memcmp(V0_BYTES, prog.use_extra_byte_buf(), 48));
	EXPECT_EQ(48, PresetChunk::get_max_size());

	// One byte too few must be refused before the first write, so all 47 bytes keep their fill.
	rizi::ProgramSlot short_prog = make_prog(100, 47);
	std::memset(short_prog.use_extra_byte_buf(), 0xAA, 47);
	EXPECT_FALSE(conv.write_chunk_v0(short_prog));
	for (long i = 0; i < 47; ++i) {
		ASSERT_EQ(0xAA, short_prog.get_extra_byte(i));
	}

	rizi::ProgramSlot long_prog = make_prog(100, 64);
	std::memset(long_prog.use_extra_byte_buf(), 0xAA, 64);
	ASSERT_TRUE(conv.write_chunk_v0(long_prog));
	EXPECT_EQ(0, std::memcmp(V0_BYTES, long_prog.use_extra_byte_buf(), 48));
	for (long i = 48; i < 64; ++i) {
		ASSERT_EQ(0xAA, long_prog.get_extra_byte(i));
	}
}

TEST(BankConverter, OlderTypeStepsMapToSelectorSlots)
{
	VortiganBankConverter conv;
	// The pairs mark the edges of three runs: steps 0 to 27 keep their number, 28 to 54 move up by
	// 23 and 55 to 81 by 46. A negative step is held at 0.
	const struct {
		int step;
		int slot;
	} cases[] = {
		{0, 0}, {1, 1}, {27, 27}, {28, 51}, {54, 77}, {55, 101}, {81, 127}, {-3, 0}};
	for (const auto& c : cases) {
		EXPECT_EQ(c.slot, conv.convert_dist_type_beta_v0(c.step)) << c.step;
		if (c.step >= 0) {
			// Older programs store a type as step / 81, the newer ones as slot / 150: step 28,
			// about 0.346, becomes slot 51, or 0.34. The expected value is divided in double and
			// then rounded to float, because the comparison is exact.
			const float old_val = float(c.step) / 81.0f;
			EXPECT_EQ(float(double(c.slot) / 150.0), conv.convert_dist_type_val(old_val)) << c.step;
		}
	}
}

TEST(BankConverter, OlderProgramGainsExtraBytesAndRenumbersAllFourTypes)
{
	VortiganBankConverter conv;
	// Having no extra bytes at all is what marks this program as the older layout.
	rizi::ProgramSlot prog = make_prog(100, 0);
	// The type parameters of the four bands lie 17 apart. The steps chosen for them touch all
	// three runs of the renumbering.
	const int type_index[4] = {35, 52, 69, 86};
	const int steps[4] = {28, 1, 55, 81};
	const int slots[4] = {51, 1, 101, 127};
	for (int b = 0; b < 4; ++b) {
		prog[type_index[b]] = float(steps[b]) / 81.0f;
	}
	ASSERT_TRUE(conv.convert_prog(prog));
	ASSERT_EQ(48, prog.get_extra_byte_size());
	EXPECT_EQ(0, std::memcmp(V0_BYTES, prog.use_extra_byte_buf(), 48));
	for (int b = 0; b < 4; ++b) {
		EXPECT_EQ(float(double(slots[b]) / 150.0), prog[type_index[b]]);
	}
	EXPECT_EQ(0.25f, prog[34]);  // other values stay

	// Version 0xFFFFFFFF is the older layout too.
	rizi::ProgramSlot old_marked = make_v0();
	set_version(old_marked, 0xFFFFFFFFu);
	old_marked[35] = 28.0f / 81.0f;
	ASSERT_TRUE(conv.convert_prog(old_marked));
	// Matching V0_BYTES again means the version field was rewritten to 0; otherwise a second
	// conversion would renumber the types once more.
	EXPECT_EQ(0, std::memcmp(V0_BYTES, old_marked.use_extra_byte_buf(), 48));
	EXPECT_EQ(float(51.0 / 150.0), old_marked[35]);
}

TEST(BankConverter, VersionsAndForeignProgramsAreRecognised)
{
	VortiganBankConverter conv;
	struct Case {
		const char* what;
		bool accepted;
		void (*make)(rizi::ProgramSlot&);
	};
	// Each case alters one thing in a valid version-0 program. "identity twice" turns the "MISC"
	// tag into a second "PIID". Size 17 is one more than the 16 bytes left after the "MISC"
	// header. The huge size 0xFFFFFFF8 plus the 8 header bytes is 2^32, which wraps to 0 in 32-bit
	// arithmetic, so a sloppy bounds check would let it through.
	const Case cases[] = {
		{"version 0", true, [](rizi::ProgramSlot&) {}},
		{"version 1", false, [](rizi::ProgramSlot& p) { set_version(p, 1); }},
		{"no identity chunk", false, [](rizi::ProgramSlot& p) { std::memcpy(p.use_extra_byte_buf(), "XXXX", 4); }},
		{"another plug-in", false, [](rizi::ProgramSlot& p) { std::memcpy(p.use_extra_byte_buf() + 8, "ABCD", 4); }},
		{"no version chunk", false, [](rizi::ProgramSlot& p) { std::memcpy(p.use_extra_byte_buf() + 12, "VERX", 4); }},
		{"identity twice", false, [](rizi::ProgramSlot& p) { std::memcpy(p.use_extra_byte_buf() + 24, "PIID", 4); }},
		{"99 values", false, [](rizi::ProgramSlot& p) { p.set_nbr_param(99); }},
		{"101 values", false, [](rizi::ProgramSlot& p) { p.set_nbr_param(101); }},
		{"size past the end", false, [](rizi::ProgramSlot& p) { rizi::be::write_u32(p.use_extra_byte_buf() + 28, 17); }},
		{"huge size", false, [](rizi::ProgramSlot& p) { rizi::be::write_u32(p.use_extra_byte_buf() + 4, 0xFFFFFFF8u); }},
	};
	for (const Case& c : cases) {
		rizi::ProgramSlot prog = make_v0();
		c.make(prog);
		const rizi::ProgramSlot before(prog);
		EXPECT_EQ(c.accepted, conv.convert_prog(prog)) << c.what;
		if (c.accepted) {
			EXPECT_EQ(0, std::memcmp(before.use_extra_byte_buf(), prog.use_extra_byte_buf(), 48)) << c.what;
			// A version-0 program already uses the new numbering, so accepting it must leave its
			// type value alone.
			EXPECT_EQ(before[35], prog[35]) << c.what;
		}
	}
}

TEST(BankConverter, ShortExtraBytesAreScannedOnlyAsFarAsTheyGo)
{
	// 24 bytes: "PIID" and "VERS" only. Under AddressSanitizer a scan of 48 bytes would fail.
	VortiganBankConverter conv;
	// Length 0 is left out because it means the older layout and would be converted.
	for (long len = 1; len <= 47; ++len) {
		rizi::ProgramSlot prog = make_prog(100, len);
		std::memcpy(prog.use_extra_byte_buf(), V0_BYTES, size_t(len));
		const bool accepted = conv.convert_prog(prog);
		// Complete "PIID" and "VERS" chunks say "version 0" (from 24 bytes); a "MISC" header
		// whose data is cut off (32 bytes and more) is a damaged block; fewer than 8 trailing
		// bytes are no chunk.
		EXPECT_EQ(len >= 24 && len < 32, accepted) << len;
		EXPECT_EQ(len, prog.get_extra_byte_size());
	}
}

TEST(BankConverter, BankOfTwelveIsUsableWhenOneProgramIs)
{
	VortiganBankConverter conv;
	rizi::BankManager bank(12);
	for (int p = 0; p < 12; ++p) {
		// With 99 values these programs cannot be converted, which leaves number 7 as the only
		// usable one.
		bank[p] = make_prog(99, 0);
	}
	bank[7] = make_prog(100, 0);
	bank[7][35] = 28.0f / 81.0f;
	ASSERT_TRUE(conv.convert_bank(bank));
	EXPECT_EQ(48, bank[7].get_extra_byte_size());
	EXPECT_EQ(float(51.0 / 150.0), bank[7][35]);
	for (int p = 0; p < 12; ++p) {
		if (p != 7) {
			EXPECT_EQ(99, bank[p].get_nbr_param());
			EXPECT_EQ(0, bank[p].get_extra_byte_size());
		}
	}

	rizi::BankManager none(12);
	for (int p = 0; p < 12; ++p) {
		none[p] = make_prog(99, 0);
	}
	EXPECT_FALSE(conv.convert_bank(none));

	// Each program here could be converted by itself, so the refusal comes from the bank size
	// alone, and it has to come before any program is changed.
	for (int n : {11, 13, 1}) {
		rizi::BankManager wrong(n);
		for (int p = 0; p < n; ++p) {
			wrong[p] = make_prog(100, 0);
		}
		EXPECT_FALSE(conv.convert_bank(wrong)) << n;
		for (int p = 0; p < n; ++p) {
			EXPECT_EQ(0, wrong[p].get_extra_byte_size()) << n;  // untouched
		}
	}
}

TEST(BankConverter, DamagedTypeValuesStayInTheSelectorRange)
{
	VortiganBankConverter conv;
	// NaN fails both comparisons below, so a NaN that passed through the conversion would be
	// caught as well.
	const float bad[] = {-0.5f, 2.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
	                     std::numeric_limits<float>::infinity()};
	for (float v : bad) {
		const float n = conv.convert_dist_type_val(v);
		EXPECT_GE(n, 0.0f) << v;
		EXPECT_LE(n, 1.0f) << v;
	}
}

TEST(BankConverter, OlderBankFileIsConvertedWhenLoaded)
{
	// A preset-bank file as the older versions wrote it: 12 programs of 100 values, no extra
	// bytes, types in 82 steps.
	rizi::BankManager old_bank(12);
	for (int p = 0; p < 12; ++p) {
		old_bank[p] = make_prog(100, 0, 0.5f);
		old_bank[p].set_name("Old " + std::to_string(p));
		// Steps 0, 7, 14 and so on up to 77 cross all three runs: program 4 holds step 28 and
		// program 8 step 56.
		old_bank[p][35] = float(p * 7) / 81.0f;
	}
	const std::string path = ::testing::TempDir() + "/older_bank.pbk";
	ASSERT_EQ(0, rizi::QvpbFileOp::save_bank(path.c_str(), old_bank));

	VortiganBankConverter conv;
	rizi::BankManager bank;
	ASSERT_EQ(0, rizi::QvpbFileOp::load_bank(path.c_str(), bank, &conv, false));
	ASSERT_EQ(12, bank.get_nbr_prog());
	for (int p = 0; p < 12; ++p) {
		EXPECT_EQ("Old " + std::to_string(p), bank[p].get_name());
		EXPECT_EQ(48, bank[p].get_extra_byte_size());
		EXPECT_EQ(0, std::memcmp(V0_BYTES, bank[p].use_extra_byte_buf(), 48));
		EXPECT_EQ(float(double(conv.convert_dist_type_beta_v0(p * 7)) / 150.0), bank[p][35]) << p;
		EXPECT_EQ(0.5f, bank[p][36]);
	}
	// Thirteen older programs: refused, the target kept.
	old_bank.set_nbr_prog(13);
	old_bank[12] = make_prog(100, 0);
	ASSERT_EQ(0, rizi::QvpbFileOp::save_bank(path.c_str(), old_bank));
	EXPECT_EQ(rizi::QvpbErr_CONVERTER, rizi::QvpbFileOp::load_bank(path.c_str(), bank, &conv, false));
	// The bank still holds the twelve programs from the first load, already converted: a failed
	// load must not leave it half replaced.
	EXPECT_EQ(12, bank.get_nbr_prog());
	EXPECT_EQ(48, bank[0].get_extra_byte_size());
}

// An older bank file (12 programs of 100 values, no extra bytes, stride 476) whose program 3
// says 99 values: its 472-byte image lies inside its stride. Strict, against a bank of the
// effect's shape, the file is refused for that program (-1012) and the target kept; not strict,
// the converter takes the bank, converts the 11 others and leaves program 3 as it was.
TEST(BankConverter, AProgramOf99ValuesIsRefusedStrictlyAndKeptAsItWasOtherwise)
{
	rizi::BankManager old_bank(12);
	for (int p = 0; p < 12; ++p) {
		old_bank[p] = make_prog(100, 0, 0.5f);
		old_bank[p].set_name("Old " + std::to_string(p));
		old_bank[p][35] = 28.0f / 81.0f;
	}
	const std::string path = ::testing::TempDir() + "/bank_with_99.pbk";
	ASSERT_EQ(0, rizi::QvpbFileOp::save_bank(path.c_str(), old_bank));
	{
		std::FILE* f = std::fopen(path.c_str(), "r+b");
		ASSERT_NE(nullptr, f);
		// Skips the 16 bytes before the first program and three strides of 476, then goes to the
		// last byte of the big-endian value count. As 100 fits in one byte, changing that byte
		// alone makes it 99. Mode "r+b" overwrites it in place and keeps the rest of the file.
		ASSERT_EQ(0, std::fseek(f, 8 + 8 + 3 * 476 + 7, SEEK_SET));
		ASSERT_EQ(99, std::fputc(99, f));
		// Closing flushes the patched byte, so the loads below read it from the file.
		ASSERT_EQ(0, std::fclose(f));
	}

	VortiganBankConverter conv;
	rizi::BankManager target(12);
	for (int p = 0; p < 12; ++p) {
		// The target differs from the file in name and in value, 0.25 against 0.5, so a program
		// copied over by the refused load would be noticed.
		target[p] = make_v0();
	}
	EXPECT_EQ(rizi::QvpbErr_STRICT_NBR_PARAM, rizi::QvpbFileOp::load_bank(path.c_str(), target, &conv, true));
	for (int p = 0; p < 12; ++p) {
		EXPECT_STREQ("Default", target[p].get_name());
		EXPECT_EQ(0.25f, target[p][35]);
	}

	ASSERT_EQ(0, rizi::QvpbFileOp::load_bank(path.c_str(), target, &conv, false));
	ASSERT_EQ(12, target.get_nbr_prog());
	for (int p = 0; p < 12; ++p) {
		SCOPED_TRACE(p);
		EXPECT_EQ("Old " + std::to_string(p), target[p].get_name());
		if (p == 3) {
			EXPECT_EQ(99, target[p].get_nbr_param());
			EXPECT_EQ(0, target[p].get_extra_byte_size());
			// Still step 28 of the old numbering: the converter skipped this program, while its
			// neighbours went on to slot 51.
			EXPECT_EQ(28.0f / 81.0f, target[p][35]);
		} else {
			EXPECT_EQ(100, target[p].get_nbr_param());
			ASSERT_EQ(48, target[p].get_extra_byte_size());
			EXPECT_EQ(0, std::memcmp(V0_BYTES, target[p].use_extra_byte_buf(), 48));
			EXPECT_EQ(float(51.0 / 150.0), target[p][35]);
		}
	}
	std::remove(path.c_str());
}
