// The audio object's slice that holds the settings manager. init_settings registers the host
// side's clients (the MIDI manager first); the audio object registers its own afterwards
// through use_settings().
#pragma once

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/SettingMgr.h"

namespace rizi {

class SettingDspMixin : public virtual DspInterface {
public:
	~SettingDspMixin() override = default;

	SettingMgr& use_settings() override { return _setting_mgr; }
	const SettingMgr& use_settings() const override { return _setting_mgr; }

	int init_settings();
	void restore_settings() { _setting_mgr.restore(); }

private:
	SettingMgr _setting_mgr;
};

}  // namespace rizi
