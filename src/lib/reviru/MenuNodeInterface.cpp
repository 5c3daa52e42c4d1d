/*
 * Construction and relabelling share one path, which copies the text into the node.
 */
#include "lib/reviru/MenuNodeInterface.h"

namespace reviru {

MenuNodeInterface::MenuNodeInterface(const char* label)
{
	set_label(label);
}

void MenuNodeInterface::set_label(const char* label)
{
	_label = (label != nullptr) ? label : "";
}

}  // namespace reviru
