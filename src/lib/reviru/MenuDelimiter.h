// A separator line of a menu; with a label it shows as a caption instead.
#pragma once

#include "lib/reviru/MenuNodeInterface.h"

namespace reviru {

class MenuDelimiter : public MenuNodeInterface {
public:
	MenuDelimiter() = default;
	explicit MenuDelimiter(const char* label)
	: MenuNodeInterface(label)
	{}
};

}  // namespace reviru
