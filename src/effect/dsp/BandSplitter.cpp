/*
 * Splits one or two channels into four bands with a tree of three crossovers each, then sums the
 * bands back. Split 1 cuts the whole signal first; split 0 cuts its low side into bands 0 and 1,
 * split 2 its high side into bands 2 and 3. The bands live in scratch buffers bound by init, which
 * must run before any block, and a combine must follow its split. New split frequencies reach the
 * filters only through update, which sorts them, counts the active bands and redesigns every
 * section.
 */
#include "effect/dsp/BandSplitter.h"

#include "lib/dsp/AllPassLanes.h"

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
			// Band 0 takes slots 2 and 3 for left and right, band 3 takes 8 and 9. The bypass
			// routines address these slots by number, so both layouts must change together.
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
	// Stored first because the design limit derives from it. The active band count is not
	// recomputed here, and a section lowered to the limit stays there, even if the rate rises
	// again, until update redesigns it.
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

	// Sorts the stored frequencies in place, so from here on index i means the i-th lowest split,
	// for get_split_freq too. For example 3000, 2000, 1000 becomes 2000, 3000, 1000, then 2000,
	// 1000, 3000, then 1000, 2000, 3000.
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
	// At 44100 Hz the ratio gives 20947.5, so the 20000 cap rules. At 32000 Hz it gives 15200, and
	// splits at 100, 1000 and 16000 fall from four active bands to three.
	const float lim = (lim_rate < MAX_ACTIVE_FREQ) ? lim_rate : MAX_ACTIVE_FREQ;
	if (n > 2) {
		if (n == 4 && f[2] > lim) {
			n = 3;
		}
		// The order is ascending, so the lowest split beyond the limit decides and each later test
		// may overrule the one before.
		if (f[1] > lim) {
			n = 2;
		}
	}
	if (f[0] > lim) {
		n = 1;
	}

	_nbr_active_bands = n;
	// The tree runs all its splits whatever the active count; that count only tells callers how
	// many bands matter.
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
		sp.branch_a.s2p[0].sample_freq = _sample_freq;
		sp.branch_a.s2p[0].freq = fd;
		sp.branch_a.s2p[0].damping = DAMPING_A;
		sp.branch_a.s1p.sample_freq = _sample_freq;
		sp.branch_a.s1p.freq = fd;
		sp.branch_b.sample_freq = _sample_freq;
		sp.branch_b.freq = fd;
		sp.branch_b.damping = DAMPING_B;
		// The compensation copies branch A exactly, because it must give the other half of the
		// tree the same all-pass that this split gives its own half.
		sp.comp.s2p[0].sample_freq = _sample_freq;
		sp.comp.s2p[0].freq = fd;
		sp.comp.s2p[0].damping = DAMPING_A;
		sp.comp.s1p.sample_freq = _sample_freq;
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
	if (is_four_band(2)) {
		split_block_lanes(l, r, 2, len);
		return;
	}
	_filter_bank_arr[0].split_block(l, len);
	_filter_bank_arr[1].split_block(r, len);
}

void BandSplitter::split_block_mono(const float* x, int len)
{
	if (is_four_band(1)) {
		split_block_lanes(x, x, 1, len);
		return;
	}
	_filter_bank_arr[0].split_block(x, len);
}

