// The tempo text box's listener: a validated text is read with the tempo parameter's own
// scanner (out-of-range tempi are clamped) and set on the tempo spin as a user change, which
// goes to the host and prints the tempo back into the box. A text that cannot be read, or a
// change the parameter's holder refuses, shows the current tempo again.
#pragma once

#include "effect/gui/GuiPart.h"
#include "lib/reviru/DefaultEventListener.h"

namespace reviru {
class ControlInterface;
}

class TempoTextBoxListener : public reviru::DefaultEventListener, public GuiPart {
public:
	TempoTextBoxListener() = default;

	void init(reviru::ControlInterface& spin, VortiganGuiInterface& gui);
	// Event 2 (an edit validated in the box) only.
	void send_custom_event(long id, void* data_ptr) override;

private:
	reviru::ControlInterface* _spin_ptr = nullptr;
};
