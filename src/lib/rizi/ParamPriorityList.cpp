/*
 * Applies sizing, time-to-live and release to the whole array.
 */
#include "lib/rizi/ParamPriorityList.h"

namespace rizi {

void ParamPriorityList::set_nbr_param(int nbr_param)
{
	_prio_arr.resize(nbr_param > 0 ? std::size_t(nbr_param) : 0);
}

// Reaches existing entries only: size the list first, as entries added later start with their own
// default.
void ParamPriorityList::set_ttl(double ttl)
{
	for (auto& prio : _prio_arr) {
		prio.set_ttl(ttl);
	}
}

void ParamPriorityList::release_all()
{
	for (auto& prio : _prio_arr) {
		prio.release();
	}
}

}  // namespace rizi
