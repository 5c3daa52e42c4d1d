// Moves every morphable parameter from its current value to a target program's over a given
// time, on the audio thread, in step with the audio object's sub-blocks.
//
// Continuous parameters are interpolated linearly in normalised space, with a bounded number
// of parameter writes per second (the change frequency) spread cyclically over them; discrete
// ones (range type 1) switch at the first tick. Writes go through the host object's
// set_param_pi_only with priority 180: plug-in side only; PMorpherBkg tells the host later.
//
// Nothing on the audio side allocates: both programs are reserved for the parameter count and
// the index lists are built once, in init.
#pragma once

#include "lib/rizi/PMorpherInterfaces.h"
#include "lib/rizi/ProgramSlot.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace rizi {

class DspInterface;
class PMorpherBkg;

class PMorpher : public virtual PMorpherCmdInterface,
				 public virtual PMorpherDspInterface,
				 public virtual PMorpherCfInterface {
public:
	static constexpr int PRIORITY = 180;

	PMorpher() = default;
	~PMorpher() override = default;

	// Main thread.
	void init(DspInterface& dsp, PMorpherBkg& bkg);
	void restore();

	// Audio thread.
	void do_start(const ProgramSlot& target, float time) override;
	void do_stop() override;
	bool is_morphing() const override;
	void do_tick(int nbr_spl) override;

	void packet_morph(int nbr, float ratio, int32_t& cursor);
	void apply_non_cont_params();
	// Copies the values of src into dst, cut or padded (with the start values) to the
	// audio object's parameter count, within the storage reserved at init.
	void copy_preset_params(ProgramSlot& dst, const ProgramSlot& src);
	void perform_final_stage_if_needed(int nbr);

	int32_t get_pos() const { return _pos; }
	int32_t get_len() const { return _len; }
	bool is_final_stage() const { return _final_flag; }
	const std::vector<int32_t>& use_cont_list() const { return _cont_list; }
	const std::vector<int32_t>& use_discrete_list() const { return _discrete_list; }
	// The number of writes a tick of nbr_spl samples makes.
	int compute_nbr_writes(int nbr_spl) const;

protected:
	void do_set_param_change_freq(float freq) override
	{
		_change_freq.store(freq, std::memory_order_relaxed);
	}
	float do_get_param_change_freq() const override { return _change_freq.load(std::memory_order_relaxed); }

private:
	PMorpherBkg* _bkg_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
	ProgramSlot _start;
	ProgramSlot _target;
	std::atomic<float> _change_freq{0.0f};
	int32_t _cursor = 0;
	int32_t _pos = 1;
	int32_t _len = 0;
	int32_t _final_count = 0;
	bool _final_flag = false;
	int _nbr_param = 0;
	std::vector<int32_t> _discrete_list;
	std::vector<int32_t> _cont_list;
};

}  // namespace rizi
