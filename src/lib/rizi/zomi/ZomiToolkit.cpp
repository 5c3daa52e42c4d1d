/*
 * Stores and clears the borrowed pointers that the accessors hand out; nothing is allocated or
 * freed here.
 */
#include "lib/rizi/zomi/ZomiToolkit.h"

namespace rizi {

void ZomiToolkit::init(DspInterface& dsp, BankManager& bank, PMorpherCmdInterface& morph,
                       ZomiLedMgrDspInterface& led)
{
	_dsp_ptr = &dsp;
	_bank_ptr = &bank;
	_morph_ptr = &morph;
	_led_ptr = &led;
}

void ZomiToolkit::init(DspInterface& dsp, BankManager& bank, PMorpherCmdInterface& morph,
                       PresetMutatorInterface& mutator, ZomiLedMgrDspInterface& led)
{
	init(dsp, bank, morph, led);
	_mutator_ptr = &mutator;
}

// Assigning a default object nulls the mutator too, which the shorter init would keep.
void ZomiToolkit::restore()
{
	*this = ZomiToolkit();
}

}  // namespace rizi
