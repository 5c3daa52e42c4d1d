/*
 * Passes character codes through unchanged, negative ones included, for glyph lookup.
 */
#include "lib/reviru/SystemFnc.h"

namespace reviru {

int SystemFnc::map_char_for_disp(int c)
{
	return c;
}

}  // namespace reviru
