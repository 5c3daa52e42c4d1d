/*
 * Builds the tempo box and its spin, then keeps the spin's presence in line with the host. init()
 * must come before build(), which dresses and binds both controls and ends with a first
 * check_tempo_ctrl(). Later calls of that method compare the host's answer with _spin_shown_flag
 * and change the control tree only when the two call for it.
 */
#include "effect/gui/GuiTempo.h"

#include "effect/gui/GuiConstants.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/FontInterface.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/gui/MetaControl.h"

GuiTempo::~GuiTempo()
{
	// The controls go before their listeners.
	_spin.set_listener(nullptr);
	// Members die in reverse order of declaration, so _tb_listener goes before _tb and
	// _ctrl_listener before _spin. Clearing both pointers here keeps a control from holding a dead
	// listener.
	_tb.set_listener(nullptr);
}

int GuiTempo::init(VortiganGuiInterface& gui)
{
	_gui_ptr = &gui;
	// The wiring is crosswise: the spin's listener gets the box, and the box's listener gets the
	// spin.
	_ctrl_listener.init(_tb, gui);
	_tb_listener.init(_spin, gui);
	return 0;
}

int GuiTempo::build()
{
	if (_gui_ptr == nullptr) {
		return -1;
	}
	VortiganGuiInterface& gui = *_gui_ptr;
	GuiSetup& gui_setup = gui.use_gui_setup();

	// One beat per minute per quick step, five per very quick step.
	gui_setup.setup_spin_disto(_spin);
	_spin.set_handle_on_top(false);
	// Must follow setup_spin_disto(), which sets its own steps. The range 60 to 240 spans 180
	// beats, so 1/180 is one beat and 1/36 is five. The mouse step stays as that method left it.
	_spin.set_quick_step(1.0 / 180);
	_spin.set_very_quick_step(1.0 / 36);
	_spin.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_TEMPO_SPIN));

	const reviru::Rect size = GuiConstants::get_misc_tb_size(GuiConstants::MiscTb_TEMPO);
	const reviru::FontInterface* font_ptr = gui_setup.get_font(GuiConstants::DEFAULT_FONT);
	if (font_ptr != nullptr) {
		_tb.set_font(*font_ptr);
	}
	_tb.set_text_hot_point(reviru::Coord2D(0, 0));
	_tb.set_editable_flag(true);
	_tb.set_frame_size(reviru::Coord2D(size.get_width(), size.get_height()));
	_tb.set_justification(reviru::TextFrame::Justification_CENTER);
	_tb.set_font_color(GuiConstants::RED_FONT_COLOR);
	_tb.set_text("1234567");
	_tb.set_legend("Tempo :");
	_tb.set_box(size);
	_tb.set_rel_coord(GuiConstants::get_misc_tb_pos(GuiConstants::MiscTb_TEMPO));
	_tb.set_listener(&_tb_listener);

	rizi::DspInterface* dsp_ptr = gui.get_dsp();
	if (gui.get_host() != nullptr) {
		_ctrl_listener.set_host(*gui.get_host());
	}
	rizi::MetaControlList& mcl = gui.use_mcl();
	_ctrl_listener.set_meta_list(mcl);
	// Without an audio object or parameters the binding is skipped, yet the panel is still built
	// and 0 returned.
	if (dsp_ptr != nullptr && dsp_ptr->get_nbr_param() > 0) {
		_ctrl_listener.associate_param(0, dsp_ptr->get_param_ref(0));
	}
	if (mcl.size() > 0) {
		mcl[0].connect(_spin, _ctrl_listener);
	}

	// Only the box joins the group unconditionally; the spin is left to check_tempo_ctrl().
	gui.use_mid_cgi().push_back(_tb);
	check_tempo_ctrl();
	return 0;
}

double GuiTempo::read_can_tempo() const
{
	rizi::DspInterface* dsp_ptr = (_gui_ptr != nullptr) ? _gui_ptr->get_dsp() : nullptr;
	rizi::HostDspInterface* host_ptr = (dsp_ptr != nullptr) ? dsp_ptr->get_host() : nullptr;
	// Any missing link in the chain reads as 0, meaning no host tempo, so the spin is offered.
	return (host_ptr != nullptr) ? host_ptr->get_property("can_tempo") : 0.0;
}

bool GuiTempo::check_host_can_tempo()
{
	// A NaN counts as not 0.
	_host_can_tempo_flag = (read_can_tempo() != 0);
	return _host_can_tempo_flag;
}

void GuiTempo::check_tempo_ctrl()
{
	if (_gui_ptr == nullptr) {
		return;
	}
	const bool host_can_tempo_flag = check_host_can_tempo();
	reviru::CtrlGroupItem& mid = _gui_ptr->use_mid_cgi();
	// Acting only on a change keeps repeated calls from adding or erasing the spin twice.
	if (!host_can_tempo_flag && !_spin_shown_flag) {
		// Placed before it joins, so that a spin first added to a shown tree is shown too.
		_spin.refresh_coord(mid.get_coord() + _spin.get_rel_coord());
		mid.push_back(_spin);
		_tb.enable();
		mid.invalidate_all();
		_spin_shown_flag = true;
	} else if (host_can_tempo_flag && _spin_shown_flag) {
		mid.erase(_spin);
		_tb.disable();
		mid.invalidate_all();
		_spin_shown_flag = false;
	}
	_tb.set_editable_flag(_spin_shown_flag);
}
