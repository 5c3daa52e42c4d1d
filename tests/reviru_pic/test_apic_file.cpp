// The apic2 reader: each rule in its order with its text, what it accepts at the limits, and
// the pointers it hands out.
#include "reviru_pic/ApicWriter.h"

#include "lib/reviru/ApicFile.h"

#include <gtest/gtest.h>

#include <functional>

using pic_test::ApicHeader;
using pic_test::make_apic;
using reviru::ApicFile;

namespace {

// A valid 2 x 2 paletted picture: pixels at 36, a palette of 4 colours after them.
ApicHeader base_8()
{
	// The values sit on the limits: 2 x 2 one-byte pixels from 36 end at 40, where the palette
	// starts, and 4 colours of 4 bytes end at 56, the length of the resource. Moving the palette
	// offset to 41 or lowering the count to 3 is then enough to break a rule.
	ApicHeader h;
	h.type = 0;
	h.depth = 8;
	h.width = 2;
	h.height = 2;
	h.nbr_colors = 4;
	h.pix_offset = 36;
	h.pal_offset = 40;
	return h;
}

// 56 bytes: pixels 0, 1, 2, 3 at 36, palette entries of bytes 1 at 40.
std::string base_bytes(const ApicHeader& h)
{
	// The explicit length 4 is needed because the literal starts with a zero byte, which would
	// otherwise end the string at once. The pixel values go up to 3, the highest index four
	// colours allow.
	return make_apic(h, std::string("\0\1\2\3", 4), std::string(16, '\1'));
}

// The valid resource with only its header changed.
std::function<std::string()> patch(std::function<void(ApicHeader&)> change)
{
	// The changed header replaces the first 36 bytes, and the blocks stay where they were. Handing
	// the pixels to make_apic with the changed header would move them along with the offset and
	// lengthen the resource, so pixel offset 53 would no longer run past the end. The change is
	// captured by value because the returned function outlives this call.
	return [change] {
		std::string bytes = base_bytes(base_8());
		ApicHeader h = base_8();
		change(h);
		const std::string header = make_apic(h, "");
		return header.substr(0, 36) + bytes.substr(36);
	};
}

std::string read_error(const std::string& bytes)
{
	// The constructor does the checking, so building the object is enough to get the error. The
	// name "pic" given here is the one the expected texts contain.
	return pic_test::error_of([&] { ApicFile f(bytes.data(), int32_t(bytes.size()), "pic"); });
}

struct Case {
	const char* what;
	// Called when the loop reaches the case. Most cases use patch(); those whose bytes differ
	// beyond the header bring a function of their own.
	std::function<std::string()> bytes;
	const char* error;  // after the name; "" when accepted
};

}  // namespace

