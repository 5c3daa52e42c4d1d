// A MIDI receiver fed on the audio thread by the time-ordered queue. A result of 2 from one of
// its operations consumes the event; any other result lets it go on to the next receiver.
#pragma once

#include "lib/rizi/MidiReceiverInterface.h"

namespace rizi {

class MidiReceiverSyncInterface : public virtual MidiReceiverInterface {
public:
	static constexpr int RESULT_CONSUMED = 2;

	~MidiReceiverSyncInterface() override = default;
};

}  // namespace rizi
