#include "effect/disto/DistoDspLimiter.h"

#include "effect/disto/DistoFastMath.h"
#include "lib/basic/def.h"

DistoDspLimiter::DistoDspLimiter()
{
	apply_analysis_time();
	_limiter.level = 0.3f;
	_limiter.threshold = 0.3f * 0.3f;
}

float DistoDspLimiter::get_analysis_time() const
{
	return _limiter.detector.analysis_time;
}

void DistoDspLimiter::update()
{
	_update_flag = false;
	_drive_used = _pre_gain;

	// Drive in dB without a logarithm call, counted in steps of 12 dB.
	const float k_db = 20.0f / static_cast<float>(basic::LOG2_10);
	const float d = k_db * DistoFastMath::log2(_pre_gain) * 0.083333336f;
	const float w = (d < 0.0f || std::isnan(d)) ? 1.0f : 1.0f / (d + 1.0f);
	_bias_used = (0.1f + w * (0.45f - 0.1f)) * _bias;

	const double lambda = 2.772588722239781;  // ln 16
	const double t = static_cast<double>(0.002f)
	                 - static_cast<double>(0.002f - 0.0001f)
	                       * std::log(static_cast<double>(_alteration) * (std::exp(lambda) - 1.0) + 1.0) / lambda;
	_analysis_time = static_cast<float>(t);
	apply_analysis_time();
}

void DistoDspLimiter::do_set_sample_freq(float fs)
{
	_sample_freq = fs;
	_limiter.set_sample_freq(fs);
	apply_analysis_time();
}

// The detector's bilinear low-pass has its corner at 1/t Hz and turns
// unstable once that corner passes Nyquist (t * fs < 2), which short times
// reach at low sample rates. Keep the corner at fs / 2.2 at most; from
// 22050 Hz upwards this never changes the time asked for.
void DistoDspLimiter::apply_analysis_time()
{
	const float t_min = 2.2f / _sample_freq;
	const float t = (_analysis_time < t_min) ? t_min : _analysis_time;
	_limiter.set_analysis_time(t);
}

void DistoDspLimiter::do_process_block(float* dst, const float* src, long n)
{
	if (_update_flag) {
		update();
	}
	const float b = _bias_used;
	const float g = _drive_used;
	for (long i = 0; i < n; ++i) {
		dst[i] = limit((src[i] + b) * g);
	}
}
