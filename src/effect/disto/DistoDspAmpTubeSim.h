#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/TubeStage.h"
#include "effect/disto/TubeStageGroup.h"

#include <cmath>

// The "3x" distortion types: an algorithm run three times in series, each
// time inside a tube stage. The pre-gain is shared out as its cube root over
// the stages; the bias sets every stage's feedback amount, sign and offset;
// the alteration goes to the three algorithm objects. Every setter takes
// effect at once.
template <class Algo>
class DistoDspAmpTubeSim final : public DistoDspInterface {
public:
	static constexpr int NBR_STAGES = 3;

	DistoDspAmpTubeSim()
	{
		for (auto& st : _stages) {
			st._fb_ofs = 0.25f;
			st._fb_mul = -0.5f;
			st._gain = 1.0f;
		}
	}

	void do_set_sample_freq(float fs) override
	{
		// The transform needs corners below Nyquist: at low rates the input
		// low-passes of all stages follow the rate down.
		const float nyq_lim = fs * 0.499f;
		static const float fb_freq[NBR_STAGES] = {86.0f, 122.0f, 158.0f};
		for (int s = 0; s < NBR_STAGES; ++s) {
			TubeStage<Algo>& st = _stages[s];
			const float in_max = (s == 0) ? 22000.0f : 6531.0f;
			st._filter_in.freq = (nyq_lim <= in_max) ? nyq_lim : in_max;
			st._filter_fb.freq = fb_freq[s];
			st.set_sample_freq(fs);
		}
	}
	void do_process_block(float* dst, const float* src, long n) override
	{
		if (n < 1) {
			return;
		}
		_stages[0].process_block(dst, src, n);
		_stages[1].process_block(dst, dst, n);
		_stages[2].process_block(dst, dst, n);
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	// algo_arr[c] on buf_arr[c] for c < nbr (at most 8), in one loop over all of them: the
	// same bits as a do_process_block call on each, in less time.
	static void process_block_group(DistoDspAmpTubeSim* const* algo_arr, float* const* buf_arr, int nbr, long n)
	{
		TubeStage<Algo>* stage_arr[TubeStageGroup<Algo, NBR_STAGES>::MAX_CHN];
		for (int c = 0; c < nbr; ++c) {
			stage_arr[c] = algo_arr[c]->_stages;
		}
		TubeStageGroup<Algo, NBR_STAGES>::process_block(stage_arr, buf_arr, nbr, n);
	}
	float do_process_sample(float x) override
	{
		const float s1 = _stages[0].process_sample(x);
		const float s2 = _stages[1].process_sample(s1);
		return _stages[2].process_sample(s2);
	}
	// Nothing drives the whole amplifier through a bare tube path.
	float do_process_sample_tube(float) override { return 0.0f; }
	void do_clear_buffers() override
	{
		for (auto& st : _stages) {
			st.clear_buffers();
		}
	}
	void do_set_pre_gain(float g) override
	{
		float s = 0.0f;
		if (g > 0.0f) {
			const float l = std::log(g);
			const float q = l / 3.0f;
			s = std::exp(q);
		}
		for (auto& st : _stages) {
			st._gain = s;
		}
	}
	void do_set_bias(float b) override
	{
		// A non-finite bias would make the feedback constants NaN for good.
		if (!std::isfinite(b)) {
			b = 0.0f;
		}
		float c;
		float k;
		if (b < 0.0f) {
			const float a = std::fabs(b);
			k = (a * a) * -0.5f;
			const float d = 1.0f - a;
			c = (1.0f - d * d) * 0.5f;
		} else {
			c = b * b;
			const float d = 1.0f - b;
			k = 1.0f - d * d;
		}
		for (auto& st : _stages) {
			st._fb_ofs = c;
			st._fb_mul = k;
		}
	}
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		for (auto& st : _stages) {
			st._algo.do_set_additional_parameter(a);
			st._algo.do_update();
		}
	}
	bool do_has_additional_parameter() const override { return _stages[0]._algo.do_has_additional_parameter(); }

	TubeStage<Algo>& use_stage(int s) { return _stages[s]; }
	const TubeStage<Algo>& use_stage(int s) const { return _stages[s]; }

private:
	TubeStage<Algo> _stages[NBR_STAGES];
};
