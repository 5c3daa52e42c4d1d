/*
 * Computes all-pass coefficients from freq and sample_freq with the bilinear transform, in double
 * precision or, in the fast variants, in float with tan_fast. Only coefficients change; the filter
 * memories stay, and a new freq or damping has no effect until one of these methods runs.
 */
#include "lib/dsp/AllPass.h"

#include "lib/dsp/FilterDesign.h"

#include <cmath>

namespace dsp {

void AllPassS1p::transform_s_to_z()
{
	// freq has to be above 0, as a zero tangent would turn c into NaN. At a quarter of sample_freq
	// k is 1 and c becomes 0, a plain one-sample delay.
	const double k = 1.0 / std::tan(double(freq) * PI / double(sample_freq));
	c = float((1.0 - k) / (1.0 + k));
}

void AllPassS1p::transform_s_to_z_fast()
{
	const float k = 1.0f / tan_fast(float(double(freq) * PI / double(sample_freq)));
	c = (1.0f - k) / (k + 1.0f);
}

void AllPassS2p::transform_s_to_z()
{
	const double k = 1.0 / std::tan(double(freq) * PI / double(sample_freq));
	const double d = damping;
	const double k2 = k * k;
	const double g = 1.0 / (1.0 + d * k + k2);
	a1 = float(2.0 * (1.0 - k2) * g);
	a2 = float((1.0 + k2 - d * k) * g);
}

void AllPassS2p::transform_s_to_z_fast()
{
	const float k = 1.0f / tan_fast(float(double(freq) * PI / double(sample_freq)));
	const float d = damping;
	const float k2 = k * k;
	const float g = 1.0f / (1.0f + d * k + k2);
	a1 = 2.0f * (1.0f - k2) * g;
	a2 = (1.0f + k2 - d * k) * g;
}

}  // namespace dsp
