/*
 * Pushes go to the store at _collect_index and reads to the other one, so get_rect(i) is
 * meaningful only after get_nbr_rect() has swapped the two.
 */
#include "lib/reviru/RectCatManager.h"

namespace reviru {

void RectCatManager::push_back_rect(const Rect& rect)
{
	_store_arr[_collect_index.load(std::memory_order_acquire)].push_back_rect(rect);
	_update_needed_flag.store(true, std::memory_order_release);
}

int32_t RectCatManager::get_nbr_rect()
{
	const int32_t read_index = _collect_index.load(std::memory_order_acquire);
	// Cleared before the swap, so that a push during the pass raises it again.
	_update_needed_flag.store(false, std::memory_order_release);
	const int32_t collect_index = 1 - read_index;
	_store_arr[collect_index].flush();
	_collect_index.store(collect_index, std::memory_order_release);
	return _store_arr[read_index].get_nbr_rect();
}

const Rect& RectCatManager::get_rect(int32_t i) const
{
	return _store_arr[1 - _collect_index.load(std::memory_order_acquire)].get_rect(i);
}

}  // namespace reviru
