/*
 * Runs borrowed jobs in order, rereading the list size at each turn; restore swaps with an empty
 * vector because clear() would keep the capacity.
 */
#include "lib/rizi/BkgContainer.h"

#include <cassert>
#include <cstddef>

namespace rizi {

void BkgContainer::pop()
{
	assert(!_job_list.empty());
	if (!_job_list.empty()) {
		_job_list.pop_back();
	}
}

void BkgContainer::restore()
{
	std::vector<BkgInterface*>().swap(_job_list);
}

void BkgContainer::do_process()
{
	for (std::size_t i = 0; i < _job_list.size(); ++i) {
		_job_list[i]->process();
	}
}

}  // namespace rizi
