#pragma once

#include "effect/disto/DistoDspInterface.h"

// Shapes the square of the biased signal, the drive acting linearly on the
// square: y = F((x + b)^2 * g). Never negative with an odd rising table.
template <class F>
class DistoDspSquare : public DistoDspInterface
{
public:
    void do_set_sample_freq(float) override {}

    void do_process_block(float* dst, const float* src, long n) override
    {
        if (n < 1) {
            return;
        }
        const float b = _bias;
        const float g = _pre_gain;
        dst[0] = shape(src[0], b, g);
        long i = 1;
        for (const long single_end = 1 + (n - 1) % 4; i < single_end; ++i) {
            dst[i] = shape(src[i], b, g);
        }
        for (; i < n; i += 4) {
            const float y0 = shape(src[i], b, g);
            const float y1 = shape(src[i + 1], b, g);
            const float y2 = shape(src[i + 2], b, g);
            const float y3 = shape(src[i + 3], b, g);
            dst[i] = y0;
            dst[i + 1] = y1;
            dst[i + 2] = y2;
            dst[i + 3] = y3;
        }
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