// Cases with two bad values fix the order of the checks: with header size 37 and depth 16 the
// header text must win. Reordering the checks in the reader changes the result of such cases, even
// though the resource is refused either way.
TEST(ApicFile, RulesInOrderWithTheirTexts)
{
	const auto with = patch;
	// The huge values would wrap to something that fits in 32-bit arithmetic: 0x7FFFFFFF x
	// 0x7FFFFFFF leaves 1, 0x40000000 x 4 leaves 0, and palette offset 0xFFFFFFF0 plus 16 bytes
	// leaves 0. They must still be refused, so the reader's sums may not wrap. Pixel offset 52 is
	// accepted because 52 + 4 is exactly 56, and the palette bytes found there are all 1, a valid
	// index.
	const Case cases[] = {
		{"valid", with([](ApicHeader&) {}), ""},
		{"flag 1", with([](ApicHeader& h) { h.platform = 1; }), ""},
		{"flag 0", with([](ApicHeader& h) { h.platform = 0; }), "Wrong apic platform endian. Name = pic : 0"},
		{"flag 0 and header 35", with([](ApicHeader& h) { h.platform = 0; h.header_size = 35; }),
	     "Wrong apic platform endian. Name = pic : 0"},
		{"header 35", with([](ApicHeader& h) { h.header_size = 35; }), "Wrong apic header size. Name = pic"},
		{"header 37", with([](ApicHeader& h) { h.header_size = 37; }), "Wrong apic header size. Name = pic"},
		{"header 37 and depth 16", with([](ApicHeader& h) { h.header_size = 37; h.depth = 16; }),
	     "Wrong apic header size. Name = pic"},
		{"depth 16", with([](ApicHeader& h) { h.depth = 16; }), "Wrong apic depth. Name = pic"},
		{"depth 16 and width -1", with([](ApicHeader& h) { h.depth = 16; h.width = -1; }),
	     "Wrong apic depth. Name = pic"},
		{"width -1", with([](ApicHeader& h) { h.width = -1; }), "Apic width is negative. Name = pic"},
		{"width -1 and type 3", with([](ApicHeader& h) { h.width = -1; h.type = 3; }),
	     "Apic width is negative. Name = pic"},
		{"height -1", with([](ApicHeader& h) { h.height = -1; }), "Apic height is negative. Name = pic"},
		{"height -1 and 257 colours", with([](ApicHeader& h) { h.height = -1; h.nbr_colors = 257; }),
	     "Apic height is negative. Name = pic"},
		{"256 colours", [] {
			 // 256 colours take 1024 bytes, far more than the 16 in the base resource, so this
			 // case builds a full one. With the base bytes it would fail on the palette range
			 // instead of showing that 256 is an allowed count.
			 ApicHeader h = base_8();
			 h.nbr_colors = 256;
			 return make_apic(h, std::string("\0\1\2\3", 4), std::string(1024, '\1')); }, ""},
		{"257 colours", with([](ApicHeader& h) { h.nbr_colors = 257; }), "Apic nbr pal color out of range. Name = pic"},
		{"257 colours and type 3", with([](ApicHeader& h) { h.nbr_colors = 257; h.type = 3; }),
	     "Apic nbr pal color out of range. Name = pic"},
		{"type 3", with([](ApicHeader& h) { h.type = 3; }), "Wrong apic type. Name = pic"},
		{"type 0x80000000", with([](ApicHeader& h) { h.type = 0x80000000u; }), "Wrong apic type. Name = pic"},
		{"opaque depth 0", with([](ApicHeader& h) { h.depth = 0; }),
	     "Apic opaque type imcompatible with depht. Name = pic"},
		{"alpha depth 0", with([](ApicHeader& h) { h.type = 1; h.depth = 0; }),
	     "Apic alpha type imcompatible with depht. Name = pic"},
		{"mask depth 8", with([](ApicHeader& h) { h.type = 2; }), "Apic mask type imcompatible with depht. Name = pic"},
		{"mask depth 24", with([](ApicHeader& h) { h.type = 2; h.depth = 24; }),
	     "Apic mask type imcompatible with depht. Name = pic"},
		{"pixel offset 35", with([](ApicHeader& h) { h.pix_offset = 35; }), "Apic picture index out of range. Name = pic"},
		{"pixel block past the end", with([](ApicHeader& h) { h.pix_offset = 53; }),
	     "Apic picture index out of range. Name = pic"},
		{"pixel block ends at the end", with([](ApicHeader& h) { h.pix_offset = 52; }), ""},
		{"pixel offset 0xFFFFFFFF", with([](ApicHeader& h) { h.pix_offset = 0xFFFFFFFFu; }),
	     "Apic picture index out of range. Name = pic"},
		{"huge width and height", with([](ApicHeader& h) { h.width = 0x7FFFFFFF; h.height = 0x7FFFFFFF; }),
	     "Apic picture index out of range. Name = pic"},
		{"huge height, 24-bit", with([](ApicHeader& h) { h.depth = 24; h.width = 0x40000000; h.height = 4; }),
	     "Apic picture index out of range. Name = pic"},
		{"palette offset 35", with([](ApicHeader& h) { h.pal_offset = 35; }),
	     "Apic palette index out of range. Name = pic"},
		{"palette one byte past the end", with([](ApicHeader& h) { h.pal_offset = 41; }),
	     "Apic palette index out of range. Name = pic"},
		{"palette offset 0xFFFFFFF0", with([](ApicHeader& h) { h.pal_offset = 0xFFFFFFF0u; }),
	     "Apic palette index out of range. Name = pic"},
		{"palette before the pixels", with([](ApicHeader& h) { h.pal_offset = 36; h.pix_offset = 52; }), ""},
		{"palette index at the count", with([](ApicHeader& h) { h.nbr_colors = 3; }),
	     "Apic pixel color index out of range. Name = pic"},
		{"no palette colour at all", with([](ApicHeader& h) { h.nbr_colors = 0; }),
	     "Apic pixel color index out of range. Name = pic"},
		{"24-bit ignores count and palette offset", with([](ApicHeader& h) {
			 // One column of two 4-byte pixels runs from 36 to 44 and fits. The count and palette
			 // offset would both be refused at depth 8.
			 h.depth = 24; h.width = 1; h.nbr_colors = 1000; h.pal_offset = 0xFFFFFFFFu; }), ""},
		{"mask of depth 0", with([](ApicHeader& h) { h.type = 2; h.depth = 0; h.nbr_colors = 1000; }), ""},
		{"width 0, pixel offset at the end", with([](ApicHeader& h) { h.width = 0; h.pix_offset = 56; }), ""},
		{"height 0, pixel offset past the end", with([](ApicHeader& h) { h.height = 0; h.pix_offset = 57; }),
	     "Apic picture index out of range. Name = pic"},
		{"shorter than a header", [] { return base_bytes(base_8()).substr(0, 35); },
	     "Wrong apic header size. Name = pic"},
		{"empty", [] { return std::string(); }, "Wrong apic header size. Name = pic"},
	};
	for (const Case& c : cases) {
		const std::string bytes = c.bytes();
		// An empty expected text means acceptance and becomes the words error_of returns when
		// nothing is thrown. A mismatch does not stop the loop, so one run reports each failing
		// case by its label.
		EXPECT_EQ(*c.error == '\0' ? std::string("no exception") : std::string(c.error), read_error(bytes)) << c.what;
	}
}

