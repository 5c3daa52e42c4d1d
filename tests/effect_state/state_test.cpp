// The state block: layout, round trip, each reader code from its trigger, what a partial read
// leaves, and damaged blocks (truncated, bit-flipped, random) refused without a crash.
#include "StateFixture.h"

#include "lib/rizi/BigEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using state_test::FakeProc;
// Exercises the state writer and reader through fake processors. The fixture fills src with values
// unlike the defaults and keeps its written block, which tests take apart with split(), alter,
// rebuild with build() and read into a processor still at its defaults. Whether a read changed
// anything is mostly judged by writing the state again and comparing whole blocks, so the
// byte-exact layout checked first carries the rest. A read reports refusal by a negative code,
// except for a current program of the wrong version, which throws. The last tests apply programs
// directly and look at listener counts and single parameters.
typedef std::vector<unsigned char> Bytes;

namespace {

// A chunk is an 8-byte header plus its data: 12 bytes for PIID, 532 for Sett, 6304 for Bank and 40
// each for Zomi and Misc add up to 6928. The offsets below are the running sums.
const long STATE_SIZE = 6928;
const long OFS_SETT = 12;
const long OFS_BANK = 544;
const long OFS_ZOMI = 6848;
const long OFS_MISC = 6888;

Bytes write_state(const FakeProc& proc, unsigned char fill = 0)
{
	const long size = proc._state.get_object_size();
	// The 16 spare bytes show that a larger buffer is accepted; they are cut off before blocks are
	// compared. A non-zero fill exposes bytes the writer skips.
	Bytes buf(size_t(size) + 16, fill);
	EXPECT_EQ(0, proc._state.write_to_memory(buf.data(), long(buf.size())));
	buf.resize(size_t(size));
	return buf;
}

int read_state(FakeProc& proc, const Bytes& buf)
{
	// A copy of exactly the given length: AddressSanitizer sees any read past it.
	std::vector<unsigned char> exact(buf);
	return proc._state.read_from_memory(exact.empty() ? nullptr : exact.data(), long(exact.size()));
}

// A processor whose state differs from the defaults everywhere it can.
void make_distinct(FakeProc& proc)
{
	proc.set_program_name("Screaming Lead");
	for (int i = 0; i < 100; ++i) {
		proc.get_param_ref(i).write_val_norm(float(i % 7) / 7.0f + 0.01f);
	}
	rizi::BankManager bank(12);
	for (int p = 0; p < 12; ++p) {
		bank[p].set_name("Prog " + std::to_string(p));
		bank[p].set_nbr_param(100);
		for (int i = 0; i < 100; ++i) {
			// Stays below 1 and moves on by 3/97 (modulo 1) from one program to the next, so
			// swapped programs are noticed.
			bank[p][i] = float((p * 100 + i) % 97) / 97.0f;
		}
		bank[p].set_extra_byte_size(48);
		proc._state.use_converter().write_chunk_v0(bank[p]);
		bank[p].set_flags(p);
	}
	EXPECT_TRUE(proc._state.set_bank(bank));
	proc.set_hidden(0, 6);  // mode
	proc.set_hidden(1, -1);  // omni
	proc.set_hidden(2, -2);  // offset
	proc.set_hidden(3, 0.5);  // sensitivity
	proc.set_hidden(4, 2.0);  // morph time in beats
	proc.set_hidden(5, 0.5);  // input spectrum: shown
	proc.set_hidden(6, 0.49);  // output spectrum: hidden
	proc._oversampling_flag = true;
}

// Builds a block from chunks given as (id, data).
struct Chunk {
	std::string id;
	Bytes data;
};

Bytes build(const std::vector<Chunk>& chunks)
{
	Bytes out;
	for (const Chunk& c : chunks) {
		unsigned char hdr[8];
		std::memcpy(hdr, c.id.data(), 4);
		// Big-endian, and counts the data without the header. It follows the real length of the
		// data, so altered chunks still give a well-formed chain.
		rizi::be::write_u32(hdr + 4, uint32_t(c.data.size()));
		out.insert(out.end(), hdr, hdr + 8);
		out.insert(out.end(), c.data.begin(), c.data.end());
	}
	return out;
}

std::vector<Chunk> split(const Bytes& block)
{
	std::vector<Chunk> chunks;
	size_t pos = 0;
	while (pos + 8 <= block.size()) {
		Chunk c;
		c.id.assign(reinterpret_cast<const char*>(&block[pos]), 4);
		// The size is taken as it stands, so split() needs an intact block. For the first chunk,
		// size 4 moves pos from 0 to 12.
		const uint32_t size = rizi::be::read_u32(&block[pos + 4]);
		c.data.assign(block.begin() + long(pos + 8), block.begin() + long(pos + 8 + size));
		chunks.push_back(c);
		pos += 8 + size;
	}
	return chunks;
}

Bytes without(const Bytes& block, const std::string& id)
{
	std::vector<Chunk> chunks = split(block);
	std::vector<Chunk> kept;
	for (const Chunk& c : chunks) {
		if (c.id != id) {
			kept.push_back(c);
		}
	}
	return build(kept);
}

// The pointer goes straight into the vector and is valid until the vector grows. Callers
// dereference it directly, so the id must be present; with duplicates the first one is returned.
Chunk* find(std::vector<Chunk>& chunks, const std::string& id)
{
	for (Chunk& c : chunks) {
		if (c.id == id) {
			return &c;
		}
	}
	return nullptr;
}

class StateTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		make_distinct(src);
		block = write_state(src);
		before = write_state(dst);
	}
	bool dst_unchanged() { return write_state(dst) == before; }
	bool program_applied()
	{
		return dst.get_program_name() == "Screaming Lead"
		       && dst.get_param_ref(34).get_val_norm() == src.get_param_ref(34).get_val_norm();
	}
	bool bank_applied() { return std::string(dst._state.use_bank()[3].get_name()) == "Prog 3"; }

	FakeProc src;
	FakeProc dst;
	Bytes block;
	Bytes before;
};

}  // namespace

