// The processing chain of one frequency band: gate, dynamics, optional
// mid/side, distortion (at the band's rate or four times it), band gain and
// pan ramps, band limiter, band meter and the band's dry/wet mix over its
// split signal. Parameter changes only raise flags; the band applies them at
// the start of its next sub-block on the audio thread.
#pragma once

#include "effect/dsp/BandDistoModule.h"
#include "effect/dsp/BandDynamic.h"
#include "effect/dsp/BandMidSideModule.h"
#include "effect/dsp/BandOwnerInterface.h"
#include "effect/dsp/Gate.h"
#include "effect/dsp/LevelDetector.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/ScratchArea.h"
#include "lib/dsp/Resampler2x.h"
#include "lib/rizi/NotificationFlag.h"
#include "lib/rizi/ParamReserved.h"

#include <atomic>

class BandModule {
public:
	// One channel's 4x resamplers and the signal at twice the rate.
	class ResamplerChn {
	public:
		void clear_buffers();

		dsp::Upsampler4x<3, 8> _upsampler;
		dsp::Downsampler2x<3> _downsampler_4x;
		dsp::Downsampler2x<8> _downsampler_2x;
		float _buf_2x[1024];
	};

	enum {
		MAX_WORK_LEN = 512,
		RAMP_LEN = 256,
		RAMP_L = 0,
		RAMP_R,
		RAMP_VOL,
		RAMP_WET,
		RAMP_DRY,
		NBR_RAMPS
	};

	BandModule();
	virtual ~BandModule() = default;

	int init(BandOwnerInterface& owner, ScratchArea& scratch, int band);
	void restore();
	void set_default_state();
	void clear_buffers();
	void set_sample_freq(float fs);
	void notify_oversampling(bool on);
	void update_oversampled_param();
	void notify_master_vol(float vol);
	void notify_comp_link(bool link);
	void notify_band_cutoff(float lo, float hi);
	void set_rms_flag(bool flag);
	// Main thread: see BandDistoModule::prepare_sample_freq.
	void prepare_disto_sample_freq(float max_fs) { _disto.prepare_sample_freq(max_fs); }

	const LevelDetector& use_rms_level() const { return _rms_level; }
	const LevelDetector& use_rms_dynamic() const { return _dynamic.use_rms_dynamic(); }
	const LevelDetector& use_rms_limiter() const { return _dynamic.use_rms_limiter(); }
	bool get_solo_flag() const { return _solo_flag; }
	bool get_mute_flag() const { return _mute_flag; }

	void tick(long n);
	void update_param();

	void process_block_stereo(float* dry_l, float* dry_r, float* work_l, float* work_r, const float* key_l,
	                          const float* key_r, long n);
	// process_block_stereo in steps, so that several bands can run their dynamics and
	// distortions together: the chain up to the distortion, whose input is then in
	// use_disto_buf (get_disto_len samples), the distortion (use_disto_rw), and the rest of
	// the chain. Each half splits further around its dynamics stage (use_dynamic_rw):
	// pre = gate, compressor (process_dynamics_stereo), to_disto;
	// post = from_disto, limiter (process_limiter_stereo), mix.
	void process_pre_stereo(float* work_l, float* work_r, const float* key_l, const float* key_r, long n);
	void process_post_stereo(float* dry_l, float* dry_r, float* work_l, float* work_r, long n);
	void process_gate_stereo(float* work_l, float* work_r, const float* key_l, const float* key_r, long n);
	void process_to_disto_stereo(float* work_l, float* work_r, long n);
	void process_from_disto_stereo(float* work_l, float* work_r, long n);
	void process_mix_stereo(float* dry_l, float* dry_r, float* work_l, float* work_r, long n);
	BandDynamic& use_dynamic_rw() { return _dynamic; }
	float* use_disto_buf(int chn, float* work) { return _oversampling_flag ? _up_buf_arr[chn] : work; }
	long get_disto_len(long n) const { return _oversampling_flag ? 4 * n : n; }
	BandDistoModule& use_disto_rw() { return _disto; }
	// A working buffer of the band's own (MAX_WORK_LEN samples) per channel.
	float* use_work_buf(int chn) { return _work_buf_arr[chn]; }
	void process_block_mono(float* dry, float* work, const float* key, long n);
	void process_block_bypass(long n);
	void add_denormal(float* buf, long n) const;

