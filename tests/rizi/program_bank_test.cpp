/*
 * Pins down the big-endian memory images of a program and of a bank, byte by byte. A program image
 * holds flags at 0, the name field size at 4, the value count at 6 and the extra byte count at 8,
 * then the name, the values and the extra bytes. A bank image puts a program count and a common
 * stride before its programs. The tests build slots, write them out and inspect or damage the
 * bytes; a refused read must leave the target as it was.
 */
#include "lib/rizi/BankManager.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbErr.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted by
// 24, would run into the sign bit. The caller must make sure that four bytes exist at pos.
uint32_t be32(const Bytes& b, size_t pos)
{
	return (uint32_t(b[pos]) << 24) | (uint32_t(b[pos + 1]) << 16) | (uint32_t(b[pos + 2]) << 8) | b[pos + 3];
}
uint16_t be16(const Bytes& b, size_t pos) { return uint16_t((b[pos] << 8) | b[pos + 1]); }

// Sizes the buffer from get_object_size(), so a wrong size shows up in every test that uses this.
// EXPECT is used since ASSERT cannot return from a function that gives a value.
Bytes write_image(const basic::SerializableInterface& obj)
{
	Bytes b(size_t(obj.get_object_size()), 0);
	EXPECT_EQ(obj.write_to_memory(b.data()), 0);
	return b;
}

// Builds a slot whose values and extra bytes depend on their index, so shifted or swapped data is
// noticed. Extra bytes wrap at 256: index 37 gives 262, stored as 6.
rizi::ProgramSlot make_prog(int nbr_param, long extra, const char* name, int32_t flags, float seed)
{
	rizi::ProgramSlot p;
	p.set_nbr_param(nbr_param);
	for (int i = 0; i < nbr_param; ++i) {
		p[i] = seed + float(i) / 128.0f;
	}
	p.set_extra_byte_size(extra);
	for (long i = 0; i < extra; ++i) {
		p.set_extra_byte(i, static_cast<unsigned char>(i * 7 + 3));
	}
	p.set_name(name);
	p.set_flags(flags);
	return p;
}

TEST(ProgramSlot, EmptySlotImage)
{
	rizi::ProgramSlot p;
	EXPECT_STREQ(p.get_name(), "Default");
	EXPECT_EQ(p.get_flags(), 0);
	EXPECT_EQ(p.get_nbr_param(), 0);
	EXPECT_EQ(p.get_extra_byte_size(), 0);
	// 12 bytes of fixed fields plus a 64-byte name field.
	ASSERT_EQ(p.get_object_size(), 76);
	const Bytes b = write_image(p);
	EXPECT_EQ(be32(b, 0), 0u);
	EXPECT_EQ(be16(b, 4), 64u);
	EXPECT_EQ(be16(b, 6), 0u);
	EXPECT_EQ(be32(b, 8), 0u);
	// Eight bytes are compared so that the terminating zero after the seven letters is included.
	EXPECT_EQ(std::memcmp(&b[12], "Default", 8), 0);
	// The unused part of the name field must be zero, otherwise equal programs could give
	// different images.
	for (size_t i = 20; i < b.size(); ++i) {
		EXPECT_EQ(b[i], 0) << i;
	}
}

TEST(ProgramSlot, SizesAndOffsets)
{
	struct Case {
		int n;
		long e;
		long size;
	};
	// Each size is 76 + 4 * n + e; for 100 values and 12 extra bytes that is 76 + 400 + 12 = 488.
	const Case cases[] = {{0, 0, 76}, {100, 12, 488}, {100, 48, 524}, {1, 0, 80}, {164, 1072, 1804}};
	for (const Case& c : cases) {
		const rizi::ProgramSlot p = make_prog(c.n, c.e, "P", 9, 0.25f);
		EXPECT_EQ(p.get_object_size(), c.size);
		EXPECT_EQ(rizi::ProgramSlot::get_object_size_from_param(c.n, c.e), c.size);
		const Bytes b = write_image(p);
		EXPECT_EQ(be32(b, 0), 9u);
		EXPECT_EQ(be16(b, 6), uint32_t(c.n));
		EXPECT_EQ(be32(b, 8), uint32_t(c.e));
		if (c.n > 0) {
			float v0;
			const uint32_t bits = be32(b, 76);
			std::memcpy(&v0, &bits, 4);
			EXPECT_EQ(v0, p[0]);
		}
		if (c.e > 0) {
			// Extra bytes follow the values directly, without padding: with 100 values they start
			// at 76 + 400 = 476.
			EXPECT_EQ(b[size_t(76 + 4 * c.n)], p.get_extra_byte(0));
			EXPECT_EQ(b.back(), p.get_extra_byte(c.e - 1));
		}
	}
}