TEST_F(StateTest, LayoutOfTheBlock)
{
	ASSERT_EQ(STATE_SIZE, long(block.size()));
	EXPECT_EQ(STATE_SIZE, StateChunk::get_max_size());
	EXPECT_EQ(0, std::memcmp(&block[0], "PIID\0\0\0\x04PDT2", 12));
	// The Sett data is 12 + 64 + 400 + 48 = 524 bytes, and the Bank data is 8 + 12 * 524 = 6296.
	EXPECT_EQ(0, std::memcmp(&block[OFS_SETT], "Sett\0\0\x02\x0c", 8));  // 524
	EXPECT_EQ(0, std::memcmp(&block[OFS_BANK], "Bank\0\0\x18\x98", 8));  // 6296
	EXPECT_EQ(0, std::memcmp(&block[OFS_ZOMI], "Zomi\0\0\0\x20", 8));
	EXPECT_EQ(0, std::memcmp(&block[OFS_MISC], "Misc\0\0\0\x20", 8));

	// Current program: flags 0, name field 64, 100 values, 48 extra bytes, the name.
	const unsigned char* sett = &block[OFS_SETT + 8];
	EXPECT_EQ(0, rizi::be::read_s32(sett));
	EXPECT_EQ(64, rizi::be::read_s16(sett + 4));
	EXPECT_EQ(100, rizi::be::read_s16(sett + 6));
	EXPECT_EQ(48, rizi::be::read_s32(sett + 8));
	EXPECT_STREQ("Screaming Lead", reinterpret_cast<const char*>(sett + 12));
	EXPECT_EQ(src.get_param_ref(99).get_val_norm(), rizi::be::read_f32(sett + 76 + 4 * 99));
	// 476 is 12 bytes of counts, 64 of name and 100 values of 4 bytes. The extra bytes open with a
	// 12-byte PIID chunk of their own, so VERS follows at 12 and its data at 20.
	EXPECT_EQ(0, std::memcmp(sett + 476, "PIID", 4));
	EXPECT_EQ(0, std::memcmp(sett + 476 + 12, "VERS", 4));

	const unsigned char* bank = &block[OFS_BANK + 8];
	EXPECT_EQ(12, rizi::be::read_s32(bank));
	EXPECT_EQ(524, rizi::be::read_s32(bank + 4));

	const unsigned char* zomi = &block[OFS_ZOMI + 8];
	EXPECT_EQ(0.5f, rizi::be::read_f32(zomi + 0));
	EXPECT_EQ(-1, rizi::be::read_s16(zomi + 4));
	EXPECT_EQ(6, rizi::be::read_s16(zomi + 6));
	EXPECT_EQ(-2, rizi::be::read_s16(zomi + 8));
	EXPECT_EQ(2.0f, rizi::be::read_f32(zomi + 12));

	const unsigned char* misc = &block[OFS_MISC + 8];
	EXPECT_EQ(1u, rizi::be::read_u32(misc + 0));
	EXPECT_EQ(1u, rizi::be::read_u32(misc + 4));
	EXPECT_EQ(1, misc[12]);  // 0.5 shows the display
	EXPECT_EQ(0, misc[13]);  // 0.49 does not
}

