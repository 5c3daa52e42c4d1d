// Cordovan's slice of the audio object: the hidden-parameter manager, the key LEDs and the
// hooks the audio object calls from its own init, tick, restore, set_sample_freq and
// set_tempo.
//
// Audio object's order: init_zomi (after the hidden parameters, morpher and program-change
// loader), the algorithm manager's init and settings, then apply_zomi_state last in init;
// per sub-block the manager's tick then tick_zomi; restore_zomi after the manager's restore.
#pragma once

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HPDspPart.h"
#include "lib/rizi/PluginInternal.h"

namespace rizi {

class ZomiAlgoMgrMultiInterface;
class ZomiLedMgrDspInterface;
class ZomiLedMgrInterface;
class ZomiParamMgr;

template <int N>
class ZomiLedMgr;

class ZomiDspPart : public virtual DspInterface,
					public virtual PluginInternal,
					public virtual HPDspPart {
public:
	static constexpr int NBR_KEYS = 12;

	ZomiDspPart() = default;
	~ZomiDspPart() override;
	ZomiDspPart(const ZomiDspPart&) = delete;
	ZomiDspPart& operator=(const ZomiDspPart&) = delete;

	void init_zomi(ZomiAlgoMgrMultiInterface& mgr, int offset_default, bool offset_loop);
	// Main thread, at the end of the audio object's init: the manager takes the parameters'
	// settings at once, before any MIDI can reach it.
	void apply_zomi_state();
	void tick_zomi(int nbr_spl);
	void restore_zomi();
	void set_sample_freq_zomi(float fs);
	void update_tempo_zomi();

	// Valid from init_zomi to restore_zomi.
	ZomiLedMgrInterface& use_led_mgr();
	const ZomiLedMgrInterface& use_led_mgr() const;
	ZomiLedMgrDspInterface& use_led_mgr_dsp();
	ZomiParamMgr* use_zomi_param_mgr() const { return _param_mgr_ptr; }

private:
	void free_zomi();

	ZomiParamMgr* _param_mgr_ptr = nullptr;
	ZomiLedMgr<NBR_KEYS>* _led_mgr_ptr = nullptr;
};

}  // namespace rizi
