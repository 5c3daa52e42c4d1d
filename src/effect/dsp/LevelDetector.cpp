/*
 * Measures block levels through one envelope follower and publishes them in an atomic. The process
 * calls publish, while the analyse calls advance the same follower and only return the level, so
 * both kinds share one history. Stereo input is averaged into scratch array 10 first, which
 * requires init.
 */
#include "effect/dsp/LevelDetector.h"

#include <cmath>

LevelDetector::LevelDetector()
: _scratch_ptr(nullptr)
, _cur_level(0.0f)
{
	_env.set_attack_time(0.1f);
	_env.set_hold_time(0.0f);
	_env.set_release_time(0.02f);
	_env.clear_buffers();
}

int LevelDetector::init(ScratchArea& scratch)
{
	_scratch_ptr = &scratch;
	return 0;
}

void LevelDetector::process_mono(const float* buf, int len)
{
	set_level(_env.analyse_block(buf, len));
}

void LevelDetector::process_mono(const float* buf, int len, float gain)
{
	// The gain scales the published level only; the follower's state stays unscaled.
	set_level(_env.analyse_block(buf, len) * gain);
}

const float* LevelDetector::mix_to_mono(const float* l, const float* r, int len)
{
	float* dst = (*_scratch_ptr)[10].data();
	for (int i = 0; i < len; ++i) {
		dst[i] = (l[i] + r[i]) * 0.5f;
	}
	return dst;
}

void LevelDetector::process_stereo(const float* l, const float* r, int len)
{
	process_mono(mix_to_mono(l, r, len), len);
}

void LevelDetector::process_stereo(const float* l, const float* r, int len, float gain)
{
	process_mono(mix_to_mono(l, r, len), len, gain);
}

void LevelDetector::process_constant(float val, int len)
{
	_env.constant_block(val, len);
	// The envelope is a mean square, hence the root.
	set_level(std::sqrt(_env.envelope));
}

float LevelDetector::analyse_mono(const float* buf, int len)
{
	return _env.analyse_block(buf, len);
}

float LevelDetector::analyse_stereo(const float* l, const float* r, int len)
{
	return _env.analyse_block(mix_to_mono(l, r, len), len);
}

void LevelDetector::clear_buffers()
{
	set_level(0.0f);
	_env.clear_buffers();
}
