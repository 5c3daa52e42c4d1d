#pragma once

// One mono distortion processor. Every algorithm, the pass-through and the
// wrappers around them implement this; a band drives left and right pairs of
// them through it only.
//
// Controls: pre-gain (the drive, a positive linear factor), bias (a signed
// offset whose use each algorithm defines) and the additional parameter (the
// "alteration", 0 to 1). Setters only store; do_update() applies. Block
// operations take n >= 1; dst may be src (never otherwise overlapping).

class DistoDspInterface {
public:
	virtual ~DistoDspInterface() = default;

	virtual void do_set_sample_freq(float fs) = 0;
	virtual void do_process_block(float* dst, const float* src, long n) = 0;
	virtual void do_process_block(float* buf, long n) = 0;
	virtual float do_process_sample(float x) = 0;
	// The bare algorithm on an input the caller has already driven.
	virtual float do_process_sample_tube(float x) = 0;
	virtual void do_clear_buffers() = 0;
	virtual void do_set_pre_gain(float g) = 0;
	virtual void do_set_bias(float /*b*/) {}
	virtual bool do_has_bias() const { return false; }
	virtual void do_set_additional_parameter(float /*a*/) {}
	virtual bool do_has_additional_parameter() const { return false; }
	virtual void do_update() {}
	// Several blocks at once: proc_arr[c] on buf_arr[c] for c < nbr, proc_arr[0] being this
	// processor and the others built as the same type (the partners of a left/right pair,
	// or the pairs of other bands), with the bits of a do_process_block(buf, n) call on
	// each. Answers false, having touched nothing, where the type or the current state
	// has no joint path; the caller then runs the blocks one by one.
	virtual bool do_process_block_group(DistoDspInterface* const* /*proc_arr*/, float* const* /*buf_arr*/,
	                                    int /*nbr*/, long /*n*/)
	{
		return false;
	}
};
