// The parameter edit panel: the strip near the top of the window that shows the name, the
// value and the unit of the parameter touched last, the value being editable as text. It owns
// no control: every parameter's binding creates its own three boxes and has them set up here;
// the parameter's panel manager shows the boxes of the selected parameter.
#pragma once

#include "effect/gui/GuiPart.h"
#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

namespace reviru {
class TextBox;
}

// The whole strip reaches the value box: from 88 pixels left of it (over the name box) to
// 250 pixels right of its origin (over the unit box), 20 pixels above to 12 below its origin.
class GuiEdit_MainEditCustomChecker : public reviru::BoundingBoxCustomChecker {
public:
	static const reviru::Rect ZONE;

	bool check_point(const reviru::Coord2D& p) override;
};

class GuiEdit : public GuiPart {
public:
	static GuiEdit_MainEditCustomChecker _main_edit_checker;

	GuiEdit() = default;

	int init(VortiganGuiInterface& gui);
	int build() { return 0; }
	void restore() {}

	// Font, colours, frame, place and placeholder text of one parameter's boxes. The name and
	// unit boxes never take a click; a press anywhere on the strip starts editing the value.
	void setup_param_name_tb(reviru::TextBox& tb);
	void setup_param_val_tb(reviru::TextBox& tb);
	void setup_param_unit_tb(reviru::TextBox& tb);
};
