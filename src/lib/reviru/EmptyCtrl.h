// A control that carries a value and listeners but draws nothing and takes no input.
#pragma once

#include "lib/reviru/ControlInterface.h"

namespace reviru {

class EmptyCtrl : public ControlInterface {
public:
	EmptyCtrl() = default;

	int redraw(Redraw& /*msg*/) override { return 0; }
	int mouse_move(MouseMove& /*msg*/) override { return 0; }
	int mouse_click(MouseClick& /*msg*/) override { return 0; }
	int notify(Notify& /*msg*/) override { return 0; }
	int show_object(ShowObject& /*msg*/) override { return 0; }
};

}  // namespace reviru
