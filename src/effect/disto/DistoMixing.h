#pragma once

#include <cstring>

// The few block routines the distortion processors need, with the arithmetic
// of the process-wide mixing tables (one multiply per sample, in order).
// Kept inline here so processors work before the tables are set up.
struct DistoMixing
{
    static void copy_1_1(float* dst, const float* src, long n)
    {
        if (n > 0 && dst != src) {
            std::memmove(dst, src, sizeof(float) * static_cast<size_t>(n));
        }
    }
    static void copy_1_1_v(float* dst, const float* src, long n, float gain)
    {
        for (long i = 0; i < n; ++i) {
            dst[i] = src[i] * gain;
        }
    }
    static void scale_1_v(float* buf, long n, float gain)
    {
        for (long i = 0; i < n; ++i) {
            buf[i] *= gain;
        }
    }
    static void fill(float* buf, long n, float value)
    {
        for (long i = 0; i < n; ++i) {
            buf[i] = value;
        }
    }
    static void clear(float* buf, long n) { fill(buf, n, 0.0f); }
    static void linop_cst_1_1(float* dst, const float* src, long n, float a, float b)
    {
        for (long i = 0; i < n; ++i) {
            dst[i] = a * src[i] + b;
        }
    }
    static void linop_cst_ip_1(float* buf, long n, float a, float b)
    {
        for (long i = 0; i < n; ++i) {
            buf[i] = a * buf[i] + b;
        }
    }
};
