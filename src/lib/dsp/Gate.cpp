#include "lib/dsp/Gate.h"

#include <cmath>

namespace dsp {

namespace {
const float GATE_TOLERANCE = 0.01f;
}

Gate::Gate() { release_section.set_val(0.0f); }

void Gate::set_sample_freq(float fs)
{
	sample_freq = fs;
	detector.set_sample_freq(fs);
}

void Gate::update()
{
	update_attack_section();
	update_release_section();
}

long Gate::update_attack_section()
{
	const float c = std::exp(std::log(0.01f) / (attack_time * sample_freq));
	return attack_section.setup(gain_open, c, GATE_TOLERANCE);
}

long Gate::update_release_section()
{
	const float c = std::exp(std::log(0.01f) / (release_time * sample_freq));
	return release_section.setup(gain_close, c, GATE_TOLERANCE);
}

void Gate::clear_buffers()
{
	detector.clear_buffers();
	cur_gain = gain_close;
	release_section.set_val(gain_close);
	open = false;
}

Gate::Trigger Gate::search(const float* src, int32_t& n, bool first_may_fire)
{
	for (int32_t i = 0; i < n; ++i) {
		const float level = float(std::sqrt(detector.process_sample_no_sqrt(src[i])));
		if (i == 0 && !first_may_fire) {
			continue;
		}
		if (!open) {
			if (level >= threshold_open) {
				n = i;
				return Trigger_OPEN;
			}
		} else if (level <= threshold_close) {
			n = i;
			return Trigger_CLOSE;
		}
	}
	return Trigger_NONE;
}

Gate::Trigger Gate::search_next_trig(const float* src, long& n)
{
	int32_t len = int32_t(n);
	const Trigger t = search(src, len, true);
	if (t != Trigger_NONE) {
		n = len;
	}
	return t;
}

void Gate::process_cur_section(float* buf, int32_t n)
{
	EnvRCSection& s = open ? attack_section : release_section;
	s.process_block(buf, n);
	cur_gain = s.get_val();
}

void Gate::process_cur_section_mul(float* buf, int32_t n)
{
	EnvRCSection& s = open ? attack_section : release_section;
	s.process_block_mul(buf, n);
	cur_gain = s.get_val();
}

void Gate::process_trig(Trigger t)
{
	if (t == Trigger_OPEN) {
		open = true;
		attack_section.set_val(cur_gain);
	} else if (t == Trigger_CLOSE) {
		open = false;
		release_section.set_val(cur_gain);
	}
}

// The sample that fired belongs to the new section: the next search starts at
// it and feeds it to the detector again. That sample may not flip the state a
// second time, so that thresholds set the wrong way round (close at or above
// open) still move the block forward instead of flipping forever.
template <bool MUL, bool KEY>
void Gate::run(float* dst, const float* det, int32_t n)
{
	int32_t pos = 0;
	bool flipped_here = false;
	while (pos < n) {
		int32_t len = n - pos;
		const Trigger t = search(det + pos, len, !flipped_here);
		if (!KEY || len > 0) {
			if (MUL) {
				process_cur_section_mul(dst + pos, len);
			} else {
				process_cur_section(dst + pos, len);
			}
		}
		process_trig(t);
		flipped_here = (t != Trigger_NONE);
		pos += len;
	}
}

void Gate::process_block(float* buf, int32_t n) { run<false, false>(buf, buf, n); }

void Gate::process_block_mul(float* buf, int32_t n) { run<true, false>(buf, buf, n); }

void Gate::process_block_key(float* dst, const float* key, int32_t n) { run<false, true>(dst, key, n); }

void Gate::process_block_key_mul(float* dst, const float* key, int32_t n) { run<true, true>(dst, key, n); }

}  // namespace dsp