void BandSplitter::split_block_lanes(const float* l, const float* r, int nbr_chn, int len)
{
	using dsp::simd::F4;
	// With one channel, the right lanes repeat the left ones and are not stored.
	FilterBank& bl = _filter_bank_arr[0];
	FilterBank& br = _filter_bank_arr[(nbr_chn > 1) ? 1 : 0];
	// Second-order lanes run left, left, right, right, so mono stores lanes 0 and 1. In g02 the
	// left sections sit in lanes 0 and 2, hence 0x5. In g1 lanes 2 and 3 repeat 0 and 1 even in
	// stereo, hence 0x3 at most.
	const unsigned mask_pair = (nbr_chn > 1) ? 0xFu : 0x3u;
	const unsigned mask_chn = (nbr_chn > 1) ? 0x3u : 0x1u;
	const unsigned mask_quad = (nbr_chn > 1) ? 0xFu : 0x5u;
	auto& l1 = bl.splits[1];
	auto& r1 = br.splits[1];
	auto& l0 = bl.splits[0];
	auto& r0 = br.splits[0];
	auto& l2 = bl.splits[2];
	auto& r2 = br.splits[2];
	// Split 1 (lows and highs of the whole band): its two second-order sections on the
	// same input, left then right; then its first-order sections.
	dsp::AllPassZ2p* const s1_2p[4] = {&l1.branch_b, &l1.branch_a.s2p[0], &r1.branch_b, &r1.branch_a.s2p[0]};
	dsp::AllPassZ1p* const s1_1p[4] = {&l1.branch_a.s1p, &r1.branch_a.s1p, &l1.branch_a.s1p, &r1.branch_a.s1p};
	// Splits 0 and 2 of both halves.
	dsp::AllPassZ2p* const s0_2p[4] = {&l0.branch_b, &l0.branch_a.s2p[0], &r0.branch_b, &r0.branch_a.s2p[0]};
	dsp::AllPassZ2p* const s2_2p[4] = {&l2.branch_b, &l2.branch_a.s2p[0], &r2.branch_b, &r2.branch_a.s2p[0]};
	dsp::AllPassZ1p* const s02_1p[4] = {&l0.branch_a.s1p, &r0.branch_a.s1p, &l2.branch_a.s1p, &r2.branch_a.s1p};
	dsp::AllPass2pLanes f1;
	dsp::AllPass1pLanes g1;
	dsp::AllPass2pLanes f0;
	dsp::AllPass2pLanes f2;
	dsp::AllPass1pLanes g02;
	f1.load(s1_2p);
	g1.load(s1_1p);
	f0.load(s0_2p);
	f2.load(s2_2p);
	g02.load(s02_1p);
	float* b0l = bl.band[0];
	float* b1l = bl.band[1];
	float* b2l = bl.band[2];
	float* b3l = bl.band[3];
	float* b0r = br.band[0];
	float* b1r = br.band[1];
	float* b2r = br.band[2];
	float* b3r = br.band[3];
	const F4 half = F4::set1(0.5f);
	alignas(16) float lo_t[4];
	alignas(16) float hi_t[4];
	for (int i = 0; i < len; ++i) {
		// Each split: lo = x/2, hi = B(lo), lo = A(lo), then lo + hi and lo - hi.
		const F4 x = F4::set(l[i], r[i], l[i], r[i]);
		const F4 h = x * half;
		// The unpack turns left, right into left, left, right, right, so each channel feeds both
		// its second-order sections. Lanes 1 and 3 of the result are branch A, which still needs
		// its first-order section; lanes 0 and 2 are branch B, already complete.
		const F4 o1 = f1.step(_mm_unpacklo_ps(h.v, h.v));
		const F4 a1 = g1.step(_mm_shuffle_ps(o1.v, o1.v, _MM_SHUFFLE(3, 1, 3, 1)));
		const F4 hb1 = _mm_shuffle_ps(o1.v, o1.v, _MM_SHUFFLE(2, 0, 2, 0));
		// The two outputs add up to 2 A(x/2) = A(x), so the halving keeps an untouched pair at
		// unit gain.
		const F4 lo02 = a1 + hb1;
		const F4 hi02 = a1 - hb1;
		const F4 h0 = lo02 * half;
		const F4 h2 = hi02 * half;
		const F4 o0 = f0.step(_mm_unpacklo_ps(h0.v, h0.v));
		const F4 o2 = f2.step(_mm_unpacklo_ps(h2.v, h2.v));
		// From here the lanes are split 0 left and right, then split 2 left and right, so lo_t
		// holds bands 0 and 2 and hi_t holds bands 1 and 3.
		const F4 a02 = g02.step(_mm_shuffle_ps(o0.v, o2.v, _MM_SHUFFLE(3, 1, 3, 1)));
		const F4 hb02 = _mm_shuffle_ps(o0.v, o2.v, _MM_SHUFFLE(2, 0, 2, 0));
		(a02 + hb02).store_a(lo_t);
		(a02 - hb02).store_a(hi_t);
		b0l[i] = lo_t[0];
		b2l[i] = lo_t[2];
		b1l[i] = hi_t[0];
		b3l[i] = hi_t[2];
		if (nbr_chn > 1) {
			b0r[i] = lo_t[1];
			b2r[i] = lo_t[3];
			b1r[i] = hi_t[1];
			b3r[i] = hi_t[3];
		}
	}
	// The loop advanced only the local lane copies; without these stores the next block would
	// resume from stale filter states.
	f1.store(s1_2p, mask_pair);
	g1.store(s1_1p, mask_chn);
	f0.store(s0_2p, mask_pair);
	f2.store(s2_2p, mask_pair);
	g02.store(s02_1p, mask_quad);
}

