/*
 * Runs a morph as a small state machine driven by do_tick. do_start takes a snapshot of the
 * current values and the target, then each tick writes a few interpolated values through the host
 * object. Once the next tick would reach the end, the final stage takes over and writes exact
 * target values, over several ticks if needed. The cursor carries on from tick to tick, so the
 * continuous parameters take turns.
 */
#include "lib/rizi/PMorpher.h"

#include "lib/basic/fnc.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/PMorpherBkg.h"

#include <cmath>

namespace rizi {

namespace {

// Rounds a single-precision value up, kept inside the int range.
int32_t ceil_clamped(float x)
{
	if (!(x > -1e9f)) {
		return (x > 0) ? 1000000000 : 0;  // NaN gives 0
	}
	if (x > 1e9f) {
		return 1000000000;
	}
	return int32_t(std::ceil(x));
}

}  // namespace

void PMorpher::init(DspInterface& dsp, PMorpherBkg& bkg)
{
	_dsp_ptr = &dsp;
	_bkg_ptr = &bkg;
	_nbr_param = dsp.get_nbr_param();
	_start.reserve_nbr_param(_nbr_param);
	_target.reserve_nbr_param(_nbr_param);
	for (int i = 0; i < _nbr_param; ++i) {
		const NormalizedParamInterface& param = dsp.get_param_ref(i);
		if (param.is_morphable()) {
			if (param.get_range_type() == 1) {
				_discrete_list.push_back(i);
			} else {
				_cont_list.push_back(i);
			}
		}
	}
	// A position beyond the length means idle: 1 > 0, so is_morphing() is false until do_start.
	_pos = 1;
	_len = 0;
	_final_count = 0;
	_final_flag = false;
}

void PMorpher::restore()
{
	std::vector<int32_t>().swap(_discrete_list);
	std::vector<int32_t>().swap(_cont_list);
	_dsp_ptr = nullptr;
	_nbr_param = 0;
	_pos = 1;
	_len = 0;
	_final_flag = false;
}

void PMorpher::do_start(const ProgramSlot& target, float time)
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	// For example, 0.5 s at 48000 Hz gives 24000 samples.
	_len = ceil_clamped(time * get_sample_freq());
	if (_len < 0) {
		_len = 0;
	}
	_pos = 0;
	// The start values must be read before the target is copied, because a short target is padded
	// from them.
	_dsp_ptr->get_program_parameters(_start);
	copy_preset_params(_target, target);
	_cursor = 0;
	_final_count = 0;
	_final_flag = false;
	if (_bkg_ptr != nullptr) {
		_bkg_ptr->send_message(PMorpherBkgMsg_START);
	}
}

void PMorpher::do_stop()
{
	_pos = _len + 1;
	_final_flag = false;
	if (_bkg_ptr != nullptr) {
		_bkg_ptr->send_message(PMorpherBkgMsg_END);
	}
}

bool PMorpher::is_morphing() const
{
	return _pos <= _len || _final_flag;
}

int PMorpher::compute_nbr_writes(int nbr_spl) const
{
	const float fs = get_sample_freq();
	if (!(fs > 0)) {
		// No rate yet: finish in one tick.
		return _nbr_param;
	}
	// Rounded up: 1000 writes per second at 48000 Hz with 64 samples gives 1.33, so 2 writes.
	const float nbr = (get_param_change_freq() / fs) * float(nbr_spl);
	return ceil_clamped(nbr);
}

void PMorpher::do_tick(int nbr_spl)
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	const int nbr = compute_nbr_writes(nbr_spl);
	if (_pos <= _len) {
		if (_pos == 0) {
			apply_non_cont_params();
		}
		// With a length of 100 and ticks of 64, the first tick interpolates at ratio 0; the second
		// finds 64 + 64 >= 100 and starts the final stage.
		if (int64_t(_pos) + nbr_spl >= _len) {
			_final_flag = true;
		} else {
			const float ratio = float(_pos) / float(_len);
			packet_morph(nbr, ratio, _cursor);
		}
		_pos += nbr_spl;
	}
	perform_final_stage_if_needed(nbr);
}

void PMorpher::perform_final_stage_if_needed(int nbr)
{
	if (!_final_flag) {
		return;
	}
	packet_morph(nbr, 1.0f, _cursor);
	_final_count += nbr;
	// Counts writes against all parameters, not just the continuous ones. As that list is never
	// longer, each entry gets its target value wherever the cursor stood.
	if (_final_count >= _target.get_nbr_param()) {
		_final_flag = false;
		if (_bkg_ptr != nullptr) {
			_bkg_ptr->send_message(PMorpherBkgMsg_END);
		}
	}
}

void PMorpher::packet_morph(int nbr, float ratio, int32_t& cursor)
{
	const int32_t list_len = int32_t(_cont_list.size());
	if (nbr < 1 || list_len == 0 || _dsp_ptr == nullptr) {
		return;
	}
	HostDspInterface* host_ptr = _dsp_ptr->get_host();
	if (cursor < 0 || cursor >= list_len) {
		cursor = 0;
	}
	for (int k = 0; k < nbr; ++k) {
		const int32_t index = _cont_list[size_t(cursor)];
		const float s = _start[index];
		const float t = _target[index];
		const float v = (t - s) * ratio + s;
		// A parameter that does not move uses up its turn but causes no host call.
		if (!(s == t) && host_ptr != nullptr) {
			host_ptr->set_param_pi_only(index, v, PRIORITY);
		}
		++cursor;
		if (cursor >= list_len) {
			cursor = 0;
		}
	}
}

void PMorpher::apply_non_cont_params()
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	HostDspInterface* host_ptr = _dsp_ptr->get_host();
	if (host_ptr == nullptr) {
		return;
	}
	for (const int32_t index : _discrete_list) {
		host_ptr->set_param_pi_only(index, _target[index], PRIORITY);
	}
}

void PMorpher::copy_preset_params(ProgramSlot& dst, const ProgramSlot& src)
{
	// Exactly one value per parameter of the audio object: a shorter target keeps the
	// missing parameters where they are, a longer one is cut. Both stay within the reserve.
	dst.set_nbr_param(_nbr_param);
	const int nbr_src = src.get_nbr_param();
	for (int i = 0; i < _nbr_param; ++i) {
		if (i < nbr_src) {
			dst[i] = src[i];
		} else {
			dst[i] = (i < _start.get_nbr_param()) ? _start[i] : 0.0f;
		}
	}
}

}  // namespace rizi
