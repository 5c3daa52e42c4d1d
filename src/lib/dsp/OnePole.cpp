#include "lib/dsp/OnePole.h"

#include "lib/dsp/FilterDesign.h"

#include <cmath>

namespace dsp {

void OnePoleS::transform_s_to_z()
{
	const double k = 1.0 / std::tan(double(freq) * PI / double(sample_freq));
	const double d = double(A0) + double(A1) * k;
	b0 = float((double(B0) + double(B1) * k) / d);
	b1 = float((double(B0) - double(B1) * k) / d);
	a0 = 1.0f;
	a1 = float((double(A0) - double(A1) * k) / d);
}

}  // namespace dsp
