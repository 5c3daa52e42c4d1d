// One-pixel rectangle outline, used to show hit boxes.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Rect.h"

namespace reviru {

class RenderingBufferInterface;

class OutlineRect {
public:
	OutlineRect() = default;
	virtual ~OutlineRect() = default;

	void set_color(const AlphaRGB& color) { _color = color; }
	// r in buffer pixels; the edges inside the buffer are drawn, all four colour bytes.
	void draw(RenderingBufferInterface& rb, const Rect& r) const;

private:
	AlphaRGB _color;
};

}  // namespace reviru
