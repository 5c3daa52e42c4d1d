#include "effect/dsp/BandSplitter.h"

#include <cstring>

const float BandSplitter::MAX_ACTIVE_FREQ = 20000.0f;
const float BandSplitter::MAX_FREQ_RATIO = 0.475f;

namespace {
// The two second-order dampings of the fifth-order Butterworth pair.
const float DAMPING_A = 0.61804f;
const float DAMPING_B = 1.61804f;
}  // namespace

BandSplitter::BandSplitter()
: _scratch_ptr(nullptr)
, _sample_freq(44100.0f)
, _nbr_active_bands(1)
, _nbr_bands(2)
, _nbr_splitters(1)
{
	// The owner sets real split frequencies before the first update; until
	// then the sections keep their own construction frequency.
	for (int i = 0; i < NBR_SPLITS; ++i) {
		_split_freq_arr[i] = 1000.0f;
	}
}

int BandSplitter::init(ScratchArea& scratch)
{
	_scratch_ptr = &scratch;
	for (int chn = 0; chn < 2; ++chn) {
		FilterBank& bank = _filter_bank_arr[chn];
		bank.nbr_bands = NBR_BANDS;
		for (int b = 0; b < NBR_BANDS; ++b) {
			bank.band[b] = scratch[2 + 2 * b + chn].data();
		}
	}
	do_set_sample_freq(_filter_bank_arr[0]);
	do_set_sample_freq(_filter_bank_arr[1]);
	return 0;
}

void BandSplitter::clear_buffers()
{
	_filter_bank_arr[0].clear_buffers();
	_filter_bank_arr[1].clear_buffers();
}

void BandSplitter::set_sample_freq(float fs)
{
	_sample_freq = fs;
	do_set_sample_freq(_filter_bank_arr[0]);
	do_set_sample_freq(_filter_bank_arr[1]);
}

void BandSplitter::set_split_freq(const float* f)
{
	for (int i = 0; i < NBR_SPLITS; ++i) {
		_split_freq_arr[i] = f[i];
	}
}

float BandSplitter::get_design_limit() const
{
	return MAX_FREQ_RATIO * _sample_freq;
}

void BandSplitter::do_set_sample_freq(FilterBank& bank)
{
	// A rate drop may leave a section above the design limit until the next
	// update; hold it there so the filter stays stable meanwhile.
	const float limit = get_design_limit();
	for (int i = 0; i < _nbr_splitters; ++i) {
		auto& sp = bank.splits[i];
		dsp::AllPassS2p* s2_arr[3] = {&sp.branch_a.s2p[0], &sp.branch_b, &sp.comp.s2p[0]};
		dsp::AllPassS1p* s1_arr[2] = {&sp.branch_a.s1p, &sp.comp.s1p};
		for (dsp::AllPassS2p* s : s2_arr) {
			s->sample_freq = _sample_freq;
			if (s->freq > limit) {
				s->freq = limit;
			}
		}
		for (dsp::AllPassS1p* s : s1_arr) {
			s->sample_freq = _sample_freq;
			if (s->freq > limit) {
				s->freq = limit;
			}
		}
		sp.branch_a.s2p[0].transform_s_to_z();
		sp.branch_a.s1p.transform_s_to_z();
		sp.branch_b.transform_s_to_z();
		sp.comp.s2p[0].transform_s_to_z();
		sp.comp.s1p.transform_s_to_z();
	}
}

void BandSplitter::update()
{
	int n = 1;
	for (int i = 0; i < NBR_SPLITS; ++i) {
		if (!(_split_freq_arr[i] > MAX_ACTIVE_FREQ)) {
			++n;
		}
	}

	float* f = _split_freq_arr.data();
	const int swap_arr[3][2] = {{0, 1}, {1, 2}, {0, 1}};
	for (const auto& p : swap_arr) {
		if (f[p[0]] > f[p[1]]) {
			const float t = f[p[0]];
			f[p[0]] = f[p[1]];
			f[p[1]] = t;
		}
	}

	const float lim_rate = MAX_FREQ_RATIO * _sample_freq;
	const float lim = (lim_rate < MAX_ACTIVE_FREQ) ? lim_rate : MAX_ACTIVE_FREQ;
	if (n > 2) {
		if (n == 4 && f[2] > lim) {
			n = 3;
		}
		if (f[1] > lim) {
			n = 2;
		}
	}
	if (f[0] > lim) {
		n = 1;
	}

	_nbr_active_bands = n;
	_nbr_bands = NBR_BANDS;
	_nbr_splitters = NBR_SPLITS;
	_filter_bank_arr[0].nbr_bands = NBR_BANDS;
	_filter_bank_arr[1].nbr_bands = _nbr_bands;

	design_filter(_filter_bank_arr[0], f);
	design_filter(_filter_bank_arr[1], f);
}

void BandSplitter::design_filter(FilterBank& bank, const float* f)
{
	// Splits of inactive bands are still run: design them no higher than the
	// rate allows, so that they stay stable at low sample rates.
	const float limit = get_design_limit();
	for (int i = 0; i < _nbr_splitters; ++i) {
		const float fd = (f[i] > limit) ? limit : f[i];
		auto& sp = bank.splits[i];
		sp.branch_a.s2p[0].freq = fd;
		sp.branch_a.s2p[0].damping = DAMPING_A;
		sp.branch_a.s1p.freq = fd;
		sp.branch_b.freq = fd;
		sp.branch_b.damping = DAMPING_B;
		sp.comp.s2p[0].freq = fd;
		sp.comp.s2p[0].damping = DAMPING_A;
		sp.comp.s1p.freq = fd;

		sp.branch_a.s1p.transform_s_to_z();
		sp.branch_a.s2p[0].transform_s_to_z();
		sp.branch_b.transform_s_to_z();
		sp.comp.s1p.transform_s_to_z();
		sp.comp.s2p[0].transform_s_to_z();
	}
}

void BandSplitter::split_block_stereo(const float* l, const float* r, int len)
{
	_filter_bank_arr[0].split_block(l, len);
	_filter_bank_arr[1].split_block(r, len);
}

void BandSplitter::split_block_mono(const float* x, int len)
{
	_filter_bank_arr[0].split_block(x, len);
}

void BandSplitter::split_block_channel(const float* x, int chn, int len)
{
	_filter_bank_arr[chn].split_block(x, len);
}

void BandSplitter::combine_block_stereo(float* l, float* r, int len)
{
	_filter_bank_arr[0].combine_block(l, len);
	_filter_bank_arr[1].combine_block(r, len);
}

void BandSplitter::combine_block_mono(float* x, int len)
{
	_filter_bank_arr[0].combine_block(x, len);
}

void BandSplitter::combine_block_channel(float* x, int chn, int len)
{
	_filter_bank_arr[chn].combine_block(x, len);
}

void BandSplitter::split_block_stereo_bypass(const float* l, const float* r, int len)
{
	ScratchArea& s = *_scratch_ptr;
	if (len < 1) {
		return;
	}
	const size_t bytes = sizeof(float) * size_t(len);
	std::memmove(s[2].data(), l, bytes);
	std::memmove(s[3].data(), r, bytes);
	for (int a = 4; a <= 9; ++a) {
		std::memset(s[a].data(), 0, bytes);
	}
}

void BandSplitter::combine_block_stereo_bypass(float* l, float* r, int len)
{
	ScratchArea& s = *_scratch_ptr;
	if (len < 1) {
		return;
	}
	const size_t bytes = sizeof(float) * size_t(len);
	std::memmove(l, s[2].data(), bytes);
	std::memmove(r, s[3].data(), bytes);
}
