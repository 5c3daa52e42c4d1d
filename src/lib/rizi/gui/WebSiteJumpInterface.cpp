/*
 * Maps a page type to its query text; the home and info pages give an empty string.
 */
#include "lib/rizi/gui/WebSiteJumpInterface.h"

namespace rizi {

std::string WebSiteJumpInterface::get_specific_var(Type page)
{
	switch (page) {
	case Type_UPDATE: return "action=update";
	case Type_PRESET: return "action=preset";
	case Type_DOCUMENTATION: return "action=documentation";
	default: return std::string();
	}
}

}  // namespace rizi