TEST(ProgramSlot, RoundTripIsBitExact)
{
	rizi::ProgramSlot p = make_prog(100, 12, "Crunchy lead", -5, 0.1f);
	// The float just above 0.5 differs from it in the last bit only, so any rounding on the way
	// would be caught by the memcmp below.
	p[7] = std::nextafter(0.5f, 1.0f);
	const Bytes b = write_image(p);
	ASSERT_EQ(b.size(), 488u);
	rizi::ProgramSlot q;
	ASSERT_EQ(q.read_from_memory(b.data(), long(b.size())), 0);
	EXPECT_STREQ(q.get_name(), "Crunchy lead");
	EXPECT_EQ(q.get_flags(), -5);
	ASSERT_EQ(q.get_nbr_param(), 100);
	EXPECT_EQ(std::memcmp(q.use_param_arr(), p.use_param_arr(), 400), 0);
	ASSERT_EQ(q.get_extra_byte_size(), 12);
	EXPECT_EQ(std::memcmp(q.use_extra_byte_buf(), p.use_extra_byte_buf(), 12), 0);
	EXPECT_EQ(write_image(q), b);
}

TEST(ProgramSlot, LongNameKeepsSixtyThreeCharacters)
{
	rizi::ProgramSlot p;
	const std::string name(70, 'n');
	p.set_name(name);
	// The 64-byte field must keep room for a terminating zero, so a longer name is cut to 63
	// characters.
	EXPECT_EQ(std::string(p.get_name()), name.substr(0, 63));
	const Bytes b = write_image(p);
	EXPECT_EQ(b[12 + 62], 'n');
	EXPECT_EQ(b[12 + 63], 0);
}

TEST(ProgramSlot, AssignmentKeepsFlagsCopyTakesThem)
{
	const rizi::ProgramSlot src = make_prog(3, 2, "Src", 5, 0.5f);
	rizi::ProgramSlot dst;
	// Assignment takes the name, the values and the extra bytes but leaves the target's flags
	// alone; only the copy constructor takes the flags too. Code that fills slots by assignment
	// has to set flags separately.
	dst = src;
	EXPECT_EQ(dst.get_flags(), 0);
	EXPECT_STREQ(dst.get_name(), "Src");
	EXPECT_EQ(dst.get_nbr_param(), 3);
	EXPECT_EQ(dst[2], src[2]);
	const rizi::ProgramSlot copy(src);
	EXPECT_EQ(copy.get_flags(), 5);
}

