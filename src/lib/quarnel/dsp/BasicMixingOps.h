// The 106 block mixing operations, their argument lists and their order.
//
// QUARNEL_DSP_MIXING_OPS(X) expands X(name, Type, Kind) for every operation, in the order
// of the routine tables; Type is the pointer type of BasicMixingOps. Kind is
//   V for the 95 operations that have a vector kernel and are also routines of dsp::BasicMixing,
//   T for the 7 others that have a vector kernel (tables only),
//   N for the four n-channel operations, which have none (tables only).
// The list keeps the tables, the kernel classes, their set-up and the tests in step with one
// another; the QUARNEL_DSP_MIXING_DECLARE_* macros below declare a kernel class's routines.
//
// Argument names where the type letters leave them open: a ramp goes from beg to end; the
// spread ramps take beg_l, beg_r, end_l, end_r (the constant form vl, vr); copy_xfade_2_1_v
// takes the position (0: s1, 1: s2); the linop forms mul then add; copy_1_ni1 and
// copy_ni1_1 the channel; copy_nip_mip dst_chn, src_chn, nbr_chn; clear_nim nbr_chn, gap.
#pragma once

#include "lib/quarnel/dsp/StereoLevel.h"

#include <cstdint>
#include <type_traits>

namespace quarnel {
namespace dsp {

class BasicMixingOps {
public:
	// Letters of a type name: D a destination (or in-place) buffer, S a source buffer,
	// then the length, V a float gain or constant, I an int, L a StereoLevel.
	typedef void (*D)(float*, int32_t);
	typedef void (*DV)(float*, int32_t, float);
	typedef void (*DVV)(float*, int32_t, float, float);
	typedef void (*DII)(float*, int32_t, int, int);
	typedef void (*DD)(float*, float*, int32_t);
	typedef void (*DDV)(float*, float*, int32_t, float);
	typedef void (*DDVV)(float*, float*, int32_t, float, float);
	typedef void (*DS)(float*, const float*, int32_t);
	typedef void (*DSV)(float*, const float*, int32_t, float);
	typedef void (*DSVV)(float*, const float*, int32_t, float, float);
	typedef void (*DSI)(float*, const float*, int32_t, int);
	typedef void (*DSIII)(float*, const float*, int32_t, int, int, int);
	typedef void (*DSS)(float*, const float*, const float*, int32_t);
	typedef void (*DSSV)(float*, const float*, const float*, int32_t, float);
	typedef void (*DSSVV)(float*, const float*, const float*, int32_t, float, float);
	typedef void (*DSSSS)(float*, const float*, const float*, const float*, const float*, int32_t);
	typedef void (*DDS)(float*, float*, const float*, int32_t);
	typedef void (*DDSV)(float*, float*, const float*, int32_t, float);
	typedef void (*DDSVV)(float*, float*, const float*, int32_t, float, float);
	typedef void (*DDSVVVV)(float*, float*, const float*, int32_t, float, float, float, float);
	typedef void (*DDSS)(float*, float*, const float*, const float*, int32_t);
	typedef void (*DDSSV)(float*, float*, const float*, const float*, int32_t, float);
	typedef void (*DDSSVV)(float*, float*, const float*, const float*, int32_t, float, float);
	typedef void (*DDSSL)(float*, float*, const float*, const float*, int32_t, const StereoLevel&);
	typedef void (*DDSSLL)(float*, float*, const float*, const float*, int32_t, const StereoLevel&, const StereoLevel&);
	typedef void (*DDDDS)(float*, float*, float*, float*, const float*, int32_t);
};

}  // namespace dsp
}  // namespace quarnel

