// Generators of analysis and design windows.
#pragma once

#include <cstdint>

namespace quarnel {
namespace dsp {
namespace wnd {

class WndInterface {
public:
	virtual ~WndInterface() = default;

	// Writes exactly nbr_spl values (nbr_spl >= 1) and reads nothing from the array.
	void make_win(double* data_ptr, int32_t nbr_spl) { do_make_win(data_ptr, nbr_spl); }

protected:
	virtual void do_make_win(double* data_ptr, int32_t nbr_spl) = 0;
};

}  // namespace wnd
}  // namespace dsp
}  // namespace quarnel