TEST(ProgramSlot, OtherNameFieldSizeIsHonoured)
{
	// An image with a 32-byte name field: values at offset 44.
	Bytes b(12 + 32 + 8 + 2, 0);
	b[3] = 1;  // flags
	b[5] = 32;  // S
	b[7] = 2;  // n
	b[11] = 2;  // e
	std::memcpy(&b[12], "Short", 6);
	const float v0 = 0.125f, v1 = 0.75f;
	uint32_t bits;
	std::memcpy(&bits, &v0, 4);
	// The bytes are laid out by hand, high byte first, so the reader is checked independently of
	// the writer. 0.125f is 0x3E000000, which puts 0x3E at offset 44.
	b[44] = uint8_t(bits >> 24);
	b[45] = uint8_t(bits >> 16);
	b[46] = uint8_t(bits >> 8);
	b[47] = uint8_t(bits);
	std::memcpy(&bits, &v1, 4);
	b[48] = uint8_t(bits >> 24);
	b[49] = uint8_t(bits >> 16);
	b[50] = uint8_t(bits >> 8);
	b[51] = uint8_t(bits);
	// Extra bytes start at 12 + 32 + 8 = 52. A reader that assumed a 64-byte name would look past
	// the end of this 54-byte image.
	b[52] = 0xAB;
	b[53] = 0xCD;
	rizi::ProgramSlot p;
	ASSERT_EQ(p.read_from_memory(b.data(), long(b.size())), 0);
	EXPECT_STREQ(p.get_name(), "Short");
	EXPECT_EQ(p.get_flags(), 1);
	ASSERT_EQ(p.get_nbr_param(), 2);
	EXPECT_EQ(p[0], 0.125f);
	EXPECT_EQ(p[1], 0.75f);
	EXPECT_EQ(p.get_extra_byte(0), 0xAB);
	EXPECT_EQ(p.get_extra_byte(1), 0xCD);
}

TEST(ProgramSlot, ResizeDropsAndZeroes)
{
	rizi::ProgramSlot p = make_prog(100, 0, "x", 0, 0.5f);
	// Shrinking discards values 80 to 99 for good: growing again gives zeros, not the old numbers,
	// while value 79 is kept.
	p.set_nbr_param(80);
	p.set_nbr_param(100);
	for (int i = 80; i < 100; ++i) {
		EXPECT_EQ(p[i], 0.0f);
	}
	EXPECT_EQ(p[79], 0.5f + 79.0f / 128.0f);
}

// One damaged program header: s goes to the name field size at offset 4, n to the value count at 6
// and e to the extra byte count at 8.
struct BadProgCase {
	const char* what;
	int16_t s;
	int16_t n;
	int32_t e;
	long given;  // bytes handed to the reader
};

class ProgramSlotRejects : public ::testing::TestWithParam<BadProgCase> {};

TEST_P(ProgramSlotRejects, DamagedImageLeavesSlot)
{
	const BadProgCase& c = GetParam();
	// The buffer is larger than the length announced in the short cases, so there only the given
	// length can make the reader refuse.
	Bytes b(4096, 0);
	// Casting to unsigned first gives the two's complement bytes of negative numbers: a count of
	// -3 is stored as FF FD.
	b[4] = uint8_t(uint16_t(c.s) >> 8);
	b[5] = uint8_t(c.s);
	b[6] = uint8_t(uint16_t(c.n) >> 8);
	b[7] = uint8_t(c.n);
	b[8] = uint8_t(uint32_t(c.e) >> 24);
	b[9] = uint8_t(uint32_t(c.e) >> 16);
	b[10] = uint8_t(uint32_t(c.e) >> 8);
	b[11] = uint8_t(c.e);
	rizi::ProgramSlot p = make_prog(4, 1, "Keep", 3, 0.5f);
	const rizi::ProgramSlot before(p);
	EXPECT_EQ(p.read_from_memory(b.data(), c.given), rizi::QvpbErr_BANK_READ) << c.what;
	// Comparing whole images covers flags, name, values and extra bytes at once. The reference was
	// made with the copy constructor, because assignment would have lost the flags.
	EXPECT_EQ(write_image(p), write_image(before)) << c.what;
}

// The length cases sit one byte below what is needed: 11 of 12, 475 of 76 + 400, and 175 of 76 +
// 100. The huge extra size would overflow a 32-bit sum with the header, so it must not slip
// through as a negative total.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramSlotRejects, ::testing::Values(BadProgCase{"shorter than the header", 64, 0, 0, 11}, BadProgCase{"negative name field", -1, 0, 0, 4096}, BadProgCase{"negative count", 64, -3, 0, 4096}, BadProgCase{"negative extra size", 64, 0, -1, 4096}, BadProgCase{"values past the end", 64, 100, 0, 475}, BadProgCase{"extra past the end", 64, 0, 100, 175}, BadProgCase{"huge extra size", 64, 0, 0x7FFFFFFF, 4096}), [](const ::testing::TestParamInfo<BadProgCase>& i) { return testsupport::case_name(i.param.what); });

