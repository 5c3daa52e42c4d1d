// The effect's Cordovan algorithm manager: owns the seven key algorithms (the modes), the
// preset mutator they share with its per-parameter rules, the zone selector and the
// consistency checker of the mutation modes, and makes one mode current.
//
// Modes: 0 "Morphing", 1 "Morphing BF", 2 "Morphing seq", 3 "Morphing trig",
// 4 "Morph seq trig", 5 "Mutate", 6 "Mut Part".
//
// The audio object constructs it, calls init once its morpher, bank and LEDs exist, ticks it
// per sub-block and registers it first among its synchronous MIDI receivers; restore undoes
// init. Mode, sensitivity and morph-time changes come from the hidden parameters on the audio
// thread and allocate nothing.
#pragma once

#include "effect/dsp/CordovanMutPartZoneSel.h"
#include "lib/basic/SharedPtr.h"
#include "lib/rizi/PresetConsistencyInterface.h"
#include "lib/rizi/zomi/PresetMutator.h"
#include "lib/rizi/zomi/ZomiAlgoInterface.h"
#include "lib/rizi/zomi/ZomiAlgoMgrMixin.h"
#include "lib/rizi/zomi/ZomiToolkit.h"

#include <cstdint>

namespace rizi {
class BankManager;
class DspInterface;
class PMorpherCmdInterface;
class ZomiLedMgrDspInterface;
}  // namespace rizi

class ZomiMidiMgr : public virtual rizi::ZomiAlgoMgrMultiInterface,
					public virtual rizi::ZomiAlgoMgrMixin {
public:
	enum Mode {
		Mode_MORPH = 0,
		Mode_MORPH_BF,
		Mode_SEQ,
		Mode_TRIG,
		Mode_SEQ_TRIG,
		Mode_MUTATE,
		Mode_MUT_PART,

		Mode_NBR_ELT
	};

	static constexpr int NBR_PARAM = 100;
	static constexpr int NBR_KEYS = 12;
	static const char* const MODE_NAME_0[Mode_NBR_ELT];

	ZomiMidiMgr();
	~ZomiMidiMgr() override;
	ZomiMidiMgr(const ZomiMidiMgr&) = delete;
	ZomiMidiMgr& operator=(const ZomiMidiMgr&) = delete;

	// The checker that repairs the mutation modes' programs; until one is set, programs are
	// used as the mutators leave them. Call before init.
	void set_consistency(rizi::PresetConsistencyInterface& checker) { _consistency_ptr = &checker; }

	void init(rizi::DspInterface& dsp, rizi::PMorpherCmdInterface& morph, rizi::BankManager& bank,
	          rizi::ZomiLedMgrDspInterface& led);
	void restore();
	void init_mutator();

	rizi::ZomiAlgoInterface* use_algo(int mode) const;
	rizi::PresetMutator<NBR_PARAM>& use_preset_mutator() { return _preset_mutator; }
	const CordovanMutPartZoneSel& use_zone_sel() const { return _zone_sel; }
	const rizi::ZomiToolkit& use_toolkit() const { return _toolkit; }

protected:
	void do_set_sample_freq(float fs) override;
	void do_set_sensitivity(float s) override;
	void do_set_max_morph_time(float t) override;
	// A mode outside 0 to 6 is ignored.
	void do_set_mode(int mode) override;
	int do_get_mode() const override { return _mode; }
	int do_get_nbr_modes() const override { return Mode_NBR_ELT; }
	int do_get_mode_name(int mode, char* name_0, int len) const override;

private:
	// Leaves programs as they are.
	class ConsistencyNone : public rizi::PresetConsistencyInterface {
	protected:
		void do_check_preset(rizi::ProgramSlot& /*prog*/) override {}
	};

	rizi::ZomiToolkit _toolkit;
	int32_t _mode = -1;
	basic::SharedPtr<rizi::ZomiAlgoInterface> _algo_arr[Mode_NBR_ELT];
	CordovanMutPartZoneSel _zone_sel;
	ConsistencyNone _consistency_none;
	rizi::PresetConsistencyInterface* _consistency_ptr = &_consistency_none;
	rizi::PresetMutator<NBR_PARAM> _preset_mutator;
};