TEST_F(StateTest, PaddingIsZeroWhateverTheBufferHeld)
{
	// block was written into a zeroed buffer; with 0xAA underneath, a byte the writer skipped
	// would differ.
	EXPECT_EQ(block, write_state(src, 0xAA));
	// The gaps: after the name, Zomi bytes 10..11 and 16..31, Misc bytes 8..11 and 14..31.
	const unsigned char* zomi = &block[OFS_ZOMI + 8];
	EXPECT_EQ(0, zomi[10]);
	EXPECT_EQ(0, zomi[31]);
	EXPECT_EQ(0, block[OFS_SETT + 8 + 12 + 63]);
	EXPECT_EQ(0, block[OFS_SETT + 8 + 12 + 40]);
}

TEST_F(StateTest, RoundTripGivesTheSameBlockByteForByte)
{
	ASSERT_EQ(0, read_state(dst, block));
	EXPECT_EQ(block, write_state(dst));
	EXPECT_EQ("Screaming Lead", dst.get_program_name());
	EXPECT_EQ(-1.0, dst.hidden(1));
	EXPECT_EQ(6.0, dst.hidden(0));
	EXPECT_EQ(-2.0, dst.hidden(2));
	EXPECT_EQ(0.5, dst.hidden(3));
	EXPECT_EQ(2.0, dst.hidden(4));
	// The display settings are stored as one byte each, so 0.5 returns as 1.0 and 0.49 as 0.0, yet
	// both write the same byte again.
	EXPECT_EQ(1.0, dst.hidden(5));
	EXPECT_EQ(0.0, dst.hidden(6));
	EXPECT_TRUE(dst._oversampling_flag);
	EXPECT_EQ(7, dst._state.use_bank()[7].get_flags());
	// The bank goes to the host (editor and the audio thread's hand-over), once.
	ASSERT_EQ(1u, dst._host._bank_arr.size());
	EXPECT_STREQ("Prog 11", dst._host._bank_arr[0][11].get_name());
	// The size never changes.
	EXPECT_EQ(STATE_SIZE, dst._state.get_object_size());
}

TEST_F(StateTest, ChunkOrderAndForeignChunksDoNotMatter)
{
	std::vector<Chunk> chunks = split(block);
	// The order is Misc, a foreign chunk, Bank, PIID, an empty foreign chunk, Zomi, Sett, so even
	// the identity is not first. The rewritten block must have the standard order and no foreign
	// chunks.
	std::vector<Chunk> shuffled = {chunks[4], {"XTRA", Bytes(6, 7)}, chunks[2], chunks[0], {"Note", Bytes()}, chunks[3], chunks[1]};
	ASSERT_EQ(0, read_state(dst, build(shuffled)));
	EXPECT_EQ(block, write_state(dst));
}

