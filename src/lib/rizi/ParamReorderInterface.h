// A host-side object that renumbers parameters and keeps its table in the settings file.
// No host adapter of this system offers one.
#pragma once

#include "lib/basic/SettingMgrInterface.h"

namespace rizi {

class ParamReorderInterface : public basic::SettingClientInterface {
public:
	~ParamReorderInterface() override = default;
};

}  // namespace rizi
