/*
 * Keeps one fade bit per knob in a mask and turns it into an opacity for the wrapped pots.
 * Changing a bit runs update_display, which reapplies the opacity of all three.
 */
#include "effect/gui/DistoAlphaMgr.h"

#include "lib/reviru/PotInterface.h"

void DistoAlphaMgr::init(reviru::PotInterface& c0, reviru::PotInterface& c1, reviru::PotInterface& c2)
{
	_ctrl_arr.resize(CtrlOffset_NBR_ELT);
	_ctrl_arr[CtrlOffset_GAIN] = basic::SharedPtr<AlphaCtrlInterface>(new AlphaCtrlWrapper<reviru::PotInterface>(c0));
	_ctrl_arr[CtrlOffset_BIAS] = basic::SharedPtr<AlphaCtrlInterface>(new AlphaCtrlWrapper<reviru::PotInterface>(c1));
	_ctrl_arr[CtrlOffset_ALTERATION] =
		basic::SharedPtr<AlphaCtrlInterface>(new AlphaCtrlWrapper<reviru::PotInterface>(c2));
}

void DistoAlphaMgr::set_ctrl_transparent(CtrlOffset index, bool faded_flag)
{
	if (faded_flag) {
		// Bit number equals control index: fading BIAS (1) turns mask 0 into 2, and clearing it
		// leaves the other bits alone.
		_mask |= (1 << index);
	} else {
		_mask &= ~(1 << index);
	}
	update_display();
}

void DistoAlphaMgr::update_display()
{
	// With an empty array the loop does nothing, yet the mask keeps its bits for a later update.
	const long nbr = (_ctrl_arr.size() < CtrlOffset_NBR_ELT) ? _ctrl_arr.size() : long(CtrlOffset_NBR_ELT);
	for (long index = 0; index < nbr; ++index) {
		AlphaCtrlInterface* ctrl_ptr = _ctrl_arr[index].get();
		if (ctrl_ptr == nullptr) {
			continue;
		}
		const float opacity = ((_mask & (1 << index)) != 0) ? FADED_OPACITY : 1.0f;
		ctrl_ptr->set_transparency(opacity);
		ctrl_ptr->refresh_display();
	}
}

void DistoAlphaMgr::restore()
{
	_ctrl_arr.resize(0);
}
