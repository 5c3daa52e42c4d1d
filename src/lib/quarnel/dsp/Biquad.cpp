/*
 * Runs the filter recursion over blocks of samples. Pairs are computed on local copies of the
 * history, and process_sample takes a lone first or last sample. The last two inputs and outputs
 * stay in the object, so consecutive blocks join without a break.
 */
#include "lib/quarnel/dsp/Biquad.h"

namespace quarnel {
namespace dsp {

void Biquad::clear_buffers()
{
	_mem_x[0] = 0;
	_mem_x[1] = 0;
	_mem_y[0] = 0;
	_mem_y[1] = 0;
	_hist_pos = 0;
}

float Biquad::process_sample(float x)
{
	const int p = _hist_pos;
	const int q = 1 - p;
	const float y = (_b[0] * x + (_b[1] * _mem_x[p] + _b[2] * _mem_x[q]))
	                - (_a[1] * _mem_y[p] + _a[2] * _mem_y[q]);
	_mem_x[q] = x;
	_mem_y[q] = y;
	_hist_pos = q;
	return y;
}

void Biquad::process_block(float* dst_ptr, const float* src_ptr, int32_t nbr_spl)
{
	int32_t i = 0;
	// A single step flips the newest slot from 1 to 0, the layout the pair loop loads.
	if (nbr_spl > 0 && _hist_pos == 1) {
		dst_ptr[i] = process_sample(src_ptr[i]);
		++i;
	}

	// Pairs with the newest values in slot 0 at the start of each.
	const float b0 = _b[0];
	const float b1 = _b[1];
	const float b2 = _b[2];
	const float a1 = _a[1];
	const float a2 = _a[2];
	float x1 = _mem_x[0];
	float x2 = _mem_x[1];
	float y1 = _mem_y[0];
	float y2 = _mem_y[1];
	for (; i + 1 < nbr_spl; i += 2) {
		const float xa = src_ptr[i];
		const float ya = (b0 * xa + (b1 * x1 + b2 * x2)) - (a1 * y1 + a2 * y2);
		const float xb = src_ptr[i + 1];
		const float yb = (b0 * xb + (b1 * xa + b2 * x1)) - (a1 * ya + a2 * y1);
		dst_ptr[i] = ya;
		dst_ptr[i + 1] = yb;
		x2 = xa;
		x1 = xb;
		y2 = ya;
		y1 = yb;
	}
	// Pairs leave the slot order unchanged, so _hist_pos needs no update here.
	_mem_x[0] = x1;
	_mem_x[1] = x2;
	_mem_y[0] = y1;
	_mem_y[1] = y2;

	if (i < nbr_spl) {
		dst_ptr[i] = process_sample(src_ptr[i]);
	}
}

}  // namespace dsp
}  // namespace quarnel
