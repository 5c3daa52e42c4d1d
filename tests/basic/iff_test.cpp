/*
 * Checks the chunk layout: a 4-byte id, a 4-byte size with the highest byte first, then the data.
 * IffChunk::at() lays a chunk over raw bytes, the setters write the header, and jump_to_next()
 * uses the stored size to find the following chunk, so the size has to be set before a jump.
 */
#include "lib/basic/IffChunk.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(IffChunk, SizeIsBigEndian)
{
	unsigned char buf[16] = {0};
	basic::IffChunk* c = basic::IffChunk::at(buf + 1);  // any byte, no alignment
	c->set_id("PIID");
	c->set_size(0x01020304);
	EXPECT_EQ(0, std::memcmp(buf + 1, "PIID", 4));
	EXPECT_EQ(1, buf[5]);
	EXPECT_EQ(2, buf[6]);
	EXPECT_EQ(3, buf[7]);
	EXPECT_EQ(4, buf[8]);
	EXPECT_EQ(0x01020304u, c->get_size());
	c->set_size(0xFFFFFFFFl);
	EXPECT_EQ(0xFFFFFFFFu, c->get_size());
}

TEST(IffChunk, JumpToNextWithAlignment)
{
	unsigned char buf[64] = {0};
	basic::IffChunk* c = basic::IffChunk::at(buf);
	c->set_size(5);
	EXPECT_EQ(buf + 8, c->get_data());
	EXPECT_EQ(static_cast<void*>(buf + 8), static_cast<void*>(c->get_nested_chunk()));
	// The data size is rounded up, not the whole offset: size 5 at alignment 16 gives 8 + 16 = 24,
	// where rounding 13 would give 16.
	struct {
		int align;
		long offset;
	} const cases[] = {{1, 13}, {2, 14}, {4, 16}, {8, 16}, {16, 24}};
	for (const auto& k : cases) {
		EXPECT_EQ(static_cast<void*>(buf + k.offset), static_cast<void*>(c->jump_to_next(k.align))) << k.align;
	}
	EXPECT_EQ(5, c->compute_aligned_size(1));
	EXPECT_EQ(8, c->compute_aligned_size(4));

	c->set_size(0);
	// A chunk without data ends right after its 8-byte header.
	EXPECT_EQ(static_cast<void*>(c->get_data()), static_cast<void*>(c->jump_to_next(1)));
	EXPECT_EQ(static_cast<void*>(buf + 8), static_cast<void*>(c->jump_to_next(1)));

	const basic::IffChunk* cc = c;
	EXPECT_EQ(buf + 8, cc->get_data());
}

TEST(IffChunk, CompareIdIsCaseSensitive)
{
	unsigned char buf[8] = {0};
	basic::IffChunk* c = basic::IffChunk::at(buf);
	c->set_id(reinterpret_cast<const unsigned char*>("Bank"));
	EXPECT_TRUE(c->compare_id("Bank"));
	EXPECT_FALSE(c->compare_id("BANK"));
	EXPECT_FALSE(c->compare_id("bank"));
}

TEST(IffChunk, WalkSequenceWithoutPadding)
{
	unsigned char buf[64];
	unsigned char* p = buf;
	const char* ids[] = {"PIID", "Sett", "Bank"};
	const long sizes[] = {3, 0, 5};
	for (int k = 0; k < 3; ++k) {
		basic::IffChunk* c = basic::IffChunk::at(p);
		c->set_id(ids[k]);
		c->set_size(sizes[k]);
		std::memset(c->get_data(), 'a' + k, size_t(sizes[k]));
		p = reinterpret_cast<unsigned char*>(c->jump_to_next(1));
	}
	const long total = long(p - buf);
	// Three headers of 8 bytes plus 3 + 0 + 5 data bytes make 32.
	EXPECT_EQ(8 * 3 + 8, total);

	const unsigned char* q = buf;
	int k = 0;
	// A whole header must be left before it may be read; the walk ends with q at buf + total.
	while (buf + total - q >= 8) {
		const basic::IffChunk* c = basic::IffChunk::at(q);
		EXPECT_TRUE(c->compare_id(ids[k]));
		EXPECT_EQ(uint32_t(sizes[k]), c->get_size());
		q = reinterpret_cast<const unsigned char*>(c->jump_to_next(1));
		++k;
	}
	EXPECT_EQ(3, k);
}

}  // namespace
