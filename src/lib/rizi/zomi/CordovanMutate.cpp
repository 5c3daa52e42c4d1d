/*
 * Turns key presses into parameter morphs built from two programs, the source _src and the variant
 * _mut. Activation reads the audio object's values into _src and copies them to _mut; mutation
 * keys then rewrite _mut from _src, have it checked and hand it to the morpher. CordovanMutate
 * rebuilds the variant on each mutation key, while CordovanMutatePart changes one zone of it and
 * uses _restart_flag to know when to begin again from the source.
 */
#include "lib/rizi/zomi/CordovanMutate.h"

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/PresetConsistencyInterface.h"
#include "lib/rizi/PresetMutatorInterface.h"
#include "lib/rizi/zomi/CordovanZoneInterface.h"

namespace rizi {

CordovanMutateCommon::CordovanMutateCommon(int nbr_param)
{
	_src.reserve_nbr_param(nbr_param);
	_src.set_nbr_param(nbr_param);
	_mut.reserve_nbr_param(nbr_param);
	_mut.set_nbr_param(nbr_param);
}

void CordovanMutateCommon::get_mutate_source_from_dsp()
{
	_toolkit.use_dsp()->get_program_parameters(_src);
}

void CordovanMutateCommon::check(ProgramSlot& prog)
{
	// The checker is optional, and do_restore() of both modes clears the pointer: after a restore,
	// variants go out unrepaired until set_consistency() is called again.
	if (_checker_ptr != nullptr) {
		_checker_ptr->check_preset(prog);
	}
}

void CordovanMutateCommon::morph_to(const ProgramSlot& prog, float t)
{
	if (prog.get_nbr_param() > 0) {
		_toolkit.use_morph()->do_start(prog, t);
	}
}

void CordovanMutate::randomize_preset(ProgramSlot& dst, const ProgramSlot& src, float amount)
{
	_toolkit.use_mutator()->mutate(dst, src, amount);
	check(dst);
}

void CordovanMutate::do_activate(bool flag)
{
	if (flag) {
		get_mutate_source_from_dsp();
		// Key 9 pressed before a mutation then morphs to the captured sound.
		_mut = _src;
	}
}

void CordovanMutate::do_send_key_down(int key, float velocity)
{
	const float t = compute_morph_time(velocity);
	if (key >= 0 && key <= 8) {
		randomize_preset(_mut, _src, float(key + 1) / 9.0f);
		// The last mutation key pressed owns the morph: after 2 then 5, releasing 2 does nothing
		// and releasing 5 stops it.
		_held_key = key;
		morph_to(_mut, t);
	} else if (key == 9) {
		morph_to(_mut, t);
	} else if (key == 10) {
		get_mutate_source_from_dsp();
	} else if (key == 11) {
		morph_to(_src, t);
	}
}

void CordovanMutate::do_send_key_up(int key, float /*velocity*/)
{
	if (key == _held_key) {
		_held_key = -1;
		_toolkit.use_morph()->do_stop();
	}
}

CordovanMutatePart::CordovanMutatePart(int nbr_param)
: CordovanMutateCommon(nbr_param)
{
	_zone.set_nbr_elt(nbr_param);
}

void CordovanMutatePart::get_mutate_source_from_dsp()
{
	CordovanMutateCommon::get_mutate_source_from_dsp();
	_restart_flag = false;
}

void CordovanMutatePart::do_restore()
{
	_checker_ptr = nullptr;
	_zone_sel_ptr = nullptr;
}

void CordovanMutatePart::do_activate(bool flag)
{
	if (flag) {
		CordovanMutateCommon::get_mutate_source_from_dsp();
		_mut = _src;
		_restart_flag = false;
	}
}

void CordovanMutatePart::fetch_zone(int zone)
{
	if (zone == _zone_nbr) {
		return;
	}
	if (_zone_sel_ptr != nullptr) {
		_zone_sel_ptr->get_zone(zone, _zone);
	} else {
		// Without a selector the subset is empty, so a mutation changes no parameter.
		_zone.deactivate_all();
	}
	_zone_nbr = zone;
}

void CordovanMutatePart::part_mutation(int zone, float amount)
{
	fetch_zone(zone);
	PresetMutatorInterface* mutator_ptr = _toolkit.use_mutator();
	for (_zone.start(); _zone.end(); _zone.next()) {
		mutator_ptr->mutate(_mut, _src, amount, int(_zone.get_cur_pos()), 1);
	}
	check(_mut);
}

void CordovanMutatePart::part_demutation(int zone)
{
	fetch_zone(zone);
	// The programs may differ in size, so positions past the shorter one are skipped: with 40 and
	// 38 values, position 38 is left alone.
	const int nbr = (_mut.get_nbr_param() < _src.get_nbr_param()) ? _mut.get_nbr_param()
	                                                              : _src.get_nbr_param();
	for (_zone.start(); _zone.end(); _zone.next()) {
		const int p = int(_zone.get_cur_pos());
		if (p < nbr) {
			_mut[p] = _src[p];
		}
	}
}

void CordovanMutatePart::do_send_key_down(int key, float velocity)
{
	const float t = compute_morph_time(velocity);
	if (key >= 0 && key <= 8) {
		// The restart waits until here so that key 9 can still reach the old variant after key 10
		// or 11.
		if (_restart_flag) {
			_mut = _src;
			_restart_flag = false;
		}
		part_mutation(key, 0.5f);
		morph_to(_mut, t);
	} else if (key == 9) {
		morph_to(_mut, t);
	} else if (key == 10) {
		CordovanMutateCommon::get_mutate_source_from_dsp();
		_restart_flag = true;
	} else if (key == 11) {
		morph_to(_src, t);
		_restart_flag = true;
	}
}

}  // namespace rizi
