// Parameter writes and host controls.
//
// Host control 1 is the master bypass; control i + 2 is parameter i. A write made by the
// plug-in touches the parameter's host control once; the main-loop timer releases it when
// the parameter is free again for priority 1. Writes made on the audio thread only queue the
// parameter (host control) and raise its flag (editor); the timer passes both on.

#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"

#include <algorithm>
#include <string>

namespace rizi {

// Also the null check for the audio object: callers may use _dsp_ptr once this returns true. The
// index is still a long here, so an oversized value is refused before anyone narrows it to int.
bool RtasMacProcess::is_index_ok(long index) const
{
	return _dsp_ptr != nullptr && index >= 0 && index < _nbr_param;
}

// The flags hold true for released, hence the negation. An index outside the list counts as not
// touched.
bool RtasMacProcess::is_param_touched(int index) const
{
	return index >= 0 && index < int(_released_param_flags.size()) && !_released_param_flags[size_t(index)];
}

bool RtasMacProcess::is_param_free(int index, int prio)
{
	return is_index_ok(index) && _priority_list.is_free(index, get_time_stamp(), prio);
}

// Unlike is_param_free, which only asks, this claims the parameter for the given priority; a false
// result means the caller must not write.
bool RtasMacProcess::reserve_param(int index, int prio)
{
	return is_index_ok(index) && _priority_list.get(index, get_time_stamp(), prio);
}

void RtasMacProcess::release_param(int index, int prio)
{
	if (is_index_ok(index)) {
		_priority_list.release(index, prio);
	}
}

// Writes the audio object and informs the editor, but not the host. The parameter is claimed
// first, so a refused write returns false with nothing changed.
bool RtasMacProcess::set_param_pi(long index, float val_norm, int prio)
{
	if (!is_index_ok(index)) {
		return false;
	}
	const int i = int(index);
	if (!_priority_list.get(i, get_time_stamp(), prio)) {
		return false;
	}
	_dsp_ptr->get_param_ref(i).write_val_norm(val_norm);
	// The editor is not called from the audio thread; the mark keeps index and priority, and
	// pass_on_audio_writes reads the value later.
	if (is_audio_thread()) {
		_gui_marks.mark_gui(i, prio);
	} else if (_gui_ptr != nullptr) {
		_gui_ptr->set_param(i, val_norm, prio);
	}
	return true;
}

// The result is true on every path, even when nothing was sent, so it can't serve as proof that
// the host got the value.
bool RtasMacProcess::set_param_host(long index, float val_norm, int /*prio*/)
{
	if (_dsp_ptr == nullptr) {
		return true;
	}
	if (is_audio_thread()) {
		// The timer sends the parameter's value as it is then.
		if (is_index_ok(index) && _host_write_fifo_ptr
		    && !_host_write_pending_arr[size_t(index)].exchange(true, std::memory_order_acq_rel)) {
			_host_write_fifo_ptr->push(int32_t(index));
		}
		return true;
	}
	// With hidden parameters the count is 0, so every write from here on is dropped.
	const int nbr_visible = get_nbr_visible_param(*_dsp_ptr);
	if (index < 0 || index >= nbr_visible || size_t(index) >= _released_param_flags.size()) {
		return true;
	}
	const int32_t control = int32_t(index) + 2;
	if (!HasControl(control)) {
		return true;
	}
	auto* ctrl = dynamic_cast<CPluginControl_Continuous*>(GetControl(control));
	if (ctrl == nullptr) {
		return true;
	}
	// Touch comes before the value, and the lowered flag keeps further writes from touching the
	// control or listing it again until it is released.
	if (_released_param_flags[size_t(index)]) {
		TouchControl(control);
		_released_param_flags[size_t(index)] = false;
		_touched_param_list.push_back(int32_t(index));
	}
	SetControlValue(control, ctrl->ConvertContinuousToControl(double(val_norm)));
	return true;
}

// The host hears only of writes that won the parameter.
bool RtasMacProcess::set_param_pi_and_host(long index, float val_norm, int prio)
{
	const bool ok_flag = set_param_pi(index, val_norm, prio);
	if (ok_flag) {
		set_param_host(index, val_norm, prio);
	}
	return ok_flag;
}

void RtasMacProcess::set_program_pi_and_host(const ProgramSlot& slot, int prio, bool, bool)
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	// One time stamp serves the whole loop, so all parameters are claimed as of the same moment.
	const double t = get_time_stamp();
	// A program of more values than the audio object has parameters touches only those.
	const int n = std::min(slot.get_nbr_param(), _nbr_param);
	// A program the audio object refuses (it throws) leaves the current name as it was.
	const std::string old_name = _dsp_ptr->get_program_name();
	_dsp_ptr->set_program_name(slot.get_name());
	try {
		_dsp_ptr->set_program(slot);
	} catch (...) {
		_dsp_ptr->set_program_name(old_name);
		throw;
	}
	const bool audio_flag = is_audio_thread();
	for (int i = 0; i < n; ++i) {
		// The program itself is already loaded; a parameter held by a higher claim is only left
		// out of the editor and host updates.
		if (_priority_list.get(i, t, prio)) {
			const float v = _dsp_ptr->get_param_ref(i).get_val_norm();
			if (audio_flag) {
				_gui_marks.mark_gui(i, prio);
			} else if (_gui_ptr != nullptr) {
				_gui_ptr->set_param(i, v, prio);
			}
			set_param_host(i, v, prio);
		}
	}
	_dsp_ptr->set_program_name(slot.get_name());
}

