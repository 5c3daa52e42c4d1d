// The knob as the editor holds it: a control with optional pictures over its film strip,
// notches and a transparency. PotInterp is its implementation.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/HighlightInterface.h"

#include <vector>

namespace reviru {

class Picture;

class PotInterface : public ControlInterface, public virtual HighlightInterface {
public:
	PotInterface() = default;
	~PotInterface() override = default;

	virtual void set_graduation_pic(const Picture& picture) = 0;
	virtual void remove_graduation_pic() = 0;
	virtual void set_mask_pic(const Picture& picture) = 0;
	virtual void remove_mask_pic() = 0;
	virtual void set_selection_pic(const Picture& picture) = 0;
	virtual void remove_selection_pic() = 0;
	// The list is borrowed: it must outlive the knob's use of it.
	virtual void set_notch_list(std::vector<double>& notches) = 0;
	virtual void remove_notch_list() = 0;
	virtual void set_notch_hardness(double rate) = 0;
	virtual void set_transparency(float transparency) = 0;
};

}  // namespace reviru
