/*
 * Reduces a picture to at most 256 colours and one palette index per pixel. The colours of a short
 * horizontal run of mark pixels enter the palette first and unchanged; the remaining entries hold
 * the picture's other colours exactly if they fit, or the averages of a median cut if they don't.
 * A last pass gives each pixel its exact entry or the nearest one.
 */
#include "Quantize.h"

#include "effect/gui/GuiPicIdentity.h"

#include <algorithm>
#include <map>

namespace artgen {

namespace {

// Packs blue, green and red and drops alpha, so pixels that differ only in alpha count as one
// colour.
uint32_t key(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
int chan(uint32_t k, int c) { return int((k >> (8 * c)) & 255u); }

struct Entry {
	uint32_t colour;
	uint32_t count;
};

struct Box {
	std::vector<Entry> entries;
	int axis = 0;
	int range = 0;

	// Finds the channel with the widest spread; on a tie the earlier one wins. It must run again
	// whenever the entries change.
	void measure()
	{
		range = -1;
		for (int c = 0; c < 3; ++c) {
			int lo = 255, hi = 0;
			for (const Entry& e : entries) {
				lo = std::min(lo, chan(e.colour, c));
				hi = std::max(hi, chan(e.colour, c));
			}
			if (hi - lo > range) {
				range = hi - lo;
				axis = c;
			}
		}
	}

	// Average weighted by pixel count and rounded: 10 three times and 20 once give (50 + 2) / 4 =
	// 13. The box must not be empty.
	Colour mean() const
	{
		uint64_t s[3] = {0, 0, 0};
		uint64_t n = 0;
		for (const Entry& e : entries) {
			for (int c = 0; c < 3; ++c) s[c] += uint64_t(chan(e.colour, c)) * e.count;
			n += e.count;
		}
		auto avg = [&](int c) { return uint8_t((s[c] + n / 2) / n); };
		return Colour{avg(0), avg(1), avg(2)};
	}
};

}  // namespace

Paletted quantize(const Image& img, int mark_x, int mark_y)
{
	Paletted out;
	const size_t n = size_t(img.w) * size_t(img.h);
	std::vector<bool> is_mark(n, false);
	std::map<uint32_t, int> exact;  // colour -> palette index of the reserved entries
	for (int i = 0; i < GuiPicIdentity::MARK_LEN; ++i) {
		const int x = mark_x + i;
		if (x < 0 || x >= img.w || mark_y < 0 || mark_y >= img.h) continue;
		const uint8_t* p = img.at(x, mark_y);
		is_mark[size_t(mark_y) * size_t(img.w) + size_t(x)] = true;
		// A colour repeated within the mark keeps its first index and takes no second entry.
		if (exact.emplace(key(p), int(out.palette.size())).second) out.palette.push_back(Colour{p[0], p[1], p[2]});
	}

	std::map<uint32_t, uint32_t> hist;
	for (size_t i = 0; i < n; ++i)
		if (!is_mark[i] && img.px[i * 4 + 3] != 0) ++hist[key(&img.px[i * 4])];
	// Fully transparent pixels were left out of the histogram, so they use up no palette entries.
	const size_t room = 256 - out.palette.size();
	if (hist.size() <= room) {
		for (const auto& h : hist)
			if (exact.emplace(h.first, int(out.palette.size())).second)
				out.palette.push_back(Colour{uint8_t(chan(h.first, 0)), uint8_t(chan(h.first, 1)), uint8_t(chan(h.first, 2))});
	} else {
		std::vector<Box> boxes(1);
		for (const auto& h : hist) boxes[0].entries.push_back(Entry{h.first, h.second});
		boxes[0].measure();
		while (boxes.size() < room) {
			// Split the widest box that still has two colours.
			int best = -1;
			for (size_t b = 0; b < boxes.size(); ++b)
				if (boxes[b].entries.size() > 1 && (best < 0 || boxes[b].range > boxes[size_t(best)].range)) best = int(b);
			if (best < 0) break;
			Box& box = boxes[size_t(best)];
			const int axis = box.axis;
			std::stable_sort(box.entries.begin(), box.entries.end(), [axis](const Entry& a, const Entry& b) {
				return chan(a.colour, axis) < chan(b.colour, axis);
			});
			uint64_t total = 0;
			for (const Entry& e : box.entries) total += e.count;
			uint64_t acc = 0;
			size_t cut = 1;
			// Cuts where half of the pixels are reached. Stopping before the last entry leaves
			// both halves non-empty: counts 1, 1, 6 are cut after the second.
			for (size_t i = 0; i + 1 < box.entries.size(); ++i) {
				acc += box.entries[i].count;
				cut = i + 1;
				if (acc * 2 >= total) break;
			}
			Box other;
			other.entries.assign(box.entries.begin() + long(cut), box.entries.end());
			box.entries.resize(cut);
			box.measure();
			other.measure();
			// This may reallocate the vector and invalidate box, so it has to come last.
			boxes.push_back(other);
		}
		for (const Box& b : boxes) out.palette.push_back(b.mean());
	}
	// The nearest-colour search needs at least one entry, even for a wholly transparent picture.
	if (out.palette.empty()) out.palette.push_back(Colour{0, 0, 0});

	out.index.resize(n);
	std::map<uint32_t, uint8_t> cache;
	for (size_t i = 0; i < n; ++i) {
		const uint32_t k = key(&img.px[i * 4]);
		auto e = exact.find(k);
		if (e != exact.end()) {
			out.index[i] = uint8_t(e->second);
			continue;
		}
		auto c = cache.find(k);
		if (c == cache.end()) {
			int best = 0;
			int best_d = 1 << 30;
			for (size_t p = 0; p < out.palette.size(); ++p) {
				const Colour& q = out.palette[p];
				const int db = chan(k, 0) - q.b, dg = chan(k, 1) - q.g, dr = chan(k, 2) - q.r;
				const int d = db * db + dg * dg + dr * dr;
				if (d < best_d) {
					best_d = d;
					best = int(p);
				}
			}
			c = cache.emplace(k, uint8_t(best)).first;
		}
		out.index[i] = c->second;
	}
	return out;
}

}  // namespace artgen
