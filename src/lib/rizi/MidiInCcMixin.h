// The controller half of a MIDI input device: RPN and NRPN selection and data entry, and the
// hand-over of every controller to the parameter mapping through control_change_2_param.
#pragma once

#include "lib/rizi/MidiInChn.h"

namespace rizi {

class MidiInCcMixin : public MidiInChn {
public:
	~MidiInCcMixin() override = default;

	// Audio thread. Controller and value are 0..127.
	void process_control_change(int chn, int ctrl, int val);

	// id: the control id; val: the 14-bit controller value.
	virtual void control_change_2_param(long id, int val) = 0;
};

}  // namespace rizi
