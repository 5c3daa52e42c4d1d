#include "effect/gui/GuiPicIdentity.h"

#include "effect/gui/GuiPicTable.h"

#include <cstring>

namespace {

struct NamedPlace {
	char const* series;
	GuiPicIdentity::Place place;
};

// Knobs carry the mark on their cap, buttons and meters inside their face, overlays on an opaque
// stretch of their rim. Rings, glows and the blank flash frame have no opaque pixel to spare: there
// the mark lies in transparent pixels and is read from the picture itself.
const NamedPlace kPlaces[] = {
	{"bkg", {366, 308, true}},
	{"all", {10, 6, true}},
	{"amt", {7, 8, true}},
	{"backlight", {0, 0, false}},
	{"band", {12, 12, true}},
	{"bias", {24, 9, true}},
	{"body", {19, 20, true}},
	{"dial", {12, 13, true}},
	{"fdbk", {8, 9, true}},
	{"ff_spec_in", {7, 6, true}},
	{"ff_spec_out", {8, 6, true}},
	{"freq", {6, 7, true}},
	{"gain", {26, 27, true}},
	{"in", {9, 10, true}},
	{"mem", {7, 6, true}},
	{"mix", {7, 8, true}},
	{"mode", {7, 8, true}},
	{"pan", {8, 10, true}},
	{"screen", {191, 60, true}},
	{"screen_mask", {2, 1, true}},
	{"shape", {15, 16, true}},
	{"pldist", {15, 11, true}},
	{"spdist_d", {3, 3, true}},
	{"spdist_h", {3, 3, true}},
	{"spdist_u", {3, 3, true}},
	{"spot", {6, 7, true}},
	{"spot_sel", {0, 0, false}},
	{"spotm", {3, 5, true}},
	{"spotmall", {0, 0, false}},
	{"startup", {191, 60, true}},
	{"vl_in", {2, 3, true}},
	{"vol", {65, 65, true}},
	{"vu", {15, 6, true}},
	{"matrix", {188, 56, true}},
	{"reflect", {192, 30, true}},
	{"tempo_reflect", {17, 4, true}},
	{"zomi_reflect", {38, 4, true}},
	{"vudyn", {5, 22, true}},
	{"tl_02", {2, 3, true}},
};

}  // namespace

GuiPicIdentity::Place GuiPicIdentity::get_place(int series)
{
	if (series < 0 || series >= GuiPicTable::NBR_SERIES) return Place{0, 0, false};
	const char* name = GuiPicTable::_series_arr[series].name;
	for (const NamedPlace& p : kPlaces)
		if (std::strcmp(p.series, name) == 0) return p.place;
	// The select rings: transparent corner.
	return Place{0, 0, false};
}

void GuiPicIdentity::encode(uint8_t* pixels, int series, int frame)
{
	const uint32_t check = uint32_t(series * 7 + frame * 13 + 5) & 15u;
	const uint32_t word = (uint32_t(frame) & 127u) | ((uint32_t(series) & 127u) << 7) | (check << 14);
	for (int p = 0; p < MARK_LEN; ++p)
		for (int c = 0; c < 3; ++c) {
			uint8_t& b = pixels[p * BYTES_PER_PIXEL + c];
			b = uint8_t((b & ~3u) | ((word >> (p * 6 + c * 2)) & 3u));
		}
}

bool GuiPicIdentity::decode(const uint8_t* pixels, int& series, int& frame)
{
	uint32_t word = 0;
	for (int p = 0; p < MARK_LEN; ++p)
		for (int c = 0; c < 3; ++c) word |= uint32_t(pixels[p * BYTES_PER_PIXEL + c] & 3u) << (p * 6 + c * 2);
	const int f = int(word & 127u);
	const int s = int((word >> 7) & 127u);
	const uint32_t check = word >> 14;
	if (check != (uint32_t(s * 7 + f * 13 + 5) & 15u)) return false;
	series = s;
	frame = f;
	return true;
}
