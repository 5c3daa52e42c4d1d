// The instance's MIDI manager: devices, controller map, MIDI learn and the persistent MIDI
// preferences. Its settings ("midi": "control_map", "port_in", "port_out") are saved in the
// settings file.
#pragma once

#include "lib/basic/SettingMgrInterface.h"

namespace rizi {

class MidiMgr : public basic::SettingClientInterface {
public:
	MidiMgr() = default;
	~MidiMgr() override = default;

	int save_settings(basic::ConfKeyMulti& root) override;
	int load_settings(const basic::ConfKeyMulti& root) override;
};

}  // namespace rizi
