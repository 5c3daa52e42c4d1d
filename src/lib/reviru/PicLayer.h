// A stack of pictures, first added drawn first, each at its own opacity. A press goes to the
// listeners as custom event 0 with the click and is still offered to the other controls.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Picture.h"

#include <vector>

namespace reviru {

class PicLayer : public ControlInterface {
public:
	class PicLayerData {
	public:
		float alpha = 0.0f;
		Picture picture;
	};

	PicLayer() = default;

	// On top of the others; no redraw.
	void add_pic(const Picture& picture, float alpha);
	int get_nbr_pic() const { return int(_layer_arr.size()); }
	// No redraw. An index outside the layers reads 0 and writes nothing.
	float get_alpha(int index) const;
	void set_alpha(int index, float alpha);
	// Layer index at full opacity, every other one invisible (all of them for an index outside
	// the layers), then a redraw.
	void set_single_pic(int index);
	// Layers are never removed: this does nothing.
	void remove_pic(int index);

	int redraw(Redraw& msg) override;
	int mouse_click(MouseClick& msg) override;

private:
	bool is_index_valid(int index) const { return index >= 0 && index < get_nbr_pic(); }

	std::vector<PicLayerData> _layer_arr;
};

}  // namespace reviru