// The table fixes the order in which a read takes effect: identity and duplicates, then the
// program, the bank, the Misc version, the Zomi values and last the oversampling flag. A later
// failure keeps what earlier stages applied, so a missing Zomi (-5) leaves program and bank in
// place. Codes -3 and -4 have more than one cause: a repeated chunk or a bank not of 12 programs
// for -3, an unrecognised identity or Misc version 2 for -4.
TEST_F(StateTest, ReaderCodesAndWhatEachLeaves)
{
	std::vector<Chunk> chunks = split(block);
	struct Case {
		const char* what;
		Bytes data;
		int code;
		bool program;  // current program applied
		bool bank;  // bank adopted (and handed to the host)
		bool hidden;  // Cordovan values applied
		bool misc;  // oversampling applied
	};
	auto with_misc_version = [&](uint32_t v) {
		std::vector<Chunk> c = chunks;
		rizi::be::write_u32(find(c, "Misc")->data.data(), v);
		return build(c);
	};
	auto with_bank_of = [&](int n) {
		rizi::BankManager b(n);
		for (int p = 0; p < n; ++p) {
			// Wraps around, so a 13th program repeats program 0. The chunk itself is well formed
			// (8 + 13 * 524 = 6820 bytes), which leaves the count as the one reason for refusal.
			b[p] = src._state.use_bank()[p % 12];
		}
		std::vector<Chunk> c = chunks;
		find(c, "Bank")->data.assign(size_t(b.get_object_size()), 0);
		b.write_to_memory(find(c, "Bank")->data.data());
		return build(c);
	};
	auto with_id = [&](size_t index, const char* id) {
		std::vector<Chunk> c = chunks;
		c[index].id = id;
		return build(c);
	};
	auto twice = [&](const char* id) {
		std::vector<Chunk> c = chunks;
		c.push_back(*find(c, id));
		return build(c);
	};
	Bytes other_plugin = block;
	std::memcpy(&other_plugin[8], "ABCD", 4);

	const Case cases[] = {
		{"7 bytes", Bytes(block.begin(), block.begin() + 7), -4, false, false, false, false},
		{"another plug-in", other_plugin, -4, false, false, false, false},
		{"no identity", with_id(0, "QIID"), -4, false, false, false, false},
		{"identity twice", twice("PIID"), -3, false, false, false, false},
		{"bank twice", twice("Bank"), -3, false, false, false, false},
		{"Sett twice", twice("Sett"), -3, false, false, false, false},
		{"no Sett", without(block, "Sett"), -1, false, false, false, false},
		{"no Bank", without(block, "Bank"), -2, true, false, false, false},
		{"bank of 11", with_bank_of(11), -3, true, false, false, false},
		{"bank of 13", with_bank_of(13), -3, true, false, false, false},
		{"Misc version 2", with_misc_version(2), -4, true, true, false, false},
		{"Misc version 0", with_misc_version(0), 0, true, true, true, true},
		{"no Zomi", without(block, "Zomi"), -5, true, true, false, false},
		{"no Misc", without(block, "Misc"), -6, true, true, true, false},
	};
	for (const Case& c : cases) {
		FakeProc proc;
		const Bytes start = write_state(proc);
		EXPECT_EQ(c.code, read_state(proc, c.data)) << c.what;
		EXPECT_EQ(c.program, proc.get_program_name() == "Screaming Lead") << c.what;
		EXPECT_EQ(c.bank, std::string(proc._state.use_bank()[3].get_name()) == "Prog 3") << c.what;
		EXPECT_EQ(c.bank ? 1u : 0u, proc._host._bank_arr.size()) << c.what;
		EXPECT_EQ(c.hidden, proc.hidden(4) == 2.0) << c.what;
		EXPECT_EQ(c.misc, proc._nbr_oversampling_sets == 1) << c.what;
		// The cases that leave the program alone apply nothing at all, so here the whole state can
		// be compared.
		if (!c.program) {
			EXPECT_EQ(start, write_state(proc)) << c.what;
		}
		EXPECT_EQ(STATE_SIZE, proc._state.get_object_size()) << c.what;
	}
}