// A program whose value is no number is damaged, alone and inside a bank: a bank that took it
// would be saved with the next state, which would then be refused when the project opens.
struct NonFiniteCase {
	const char* what;
	uint32_t bits;
};

class NonFiniteValueRejects : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteValueRejects, InAProgramAndInABank)
{
	const NonFiniteCase& c = GetParam();
	rizi::BankManager src(3);
	for (int i = 0; i < 3; ++i) {
		src[i] = make_prog(10, 4, "src", 0, 0.3f);
	}
	Bytes prog = write_image(src[0]);
	Bytes bank = write_image(src);
	// Value 7 of the program, and of the bank's last program.
	const size_t val_pos = 12 + size_t(be16(prog, 4)) + 4 * 7;
	// Skips the 8-byte bank header and two whole programs. With a stride of 76 + 40 + 4 = 120 and
	// the value at 76 + 28 = 104 in its program, this gives 8 + 240 + 104 = 352.
	const size_t bank_val_pos = 8 + 2 * size_t(be32(bank, 4)) + val_pos;
	for (int k = 0; k < 4; ++k) {
		prog[val_pos + size_t(k)] = uint8_t(c.bits >> (24 - 8 * k));
		bank[bank_val_pos + size_t(k)] = uint8_t(c.bits >> (24 - 8 * k));
	}
	long img_size = 0;
	// The check alone must already refuse the image, before any slot is involved.
	EXPECT_EQ(rizi::ProgramSlot::check_image(prog.data(), long(prog.size()), img_size), rizi::QvpbErr_BANK_READ);
	rizi::ProgramSlot p = make_prog(4, 1, "Keep", 3, 0.5f);
	EXPECT_EQ(p.read_from_memory(prog.data(), long(prog.size())), rizi::QvpbErr_BANK_READ);
	EXPECT_STREQ(p.get_name(), "Keep");
	rizi::BankManager dst(2);
	dst[1] = make_prog(5, 0, "Mine", 0, 0.9f);
	// Only the last of the three programs is damaged, yet the whole bank is refused and none of
	// the sound programs reach the target.
	EXPECT_EQ(dst.read_from_memory(bank.data(), long(bank.size())), rizi::QvpbErr_BANK_READ);
	EXPECT_EQ(dst.get_nbr_prog(), 2);
	EXPECT_STREQ(dst[1].get_name(), "Mine");
}

// All these patterns have every exponent bit set. The infinities have a zero mantissa and the NaNs
// do not, so a test for NaN alone would let two cases through.
INSTANTIATE_TEST_SUITE_P(Cases, NonFiniteValueRejects, ::testing::Values(NonFiniteCase{"quiet NaN", 0x7FC00000u}, NonFiniteCase{"NaN with every mantissa bit", 0x7FFFFFFFu}, NonFiniteCase{"negative NaN", 0xFFC00001u}, NonFiniteCase{"plus infinity", 0x7F800000u}, NonFiniteCase{"minus infinity", 0xFF800000u}), [](const ::testing::TestParamInfo<NonFiniteCase>& i) { return testsupport::case_name(i.param.what); });

TEST(BankManager, DefaultBankImage)
{
	rizi::BankManager bank;
	EXPECT_EQ(bank.get_nbr_prog(), 1);
	EXPECT_EQ(rizi::BankManager::get_header_size(), 8);
	ASSERT_EQ(bank.get_object_size(), 84);
	const Bytes b = write_image(bank);
	EXPECT_EQ(be32(b, 0), 1u);
	EXPECT_EQ(be32(b, 4), 76u);
	// After the 8-byte header, the bank holds exactly the image a lone program would write.
	EXPECT_EQ(Bytes(b.begin() + 8, b.end()), write_image(rizi::ProgramSlot()));
}