	// Read access for the editor and tests.
	const BandDistoModule& use_disto() const { return _disto; }
	const BandDynamic& use_dynamic() const { return _dynamic; }
	const Gate& use_gate() const { return _gate; }
	bool get_mid_side_flag() const { return _mid_side_flag; }
	bool get_oversampling_flag() const { return _oversampling_flag; }
	float get_master_vol() const { return _master_vol; }
	float get_ramp_target(int k) const { return _ramp_target_arr[k]; }
	float get_ramp_value(int k) const;
	int get_band_ramp_pos() const { return _band_ramp_pos; }
	int get_master_ramp_pos() const { return _master_ramp_pos; }
	int get_band_index() const { return _band_index; }

private:
	void update_gate();
	void update_disto();
	void update_band_mix();
	void update_master_mix();
	void process_disto_4x(float* work, int chn, long n);
	// Both channels' resampling to and from four times the rate, left and right side by
	// side in SSE lanes: the bits of the resamplers' own routines.
	void upsample_stereo(const float* work_l, const float* work_r, long n);
	void downsample_stereo(float* work_l, float* work_r, long n);
	void process_band_gain_stereo(float* l, float* r, long n);
	void process_band_gain_mono(float* buf, long n);
	void process_master_stereo(float* dry_l, float* dry_r, const float* work_l, const float* work_r, long n);
	void process_master_mono(float* dry, const float* work, long n);
	template <class P>
	P* make_param(basic::SharedPtr<rizi::NormalizedParamInterface>& sptr);

	BandOwnerInterface* _dsp_ptr;
	ScratchArea* _scratch_ptr;
	ParamBandDistoAmount* _param_disto_gain_ptr;
	ParamBandDistoType* _param_disto_type_ptr;
	ParamBandDistoBias* _param_disto_bias_ptr;
	ParamBandDistoModifier* _param_disto_alteration_ptr;
	ParamBandGateTreshold* _param_gate_thr_ptr;
	ParamBandTime<1l, 200l, 4l, 1l>* _param_gate_atk_ptr;
	ParamBandTime<2l, 400l, 4l, 1l>* _param_gate_rls_ptr;
	ParamBandGateInvert* _param_gate_amount_ptr;
	ParamBandPan* _param_pan_ptr;
	ParamBandVolume* _param_volume_ptr;
	ParamBandDryWet* _param_dry_wet_ptr;
	ParamBandMidSideFlag* _param_mid_side_ptr;
	ParamBandSolo* _param_solo_ptr;
	ParamBandMute* _param_mute_ptr;
	rizi::ParamReserved* _param_reserved_ptr;
	rizi::NotificationFlag _flag_gate;
	rizi::NotificationFlag _flag_disto;
	rizi::NotificationFlag _flag_band_mix;
	rizi::NotificationFlag _flag_master_mix;
	rizi::NotificationFlag _flag_solo_mute;
	rizi::NotificationFlag _flag_reserved;
	float _sample_freq;
	int _band_index;
	std::atomic<bool> _rms_flag;
	ResamplerChn _resampler_arr[2];
	// The band's working signal and its four-times-rate copy in High Quality: the band's
	// own, so that every band can be brought up to its distortion before any runs it.
	alignas(16) float _work_buf_arr[2][MAX_WORK_LEN];
	alignas(16) float _up_buf_arr[2][MAX_WORK_LEN];
	Gate _gate;
	BandDynamic _dynamic;
	BandMidSideModule _mid_side;
	BandDistoModule _disto;
	LevelDetector _rms_level;
	int _band_ramp_pos;
	int _master_ramp_pos;
	float _ramp_start_arr[NBR_RAMPS];
	float _ramp_target_arr[NBR_RAMPS];
	float _ramp_step_arr[NBR_RAMPS];
	bool _mid_side_flag;
	bool _solo_flag;
	bool _mute_flag;
	float _master_vol;
	bool _oversampling_flag;
};
