// Drawing helpers shared by the picture-based controls.
#pragma once

#include "lib/reviru/Picture.h"
#include "lib/reviru/Rect.h"

#include <cmath>

namespace reviru {

class RenderingBufferInterface;

// Opacity below 1/256 draws nothing, 255/256 and above is a plain copy, anything between is
// blended. A NaN opacity draws nothing.
inline void blit_with_opacity(const Picture& picture, const Rect& r, RenderingBufferInterface& rb, float alpha)
{
	if (!(alpha >= 0.00390625f)) {
		return;
	}
	if (alpha >= 0.99609375f) {
		picture.blit(r, rb);
	} else {
		picture.blit_alpha(r, rb, alpha);
	}
}

// The frame of n shown at position pos (0: first frame, 1: last): (n - 1) pos rounded, halves
// upward, kept inside the frames. -1 when there is no frame.
inline int compute_frame_index(int nbr_frames, double pos)
{
	if (nbr_frames <= 0) {
		return -1;
	}
	const double x = std::floor(double(nbr_frames - 1) * pos + 0.5);
	if (!(x > 0)) {
		return 0;
	}
	if (x >= double(nbr_frames - 1)) {
		return nbr_frames - 1;
	}
	return int(x);
}

}  // namespace reviru
