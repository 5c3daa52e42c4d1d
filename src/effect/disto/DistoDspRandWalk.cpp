/*
 * Averages the table-shaped signal over an interval, then glides to that average during the next
 * one, whose length is drawn at random, so the output trails the input by an interval.
 */
#include "effect/disto/DistoDspRandWalk.h"

#include "effect/disto/DistoFastMath.h"

#include <cmath>

float DistoDspRandWalk::do_process_sample_tube(float x)
{
	const float s = Table::process_sample(x);
	_sum += s;
	_out += _out_step;
	++_count;
	if (_count >= _len) {
		const float avg = _sum / static_cast<float>(_len);
		const float z = _rand.gen_val();
		const float len = std::ceil(_mean_len * DistoFastMath::pow2(z));
		// At least one sample; bounded so that the conversion stays defined.
		_len = (len >= 1.0f) ? ((len < 1e9f) ? static_cast<int32_t>(len) : 1000000000) : 1;
		// Starting from the actual output, not the previous average, keeps rounding errors from
		// piling up over successive ramps.
		_out_step = (avg - _out) / static_cast<float>(_len);
		_count = 0;
		_sum = 0.0f;
	}
	return _out;
}

void DistoDspRandWalk::do_set_additional_parameter(float a)
{
	_rate = 1000.0f * DistoFastMath::pow2(8.0f * a);
	_mean_len = _sample_freq / _rate;
}