TEST(ApicFile, AlphaPaletteIndexesAreCheckedToo)
{
	// AlphaP pixels: the index is the first byte; alpha 200 must not count as an index.
	ApicHeader h = base_8();
	h.type = 1;
	// Four pixels of two bytes end at 36 + 8 = 44, so the palette moves up from 40.
	h.pal_offset = 44;
	EXPECT_EQ("no exception", read_error(make_apic(h, std::string("\0\xC8\1\xC8\2\xC8\3\xC8", 8), std::string(16, 'p'))));
	// The third index is now 4, equal to the colour count and so the first value out of range.
	EXPECT_EQ("Apic pixel color index out of range. Name = pic",
	          read_error(make_apic(h, std::string("\0\xC8\1\xC8\4\xC8\3\xC8", 8), std::string(16, 'p'))));
}

TEST(ApicFile, GettersPointIntoTheResource)
{
	ApicHeader h = base_8();
	h.type = 1;
	h.width = 3;
	h.height = 1;
	h.pal_offset = 36;
	// The palette fills 36 to 52 and the pixels follow. With this order, a reader that assumed
	// pixels right after the header would return the wrong pointers below.
	h.pix_offset = 52;  // palette first
	// Three AlphaP pixels, (0, 1), (2, 3) and (3, 0), with indexes below 4. The string must
	// outlive f, whose getters return addresses inside it.
	const std::string bytes = make_apic(h, std::string("\0\1\2\3\3\0", 6), std::string(16, 'c'));
	const ApicFile f(bytes.data(), int32_t(bytes.size()), "x");
	EXPECT_EQ(1, f.get_type());
	EXPECT_EQ(8, f.get_depth());
	EXPECT_EQ(reviru::Coord2D(3, 1), f.get_size());
	EXPECT_EQ(reinterpret_cast<const uint8_t*>(bytes.data()) + 52, f.get_image_ptr());
	EXPECT_EQ(reinterpret_cast<const reviru::AlphaRGB*>(bytes.data() + 36), f.get_palette_ptr());

	ApicHeader m;
	m.type = 2;
	m.depth = 0;
	m.width = 5;
	m.height = 2;
	// Leaves a gap of four bytes after the header, which the reader must accept.
	m.pix_offset = 40;
	const std::string mask = make_apic(m, std::string(10, '\x80'));
	const ApicFile fm(mask.data(), int32_t(mask.size()), "m");
	EXPECT_EQ(2, fm.get_type());
	EXPECT_EQ(0, fm.get_depth());
	// A mask has no palette, so the getter gives null rather than the start of the resource plus
	// an offset of 0.
	EXPECT_EQ(nullptr, fm.get_palette_ptr());
	EXPECT_EQ(50, int(mask.size()));  // one byte per pixel, ending at the end
}

class ApicBundle : public pic_test::BundleFixture {};

TEST_F(ApicBundle, ReadsTheNamedResourceAndPassesOnTheManagersErrors)
{
	install("knob", base_bytes(base_8()));
	ApicHeader bad = base_8();
	bad.platform = 0;
	install("font_08", base_bytes(bad));
	// This constructor takes only a name and finds the bytes through the resource manager, which
	// SetUp pointed at the temporary bundle.
	const ApicFile f("knob");
	EXPECT_EQ(reviru::Coord2D(2, 2), f.get_size());
	// Each palette byte written by base_bytes is 1, so the last entry has alpha 1 if the palette
	// was located correctly.
	EXPECT_EQ(1, f.get_palette_ptr()[3].a);
	EXPECT_EQ("Wrong apic platform endian. Name = font_08 : 0", pic_test::error_of([] { ApicFile g("font_08"); }));
	EXPECT_EQ("Can't find file " + _bundle + "/Contents/Resources/nothing.apic",
	          pic_test::error_of([] { ApicFile g("nothing"); }));
}
