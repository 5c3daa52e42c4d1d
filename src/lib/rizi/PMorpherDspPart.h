// The audio object's slice of the preset morpher: owns the morpher and its host-refresh job,
// and keeps the change frequency in the per-user key "cordovan_quality".
//
// The audio object calls init_morpher from its init after all parameters are registered (then
// pushes use_preset_morpher_bkg() into its background container), restore_morpher from its
// restore, set_sample_freq_morpher on a rate change and tick_morpher once per sub-block.
#pragma once

#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/PluginInternal.h"

#include <string>

namespace rizi {

class PMorpher;
class PMorpherBkg;

class PMorpherDspPart : public virtual DspInterface,
						public virtual PluginInternal,
						public PMorpherCfInterface,
						public PMorpherSettingInterface {
public:
	static const char QUALITY_KEY_0[];  // "cordovan_quality"

	PMorpherDspPart(float min_freq, float max_freq);
	~PMorpherDspPart() override;
	PMorpherDspPart(const PMorpherDspPart&) = delete;
	PMorpherDspPart& operator=(const PMorpherDspPart&) = delete;

	int init_morpher();
	void restore_morpher();
	void tick_morpher(int nbr_spl);
	void set_sample_freq_morpher(float fs);

	PMorpherCmdInterface* use_preset_morpher_cmd();
	const PMorpherCmdInterface* use_preset_morpher_cmd() const;
	PMorpherBkg* use_preset_morpher_bkg() { return _bkg_ptr; }
	const PMorpherBkg* use_preset_morpher_bkg() const { return _bkg_ptr; }
	PMorpher* use_preset_morpher() { return _morpher_ptr; }

	int do_load_morpher_param_freq(float& freq) override;
	void do_save_morpher_param_freq(float freq) override;

protected:
	void do_set_param_change_freq(float freq) override;
	float do_get_param_change_freq() const override;

private:
	PMorpher* _morpher_ptr = nullptr;
	PMorpherBkg* _bkg_ptr = nullptr;
	std::string _pref_path;
	float _min_freq;
	float _max_freq;
};

}  // namespace rizi
