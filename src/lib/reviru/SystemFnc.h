// Platform-dependent helpers of the toolkit.
#pragma once

namespace reviru {

class SystemFnc {
public:
	// Code of the glyph that shows character c. Fonts are laid out in the platform's own
	// character order here, so the code is c itself.
	static int map_char_for_disp(int c);
};

}  // namespace reviru