#define QUARNEL_DSP_MIXING_OPS(X) \
	X(scale_1_v, DV, V) \
	X(scale_1_vlr, DVV, V) \
	X(scale_1_vlrauto, DVV, V) \
	X(scale_2_v, DDV, V) \
	X(scale_2_vlr, DDVV, V) \
	X(scale_2_vlrauto, DDVV, V) \
	X(copy_1_1, DS, V) \
	X(copy_1_1_v, DSV, V) \
	X(copy_1_1_vlr, DSVV, V) \
	X(copy_1_1_vlrauto, DSVV, V) \
	X(copy_1_2, DDS, V) \
	X(copy_1_2_v, DDSV, V) \
	X(copy_1_2_vlr, DDSVV, V) \
	X(copy_1_2_vlrauto, DDSVV, V) \
	X(copy_2_1, DSS, V) \
	X(copy_2_1_v, DSSV, V) \
	X(copy_2_1_vlr, DSSVV, V) \
	X(copy_2_1_vlrauto, DSSVV, V) \
	X(copy_2_2, DDSS, V) \
	X(copy_2_2_v, DDSSV, V) \
	X(copy_2_2_vlr, DDSSVV, V) \
	X(copy_2_2_vlrauto, DDSSVV, V) \
	X(copy_spread_1_2_v, DDSVV, V) \
	X(copy_spread_1_2_vlr, DDSVVVV, V) \
	X(copy_spread_1_2_vlrauto, DDSVVVV, V) \
	X(copy_xfade_2_1_v, DSSV, V) \
	X(copy_xfade_2_1_vlr, DSSVV, V) \
	X(copy_xfade_2_1_vlrauto, DSSVV, V) \
	X(copy_mat_2_2_v, DDSSL, V) \
	X(copy_mat_2_2_vlr, DDSSLL, V) \
	X(copy_mat_2_2_vlrauto, DDSSLL, V) \
	X(copy_1_2i, DS, V) \
	X(copy_1_2i_v, DSV, V) \
	X(copy_1_2i_vlr, DSVV, V) \
	X(copy_1_2i_vlrauto, DSVV, V) \
	X(copy_2_2i, DSS, V) \
	X(copy_2_2i_v, DSSV, V) \
	X(copy_2_2i_vlr, DSSVV, V) \
	X(copy_2_2i_vlrauto, DSSVV, V) \
	X(copy_4_4i, DSSSS, T) \
	X(copy_2_4i2, DSS, T) \
	X(copy_1_ni1, DSI, N) \
	X(copy_2i_1, DS, V) \
	X(copy_2i_1_v, DSV, V) \
	X(copy_2i_1_vlr, DSVV, V) \
	X(copy_2i_1_vlrauto, DSVV, V) \
	X(copy_2i_2, DDS, V) \
	X(copy_2i_2_v, DDSV, V) \
	X(copy_2i_2_vlr, DDSVV, V) \
	X(copy_2i_2_vlrauto, DDSVV, V) \
	X(copy_4i_4, DDDDS, T) \
	X(copy_4i2_2, DDS, T) \
	X(copy_ni1_1, DSI, N) \
	X(copy_nip_mip, DSIII, N) \
	X(mix_1_1, DS, V) \
	X(mix_1_1_v, DSV, V) \
	X(mix_1_1_vlr, DSVV, V) \
	X(mix_1_1_vlrauto, DSVV, V) \
	X(mix_1_2, DDS, V) \
	X(mix_1_2_v, DDSV, V) \
	X(mix_1_2_vlr, DDSVV, V) \
	X(mix_1_2_vlrauto, DDSVV, V) \
	X(mix_2_1, DSS, V) \
	X(mix_2_1_v, DSSV, V) \
	X(mix_2_1_vlr, DSSVV, V) \
	X(mix_2_1_vlrauto, DSSVV, V) \
	X(mix_2_2, DDSS, V) \
	X(mix_2_2_v, DDSSV, V) \
	X(mix_2_2_vlr, DDSSVV, V) \
	X(mix_2_2_vlrauto, DDSSVV, V) \
	X(mix_spread_1_2_v, DDSVV, V) \
	X(mix_spread_1_2_vlr, DDSVVVV, V) \
	X(mix_spread_1_2_vlrauto, DDSVVVV, V) \
	X(mix_mat_2_2_v, DDSSL, V) \
	X(mix_mat_2_2_vlr, DDSSLL, V) \
	X(mix_mat_2_2_vlrauto, DDSSLL, V) \
	X(mix_1_2i, DS, V) \
	X(mix_1_2i_v, DSV, V) \
	X(mix_1_2i_vlr, DSVV, V) \
	X(mix_1_2i_vlrauto, DSVV, V) \
	X(mix_2_2i, DSS, V) \
	X(mix_2_2i_v, DSSV, V) \
	X(mix_2_2i_vlr, DSSVV, V) \
	X(mix_2_2i_vlrauto, DSSVV, V) \
	X(mix_2i_1, DS, V) \
	X(mix_2i_1_v, DSV, V) \
	X(mix_2i_1_vlr, DSVV, V) \
	X(mix_2i_1_vlrauto, DSVV, V) \
	X(mix_2i_2, DDS, V) \
	X(mix_2i_2_v, DDSV, V) \
	X(mix_2i_2_vlr, DDSVV, V) \
	X(mix_2i_2_vlrauto, DDSVV, V) \
	X(mult_1_1, DSS, T) \
	X(mult_ip_1_1, DS, V) \
	X(mult_ip_1_2, DDS, V) \
	X(mult_ip_2_2, DDSS, V) \
	X(clear, D, V) \
	X(clear_nim, DII, N) \
	X(fill, DV, V) \
	X(fill_lr, DVV, V) \
	X(fill_lrauto, DVV, V) \
	X(add_cst_1_1, DV, V) \
	X(add_cst_1_2, DDV, V) \
	X(linop_cst_1_1, DSVV, T) \
	X(linop_cst_ip_1, DVV, T) \
	X(add_sub_ip_2_2, DD, V)

// A routine of an operation, declared as a static member function of a kernel class.
#define QUARNEL_DSP_MIXING_FN(name, Type) \
	static std::remove_pointer_t<::quarnel::dsp::BasicMixingOps::Type> name;
#define QUARNEL_DSP_MIXING_NO_FN(name, Type)

// Every operation (the plain kernels).
#define QUARNEL_DSP_MIXING_DECLARE_ALL(name, Type, Kind) QUARNEL_DSP_MIXING_FN(name, Type)

// The operations with a vector kernel (V and T).
#define QUARNEL_DSP_MIXING_DECLARE_VECTOR(name, Type, Kind) QUARNEL_DSP_MIXING_DECLARE_VECTOR_##Kind(name, Type)
#define QUARNEL_DSP_MIXING_DECLARE_VECTOR_V QUARNEL_DSP_MIXING_FN
#define QUARNEL_DSP_MIXING_DECLARE_VECTOR_T QUARNEL_DSP_MIXING_FN
#define QUARNEL_DSP_MIXING_DECLARE_VECTOR_N QUARNEL_DSP_MIXING_NO_FN

// The routines of dsp::BasicMixing (V).
#define QUARNEL_DSP_MIXING_DECLARE_DIRECT(name, Type, Kind) QUARNEL_DSP_MIXING_DECLARE_DIRECT_##Kind(name, Type)
#define QUARNEL_DSP_MIXING_DECLARE_DIRECT_V QUARNEL_DSP_MIXING_FN
#define QUARNEL_DSP_MIXING_DECLARE_DIRECT_T QUARNEL_DSP_MIXING_NO_FN
#define QUARNEL_DSP_MIXING_DECLARE_DIRECT_N QUARNEL_DSP_MIXING_NO_FN
