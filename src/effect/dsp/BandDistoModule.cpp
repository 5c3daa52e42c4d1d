/*
 * Runs one band's left and right buffers through a selectable pair of distortion processors,
 * cross-fading when the type changes. init() builds a pair per type, and the raw current and old
 * pointers refer into that array. Type requests are only recorded; update_disto_param(), reached
 * from tick() or clear_buffers(), makes the switch and hands the smoothed parameters to the
 * current pair. The block methods first use up what is left of a fade, then run the current pair
 * alone, several bands together where the processors accept it.
 */
#include "effect/dsp/BandDistoModule.h"

#include "lib/quarnel/dsp/BasicMixing.h"

#include <typeinfo>

namespace {

// Starts a parameter with no ramp under way: tick() reads a zero step as nothing to do.
void put_at_rest(dsp::ParamInertia& inertia, float val)
{
	inertia.inertia_time = 0.1f;
	inertia.ramp_start = val;
	inertia.target = val;
	inertia.current = val;
	inertia.step = 0.0;
}

}  // namespace

BandDistoModule::BandDistoModule()
: _sample_freq(44100.0f)
, _scratch_ptr(nullptr)
, _dist_type(0)
, _type_change_flag(false)
, _fade_count(FADE_LEN)
{
	put_at_rest(_pre_gain_inertia, 1.0f);
	put_at_rest(_additional_inertia, 0.0f);
	put_at_rest(_bias_inertia, 0.0f);
	for (int c = 0; c < 2; ++c) {
		_cur_disto_arr[c] = nullptr;
		_old_disto_arr[c] = nullptr;
	}
}

BandDistoModule::~BandDistoModule()
{
	release_pairs();
}

