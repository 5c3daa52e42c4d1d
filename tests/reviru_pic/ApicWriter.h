// Test-side writer of "apic2" resources, and a fixture that serves them from a temporary
// plug-in bundle through the resource manager.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/RenderingBufferInterface.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "sys/TempRoot.h"
#include "support/BundleResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pic_test {

class ApicHeader {
public:
	uint32_t platform = 1;
	uint32_t header_size = 36;
	uint32_t type = 0;
	uint32_t depth = 24;
	int32_t width = 0;
	int32_t height = 0;
	uint32_t nbr_colors = 0;
	uint32_t pix_offset = 36;
	uint32_t pal_offset = 0;
};

inline void put_word(std::string& s, size_t pos, uint32_t v)
{
	for (int i = 0; i < 4; ++i) s[pos + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The header, then each block copied at its offset; the resource ends where the last block
// does (at least after the header), plus `extra` bytes.
inline std::string make_apic(const ApicHeader& h, const std::string& pixels, const std::string& palette = "",
                             size_t extra = 0)
{
	size_t len = 36;
	if (!pixels.empty()) len = std::max(len, size_t(h.pix_offset) + pixels.size());
	if (!palette.empty()) len = std::max(len, size_t(h.pal_offset) + palette.size());
	std::string s(len + extra, '\0');
	const uint32_t words[9] = {h.platform, h.header_size, h.type, h.depth, uint32_t(h.width),
	                           uint32_t(h.height), h.nbr_colors, h.pix_offset, h.pal_offset};
	for (size_t i = 0; i < 9; ++i) put_word(s, i * 4, words[i]);
	std::copy(pixels.begin(), pixels.end(), s.begin() + long(h.pix_offset));
	std::copy(palette.begin(), palette.end(), s.begin() + long(h.pal_offset));
	return s;
}

inline std::string bytes_of(const std::vector<reviru::AlphaRGB>& v)
{
	return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(reviru::AlphaRGB));
}

inline std::string bytes_of(const std::vector<reviru::AlphaP>& v)
{
	return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(reviru::AlphaP));
}

inline std::string bytes_of(const std::vector<uint8_t>& v)
{
	return std::string(v.begin(), v.end());
}

inline reviru::AlphaRGB argb(int r, int g, int b, int a = 0)
{
	reviru::AlphaRGB c;
	c.r = uint8_t(r);
	c.g = uint8_t(g);
	c.b = uint8_t(b);
	c.a = uint8_t(a);
	return c;
}

inline reviru::AlphaP ap(int p, int a)
{
	reviru::AlphaP x;
	x.p = uint8_t(p);
	x.a = uint8_t(a);
	return x;
}

// 24-bit picture (type 0 opaque or 1 alpha), pixels right after the header.
inline std::string apic_24(uint32_t type, int w, int h, const std::vector<reviru::AlphaRGB>& pix)
{
	ApicHeader hd;
	hd.type = type;
	hd.depth = 24;
	hd.width = w;
	hd.height = h;
	return make_apic(hd, bytes_of(pix));
}

// 8-bit picture: pixels (1 byte for type 0, AlphaP for type 1) after the header, then the palette.
inline std::string apic_8(uint32_t type, int w, int h, const std::string& pix, const std::vector<reviru::AlphaRGB>& pal)
{
	ApicHeader hd;
	hd.type = type;
	hd.depth = 8;
	hd.width = w;
	hd.height = h;
	hd.nbr_colors = uint32_t(pal.size());
	hd.pal_offset = uint32_t(36 + pix.size());
	return make_apic(hd, pix, bytes_of(pal));
}

inline std::string apic_mask(int w, int h, const std::vector<uint8_t>& mask)
{
	ApicHeader hd;
	hd.type = 2;
	hd.depth = 0;
	hd.width = w;
	hd.height = h;
	return make_apic(hd, bytes_of(mask));
}

// A temporary bundle whose resources are individual files, as the plug-in ships them.
class BundleFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		_bundle = _root.mkdir("Vortigan.dpm");
		testsupport::point_resources_at(_bundle);
	}
	void TearDown() override { sys::ResourceManager::use_instance().reset_for_tests(); }

	void install(const std::string& name, const std::string& bytes)
	{
		_root.write("Vortigan.dpm/Contents/Resources/apic2/" + name + ".apic", bytes);
	}

	sys_test::TempRoot _root;
	std::string _bundle;
};

// Runs f and returns the text of the std::runtime_error it throws, or "no exception".
template <class F>
std::string error_of(F f)
{
	try {
		f();
	} catch (const std::runtime_error& e) {
		return e.what();
	}
	return "no exception";
}

// A rendering buffer over the middle of a larger array: the margins must stay untouched.
class GuardedBuffer : public reviru::RenderingBufferInterface {
public:
	static const int MARGIN = 4096;

	GuardedBuffer(int w, int h, reviru::AlphaRGB fill = reviru::AlphaRGB())
	: reviru::RenderingBufferInterface(reviru::Coord2D(w, h))
	, _store(size_t(w * h + 2 * MARGIN), guard_colour())
	{
		std::fill(_store.begin() + MARGIN, _store.end() - MARGIN, fill);
	}

	reviru::AlphaRGB* get_data_ptr() override { return _store.data() + MARGIN; }
	void blit(const reviru::Coord2D&, const reviru::Coord2D&) override {}

	reviru::AlphaRGB& at(int x, int y) { return get_data_ptr()[y * get_size().x + x]; }
	bool guards_intact() const
	{
		const auto same = [](const reviru::AlphaRGB& c) {
			return c.r == 0x5A && c.g == 0xA5 && c.b == 0x3C && c.a == 0xC3;
		};
		return std::all_of(_store.begin(), _store.begin() + MARGIN, same)
		       && std::all_of(_store.end() - MARGIN, _store.end(), same);
	}

private:
	static reviru::AlphaRGB guard_colour() { return argb(0x5A, 0xA5, 0x3C, 0xC3); }

	std::vector<reviru::AlphaRGB> _store;
};

}  // namespace pic_test