// Calls the editor directly, with no mark for the audio thread as in set_program_pi_and_host, so
// it belongs on the main thread.
void RtasMacProcess::push_all_params(int prio)
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	const double t = get_time_stamp();
	for (int i = 0; i < _nbr_param; ++i) {
		if (_priority_list.get(i, t, prio)) {
			const float v = _dsp_ptr->get_param_ref(i).get_val_norm();
			if (_gui_ptr != nullptr) {
				_gui_ptr->set_param(i, v, prio);
			}
			set_param_host(i, v, prio);
		}
	}
}

// Must not run on the audio thread: set_param_host would queue each popped index again and the
// loop would not end.
void RtasMacProcess::pass_on_audio_writes()
{
	if (_dsp_ptr == nullptr) {
		return;
	}
	if (_host_write_fifo_ptr) {
		int32_t index = 0;
		while (_host_write_fifo_ptr->pop(index)) {
			// Lowered before the value is read. A write landing in between queues the parameter
			// again; in the opposite order it would find the flag still raised and its value could
			// be missed.
			_host_write_pending_arr[size_t(index)].store(false, std::memory_order_release);
			set_param_host(index, _dsp_ptr->get_param_ref(index).get_val_norm(), 0);
		}
	}
	for (int i = 0; i < _gui_marks.get_nbr_param(); ++i) {
		// Priority 0 means no mark. The mark is taken even when there is no editor to tell.
		const int prio = _gui_marks.take_gui(i);
		if (prio != 0 && _gui_ptr != nullptr) {
			_gui_ptr->set_param(i, _dsp_ptr->get_param_ref(i).get_val_norm(), prio);
		}
	}
	if (_bank_from_audio.has_new()) {
		BankManager bank;
		if (_bank_from_audio.read(bank)) {
			update_bank_from_dsp(bank);
		}
	}
}

int RtasMacProcess::get_nbr_visible_param(DspInterface& dsp)
{
	const double hide = dsp.get_property("hide_parameters");
	if (hide != 0.0) {  // NaN too
		return 0;
	}
	return std::max(dsp.get_nbr_param(), 0);
}

