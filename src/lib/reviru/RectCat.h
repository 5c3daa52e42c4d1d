// A store of dirty rectangles (window coordinates) with a merge pass that joins pairs whose
// bounding box costs no more pixels than the two rectangles together. Fixed capacity, no
// allocation; a store that overflows turns into one rectangle covering everything.
#pragma once

#include "lib/reviru/Rect.h"

#include <cstdint>

namespace reviru {

class RectCat {
public:
	static constexpr int32_t MAX_NBR_RECT = 2048;
	// What a full store collapses to.
	static constexpr Rect OVERFLOW_RECT = Rect(0, 0, 10000, 10000);

	RectCat() = default;
	virtual ~RectCat() = default;

	// Stored unchanged: neither clipped nor checked.
	void push_back_rect(const Rect& rect);
	// Merges, then returns the count.
	int32_t get_nbr_rect();
	// i below the count.
	const Rect& get_rect(int32_t i) const;
	void flush() { _nbr_rect = 0; }

	// Area, 0 when negative. Unsigned 64-bit: exact for any rectangle, so window-wide and
	// larger boxes do not overflow.
	static uint64_t rect_surf(const Rect& rect);
	static Rect union_rect(const Rect& a, const Rect& b);
	static bool need_merge(const Rect& a, const Rect& b);

	// The merge pass. Output order follows the first rectangle of each merged group.
	void concat();

private:
	int32_t _nbr_rect = 0;
	Rect _rect_arr[MAX_NBR_RECT];
};

}  // namespace reviru
