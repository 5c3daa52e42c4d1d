/*
 * Builds and sends one program lying between two others, and passes programs between bank, audio
 * object and caller. For a step, interpolate() reads the current program, lets do_interpolate()
 * overwrite what its rule covers, and sends the result through the host object; set_cur_program()
 * writes straight to the audio object instead.
 */
#include "lib/rizi/gui/ProgStLdInterface.h"

#include "lib/rizi/BankManager.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/ProgramSlot.h"

#include <cstring>

namespace rizi {

void ProgStLdInterface::store(int n, const ProgramSlot& prog)
{
	_bank_ptr->store(n, prog);
	_host_ptr->update_dsp_bank(*_bank_ptr);
}

void ProgStLdInterface::load(int n, ProgramSlot& prog) const
{
	_bank_ptr->load(n, prog);
}

void ProgStLdInterface::interpolate(const ProgramSlot& from, const ProgramSlot& to, double ratio)
{
	// Starts from the current program, so that parameters the rule leaves alone are sent with
	// the values they have now rather than with zeros.
	ProgramSlot tmp;
	get_cur_program(tmp);
	tmp.set_name(to.get_name());
	do_interpolate(tmp, from, to, ratio);
	_host_ptr->set_program(tmp, PRIORITY);
}

void ProgStLdInterface::get_cur_program(ProgramSlot& prog) const
{
	prog.set_name(_dsp_ptr->get_program_name());
	_dsp_ptr->get_program(prog);
}

void ProgStLdInterface::set_cur_program(const ProgramSlot& prog)
{
	_dsp_ptr->set_program_name(prog.get_name());
	_dsp_ptr->set_program(prog);
}

void ProgStLdDefault::do_interpolate(ProgramSlot& dst, const ProgramSlot& from, const ProgramSlot& to, double ratio)
{
	const int n = to.get_nbr_param();
	dst.set_nbr_param(n);
	const DspInterface& dsp = *use_dsp();
	const int nbr_dsp = dsp.get_nbr_param();
	// The second bound keeps get_param_ref() within the audio object's parameters when to holds
	// more of them.
	for (int i = 0; i < n && i < nbr_dsp; ++i) {
		const NormalizedParamInterface& param = dsp.get_param_ref(i);
		if (!param.is_morphable()) {
			continue;
		}
		// A continuous parameter that from is too short to hold takes the target value, as a
		// stepped one does.
		if (param.get_range_type() == 0 && i < from.get_nbr_param()) {
			// From 0.2 to 0.6 at ratio 0.25 gives 0.2 + 0.4 * 0.25 = 0.3.
			const float dif = to[i] - from[i];
			dst[i] = float(double(from[i]) + double(dif) * ratio);
		} else {
			dst[i] = to[i];
		}
	}
	const long size = to.get_extra_byte_size();
	// Set even when 0, or dst would keep the extra bytes of the current program.
	dst.set_extra_byte_size(size);
	if (size > 0) {
		std::memcpy(dst.use_extra_byte_buf(), to.use_extra_byte_buf(), size_t(size));
	}
}

}  // namespace rizi