void BandSplitter::split_block_channel(const float* x, int chn, int len)
{
	_filter_bank_arr[chn].split_block(x, len);
}

void BandSplitter::combine_block_stereo(float* l, float* r, int len)
{
	if (is_four_band(2)) {
		combine_block_lanes(l, r, 2, len);
		return;
	}
	_filter_bank_arr[0].combine_block(l, len);
	_filter_bank_arr[1].combine_block(r, len);
}

void BandSplitter::combine_block_mono(float* x, int len)
{
	if (is_four_band(1)) {
		combine_block_lanes(x, x, 1, len);
		return;
	}
	_filter_bank_arr[0].combine_block(x, len);
}

void BandSplitter::combine_block_lanes(float* l, float* r, int nbr_chn, int len)
{
	using dsp::simd::F4;
	FilterBank& bl = _filter_bank_arr[0];
	FilterBank& br = _filter_bank_arr[(nbr_chn > 1) ? 1 : 0];
	const unsigned mask = (nbr_chn > 1) ? 0xFu : 0x3u;
	// Bands 0 + 1 through split 2's compensation, bands 2 + 3 through split 0's, left
	// then right; the two sums leave in bands 0 and 2, as the filter bank leaves them.
	dsp::AllPassZ2p* const c_2p[4] = {&bl.splits[2].comp.s2p[0], &bl.splits[0].comp.s2p[0],
	                                  &br.splits[2].comp.s2p[0], &br.splits[0].comp.s2p[0]};
	dsp::AllPassZ1p* const c_1p[4] = {&bl.splits[2].comp.s1p, &bl.splits[0].comp.s1p, &br.splits[2].comp.s1p,
	                                  &br.splits[0].comp.s1p};
	dsp::AllPass2pLanes f;
	dsp::AllPass1pLanes g;
	f.load(c_2p);
	g.load(c_1p);
	float* b0l = bl.band[0];
	float* b1l = bl.band[1];
	float* b2l = bl.band[2];
	float* b3l = bl.band[3];
	float* b0r = br.band[0];
	float* b1r = br.band[1];
	float* b2r = br.band[2];
	float* b3r = br.band[3];
	alignas(16) float t[4];
	for (int i = 0; i < len; ++i) {
		const F4 s = F4::set(b1l[i], b3l[i], b1r[i], b3r[i]) + F4::set(b0l[i], b2l[i], b0r[i], b2r[i]);
		// Bands 0 and 1 sum to the low side through split 0's all-pass, bands 2 and 3 to the high
		// side through split 2's. Giving each sum the other's all-pass leaves both sides with the
		// same phase shift, so they add up without a dip.
		const F4 y = g.step(f.step(s));
		y.store_a(t);
		// The sums overwrite bands 0 and 2, so the same bands cannot be combined twice without a
		// new split.
		b0l[i] = t[0];
		b2l[i] = t[1];
		l[i] = t[0] + t[1];
		if (nbr_chn > 1) {
			b0r[i] = t[2];
			b2r[i] = t[3];
			r[i] = t[2] + t[3];
		}
	}
	f.store(c_2p, mask);
	g.store(c_1p, mask);
}

void BandSplitter::combine_block_channel(float* x, int chn, int len)
{
	_filter_bank_arr[chn].combine_block(x, len);
}

void BandSplitter::split_block_stereo_bypass(const float* l, const float* r, int len)
{
	ScratchArea& s = *_scratch_ptr;
	// A negative length would become a huge byte count in the size_t conversion below.
	if (len < 1) {
		return;
	}
	const size_t bytes = sizeof(float) * size_t(len);
	// Slots 2 and 3 are band 0. The filters do not run here, so their states stay as the last real
	// split left them.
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
