// A split that can root a window's control tree.
#pragma once

#include "lib/reviru/SPTreeNodeInterface.h"
#include "lib/reviru/SPTreeSplit.h"

namespace reviru {

class CtrlGroupSplit : public virtual CtrlGroupNodeInterface, public SPTreeSplit {
public:
	CtrlGroupSplit() = default;
	explicit CtrlGroupSplit(Type type)
	: SPTreeSplit(type)
	{}
	~CtrlGroupSplit() override = default;
};

}  // namespace reviru
