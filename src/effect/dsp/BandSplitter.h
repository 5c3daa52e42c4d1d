// Four-band crossover of the processor: a tree of three fifth-order
// Butterworth all-pass pairs per channel, recombined through compensating
// all-passes so that untouched bands sum to an all-pass copy of the input.
// It also decides how many bands are active for the current split
// frequencies and sample rate.
#pragma once

#include "effect/dsp/ScratchArea.h"
#include "lib/basic/Array.h"
#include "lib/dsp/FilterBankAllPassPair.h"

class BandSplitter {
public:
	typedef dsp::FilterBankAllPassPair<dsp::BandSplitAllPassPair<
		dsp::FilterCascadeIdOdd<dsp::AllPassS1p, dsp::AllPassS2p, 1>, dsp::AllPassS2p>>
		FilterBank;

	enum {
		NBR_SPLITS = 3,
		NBR_BANDS = 4
	};

	// Highest split frequency whose upper band can be active.
	static const float MAX_ACTIVE_FREQ;
	// Fraction of the sample rate above which a split cannot be active nor
	// designed (the bilinear prewarp breaks down towards half the rate).
	static const float MAX_FREQ_RATIO;

	BandSplitter();
	virtual ~BandSplitter() = default;

	int init(ScratchArea& scratch);
	void restore() {}
	void clear_buffers();
	void set_sample_freq(float fs);

	void set_split_freq(float f, int i) { _split_freq_arr[i] = f; }
	void set_split_freq(const float* f);
	float get_split_freq(int i) const { return _split_freq_arr[i]; }
	int get_nbr_active_bands() const { return _nbr_active_bands; }
	float get_sample_freq() const { return _sample_freq; }

	void update();

	void split_block_stereo(const float* l, const float* r, int len);
	void split_block_mono(const float* x, int len);
	void split_block_channel(const float* x, int chn, int len);
	void combine_block_stereo(float* l, float* r, int len);
	void combine_block_mono(float* x, int len);
	void combine_block_channel(float* x, int chn, int len);

	// The whole signal through band 0 only; bands 1 to 3 silent.
	void split_block_stereo_bypass(const float* l, const float* r, int len);
	void combine_block_stereo_bypass(float* l, float* r, int len);

	FilterBank& use_filter_bank(int chn) { return _filter_bank_arr[chn]; }

protected:
	void do_set_sample_freq(FilterBank& bank);
	// The four-band split and combination of one or two channels with every all-pass
	// section of both channels in SSE lanes, one sample at a time: the bits of the filter
	// banks' own block routines.
	void split_block_lanes(const float* l, const float* r, int nbr_chn, int len);
	void combine_block_lanes(float* l, float* r, int nbr_chn, int len);
	bool is_four_band(int nbr_chn) const
	{
		return _filter_bank_arr[0].nbr_bands == NBR_BANDS && (nbr_chn < 2 || _filter_bank_arr[1].nbr_bands == NBR_BANDS);
	}
	void design_filter(FilterBank& bank, const float* f);
	float get_design_limit() const;

private:
	ScratchArea* _scratch_ptr;
	float _sample_freq;
	basic::Array<float, NBR_SPLITS> _split_freq_arr;
	basic::Array<FilterBank, 2> _filter_bank_arr;
	int _nbr_active_bands;
	int _nbr_bands;
	int _nbr_splitters;
};
