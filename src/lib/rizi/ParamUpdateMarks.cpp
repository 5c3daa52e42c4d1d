/*
 * Allocates and clears both mark arrays before the marks are used.
 */
#include "lib/rizi/ParamUpdateMarks.h"

#include <cstddef>

namespace rizi {

void ParamUpdateMarks::set_nbr_param(int nbr_param)
{
	// The count is set last, so if an allocation throws it stays 0 and every index is refused.
	_nbr_param = 0;
	const int n = (nbr_param > 0) ? nbr_param : 0;
	_gui_arr.reset(new std::atomic<int>[std::size_t(n) + 1]);
	_host_arr.reset(new std::atomic<int>[std::size_t(n) + 1]);
	for (int i = 0; i <= n; ++i) {
		_gui_arr[std::size_t(i)].store(0, std::memory_order_relaxed);
		_host_arr[std::size_t(i)].store(0, std::memory_order_relaxed);
	}
	_nbr_param = n;
}

}  // namespace rizi