TEST_F(StateTest, RefusedCurrentProgramThrowsWithNothingChanged)
{
	std::vector<Chunk> chunks = split(block);
	// Version 1 in the current program's extra bytes (offset 476 + 20).
	rizi::be::write_u32(find(chunks, "Sett")->data.data() + 476 + 20, 1);
	// A wrong version is found when the program is applied, so it arrives as an exception instead
	// of a code, and it has to come before the first value is written.
	try {
		read_state(dst, build(chunks));
		FAIL() << "no exception";
	} catch (const std::runtime_error& e) {
		EXPECT_STREQ("VortiganDsp::apply_program_full () : wrong preset version.", e.what());
	}
	EXPECT_TRUE(dst_unchanged());
	EXPECT_EQ("Init", dst.get_program_name());
}

TEST_F(StateTest, DamagedChunksAreRefusedBeforeAnythingChanges)
{
	std::vector<Chunk> chunks = split(block);
	struct Case {
		const char* what;
		int code;
		void (*damage)(std::vector<Chunk>&);
	};
	// Unlike the missing chunks above, malformed ones are refused before any stage applies, so
	// even a short Misc (-6) leaves the program untouched. Some numbers: 13 programs need 6820
	// bytes where 6296 exist; 100 extra bytes make the program at index 5 take 576 bytes in a
	// stride of 524; 0x7FC00000 is a NaN and 0x7F800000 is infinity.
	const Case cases[] = {
		{"Sett image longer than its chunk", -1, [](std::vector<Chunk>& c) { find(c, "Sett")->data.resize(500); }},
		{"Sett with bytes after the image", -1, [](std::vector<Chunk>& c) { find(c, "Sett")->data.resize(530, 0); }},
		{"Sett value not a number", -1, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Sett")->data.data() + 76 + 40, 0x7FC00000u); }},
		{"Sett value count negative", -1, [](std::vector<Chunk>& c) { rizi::be::write_s16(find(c, "Sett")->data.data() + 6, -5); }},
		{"Sett extra count huge", -1, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Sett")->data.data() + 8, 0x7FFFFFF0u); }},
		{"bank count larger than the data", -2, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Bank")->data.data(), 13); }},
		{"bank count huge", -2, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Bank")->data.data(), 0x7FFFFFFFu); }},
		{"bank stride huge", -2, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Bank")->data.data() + 4, 0x40000000u); }},
		{"bank program longer than its stride", -2, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Bank")->data.data() + 8 + 524 * 5 + 8, 100); }},
		{"bank value not a number", -2, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Bank")->data.data() + 8 + 524 * 2 + 76, 0x7F800000u); }},
		{"Zomi of 30 bytes", -5, [](std::vector<Chunk>& c) { find(c, "Zomi")->data.resize(30); }},
		{"Zomi time not a number", -5, [](std::vector<Chunk>& c) { rizi::be::write_u32(find(c, "Zomi")->data.data() + 12, 0x7FC00000u); }},
		{"Misc of 30 bytes", -6, [](std::vector<Chunk>& c) { find(c, "Misc")->data.resize(30); }},
		{"Misc of 2 bytes", -6, [](std::vector<Chunk>& c) { find(c, "Misc")->data.resize(2); }},
	};
	for (const Case& c : cases) {
		std::vector<Chunk> damaged = chunks;
		c.damage(damaged);
		FakeProc proc;
		const Bytes start = write_state(proc);
		EXPECT_EQ(c.code, read_state(proc, build(damaged))) << c.what;
		EXPECT_EQ(start, write_state(proc)) << c.what;
		EXPECT_TRUE(proc._host._bank_arr.empty()) << c.what;
	}

	// Size fields that point past the end, wrap, or are odd.
	const struct {
		// Position of a chunk's size field, right after its four-byte id. 0xFFFFFFF8 plus the
		// 8-byte header is 0 in 32 bits; 34 for Misc reaches 2 bytes past the end; 6297 or 31
		// would put the next header one byte late or early.
		long offset;
		uint32_t size;
	} sizes[] = {
		{OFS_SETT + 4, 0xFFFFFFF8u}, {OFS_SETT + 4, 0x80000000u}, {OFS_BANK + 4, 6297}, {OFS_MISC + 4, 34}, {OFS_ZOMI + 4, 31}, {4, 0xFFFFFFFFu}};
	for (const auto& s : sizes) {
		Bytes b = block;
		rizi::be::write_u32(&b[size_t(s.offset)], s.size);
		FakeProc proc;
		const Bytes start = write_state(proc);
		EXPECT_EQ(-1, read_state(proc, b)) << s.offset << " " << s.size;
		EXPECT_EQ(start, write_state(proc));
	}
}

TEST_F(StateTest, SizedWriterRefusesASmallBuffer)
{
	Bytes buf(size_t(STATE_SIZE - 1), 0x55);
	EXPECT_EQ(-1, src._state.write_to_memory(buf.data(), long(buf.size())));
	// A refused call must leave the buffer as it was, so the size has to be checked before the
	// first byte is written.
	for (unsigned char b : buf) {
		ASSERT_EQ(0x55, b);
	}
}

TEST_F(StateTest, BankFromTheAudioThreadIsWhatTheNextStateCarries)
{
	rizi::BankManager played = src._state.use_bank();
	played[0].set_name("Loaded On Stage");
	dst._state.publish_bank_from_audio(played);
	EXPECT_STREQ("Loaded On Stage", dst._state.use_bank()[0].get_name());
	EXPECT_EQ(STATE_SIZE, dst._state.get_object_size());

	// A bank the state cannot carry is not offered.
	rizi::BankManager odd(5);
	// A dropped bank shows by the earlier name still being in place; set_bank() reports the same
	// refusal as false. Taking a bank without exactly 12 programs would break the fixed state
	// size.
	dst._state.publish_bank_from_audio(odd);
	EXPECT_STREQ("Loaded On Stage", dst._state.use_bank()[0].get_name());
	EXPECT_FALSE(dst._state.set_bank(odd));
	EXPECT_EQ(STATE_SIZE, dst._state.get_object_size());
}

TEST_F(StateTest, TruncatedBlocksAreRefusedUnchanged)
{
	// Cuts inside a chunk's data: the chunk's size then points past the end.
	const struct {
		long from;
		long to;
	} regions[] = {
		{OFS_SETT + 8, OFS_BANK}, {OFS_BANK + 8, OFS_ZOMI}, {OFS_ZOMI + 8, OFS_MISC}, {OFS_MISC + 8, STATE_SIZE}};
	for (const auto& r : regions) {
		// Stops short of r.to, because a cut exactly between chunks leaves whole chunks and gives
		// a missing-chunk code instead. The long regions are sampled in steps of 37, the 32-byte
		// ones byte by byte.
		for (long len = r.from + 1; len < r.to; len += (r.to - r.from > 200) ? 37 : 1) {
			FakeProc proc;
			const Bytes start = write_state(proc);
			const Bytes cut(block.begin(), block.begin() + len);
			ASSERT_EQ(-1, read_state(proc, cut)) << len;
			ASSERT_EQ(start, write_state(proc)) << len;
		}
	}
	// Too short for one chunk header, so no identity can be found; length 0 also passes a null
	// pointer.
	for (long len = 0; len < 8; ++len) {
		ASSERT_EQ(-4, read_state(dst, Bytes(block.begin(), block.begin() + len))) << len;
	}
	EXPECT_TRUE(dst_unchanged());
}

TEST_F(StateTest, BitFlippedAndRandomBlocksNeverBreakTheState)
{
	// Whatever a read returns, the processor keeps a state that writes in the announced size
	// and reads back whole.
	std::mt19937 rng(1234);
	const int known[] = {0, -1, -2, -3, -4, -5, -6};
	// An ASSERT inside a lambda leaves only the lambda, so the trial loop carries on after a
	// failure here.
	auto check_consistent = [&](FakeProc& proc, const char* what, int trial) {
		const Bytes again = write_state(proc);
		ASSERT_EQ(STATE_SIZE, long(again.size())) << what << trial;
		FakeProc copy;
		ASSERT_EQ(0, read_state(copy, again)) << what << trial;
		ASSERT_EQ(again, write_state(copy)) << what << trial;
	};
	for (int trial = 0; trial < 300; ++trial) {
		Bytes b = block;
		const int nbr_flips = 1 + int(rng() % 4);
		for (int f = 0; f < nbr_flips; ++f) {
			// Most flips in the headers and counts, where they hurt most.
			size_t pos = (rng() % 2 == 0)
			                 ? size_t(rng() % b.size())
			                 : size_t((std::vector<long>{0, 4, OFS_SETT + 4, OFS_SETT + 12, OFS_BANK + 4, OFS_BANK + 8,
			                                             OFS_BANK + 12, OFS_BANK + 16, OFS_BANK + 20, OFS_ZOMI + 4,
			                                             OFS_MISC + 4, OFS_MISC + 8})[rng() % 12]
			                          + rng() % 4);
			b[pos] ^= static_cast<unsigned char>(1u << (rng() % 8));
		}
		FakeProc proc;
		int ret = 0;
		try {
			ret = read_state(proc, b);
		} catch (const std::runtime_error&) {
			// A flip in the current program's version can make the read throw. That is an accepted
			// outcome, so it counts as 0 and the state still goes through the consistency check.
			ret = 0;
		}
		ASSERT_NE(std::end(known), std::find(std::begin(known), std::end(known), ret)) << ret;
		check_consistent(proc, "flip ", trial);
	}
	for (int trial = 0; trial < 200; ++trial) {
		Bytes b(size_t(rng() % 8000), 0);
		for (auto& x : b) {
			x = static_cast<unsigned char>(rng());
		}
		if (trial % 2 == 0 && b.size() >= 12) {
			std::memcpy(b.data(), "PIID\0\0\0\x04PDT2", 12);  // get past the identity test
		}
		FakeProc proc;
		const Bytes start = write_state(proc);
		const int ret = read_state(proc, b);
		// Random bytes have no realistic chance of forming a valid Sett chunk, so the read must
		// end with one of these three codes and change nothing.
		ASSERT_TRUE(ret == -1 || ret == -3 || ret == -4) << ret;
		ASSERT_EQ(start, write_state(proc));
	}
}

TEST_F(StateTest, OlderProgramAndBankInAStateAreConverted)
{
	// A state whose current program and bank programs have no extra bytes (older layout).
	rizi::ProgramSlot old_prog;
	old_prog.set_name("Old Current");
	old_prog.set_nbr_param(100);
	for (int i = 0; i < 100; ++i) {
		old_prog[i] = 0.5f;
	}
	// The old selector runs from 0 to 81, so this is position 28, which becomes 51 of 150. The
	// last old position, 81, becomes 127. Values that are no such selector, like parameter 36,
	// pass unchanged.
	old_prog[35] = 28.0f / 81.0f;
	rizi::BankManager old_bank(12);
	for (int p = 0; p < 12; ++p) {
		old_bank[p] = old_prog;
		old_bank[p].set_name("Old " + std::to_string(p));
		old_bank[p][52] = 81.0f / 81.0f;
	}
	std::vector<Chunk> chunks = split(block);
	// Without extra bytes a program takes 476 bytes instead of 524; build() below writes the
	// matching size fields.
	Bytes sett(size_t(old_prog.get_object_size()), 0);
	old_prog.write_to_memory(sett.data());
	find(chunks, "Sett")->data = sett;
	Bytes bank(size_t(old_bank.get_object_size()), 0);
	old_bank.write_to_memory(bank.data());
	find(chunks, "Bank")->data = bank;

	ASSERT_EQ(0, read_state(dst, build(chunks)));
	EXPECT_EQ("Old Current", dst.get_program_name());
	EXPECT_EQ(float(51.0 / 150.0), dst.get_param_ref(35).get_val_norm());
	EXPECT_EQ(0.5f, dst.get_param_ref(36).get_val_norm());
	const rizi::BankManager& b = dst._state.use_bank();
	EXPECT_EQ(48, b[4].get_extra_byte_size());
	EXPECT_EQ(float(127.0 / 150.0), b[4][52]);
	EXPECT_EQ(float(51.0 / 150.0), b[4][35]);
	// And the next state is of the current shape.
	const Bytes again = write_state(dst);
	EXPECT_EQ(STATE_SIZE, long(again.size()));
}

TEST_F(StateTest, ApplyingTheProcessorsOwnProgramChangesAndNotifiesNothing)
{
	rizi::ProgramSlot prog;
	src.get_program(prog);
	const int notified = src.get_nbr_notified();
	VortiganState::apply_program(src, prog, false, "VortiganDsp::apply_program_full ()");
	EXPECT_EQ(notified, src.get_nbr_notified());

	// A value change notifies exactly that parameter's listener.
	prog[50] = 0.123f;
	VortiganState::apply_program(src, prog, false, "VortiganDsp::apply_program_full ()");
	EXPECT_EQ(notified + 1, src.get_nbr_notified());
	EXPECT_EQ(0.123f, src.get_param_ref(50).get_val_norm());
}

TEST_F(StateTest, MorphableOnlyLeavesBypassSoloMuteAndMastersAlone)
{
	rizi::ProgramSlot prog;
	dst.get_program(prog);
	const int fixed[] = {1, 2, 3, 4, 46, 47, 63, 64, 80, 81, 97, 98};
	std::vector<float> before_arr;
	for (int i : fixed) {
		before_arr.push_back(dst.get_param_ref(i).get_val_norm());
		// Moves the value across 0.5, so it differs from the one held and a stray write would
		// show.
		prog[i] = (prog[i] > 0.5f) ? 0.0f : 1.0f;
	}
	prog[5] = 1.0f;  // "Stereo link" is morphable
	dst.set_program(prog);
	for (size_t k = 0; k < before_arr.size(); ++k) {
		EXPECT_EQ(before_arr[k], dst.get_param_ref(fixed[k]).get_val_norm()) << fixed[k];
	}
	EXPECT_EQ(1.0f, dst.get_param_ref(5).get_val_norm());

	// A refused program throws with the morphable variant's name, nothing changed.
	rizi::ProgramSlot bad = prog;
	bad.set_nbr_param(99);
	try {
		dst.set_program(bad);
		FAIL() << "no exception";
	} catch (const std::runtime_error& e) {
		EXPECT_STREQ("VortiganDsp::apply_program_morphable_only () : wrong preset version.", e.what());
	}
}

TEST_F(StateTest, ProgramValuesThatAreNoNumbersOrOutOfRangeAreKeptSafe)
{
	rizi::ProgramSlot prog;
	dst.get_program(prog);
	const float keep = dst.get_param_ref(34).get_val_norm();
	// A NaN leaves the parameter as it was, while numbers outside 0 to 1 are clamped: 7.5 to 1 and
	// -0.2 to 0.
	prog[34] = std::nanf("");
	prog[35] = 7.5f;  // far beyond the selector
	prog[42] = -0.2f;  // a pan moved beyond the left end
	VortiganState::apply_program(dst, prog, false, "VortiganDsp::apply_program_full ()");
	EXPECT_EQ(keep, dst.get_param_ref(34).get_val_norm());
	EXPECT_EQ(1.0f, dst.get_param_ref(35).get_val_norm());
	EXPECT_EQ(0.0f, dst.get_param_ref(42).get_val_norm());
	// A parameter that holds no number is always rewritten.
	const float old = dst.get_param_ref(60).get_val_norm();
	// Ordering comparisons with NaN are false, so a write made only when the difference exceeds
	// some amount would leave it in place for good. prog[60] equals the value held before, so
	// nothing but the NaN calls for this write.
	dst.get_param_ref(60).set_val_norm(std::nanf(""));
	prog[60] = old;
	VortiganState::apply_program(dst, prog, false, "VortiganDsp::apply_program_full ()");
	EXPECT_EQ(old, dst.get_param_ref(60).get_val_norm());
}