// Needs _dsp_ptr set. The order of the AddControl calls fixes the numbering: bypass comes first as
// control 1, then parameter 0 as control 2, parameter 1 as control 3. When parameters are hidden,
// only the bypass is added. An exception leaves the controls added so far in place.
void RtasMacProcess::create_controls()
{
	QLOG_INFO("RtasMacProcess::create_controls begin");
	try {
		AddControl(new CPluginControl_OnOff(int32_t(make_plugin_fcc("bypa")), "Master Bypass\nMstr Byp\nMBYP\nByp",
		                                    false, true, nullptr, nullptr));
		DefineMasterBypassControlIndex(1);
		const int nbr_visible = get_nbr_visible_param(*_dsp_ptr);
		QLOG_INFO("RtasMacProcess::create_controls adding %1% controls", nbr_visible);
		for (int i = 0; i < nbr_visible; ++i) {
			NormalizedParamInterface& param = _dsp_ptr->get_param_ref(i);
			char name[32];
			name[0] = '\0';
			param.get_name(name, sizeof(name));
			// Ends the text even if get_name filled the whole buffer.
			name[sizeof(name) - 1] = '\0';
			++_last_control_id;
			AddControl(new CPluginControl_Linear(_last_control_id, name, 0.0, 1.0, 0.0001,
			                                     double(param.get_val_norm()), true,
			                                     &cStandardPrefixDictionary[kStandardPrefixUnity],
			                                     &cStandardPrefixDictionary[kStandardPrefixExa]));
		}
		QLOG_INFO("RtasMacProcess::create_controls add chunk QVOC");
		AddChunk(CHUNK_QVOC, "Quarnel object chunk", -152);
		QLOG_INFO("RtasMacProcess::create_controls end");
	} catch (const std::exception& e) {
		QLOG_ERROR("RtasMacProcess::create_controls exception : %1%", e.what());
	} catch (...) {
		QLOG_ERROR("RtasMacProcess::create_controls unkown exception");
	}
}

ComponentResult RtasMacProcess::MapControlValToString(int32_t control, int32_t value, char* text, int32_t max_len)
{
	if (text == nullptr || max_len <= 0) {
		return 0;
	}
	if (control == 1) {
		// A value that is neither off nor on has no text: the host gets an empty one.
		const char* txt = (value == 0) ? "Not Bypassed" : ((value == 1) ? "Bypassed" : "");
		basic::strncpy_0(text, txt, max_len);
		return 0;
	}
	const int index = control - 2;
	// is_index_ok comes first because it also guards the dereference of _dsp_ptr after it. Control
	// 5 is parameter 3; control 0 gives -2 and is refused with an empty text.
	if (!is_index_ok(index) || index >= get_nbr_visible_param(*_dsp_ptr) || !HasControl(control)) {
		QLOG_ERROR("RtasMacProcess::MapControlValToString no control %1%", control);
		basic::strncpy_0(text, "", max_len);
		return 0;
	}
	NormalizedParamInterface& param = _dsp_ptr->get_param_ref(index);
	// Stays 0 when the control is not continuous, so the host then gets the text of the
	// parameter's lowest normalised value.
	float val_norm = 0.0f;
	const auto* ctrl = dynamic_cast<const CPluginControl_Continuous*>(GetControl(control));
	if (ctrl == nullptr) {
		QLOG_ERROR("RtasMacProcess::MapControlValToString control %1% is not continuous", control);
	} else {
		val_norm = float(ctrl->ConvertControlToContinuous(value));
	}
	char val_txt[32];
	char unit_txt[32];
	val_txt[0] = '\0';
	unit_txt[0] = '\0';
	// Formats the value the host asks about, not the current one, and leaves the parameter
	// unchanged. A value text of 3.5 with unit dB gives "3.5 dB"; an empty unit leaves a trailing
	// space.
	param.print_val(val_txt, sizeof(val_txt), param.denormalize_val(val_norm));
	param.get_unit(unit_txt, sizeof(unit_txt));
	val_txt[sizeof(val_txt) - 1] = '\0';
	unit_txt[sizeof(unit_txt) - 1] = '\0';
	const std::string result = std::string(val_txt) + " " + unit_txt;
	basic::strncpy_0(text, result.c_str(), max_len);
	return 0;
}

}  // namespace rizi
