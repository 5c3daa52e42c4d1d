/*
 * Flips the oversampling state held by the processor and copies the result to the menu entry, so
 * the processor's state decides, not the check mark.
 */
#include "effect/gui/ListenerOversample.h"

#include "effect/dsp/VortiganDsp.h"
#include "lib/reviru/MenuItem.h"

int ListenerOversample::do_act()
{
	if (_dsp_ptr == nullptr) {
		return 0;
	}
	const bool on = !_dsp_ptr->get_oversampling_flag();
	_dsp_ptr->notify_oversampling(on);
	reviru::MenuItem* item_ptr = use_item();
	if (item_ptr != nullptr) {
		item_ptr->set_check(on);
	}
	return 0;
}
