// The listener of a spectrum switch (hidden parameters 5 and 6): besides sending the user's
// change to its hidden parameter, it shows (value 0.5 or more) or hides the input or output
// spectrum on the display, whoever moved the switch.
#pragma once

#include "lib/rizi/gui/HPListenerBase.h"

class VortiganCtrl;

class ListenerFftDisplay : public rizi::HPListenerBase {
public:
	enum FftType {
		FftType_INVALID = -1,
		FftType_INPUT = 0,
		FftType_OUTPUT = 1
	};

	ListenerFftDisplay() = default;
	ListenerFftDisplay(const ListenerFftDisplay&) = delete;
	ListenerFftDisplay& operator=(const ListenerFftDisplay&) = delete;

	void init(VortiganCtrl& display, FftType type);
	// Forgets the display; later changes reach only the hidden parameter.
	void restore() { _display_ptr = nullptr; }

	double change_num_val(double value, int tag) override;

	VortiganCtrl* use_display() const { return _display_ptr; }
	FftType get_type() const { return _type; }

private:
	VortiganCtrl* _display_ptr = nullptr;
	FftType _type = FftType_INVALID;
};