TEST(BankManager, TwelveProgramsRoundTrip)
{
	rizi::BankManager bank(12);
	for (int i = 0; i < 12; ++i) {
		bank[i] = make_prog(100, 48, ("Prog " + std::to_string(i)).c_str(), 0, float(i) / 16);
		// Flags are set on the slot itself because the assignment above does not carry them over.
		// They then serve as a marker for each program in the image.
		bank[i].set_flags(i);
	}
	// Each program takes 76 + 400 + 48 = 524 bytes, and 8 + 12 * 524 = 6296.
	ASSERT_EQ(bank.get_object_size(), 6296);
	const Bytes b = write_image(bank);
	EXPECT_EQ(be32(b, 4), 524u);
	for (int i = 0; i < 12; ++i) {
		EXPECT_EQ(be32(b, 8 + size_t(i) * 524), uint32_t(i));  // flags of program i at its stride
	}
	rizi::BankManager back(2);
	ASSERT_EQ(back.read_from_memory(b.data(), long(b.size())), 0);
	ASSERT_EQ(back.get_nbr_prog(), 12);
	for (int i = 0; i < 12; ++i) {
		EXPECT_STREQ(back[i].get_name(), bank[i].get_name());
		EXPECT_EQ(back[i].get_nbr_param(), 100);
		EXPECT_EQ(std::memcmp(back[i].use_param_arr(), bank[i].use_param_arr(), 400), 0);
	}
	// Also covers the flags and extra bytes, which the loop above does not compare.
	EXPECT_EQ(write_image(back), b);
}

TEST(BankManager, ReadingSetsTheProgramCount)
{
	rizi::BankManager three(3);
	const Bytes b = write_image(three);
	rizi::BankManager five(5);
	ASSERT_EQ(five.read_from_memory(b.data(), long(b.size())), 0);
	// The image decides the count: a larger bank shrinks, and no old program stays behind the ones
	// read.
	EXPECT_EQ(five.get_nbr_prog(), 3);
}

TEST(BankManager, StoreLoadAndResize)
{
	rizi::BankManager bank(2);
	bank[1].set_flags(7);
	// Storing keeps the flags of the slot in the bank, 7 here, and ignores the 1 of the incoming
	// program. Loading likewise leaves the flags of the receiving slot at 0.
	bank.store(1, make_prog(5, 0, "New", 1, 0.1f));
	EXPECT_EQ(bank[1].get_flags(), 7);
	EXPECT_STREQ(bank[1].get_name(), "New");
	rizi::ProgramSlot out;
	bank.load(1, out);
	EXPECT_EQ(out.get_nbr_param(), 5);
	EXPECT_EQ(out.get_flags(), 0);

	// Growing appends default programs and preserves the existing ones.
	bank.set_nbr_prog(4);
	EXPECT_EQ(bank.get_nbr_prog(), 4);
	EXPECT_STREQ(bank[2].get_name(), "Default");
	EXPECT_STREQ(bank[3].get_name(), "Default");
	EXPECT_STREQ(bank[1].get_name(), "New");
}

TEST(BankManager, RefusesToWriteUnevenOrEmptyBanks)
{
	rizi::BankManager bank(3);
	bank[0] = make_prog(100, 0, "a", 0, 0.1f);
	bank[1] = make_prog(100, 0, "b", 0, 0.1f);
	bank[2] = make_prog(120, 0, "c", 0, 0.1f);  // bigger than the stride of program 0
	// The header has room for one stride only. Program 0 gives 76 + 400 = 476 bytes, while program
	// 2 needs 76 + 480 = 556 and would run past its place.
	EXPECT_FALSE(bank.is_writable());
	Bytes b(size_t(bank.get_object_size()) + 64, 0xEE);
	EXPECT_EQ(bank.write_to_memory(b.data()), rizi::QvpbErr_BANK_WRITE);

	// An empty bank has a size, its bare header, but cannot be written; the reader refuses a count
	// of zero as well.
	rizi::BankManager empty(0);
	EXPECT_EQ(empty.get_object_size(), 8);
	EXPECT_FALSE(empty.is_writable());
	Bytes e(8, 0);
	EXPECT_EQ(empty.write_to_memory(e.data()), rizi::QvpbErr_BANK_WRITE);
}