// On a factory error the code is returned at once and the pairs already created stay in
// _disto_arr.
int BandDistoModule::init(ScratchArea& scratch)
{
	_scratch_ptr = &scratch;
	_cur_disto_arr[0] = nullptr;
	_cur_disto_arr[1] = nullptr;
	_old_disto_arr[0] = nullptr;
	_old_disto_arr[1] = nullptr;
	_disto_arr.resize(NBR_TYPES);
	const DistoFactory& factory = DistoFactory::use_instance();
	for (int t = 0; t < NBR_TYPES; ++t) {
		const int ret = factory.create_gain_mapped_disto(_disto_arr[t], t);
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}

// The current and old pointers are not reset here, so they dangle afterwards unless the caller
// nulls them, as restore() does.
void BandDistoModule::release_pairs()
{
	// Last pair first, and the right processor before the left in each.
	for (long t = _disto_arr.size() - 1; t >= 0; --t) {
		_disto_arr[t][1] = basic::SharedPtr<DistoDspInterface>();
		_disto_arr[t][0] = basic::SharedPtr<DistoDspInterface>();
	}
	_disto_arr.resize(0);
}

void BandDistoModule::restore()
{
	release_pairs();
	for (int c = 0; c < 2; ++c) {
		_cur_disto_arr[c] = nullptr;
		_old_disto_arr[c] = nullptr;
	}
}

// Jumps to the target and ends the ramp, leaving the inertia time as it was.
void BandDistoModule::settle(dsp::ParamInertia& inertia)
{
	inertia.current = inertia.target;
	inertia.ramp_start = inertia.target;
	inertia.step = 0.0;
}

// Only the current pair is told; another pair receives _sample_freq when update_disto_param()
// switches to it.
void BandDistoModule::set_sample_freq(float fs)
{
	_sample_freq = fs;
	_pre_gain_inertia.set_sample_freq(fs);
	_additional_inertia.set_sample_freq(fs);
	_bias_inertia.set_sample_freq(fs);
	for (int c = 0; c < 2; ++c) {
		if (_cur_disto_arr[c] != nullptr) {
			_cur_disto_arr[c]->do_set_sample_freq(fs);
			_cur_disto_arr[c]->do_update();
		}
	}
}

// Takes every created processor through max_fs and back, so each ends at the current rate with its
// update done.
void BandDistoModule::prepare_sample_freq(float max_fs)
{
	for (long t = 0; t < _disto_arr.size(); ++t) {
		for (int c = 0; c < 2; ++c) {
			DistoDspInterface* d = _disto_arr[t][c].get();
			if (d != nullptr) {
				d->do_set_sample_freq(max_fs);
				d->do_set_sample_freq(_sample_freq);
				d->do_update();
			}
		}
	}
}

void BandDistoModule::clear_buffers()
{
	if (_cur_disto_arr[0] != nullptr) {
		_cur_disto_arr[0]->do_clear_buffers();
		if (_cur_disto_arr[1] != nullptr) {
			_cur_disto_arr[1]->do_clear_buffers();
		}
		_old_disto_arr[0] = nullptr;
		_old_disto_arr[1] = nullptr;
		// Dropping the fade also lets a pending type change go through in the update_disto_param()
		// call below.
		_fade_count = 0;
	}
	// The ramps are settled before the update so that the processors receive the final values.
	settle(_bias_inertia);
	settle(_pre_gain_inertia);
	settle(_additional_inertia);
	update_disto_param();
}

void BandDistoModule::set_dist_type(int type)
{
	// Out-of-range numbers: above the range selects the last type, below it
	// the pass-through.
	int c = type;
	if (c >= NBR_TYPES) {
		c = NBR_TYPES - 1;
	} else if (c < 0) {
		c = 0;
	}
	if (c != _dist_type) {
		_dist_type = c;
		// Asking for B and then A again during a fade leaves the flag set; update_disto_param()
		// then finds A already playing and just clears it.
		_type_change_flag = true;
	}
}

void BandDistoModule::tick(long n)
{
	// A pending type change must keep the updates coming even when no parameter moves, since it
	// may be waiting for a fade to end.
	if (_bias_inertia.step == 0.0 && _pre_gain_inertia.step == 0.0 && _additional_inertia.step == 0.0
	    && !_type_change_flag) {
		return;
	}
	_bias_inertia.tick(n);
	_pre_gain_inertia.tick(n);
	_additional_inertia.tick(n);
	update_disto_param();
}

void BandDistoModule::update_disto_param()
{
	bool switch_flag = false;
	// A change requested during a fade stays flagged until the count reaches zero, so at most two
	// pairs ever play at once.
	if (_type_change_flag && _fade_count == 0 && _dist_type < _disto_arr.size()) {
		_type_change_flag = false;
		DistoDspPair& pair = _disto_arr[_dist_type];
		// Switching to the pair that already plays would run one stateful
		// processor twice per block during the fade: stay on it instead.
		if (pair[0].get() != _cur_disto_arr[0]) {
			_fade_count = FADE_LEN;
			_old_disto_arr[0] = _cur_disto_arr[0];
			_old_disto_arr[1] = _cur_disto_arr[1];
			_cur_disto_arr[0] = pair[0].get();
			_cur_disto_arr[1] = pair[1].get();
			switch_flag = true;
		}
	}
	if (_cur_disto_arr[0] == nullptr) {
		return;
	}
	const float b = float(_bias_inertia.current);
	const float a = float(_additional_inertia.current);
	const float g = float(_pre_gain_inertia.current);
	// The old pair gets no more updates and fades out with its last parameters.
	for (int c = 0; c < 2; ++c) {
		DistoDspInterface* d = _cur_disto_arr[c];
		if (d == nullptr) {
			continue;
		}
		if (switch_flag) {
			d->do_set_sample_freq(_sample_freq);
		}
		d->do_set_bias(b);
		d->do_set_additional_parameter(a);
		d->do_set_pre_gain(g);
		d->do_update();
	}
}

void BandDistoModule::distort_block(float* buf, DistoDspInterface* disto_ptr, long n)
{
	if (disto_ptr != nullptr) {
		disto_ptr->do_process_block(buf, n);
	}
}

// Requires n <= _fade_count, which the callers ensure by clamping. A null processor on one side
// leaves that side as the dry input.
void BandDistoModule::distort_block_fade(float* buf, int chn, long n)
{
	// Plain routines: the caller's buffer may start anywhere.
	using quarnel::dsp::BasicMixing;
	if (_cur_disto_arr[chn] == nullptr && _old_disto_arr[chn] == nullptr) {
		return;  // both sides are the unprocessed input
	}
	// Both channels use this scratch buffer in turn; it must hold n samples and not overlap buf.
	float* copy = (*_scratch_ptr)[10].data();
	BasicMixing::copy_1_1(copy, buf, int32_t(n));
	distort_block(copy, _cur_disto_arr[chn], n);
	distort_block(buf, _old_disto_arr[chn], n);
	// The old side's gain is the remaining count over 256: with 256 left and n = 64 it goes from 1
	// to 0.75 while the new side goes from 0 to 0.25. The two always sum to one.
	const float g0 = float(_fade_count) * 0.00390625f;
	const float g1 = float(_fade_count - n) * 0.00390625f;
	BasicMixing::scale_1_vlr(buf, int32_t(n), g0, g1);
	BasicMixing::mix_1_1_vlr(buf, copy, int32_t(n), 1.0f - g0, 1.0f - g1);
}

void BandDistoModule::process_block_stereo(float* left, float* right, long n)
{
	long done = 0;
	if (_fade_count > 0) {
		const long m = (n < _fade_count) ? n : long(_fade_count);
		distort_block_fade(left, 0, m);
		distort_block_fade(right, 1, m);
		done = m;
		// Lowered once, after both channels, so that left and right get the same ramp.
		_fade_count -= int(m);
	}
	if (done < n) {
		DistoDspInterface* l = _cur_disto_arr[0];
		DistoDspInterface* r = _cur_disto_arr[1];
		DistoDspInterface* proc_arr[2] = {l, r};
		float* buf_arr[2] = {left + done, right + done};
		// A refused group call falls back to the same buffers, so a processor answering false must
		// not have altered them.
		if (l == nullptr || r == nullptr || !l->do_process_block_group(proc_arr, buf_arr, 2, n - done)) {
			distort_block(left + done, l, n - done);
			distort_block(right + done, r, n - done);
		}
	}
}

void BandDistoModule::process_group_stereo(BandDistoModule* const* mod_arr, float* const* buf_l_arr,
                                           float* const* buf_r_arr, const long* len_arr, int nbr)
{
	bool done_arr[MAX_GROUP] = {false, false, false, false};
	if (nbr > MAX_GROUP) {
		nbr = MAX_GROUP;
	}
	for (int i = 0; i < nbr; ++i) {
		if (done_arr[i]) {
			continue;
		}
		BandDistoModule& m = *mod_arr[i];
		const long n = len_arr[i];
		// Modules that cannot be grouped take the single path below, which also handles fades.
		if (n > 0 && m.is_groupable()) {
			DistoDspInterface* proc_arr[2 * MAX_GROUP];
			float* buf_arr[2 * MAX_GROUP];
			int member_arr[MAX_GROUP];
			int nbr_member = 0;
			const std::type_info& type = typeid(*m._cur_disto_arr[0]);
			for (int j = i; j < nbr; ++j) {
				const BandDistoModule& o = *mod_arr[j];
				// Joining needs the same block length and the same dynamic type of the left
				// processor, because one group call serves all members.
				if (j == i || (!done_arr[j] && len_arr[j] == n && o.is_groupable() && typeid(*o._cur_disto_arr[0]) == type)) {
					// Channels are interleaved by member: the second member's left and right land
					// at indices 2 and 3.
					proc_arr[2 * nbr_member] = o._cur_disto_arr[0];
					proc_arr[2 * nbr_member + 1] = o._cur_disto_arr[1];
					buf_arr[2 * nbr_member] = buf_l_arr[j];
					buf_arr[2 * nbr_member + 1] = buf_r_arr[j];
					member_arr[nbr_member] = j;
					++nbr_member;
				}
			}
			if (proc_arr[0]->do_process_block_group(proc_arr, buf_arr, 2 * nbr_member, n)) {
				for (int k = 0; k < nbr_member; ++k) {
					done_arr[member_arr[k]] = true;
				}
				continue;
			}
		}
		// After a refusal only module i is finished here; the other candidates are tried again on
		// their own turn.
		done_arr[i] = true;
		m.process_block_stereo(buf_l_arr[i], buf_r_arr[i], n);
	}
}

// Uses the left processors only, so the right ones do not advance.
void BandDistoModule::process_block_mono(float* buf, long n)
{
	long done = 0;
	if (_fade_count > 0) {
		const long m = (n < _fade_count) ? n : long(_fade_count);
		distort_block_fade(buf, 0, m);
		done = m;
		_fade_count -= int(m);
	}
	if (done < n) {
		distort_block(buf + done, _cur_disto_arr[0], n - done);
	}
}
