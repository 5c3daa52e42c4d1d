// The tempo panel: a text box that always shows parameter 0 (Tempo, 60 to 240 beats per
// minute) and a spin that sets it. The spin and typing into the box exist only while the host
// gives no tempo (its "can_tempo" property is 0); when the host does, the audio object follows
// the host and the box only displays the tempo.
#pragma once

#include "effect/gui/GuiPart.h"
#include "effect/gui/TempoCtrlListener.h"
#include "effect/gui/TempoTextBoxListener.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/TextBox.h"

class GuiTempo : public GuiPart {
public:
	GuiTempo() = default;
	~GuiTempo() override;

	int init(VortiganGuiInterface& gui);
	// Sets up and places the spin and the box, binds the spin to parameter 0.
	int build();
	// Adds or removes the spin after the host's "can_tempo"; the box is editable exactly while
	// the spin is shown.
	void check_tempo_ctrl();
	bool check_host_can_tempo();
	void restore() {}

	reviru::Spin& use_spin() { return _spin; }
	reviru::TextBox& use_text_box() { return _tb; }
	TempoCtrlListener& use_ctrl_listener() { return _ctrl_listener; }
	bool is_spin_shown() const { return _spin_shown_flag; }
	bool get_host_can_tempo() const { return _host_can_tempo_flag; }

private:
	double read_can_tempo() const;

	reviru::Spin _spin;
	TempoCtrlListener _ctrl_listener;
	reviru::TextBox _tb;
	TempoTextBoxListener _tb_listener;
	bool _host_can_tempo_flag = false;
	bool _spin_shown_flag = false;
};