TEST(BankManager, ReserveMakesLaterFillsAllocationFree)
{
	rizi::BankManager bank(4);
	bank.reserve_memory(164, 1072, 0);
	const rizi::ProgramSlot src = make_prog(164, 1072, "Full", 0, 0.2f);
	rizi::ProgramSlot slot;
	// The receiving slot needs its own reservation, since the one made on the bank covers only the
	// bank's programs.
	slot.reserve_nbr_param(164);
	slot.reserve_extra_byte_size(1072);
	// Program assignment reuses the reserved storage.
	const float* before = bank[3].use_param_arr();
	bank.store(3, src);
	bank.load(3, slot);
	// An unchanged pointer shows that the values were stored without a new allocation. Null is
	// accepted because a slot with no values may have no array to point to yet.
	EXPECT_TRUE(before == nullptr || before == bank[3].use_param_arr());
	EXPECT_EQ(slot.get_nbr_param(), 164);
}

// One damaged bank header: c overwrites the program count at offset 0 and s the stride at offset
// 4.
struct BadBankCase {
	const char* what;
	int32_t c;
	int32_t s;
	long trim;  // bytes removed from the end of a valid 3-program image
};

class BankRejects : public ::testing::TestWithParam<BadBankCase> {};

TEST_P(BankRejects, DamagedImageLeavesBank)
{
	const BadBankCase& c = GetParam();
	rizi::BankManager src(3);
	for (int i = 0; i < 3; ++i) {
		src[i] = make_prog(10, 4, "src", 0, 0.3f);
	}
	// The valid image is 8 + 3 * 120 = 368 bytes. A count of 4 would need 488, a stride of 100 is
	// too short for a 120-byte program, and trimming one byte cuts the last program.
	Bytes b = write_image(src);
	b[0] = uint8_t(uint32_t(c.c) >> 24);
	b[1] = uint8_t(uint32_t(c.c) >> 16);
	b[2] = uint8_t(uint32_t(c.c) >> 8);
	b[3] = uint8_t(c.c);
	b[4] = uint8_t(uint32_t(c.s) >> 24);
	b[5] = uint8_t(uint32_t(c.s) >> 16);
	b[6] = uint8_t(uint32_t(c.s) >> 8);
	b[7] = uint8_t(c.s);
	b.resize(b.size() - size_t(c.trim));

	// The target differs from the source in count, name and shape, so even a partly applied read
	// would show.
	rizi::BankManager bank(2);
	bank[1] = make_prog(5, 0, "Mine", 0, 0.9f);
	EXPECT_EQ(bank.read_from_memory(b.data(), long(b.size())), rizi::QvpbErr_BANK_READ) << c.what;
	EXPECT_EQ(bank.get_nbr_prog(), 2);
	EXPECT_STREQ(bank[1].get_name(), "Mine");
}

// A valid program here takes 76 + 40 + 4 = 120 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, BankRejects, ::testing::Values(BadBankCase{"no program", 0, 120, 0}, BadBankCase{"negative count", -1, 120, 0}, BadBankCase{"count beyond the bytes", 4, 120, 0}, BadBankCase{"huge count", 0x7FFFFFFF, 120, 0}, BadBankCase{"negative stride", 3, -120, 0}, BadBankCase{"stride below a program header", 3, 8, 0}, BadBankCase{"stride beyond the bytes", 3, 0x7FFFFFFF, 0}, BadBankCase{"stride shorter than the program image", 3, 100, 0}, BadBankCase{"truncated last program", 3, 120, 1}), [](const ::testing::TestParamInfo<BadBankCase>& i) { return testsupport::case_name(i.param.what); });

}  // namespace
