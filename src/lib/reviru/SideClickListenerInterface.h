// What a side click (SideClick) tells the knob it is bound to.
#pragma once

#include "lib/reviru/Coord2D.h"

namespace reviru {

class SideClickListenerInterface {
public:
	virtual ~SideClickListenerInterface() = default;

	// A press in a zone: glide to value. pos is the press, relative to the side click.
	virtual void start_side_click(double value, const Coord2D& pos) = 0;
	virtual void end_side_click() = 0;
	// A double-click in a zone: jump to value.
	virtual void instant_side_click(double value) = 0;
};

}  // namespace reviru
