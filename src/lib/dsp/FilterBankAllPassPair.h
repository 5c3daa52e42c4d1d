#pragma once

#include "lib/dsp/AllPass.h"
#include "lib/dsp/BasicMixing.h"

#include <cstdint>

namespace dsp {

// Odd-order all-pass cascade: NS second-order sections then one first-order
// section, processed in that order. Users call the sections' block routines.
template <class S1P, class S2P, int NS>
class FilterCascadeIdOdd {
public:
	S2P s2p[NS];
	S1P s1p;

	void process_block(float* buf, int32_t n)
	{
		for (int i = 0; i < NS; ++i) {
			s2p[i].process_block(buf, n);
		}
		s1p.process_block(buf, n);
	}
	void clear_buffers()
	{
		for (int i = 0; i < NS; ++i) {
			s2p[i].clear_buffers();
		}
		s1p.clear_buffers();
	}
};

// One crossover point made of a doubly complementary all-pass pair:
// low = ½·(A + B)·x, high = ½·(A − B)·x, so low + high = A·x.
// C is configured like A and delays the other band groups at combination.
template <class A, class B>
class BandSplitAllPassPair {
public:
	typedef void (*AddSubIpFnc)(float*, float*, int32_t);
	typedef void (*CopyScaleFnc)(float*, const float*, int32_t, float);

	BandSplitAllPassPair() = default;
	virtual ~BandSplitAllPassPair() = default;

	A branch_a;
	B branch_b;
	A comp;
	AddSubIpFnc add_sub_ip = &BasicMixing::add_sub_ip_2_2;
	CopyScaleFnc copy_scale = &BasicMixing::copy_1_1_v;

	// lo may equal src.
	void split_block(float* lo, float* hi, const float* src, int32_t n)
	{
		copy_scale(lo, src, n, 0.5f);
		branch_b.process_block(hi, lo, n);
		branch_a.process_block(lo, n);
		add_sub_ip(lo, hi, n);
	}

	void clear_buffers()
	{
		branch_a.clear_buffers();
		branch_b.clear_buffers();
		comp.clear_buffers();
	}
};

// Splits one signal into 2, 3 or 4 bands and adds processed bands back into
// one signal with a flat magnitude response. The user owns the band buffers,
// sets the number of bands and designs the splits' sections directly.
template <class SPLIT>
class FilterBankAllPassPair {
public:
	enum {
		MAX_NBR_SPLITS = 3,
		MAX_NBR_BANDS = 4
	};

	FilterBankAllPassPair() = default;
	virtual ~FilterBankAllPassPair() = default;

	SPLIT splits[MAX_NBR_SPLITS];
	float* band[MAX_NBR_BANDS] = {nullptr, nullptr, nullptr, nullptr};
	int nbr_bands = 0;  // 2, 3 or 4; any other value makes processing do nothing

	// src is read only by the first split's first step: it may be a band buffer.
	void split_block(const float* src, int32_t n)
	{
		switch (nbr_bands) {
		case 2:
			splits[0].split_block(band[0], band[1], src, n);
			break;
		case 3:
			splits[0].split_block(band[0], band[1], src, n);
			splits[1].split_block(band[1], band[2], band[1], n);
			break;
		case 4:
			splits[1].split_block(band[0], band[2], src, n);
			splits[0].split_block(band[0], band[1], band[0], n);
			splits[2].split_block(band[2], band[3], band[2], n);
			break;
		default:
			break;
		}
	}

	// The band buffers serve as scratch and hold altered contents afterwards.
	void combine_block(float* dst, int32_t n)
	{
		switch (nbr_bands) {
		case 2:
			BasicMixing::copy_2_1(dst, band[0], band[1], n);
			break;
		case 3:
			splits[1].comp.process_block(band[0], n);
			BasicMixing::copy_2_1(dst, band[1], band[2], n);
			BasicMixing::mix_1_1(dst, band[0], n);
			break;
		case 4:
			BasicMixing::mix_1_1(band[0], band[1], n);
			BasicMixing::mix_1_1(band[2], band[3], n);
			splits[2].comp.process_block(band[0], n);
			splits[0].comp.process_block(band[2], n);
			BasicMixing::copy_2_1(dst, band[0], band[2], n);
			break;
		default:
			break;
		}
	}

	void clear_buffers()
	{
		for (SPLIT& s : splits) {
			s.clear_buffers();
		}
	}
};

// The band split of the effect: fifth-order Butterworth crossovers.
typedef FilterCascadeIdOdd<AllPassS1p, AllPassS2p, 1> AllPassCascade3;
typedef BandSplitAllPassPair<AllPassCascade3, AllPassS2p> BandSplitButter5;
typedef FilterBankAllPassPair<BandSplitButter5> FilterBankButter5;

}  // namespace dsp
