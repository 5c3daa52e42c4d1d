// The tempo spin's listener: the framework's parameter listener of parameter 0 (Tempo), which
// also writes the tempo into the tempo text box after every change, user or automatic, and
// has the editor re-apply the time unit so that beat-based times follow the tempo.
#pragma once

#include "effect/gui/GuiPart.h"
#include "lib/rizi/gui/ListenerBase.h"

namespace reviru {
class TextBox;
}

class TempoCtrlListener : public rizi::ListenerBase, public GuiPart {
public:
	TempoCtrlListener() = default;

	void init(reviru::TextBox& tb, VortiganGuiInterface& gui);
	// Prints the parameter's value into the text box; returns value unchanged.
	double change_num_val(double value, int tag) override;
	// The text box shows the parameter's current value.
	void print_tempo();

private:
	reviru::TextBox* _tb_ptr = nullptr;
};
