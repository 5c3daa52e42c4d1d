/*
 * Copies programs between the panel's bank, a caller's bank or program, and the audio object.
 * Storing and renaming end by handing the whole bank to the host object, once the slots are
 * written. The links are used without a test, so each must be set before a call that needs it.
 */
#include "lib/rizi/gui/PresetStLdMgr.h"

#include "lib/rizi/BankManager.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/ProgramSlot.h"

#include <algorithm>
#include <cstring>

namespace rizi {

void PresetStLdMgr::set_preset_name(int n, const char* name_0)
{
	(*_bank_ptr)[n].set_name(name_0);
	_host_ptr->update_dsp_bank(*_bank_ptr);
}

void PresetStLdMgr::do_store(const BankManager& bank)
{
	// A given bank shorter than the panel's fills only the slots it has.
	const int nbr = std::min(_bank_ptr->get_nbr_prog(), bank.get_nbr_prog());
	for (int i = 0; i < nbr; ++i) {
		_bank_ptr->store(i, bank[i]);
	}
	_host_ptr->update_dsp_bank(*_bank_ptr);
}

void PresetStLdMgr::do_store(int n, const ProgramSlot& prog, bool force_flag)
{
	_bank_ptr->store(n, prog);
	if (force_flag) {
		do_force_bank_consistancy(*_bank_ptr, prog);
	}
	_host_ptr->update_dsp_bank(*_bank_ptr);
}

void PresetStLdMgr::do_load(int n, ProgramSlot& prog)
{
	_bank_ptr->load(n, prog);
}

void PresetStLdMgr::do_load(BankManager& bank)
{
	// With a panel of 16 slots and a bank of 32, slots 16 to 31 of bank keep their programs.
	const int nbr = std::min(_bank_ptr->get_nbr_prog(), bank.get_nbr_prog());
	for (int i = 0; i < nbr; ++i) {
		_bank_ptr->load(i, bank[i]);
	}
}

void PresetStLdMgr::do_set_cur_program(const ProgramSlot& prog)
{
	_dsp_ptr->set_program_name(prog.get_name());
	_dsp_ptr->set_program(prog);
}

void PresetStLdMgr::do_get_cur_program(ProgramSlot& prog)
{
	prog.set_name(_dsp_ptr->get_program_name());
	_dsp_ptr->get_program(prog);
}

// Does not hand the bank over; do_store() does that after this returns.
void PresetStLdMgr::do_force_bank_consistancy(BankManager& bank, const ProgramSlot& ref)
{
	const long size = ref.get_extra_byte_size();
	for (int i = 0; i < bank.get_nbr_prog(); ++i) {
		ProgramSlot& prog = bank[i];
		// ref may itself be a slot of bank, and memcpy does not allow a copy onto the same bytes.
		if (&prog == &ref) {
			continue;
		}
		if (prog.get_extra_byte_size() != size) {
			prog.set_extra_byte_size(size);
		}
		if (size != 0) {
			std::memcpy(prog.use_extra_byte_buf(), ref.use_extra_byte_buf(), size_t(size));
		}
	}
}

}  // namespace rizi
