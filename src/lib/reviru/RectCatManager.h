// Two dirty-rectangle stores: one collects while the current redraw pass reads the other, so a
// rectangle pushed during a pass (a control invalidating while it draws) waits for the next.
#pragma once

#include "lib/reviru/RectCat.h"
#include "lib/reviru/Rect.h"

#include <atomic>
#include <cstdint>

namespace reviru {

class RectCatManager {
public:
	RectCatManager() = default;
	virtual ~RectCatManager() = default;
	RectCatManager(const RectCatManager&) = delete;
	RectCatManager& operator=(const RectCatManager&) = delete;

	void push_back_rect(const Rect& rect);
	// True after construction, so a new window paints once even with nothing pushed.
	bool is_update_needed() const { return _update_needed_flag.load(std::memory_order_acquire); }
	// Starts a redraw pass: the collecting store becomes the one read, the other one is emptied
	// and collects. Returns the number of merged rectangles to redraw.
	int32_t get_nbr_rect();
	// Rectangle i of the current pass.
	const Rect& get_rect(int32_t i) const;

private:
	RectCat _store_arr[2];
	// The store that receives new rectangles. The flag and the index are atomics so that a
	// poll from another thread sees them whole and in order.
	std::atomic<int32_t> _collect_index{0};
	std::atomic<bool> _update_needed_flag{true};
};

}  // namespace reviru
