// A few thousand random, damaged and truncated apic2 resources: every one is either refused
// with one of the reader's own texts or read and drawn without leaving its bytes (run it
// under AddressSanitizer to see the latter).
#include "reviru_pic/ApicExercise.h"
#include "reviru_pic/ApicWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// A well-formed resource of random kind and size, blocks in random order and places.
std::string random_valid(std::mt19937& rng)
{
	std::uniform_int_distribution<int> pick(0, 1 << 30);
	static const uint32_t kinds[5][2] = {{0, 8}, {0, 24}, {1, 8}, {1, 24}, {2, 0}};
	const auto& kind = kinds[pick(rng) % 5];
	pic_test::ApicHeader h;
	h.platform = uint32_t(pick(rng)) | 1u;
	h.type = kind[0];
	h.depth = kind[1];
	h.width = pick(rng) % 9;
	h.height = pick(rng) % 7;
	const int bpp = (h.depth == 24) ? 4 : (h.type == 1 ? 2 : 1);
	const size_t n = size_t(h.width * h.height);
	h.nbr_colors = (h.depth == 8) ? uint32_t(1 + pick(rng) % 256) : uint32_t(pick(rng));
	std::string pix(n * size_t(bpp), '\0');
	for (size_t i = 0; i < pix.size(); ++i) {
		const bool index = (h.depth == 8) && (i % size_t(bpp) == 0);
		pix[i] = char(index ? pick(rng) % int(h.nbr_colors) : pick(rng) & 255);
	}
	std::string pal;
	if (h.depth == 8) {
		for (uint32_t i = 0; i < h.nbr_colors * 4; ++i) pal += char(pick(rng) & 255);
	}
	const uint32_t gap = uint32_t(pick(rng) % 5);
	if (pick(rng) % 2 == 0 || pal.empty()) {
		h.pix_offset = 36 + gap;
		h.pal_offset = uint32_t(h.pix_offset + pix.size() + size_t(pick(rng) % 3));
	} else {
		h.pal_offset = 36 + gap;
		h.pix_offset = uint32_t(h.pal_offset + pal.size() + size_t(pick(rng) % 3));
	}
	if (h.depth != 8) h.pal_offset = uint32_t(pick(rng));
	return pic_test::make_apic(h, pix, pal, size_t(pick(rng) % 3));
}

}  // namespace

TEST(ApicRandom, OnlyTheReadersErrorsNeverACrash)
{
	std::mt19937 rng(20240611);
	std::uniform_int_distribution<int> pick(0, 1 << 30);
	std::map<std::string, int> outcomes;
	int accepted = 0;
	const auto feed = [&](const std::string& bytes) {
		// A copy of exactly the resource's length, so that any read past it is caught.
		std::vector<uint8_t> exact(bytes.begin(), bytes.end());
		const std::string r = pic_test::exercise_apic(exact.empty() ? nullptr : exact.data(), exact.size());
		if (r.empty())
			++accepted;
		else
			++outcomes[r];
	};
	for (int i = 0; i < 1500; ++i) {
		const std::string valid = random_valid(rng);
		feed(valid);
		// Truncated anywhere.
		feed(valid.substr(0, size_t(pick(rng)) % (valid.size() + 1)));
		// One header word replaced: small values, limits, or random bits.
		std::string damaged = valid;
		static const uint32_t specials[] = {0, 1, 2, 3, 8, 24, 35, 36, 37, 255, 256, 257, 0x7FFFFFFF, 0x80000000u,
		                                    0xFFFFFFFFu, 0xFFFFFFF0u};
		const uint32_t v = (pick(rng) % 2 == 0) ? specials[pick(rng) % 16] : uint32_t(pick(rng)) * 7u;
		pic_test::put_word(damaged, size_t(pick(rng) % 9) * 4, v);
		feed(damaged);
		// Pixel or palette bytes damaged: palette indexes may leave the palette.
		std::string noisy = valid;
		for (int k = 0; k < 3 && noisy.size() > 36; ++k) {
			noisy[36 + size_t(pick(rng)) % (noisy.size() - 36)] = char(pick(rng) & 255);
		}
		feed(noisy);
	}
	for (int i = 0; i < 500; ++i) {
		std::string junk(size_t(pick(rng) % 120), '\0');
		for (char& c : junk) c = char(pick(rng) & 255);
		if (junk.size() >= 8 && pick(rng) % 2 == 0) pic_test::put_word(junk, 4, 36);
		feed(junk);
	}
	EXPECT_GT(accepted, 1500);
	// Every rule was met at least once.
	EXPECT_EQ(13u, outcomes.size());
	for (const auto& o : outcomes) EXPECT_TRUE(pic_test::is_reader_error(o.first)) << o.first;
}
