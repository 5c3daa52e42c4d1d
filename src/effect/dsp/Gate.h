// The band's noise gate: two key-driven gates, one per channel, run apart or
// linked on the mean of the two keys. A negative Gate Amount makes it an
// inverted gate that attenuates while the key is loud. The band chain sets
// the configuration members directly or through configure().
#pragma once

#include "effect/dsp/ScratchArea.h"
#include "lib/basic/Array.h"
#include "lib/dsp/Gate.h"

class Gate {
public:
	Gate();
	virtual ~Gate() = default;

	int init(ScratchArea& scratch, float act_thr);
	void restore() { _scratch_ptr = nullptr; }

	// Applies a new configuration: threshold (linear), attack and release
	// times (s), amount (-1 to 1) and the requested stereo link.
	void configure(float thr, float atk, float rls, float amount);
	void set_sample_freq(float fs);
	void clear_buffers();

	void process_block(float* buf, const float* key, long n);
	void process_block_stereo(float* l, float* r, const float* key_l, const float* key_r, long n);

	bool is_active() const { return _active_flag; }
	dsp::Gate& use_gate(int chn) { return _gate_arr[chn]; }

	// Configuration, written by the band chain.
	float _act_thr;
	ScratchArea* _scratch_ptr;
	float _thr;
	bool _link_req_flag;
	bool _invert_flag;
	float _atk_time;
	float _rls_time;
	float _gain_close;
	float _sample_freq;
	bool _link_flag;
	bool _active_flag;

protected:
	void do_process_block_unlink(float* buf, const float* key, dsp::Gate& gate, long n);
	void do_process_block_link(float* l, float* r, const float* key_l, const float* key_r, long n);

private:
	basic::Array<dsp::Gate, 2> _gate_arr;
};
