// The distortion stage of one band. Every one of the 112 distortion types is
// built as a left/right pair at init, so a type change on the audio thread
// only re-points the active pair and cross-fades from the old one over 256
// samples. Drive, bias and alteration glide over 0.1 s before they reach the
// active pair, whose wrapper smooths them further.
#pragma once

#include "effect/disto/DistoFactory.h"
#include "effect/dsp/ScratchArea.h"
#include "lib/basic/Array.h"
#include "lib/basic/DynArray.h"
#include "lib/dsp/ParamInertia.h"

class BandDistoModule {
public:
	enum {
		NBR_TYPES = 112,
		FADE_LEN = 256,
		MAX_GROUP = 4
	};

	BandDistoModule();
	virtual ~BandDistoModule();

	// Main thread: builds the 112 pairs. Returns 0 or the factory's code.
	int init(ScratchArea& scratch);
	void restore();

	void set_sample_freq(float fs);
	// Main thread: hands every pair the highest rate the stage may run at,
	// then the stage's own rate, so that no processor (the Freezer's
	// recording ring) has to grow a buffer when the audio thread switches to
	// it later.
	void prepare_sample_freq(float max_fs);
	void clear_buffers();

	void set_pre_gain(float gain) { _pre_gain_inertia.set_val(gain); }
	void set_bias(float bias) { _bias_inertia.set_val(bias); }
	void set_additional_param(float val) { _additional_inertia.set_val(val); }
	void set_dist_type(int type);

	void tick(long n);
	void update_disto_param();

	void process_block_stereo(float* left, float* right, long n);
	// Several bands' stereo blocks: mod_arr[k] on buf_l_arr[k] and buf_r_arr[k], len_arr[k]
	// samples, for k < nbr (at most MAX_GROUP). Bands that are not fading, whose current
	// pairs are of one type and whose lengths agree go through one joint call; the others
	// through process_block_stereo. Same bits as process_block_stereo on each.
	static void process_group_stereo(BandDistoModule* const* mod_arr, float* const* buf_l_arr,
	                                 float* const* buf_r_arr, const long* len_arr, int nbr);
	void process_block_mono(float* buf, long n);
	void distort_block_fade(float* buf, int chn, long n);
	static void distort_block(float* buf, DistoDspInterface* disto_ptr, long n);

	int get_dist_type() const { return _dist_type; }
	int get_fade_count() const { return _fade_count; }
	float get_sample_freq() const { return _sample_freq; }
	bool is_type_change_pending() const { return _type_change_flag; }
	const DistoDspInterface* get_cur_disto(int chn) const { return _cur_disto_arr[chn]; }
	const DistoDspInterface* get_old_disto(int chn) const { return _old_disto_arr[chn]; }
	const DistoDspPair& use_pair(int type) const { return _disto_arr[type]; }
	long get_nbr_pairs() const { return _disto_arr.size(); }
	const dsp::ParamInertia& use_pre_gain_inertia() const { return _pre_gain_inertia; }
	const dsp::ParamInertia& use_bias_inertia() const { return _bias_inertia; }
	const dsp::ParamInertia& use_additional_inertia() const { return _additional_inertia; }

private:
	void release_pairs();
	bool is_groupable() const
	{
		return _fade_count <= 0 && _cur_disto_arr[0] != nullptr && _cur_disto_arr[1] != nullptr;
	}
	static void settle(dsp::ParamInertia& inertia);

	float _sample_freq;
	ScratchArea* _scratch_ptr;
	int _dist_type;
	dsp::ParamInertia _pre_gain_inertia;
	dsp::ParamInertia _additional_inertia;
	dsp::ParamInertia _bias_inertia;
	bool _type_change_flag;
	basic::DynArray<DistoDspPair> _disto_arr;
	DistoDspInterface* _cur_disto_arr[2];
	DistoDspInterface* _old_disto_arr[2];
	int _fade_count;
};
