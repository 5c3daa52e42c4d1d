// A source of multi-channel sample data, read in runs.
#pragma once

#include <cstdint>

namespace quarnel {
namespace dsp {

class SplDataRetrievalInterface {
public:
	virtual ~SplDataRetrievalInterface() = default;

	// Writes the samples pos .. pos + nbr_spl - 1 of every channel c to
	// chn_data_ptr_arr[c][0 .. nbr_spl - 1]: in ascending order, or with backward_flag in
	// descending order (element 0 is sample pos + nbr_spl - 1).
	void get_data(float** chn_data_ptr_arr, int64_t pos, int32_t nbr_spl, bool backward_flag)
	{
		do_get_data(chn_data_ptr_arr, pos, nbr_spl, backward_flag);
	}

protected:
	virtual void do_get_data(float** chn_data_ptr_arr, int64_t pos, int32_t nbr_spl, bool backward_flag) = 0;
};

}  // namespace dsp
}  // namespace quarnel
