// One ParamPriority per parameter index. The host adapter sizes it once, before the audio
// object's init; the index of the other operations must lie in 0 .. count - 1.
#pragma once

#include "lib/rizi/ParamPriority.h"

#include <cstddef>
#include <vector>

namespace rizi {

class ParamPriorityList {
public:
	virtual ~ParamPriorityList() = default;

	void set_nbr_param(int nbr_param);
	int get_nbr_param() const { return int(_prio_arr.size()); }

	bool get(int index, double time, int priority) { return _prio_arr[index].get(time, priority); }
	bool is_free(int index, double time, int priority) const
	{
		return _prio_arr[index].is_free(time, priority);
	}
	void release(int index, int priority) { _prio_arr[index].release(priority); }
	void set_ttl(double ttl);
	void release_all();

	const ParamPriority& use_entry(int index) const { return _prio_arr[index]; }

private:
	std::vector<ParamPriority> _prio_arr;
};

}  // namespace rizi
