/*
 * Turns the sample rate and analysis time into the two recursion coefficients.
 */
#include "lib/dsp/RmsDetector.h"

#include "lib/dsp/FilterDesign.h"

namespace dsp {

void RmsDetector::update_coefs()
{
	const float len = analysis_time * sample_freq;
	// len is the analysis time in samples, 1323 at the defaults; b and a below keep unity gain at
	// DC.
	const double k = 1.0 / std::tan(PI / double(len));
	const double bb = 1.0 / (k + 1.0);
	b = float(bb);
	a = float((1.0 - k) * bb);
}

}  // namespace dsp
