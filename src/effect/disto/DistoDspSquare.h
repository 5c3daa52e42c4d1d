#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoShapeBlock.h"

// Shapes the square of the biased signal, the drive acting linearly on the
// square: y = F((x + b)^2 * g). Never negative with an odd rising table.
template <class F>
class DistoDspSquare : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}

	void do_process_block(float* dst, const float* src, long n) override
	{
		const float b = _bias;
		const float g = _pre_gain;
		disto_shape_block(dst, src, n, [b, g](float x) { return shape(x, b, g); });
	}

	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return shape(x, _bias, _pre_gain); }
	float do_process_sample_tube(float x) override { return F::process_sample(x * x); }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float) override {}

private:
	static inline float shape(float x, float b, float g)
	{
		const float s = x + b;
		return F::process_sample((s * s) * g);
	}

	F _table;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
};
