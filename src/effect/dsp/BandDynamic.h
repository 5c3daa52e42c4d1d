// Dynamics of one band: an upward compressor/expander before the distortion
// and a limiter after it, both feed-forward on RMS envelopes, computed in
// base-2 log units with fast polynomial log2/exp2. "Shape" and "Body" drive
// both halves; in stereo the channels run apart or, with "Stereo link", on
// one gain from the mean of both levels.
#pragma once

#include "effect/dsp/BandOwnerInterface.h"
#include "effect/dsp/LevelDetector.h"
#include "effect/dsp/ScratchArea.h"
#include "lib/dsp/EnvFollowerRms.h"
#include "lib/dsp/ParamInertia.h"
#include "lib/rizi/NotifiedInterface.h"

#include <atomic>

class ParamBandCharacter;
class ParamBandIntensity;

class BandDynamic : public rizi::NotifiedInterface {
public:
	class DspTools {
	public:
		DspTools();
		dsp::EnvFollowerRms _env_comp;
		dsp::EnvFollowerRms _env_lim;
	};

	BandDynamic();
	~BandDynamic() override = default;

	int init(BandOwnerInterface& owner, ScratchArea& scratch, int band);
	void restore();
	void set_default_state();
	void clear_buffers();
	void set_sample_freq(float fs);
	void set_comp_link(bool link);
	void notify_band_cutoff(float lo, float hi);
	void notify(rizi::NotifierInterface& notifier) override;
	void set_rms_flag(bool flag) { _rms_flag.store(flag, std::memory_order_release); }

	const LevelDetector& use_rms_dynamic() const { return _rms_dynamic; }
	const LevelDetector& use_rms_limiter() const { return _rms_limiter; }
	const dsp::ParamInertia& use_shape_inertia() const { return _shape_inertia; }
	const dsp::ParamInertia& use_body_inertia() const { return _body_inertia; }

	void tick(long n);
	void update_param();

	void process_dynamics(float* buf, long n);
	void process_dynamics_stereo(float* left, float* right, long n);
	void process_limiter(float* buf, long n);
	void process_limiter_stereo(float* left, float* right, long n);
	void process_block_unlink(float* buf, float* gains, DspTools& tools, long n);
	void process_block_link(float* left, float* right, float* gains, long n);
	void process_block_lim_unlink(float* buf, float* gains, DspTools& tools, long n);
	void process_block_lim_link(float* left, float* right, float* gains, long n);
	// The unlinked stereo blocks with left and right side by side in SSE lanes: the bits of
	// the one-channel routines on each.
	void process_block_unlink_lanes(float* left, float* right, float* gains_l, float* gains_r, long n);
	void process_block_lim_unlink_lanes(float* left, float* right, float* gains_l, float* gains_r, long n);
	// The compressors (limiter_flag false) or limiters of several bands' stereo blocks:
	// dyn_arr[b] on left_arr[b] and right_arr[b], b < nbr (at most 4). Unlinked bands
	// without meters run side by side in SSE lanes, two bands per register; the others
	// through process_dynamics_stereo / process_limiter_stereo. Same bits.
	static void process_group(BandDynamic* const* dyn_arr, float* const* left_arr, float* const* right_arr, int nbr,
	                          long n, bool limiter_flag);
	void process_bypass(long n);

	// Settings in force, for the editor's curve and for tests.
	float get_shape() const { return _shape; }
	float get_body() const { return _body; }
	float get_comp_thr() const { return _comp_thr; }
	float get_comp_slope_below() const { return _comp_slope_below; }
	float get_comp_slope_above() const { return _comp_slope_above; }
	float get_comp_offset() const { return _comp_offset; }
	float get_lim_slope() const { return _lim_slope; }
	float get_lim_thr() const { return _lim_thr; }
	bool is_dirty() const { return _dirty_flag.load(std::memory_order_acquire); }
	const DspTools& use_tools(int chn) const { return _tools_arr[chn]; }
	ParamBandCharacter* get_param_shape() const { return _param_shape_ptr; }
	ParamBandIntensity* get_param_body() const { return _param_body_ptr; }

private:
	// Scratch arrays that hold a block's gains for the meters: the mono, linked or left gains,
	// and the right gains of an unlinked stereo block.
	static constexpr int SCRATCH_GAINS = 10;
	static constexpr int SCRATCH_GAINS_R = 11;

	// The compressor (LIM false) or the limiter of one block, with its meter.
	template <bool LIM>
	void process_gain_stage(float* buf, long n);
	template <bool LIM>
	void process_gain_stage_stereo(float* left, float* right, long n);
	template <int G, bool LIM>
	static void process_group_lanes(BandDynamic* const* dyn_arr, float* const* left_arr, float* const* right_arr,
	                                int nbr, long n);
	static void put_at_rest(dsp::ParamInertia& inertia, float val);
	static void settle(dsp::ParamInertia& inertia);

	ParamBandCharacter* _param_shape_ptr;
	ParamBandIntensity* _param_body_ptr;
	dsp::ParamInertia _shape_inertia;
	dsp::ParamInertia _body_inertia;
	ScratchArea* _scratch_ptr;
	BandOwnerInterface* _dsp_ptr;
	float _sample_freq;
	std::atomic<bool> _dirty_flag;
	float _shape;
	float _body;
	bool _link_flag;
	float _band_freq_lo;
	float _band_freq_hi;
	float _comp_slope_below;
	float _comp_slope_above;
	float _comp_offset;
	float _comp_thr;
	float _comp_ref;
	float _lim_slope;
	float _lim_thr_log;
	float _lim_thr;
	DspTools _tools_arr[2];
	std::atomic<bool> _rms_flag;
	LevelDetector _rms_dynamic;
	LevelDetector _rms_limiter;
};
