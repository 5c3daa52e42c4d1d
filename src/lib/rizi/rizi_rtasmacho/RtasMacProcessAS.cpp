// The audio entry and the host's control changes.
//
// The audio entry allocates nothing, takes no lock and writes no log line. It runs with
// denormals flushed to zero (inputs and results), as hosts do, and restores the caller's mode.

#include "lib/rizi/rizi_rtasmacho/RtasMacProcess.h"

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/rizi_rtasmacho/RtasMacMidiDevSelComp.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define RIZI_RTAS_HAS_MXCSR 1
#endif

namespace rizi {

namespace {

// Flush-to-zero and denormals-are-zero for the scope's life.
class DenormalScope {
public:
	DenormalScope()
	{
#if defined(RIZI_RTAS_HAS_MXCSR)
		_old = _mm_getcsr();
		// Bit 15 (0x8000) flushes denormal results and bit 6 (0x0040) reads denormal inputs as
		// zero; the OR keeps the caller's rounding mode and exception masks as they are.
		_mm_setcsr(_old | 0x8040u);
#endif
	}
	~DenormalScope()
	{
#if defined(RIZI_RTAS_HAS_MXCSR)
		// Writes back the whole saved register, so exception flags raised inside the scope are
		// dropped along with the two mode bits.
		_mm_setcsr(_old);
#endif
	}
	DenormalScope(const DenormalScope&) = delete;
	DenormalScope& operator=(const DenormalScope&) = delete;
private:
	unsigned int _old = 0;
};

// A null input yields silence, and equal pointers need no work. memmove also copes with host
// buffers that overlap in part. n must not be negative, since the size_t conversion would make it
// huge: RenderAudio rejects such counts and ProcessAudio clamps them.
void copy_or_clear(float* out, const float* in, int32_t n)
{
	if (in == nullptr) {
		std::fill(out, out + n, 0.0f);
	} else if (in != out) {
		std::memmove(out, in, sizeof(float) * size_t(n));
	}
}

}  // namespace

const float RtasMacProcessAS::_dummy_buf[2 * DUMMY_LEN] = {};
// Both channels share one array: channel 0 starts at 0, channel 1 at DUMMY_LEN, so a read of more
// than 32 frames from channel 1 would leave the array.
const float* const RtasMacProcessAS::_dummy_buf_ptr_ptr[2] = {&_dummy_buf[0], &_dummy_buf[DUMMY_LEN]};

RtasMacProcessAS::RtasMacProcessAS()
: _bypass_flag(false)
{
	std::fill(_dummy_buf2, _dummy_buf2 + 2 * DUMMY_LEN, 0.0f);
	_dummy_buf2_ptr_ptr[0] = &_dummy_buf2[0];
	_dummy_buf2_ptr_ptr[1] = &_dummy_buf2[DUMMY_LEN];
}

RtasMacProcessAS::~RtasMacProcessAS() = default;

// Control 1 is the bypass switch and parameters start at control 2, so control 5 sets parameter 3.
// Controls that don't exist, lie past the visible parameters or have another type are ignored.
void RtasMacProcessAS::UpdateControlValueInAlgorithm(int32_t control)
{
	if (control == 1) {
		if (!HasControl(1)) {
			return;
		}
		const auto* ctrl = dynamic_cast<const CPluginControl_Discrete*>(GetControl(1));
		if (ctrl != nullptr) {
			// Pairs with the acquire load in is_bypassed, which RenderAudio reads; ProcessAudio
			// goes by its argument instead.
			_bypass_flag.store(ctrl->GetDiscrete() != 0, std::memory_order_release);
		}
		return;
	}
	if (control < 2 || !HasControl(control)) {
		return;
	}
	const int index = control - 2;
	if (!is_index_ok(index) || index >= get_nbr_visible_param(*_dsp_ptr)) {
		return;
	}
	auto* ctrl = dynamic_cast<CPluginControl_Continuous*>(GetControl(control));
	if (ctrl == nullptr) {
		return;
	}
	if (!set_param_pi(index, float(ctrl->GetContinuous()), 100)) {
		// Refused: the host control goes back to the value the parameter keeps.
		SetControlValue(control, ctrl->ConvertContinuousToControl(double(_dsp_ptr->get_param_ref(index).get_val_norm())));
	}
}

void RtasMacProcessAS::hand_over_bank_and_midi()
{
	const bool ok_flag = is_dsp_ok();
	if (ok_flag && _dsp_ptr != nullptr && _shared_bank.has_new()) {
		_dsp_ptr->update_bank(_shared_bank);
	}
	if (ok_flag) {
		// The pointer is loaded once, so the null test and the calls after it use the same
		// component.
		RtasMacMidiDevSelComp* comp_ptr = get_midi_dev_sel_rtas_comp_ptr();
		if (comp_ptr != nullptr && comp_ptr->use_midi_in().is_active()) {
			comp_ptr->use_midi_in().process_pre();
		}
	}
}

void RtasMacProcessAS::process_dsp(float** out_arr, const float* in_0, const float* in_1, int32_t n)
{
	if (!is_dsp_ok() || _dsp_ptr == nullptr || out_arr == nullptr) {
		return;
	}
	// The audio object always gets two output pointers; a mono output is given twice.
	float* out_pair[2] = {out_arr[0], (GetNumOutputs() >= 2) ? out_arr[1] : out_arr[0]};
	if (out_pair[0] == nullptr || out_pair[1] == nullptr) {
		return;
	}
	// An exception from the audio object must not reach the host through the audio entry.
	try {
		if (in_0 != nullptr && in_1 != nullptr) {
			const float* in_pair[2] = {in_0, in_1};
			_dsp_ptr->process_replacing(out_pair, in_pair, n, false);
			return;
		}
		// The loop below would not run for zero frames; this keeps the audio object called even
		// for an empty block.
		if (n == 0) {
			const float* in_pair[2] = {_dummy_buf_ptr_ptr[0], _dummy_buf_ptr_ptr[1]};
			_dsp_ptr->process_replacing(out_pair, in_pair, 0, false);
			return;
		}
		// A missing input reads the silent buffer, never past its end.
		for (int32_t pos = 0; pos < n; pos += DUMMY_LEN) {
			const int32_t len = std::min(DUMMY_LEN, n - pos);
			// A real input advances with pos, while a missing one restarts at the head of the
			// silent buffer for each piece: 70 frames run as 32, 32 and 6.
			const float* in_pair[2] = {
				(in_0 != nullptr) ? in_0 + pos : _dummy_buf_ptr_ptr[0],
				(in_1 != nullptr) ? in_1 + pos : _dummy_buf_ptr_ptr[1]};
			float* out_piece[2] = {out_pair[0] + pos, out_pair[1] + pos};
			_dsp_ptr->process_replacing(out_piece, in_pair, len, false);
		}
	} catch (...) {
		// The block ends here; the outputs keep what the audio object wrote.
	}
}

void RtasMacProcessAS::RenderAudio(float** input_arr, float** output_arr, int32_t n)
{
	// Must come before the hand-over: a bank that the audio object reports from here on is then
	// queued by update_bank_from_dsp instead of reaching the editor.
	AudioThreadScope audio_scope;
	DenormalScope denormal_scope;
	if (output_arr == nullptr || n < 0) {
		return;
	}
	// Done before the bypass test, so banks and MIDI are taken in bypass too.
	hand_over_bank_and_midi();
	const int32_t nbr_out = GetNumOutputs();
	const int32_t nbr_in = (input_arr != nullptr) ? GetNumInputs() : 0;
	if (!is_bypassed()) {
		const float* in_0 = nullptr;
		const float* in_1 = nullptr;
		if (nbr_in == 1) {
			in_0 = input_arr[0];
			in_1 = input_arr[0];
		} else if (nbr_in == 2) {
			in_0 = input_arr[0];
			in_1 = input_arr[1];
		} else if (nbr_in > 2) {
			// The second input stays null, so process_dsp feeds it silence.
			in_0 = input_arr[0];
		}
		process_dsp(output_arr, in_0, in_1, n);
		return;
	}
	for (int32_t c = 0; c < nbr_out; ++c) {
		float* out = output_arr[c];
		if (out == nullptr || nbr_in > 2) {
			continue;
		}
		const float* in = nullptr;
		if (nbr_in == 1) {
			in = input_arr[0];
		} else if (nbr_in == 2) {
			in = input_arr[c];
		}
		copy_or_clear(out, in, n);
	}
}

int32_t RtasMacProcessAS::ProcessAudio(bool bypassed)
{
	AudioThreadScope audio_scope;
	DenormalScope denormal_scope;
	const bool ok_flag = is_dsp_ok();
	if (ok_flag && _dsp_ptr != nullptr && _shared_bank.has_new()) {
		_dsp_ptr->update_bank(_shared_bank);
	}
	const int32_t nbr_out = std::min(GetNumOutputs(), 2);
	const int32_t nbr_in = GetNumInputs();
	const SPlugInConnection* in_rec_0 = GetInputConnection(0);
	// Read before the loop below, which zeroes this connection's frame count. Without a first
	// input connection the block has zero frames.
	const int32_t n = (in_rec_0 != nullptr) ? std::max(in_rec_0->fNumFrames, 0) : 0;
	float* out_ptr[2] = {nullptr, nullptr};
	const float* in_ptr[2] = {nullptr, nullptr};  // null with the flag set: silence
	bool set_flag[2] = {false, false};
	for (int32_t c = 0; c < nbr_out; ++c) {
		SPlugInConnection* out_rec = GetOutputConnection(c);
		if (out_rec == nullptr) {
			continue;
		}
		SPlugInConnection* in_rec = GetInputConnection(c);
		out_ptr[c] = out_rec->fBuffer;
		in_ptr[c] = (in_rec != nullptr) ? in_rec->fBuffer : nullptr;
		set_flag[c] = true;
		// The output announces n frames and the input is marked as used up.
		out_rec->fNumFrames = n;
		if (in_rec != nullptr) {
			in_rec->fNumFrames = 0;
		}
	}
	if (ok_flag) {
		RtasMacMidiDevSelComp* comp_ptr = get_midi_dev_sel_rtas_comp_ptr();
		if (comp_ptr != nullptr && comp_ptr->use_midi_in().is_active()) {
			comp_ptr->use_midi_in().process_pre();
		}
	}
	if (bypassed) {
		if (nbr_out == 0) {
			return n;
		}
		for (int32_t c = 0; c < nbr_out; ++c) {
			if (out_ptr[c] != nullptr) {
				copy_or_clear(out_ptr[c], in_ptr[c], n);
			}
		}
		// The audio object keeps running on silence, in pieces of the silent buffer.
		if (ok_flag && _dsp_ptr != nullptr) {
			try {
				for (int32_t pos = 0; pos < n; pos += DUMMY_LEN) {
					const int32_t len = std::min(DUMMY_LEN, n - pos);
					const float* in_pair[2] = {_dummy_buf_ptr_ptr[0], _dummy_buf_ptr_ptr[1]};
					// The results go to the scratch buffer, each piece over the last, so the
					// copied input in the host's outputs stays intact.
					_dsp_ptr->process_replacing(_dummy_buf2_ptr_ptr, in_pair, len, true);
				}
			} catch (...) {
			}
		}
		return n;
	}
	bool process_flag = false;
	if (nbr_in == 1 || nbr_in == 2) {
		process_flag = set_flag[0] && (nbr_in == 1 || set_flag[1]);
	} else {
		// Without one or two inputs, the output buffers alone decide.
		process_flag = (nbr_out == 1 || nbr_out == 2) && out_ptr[0] != nullptr && (nbr_out == 1 || out_ptr[1] != nullptr);
	}
	if (process_flag && out_ptr[0] != nullptr) {
		const float* in_0 = in_ptr[0];
		// A mono input feeds both sides; a null pointer makes process_dsp read silence.
		const float* in_1 = (nbr_in == 1) ? in_ptr[0] : ((nbr_in == 2) ? in_ptr[1] : nullptr);
		process_dsp(out_ptr, in_0, in_1, n);
	}
	return n;
}

}  // namespace rizi
