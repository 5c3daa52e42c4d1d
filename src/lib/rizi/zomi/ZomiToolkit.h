// What every key algorithm works on: the morpher, the audio object, the bank, the preset
// mutator and the key LEDs. Non-owning references, null until init.
#pragma once

namespace rizi {

class BankManager;
class DspInterface;
class PMorpherCmdInterface;
class PresetMutatorInterface;
class ZomiLedMgrDspInterface;

class ZomiToolkit {
public:
	ZomiToolkit() = default;
	virtual ~ZomiToolkit() = default;
	ZomiToolkit(const ZomiToolkit&) = default;
	ZomiToolkit& operator=(const ZomiToolkit&) = default;

	// The preset mutator keeps its value.
	void init(DspInterface& dsp, BankManager& bank, PMorpherCmdInterface& morph,
	          ZomiLedMgrDspInterface& led);
	void init(DspInterface& dsp, BankManager& bank, PMorpherCmdInterface& morph,
	          PresetMutatorInterface& mutator, ZomiLedMgrDspInterface& led);
	void restore();

	PMorpherCmdInterface* use_morph() const { return _morph_ptr; }
	DspInterface* use_dsp() const { return _dsp_ptr; }
	BankManager* use_bank() const { return _bank_ptr; }
	PresetMutatorInterface* use_mutator() const { return _mutator_ptr; }
	ZomiLedMgrDspInterface* use_led() const { return _led_ptr; }

private:
	PMorpherCmdInterface* _morph_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
	BankManager* _bank_ptr = nullptr;
	PresetMutatorInterface* _mutator_ptr = nullptr;
	ZomiLedMgrDspInterface* _led_ptr = nullptr;
};

}  // namespace rizi
