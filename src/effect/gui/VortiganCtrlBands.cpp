// The band picture of the analysis display: one shape per band in the band layer and one
// glowing feedback dot per band in the dot layer, rebuilt only when a bound control changed.
#include "effect/gui/VortiganCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline uint8_t to_byte(float v)
{
	// Profiles stay inside 0..255 for control values in 0..1; anything else is held there.
	if (!(v > 0)) {
		// The negated test also catches NaN, whose conversion to a byte would be undefined.
		return 0;
	}
	return (v >= 255.0f) ? uint8_t(255) : uint8_t(v);
}

}  // namespace

float VortiganCtrl::read_val(const reviru::ControlInterface* ctrl_ptr)
{
	if (ctrl_ptr == nullptr) {
		return 0;
	}
	// An unclamped value could put band edges outside the display or make the square roots in the
	// shape code fail, so it is held in 0..1 here, with NaN read as 0.
	const float v = float(ctrl_ptr->get_val());
	if (!(v > 0)) {
		return 0;
	}
	return (v < 1) ? v : 1.0f;
}

// Relies on _split_pos_arr being sorted already, so xl never exceeds xr. The outer edges are fixed
// at 0 and the full width.
void VortiganCtrl::get_band_edges(int band, float& xl, float& xr) const
{
	const float w = float(_w);
	xl = w * ((band > 0) ? _split_pos_arr[size_t(band - 1)] : 0.0f);
	xr = w * ((band < NBR_BANDS - 1) ? _split_pos_arr[size_t(band)] : 1.0f);
}

// The order of the passes matters: sorted splits feed the edges and the playing state, and the
// profiles and playing state feed the images, which are added into freshly erased columns.
void VortiganCtrl::draw_bands()
{
	for (int i = 0; i < NBR_SPLITS; ++i) {
		_split_pos_arr[size_t(i)] = read_val(_split_ctrl_arr[size_t(i)]);
	}
	float* f = _split_pos_arr.data();
	// Three compare-and-swap steps sort three values: 0.9, 0.5, 0.1 becomes 0.5, 0.9, 0.1, then
	// 0.5, 0.1, 0.9, then 0.1, 0.5, 0.9.
	const int swap_arr[3][2] = {{0, 1}, {1, 2}, {0, 1}};
	for (const auto& p : swap_arr) {
		if (f[p[0]] > f[p[1]]) {
			std::swap(f[p[0]], f[p[1]]);
		}
	}

	for (int b = 0; b < NBR_BANDS; ++b) {
		// Clearing the flag before the controls are read lets a change that arrives during the
		// refresh raise it again, where a later clear would wipe it.
		if (_band_arr[size_t(b)].gate_flag.exchange(false, std::memory_order_acq_rel)) {
			refresh_gate_alpha(b);
		}
	}
	for (int b = 0; b < NBR_BANDS; ++b) {
		if (_band_arr[size_t(b)].shape_flag.exchange(false, std::memory_order_acq_rel)) {
			refresh_shape_body_alpha(b);
		}
	}

	const float wm1 = float(_w - 1);
	for (int b = 0; b < NBR_BANDS; ++b) {
		// Only looked at here, since the drawing pass below still needs the flag and clears it.
		if (!_band_arr[size_t(b)].redraw_flag.load(std::memory_order_acquire)) {
			continue;
		}
		// Scaling by width - 1 with floor and ceil still covers every column of the image. At
		// width 100 with splits 0.25 and 0.5, columns 24 to 50 are erased and the image fills 25
		// to 49.
		const float x1 = (b > 0) ? wm1 * f[b - 1] : 0.0f;
		const float x2 = (b < NBR_BANDS - 1) ? wm1 * f[b] : wm1;
		const int c1 = std::max(0, int(std::floor(x1)));
		const int c2 = std::min(_w - 1, int(std::ceil(x2)));
		if (c2 < c1) {
			continue;
		}
		for (int layer : {int(Layer_BAND), int(Layer_DOT)}) {
			uint8_t* data = _layer_arr[size_t(layer)].data();
			for (int y = 0; y < _h; ++y) {
				std::memset(data + size_t(y) * size_t(_w) + size_t(c1), 0, size_t(c2 - c1 + 1));
			}
		}
	}

	update_playing_state();

	for (int b = 0; b < NBR_BANDS; ++b) {
		if (_band_arr[size_t(b)].image_flag.exchange(false, std::memory_order_acq_rel)) {
			update_band_pre_vol(b, _band_arr[size_t(b)].playing_flag);
		}
	}
	for (int b = 0; b < NBR_BANDS; ++b) {
		if (_band_arr[size_t(b)].redraw_flag.exchange(false, std::memory_order_acq_rel)) {
			draw_band(b);
		}
	}
	_band_pic_flag.store(false, std::memory_order_release);
}

// Playing state: with a band soloed among the active ones only soloed bands play, otherwise
// every band that is not muted. A band is active while the split under it lies below the
// limit, which follows the processor's sample rate.
void VortiganCtrl::update_playing_state()
{
	const FftDataMgrInterface* in_ptr = _fft_ptr_arr[Spectrum_IN];
	const float fs = (in_ptr != nullptr) ? in_ptr->get_sample_freq() : 44100.0f;
	const float limit = std::min(fs, 20000.0f);
	int nbr_active = 1;
	for (float f : _split_pos_arr) {
		// Positions 0..1 map to 20..20480 Hz, so 0.5 is 640 Hz. A split at 1 exceeds the 20000
		// cap, which leaves the band above it inactive.
		const double freq = 20.0 * std::pow(1024.0, double(f));
		if (freq < double(limit)) {
			++nbr_active;
		}
	}
	bool solo_arr[NBR_BANDS];
	for (int b = 0; b < NBR_BANDS; ++b) {
		solo_arr[b] = read_band(BandKind_SOLO, b) > 0.5f;
	}
	// A solo on an inactive band does not count here; otherwise it would silence the other bands
	// in the picture. As the splits are sorted, the active bands are the lowest ones.
	const bool solo_flag =
		solo_arr[0] || (solo_arr[1] && nbr_active > 1) || (solo_arr[2] && nbr_active > 2)
		|| (solo_arr[3] && nbr_active == 4);
	for (int b = 0; b < NBR_BANDS; ++b) {
		_band_arr[size_t(b)].playing_flag =
			solo_flag ? solo_arr[b] : !(read_band(BandKind_MUTE, b) > 0.5f);
	}
}

// Gate profile ---------------------------------------------------------------------------

void VortiganCtrl::refresh_gate_alpha(int band)
{
	BandState& bs = _band_arr[size_t(band)];
	const float threshold = read_band(BandKind_GATE_THRESHOLD, band);
	const float attack = read_band(BandKind_GATE_ATTACK, band);
	const float release = read_band(BandKind_GATE_RELEASE, band);
	const float amount = read_band(BandKind_GATE_AMOUNT, band);

	// The pattern length is in sixteenths of a column: threshold 0.5 gives 80 entries, a pattern
	// repeating every 5 columns.
	const int n = std::min(int(std::floor(threshold * 10 * 16)), int(MAX_GATE_LEN));
	if (n < 2) {
		// One full entry makes a solid band, and returning here keeps the n - 1 divisor below from
		// being zero.
		bs.gate_profile.assign(1, 255);
		return;
	}
	bs.gate_profile.resize(size_t(n));
	const float a = 2 * amount - 1;
	// The attack ends within 0.05..0.5 and the release begins within 0.5..0.95, so the ramps never
	// overlap and neither divisor reaches zero.
	const float att_end = 0.45f * attack + 0.05f;
	const float rel_beg = 1 - (0.05f + 0.45f * release);
	for (int i = 0; i < n; ++i) {
		const float x = float(i) / float(n - 1);
		float e;
		if (x <= att_end) {
			e = x / att_end;
		} else if (x <= rel_beg) {
			e = 1;
		} else {
			e = 1 - (x - rel_beg) / (1 - rel_beg);
		}
		// The sign of a picks the envelope or its inverse, and its size sets the contrast: amount
		// 1 gives 255 * e, amount 0 gives 255 * (1 - e), and amount 0.5 a flat 127.
		const float v = (a >= 0) ? 255 * (e * a + (1 - a) * 0.5f) : 255 * ((1 - e) * (-a) + 0.5f * (1 + a));
		bs.gate_profile[size_t(i)] = to_byte(std::trunc(v));
	}
}

int VortiganCtrl::get_gate_alpha(int band, int column) const
{
	const std::vector<uint8_t>& prof = _band_arr[size_t(band)].gate_profile;
	const size_t n = prof.size();
	if (n == 0) {
		return 255;
	}
	// Each column averages 16 successive entries, wrapping at the end of the pattern, which
	// smooths short patterns instead of aliasing them.
	size_t pos = (size_t(std::max(column, 0)) * 16) % n;
	int sum = 0;
	for (int j = 0; j < 16; ++j) {
		sum += prof[pos];
		if (++pos >= n) {
			pos = 0;
		}
	}
	return sum >> 4;
}

// Shape profile --------------------------------------------------------------------------

void VortiganCtrl::refresh_shape_body_alpha(int band)
{
	BandState& bs = _band_arr[size_t(band)];
	const float s = read_band(BandKind_SHAPE, band);
	const float d = read_band(BandKind_BODY, band);
	const float c = (1 - s) * 2 - 1;
	const float r = std::sqrt(std::fabs(c) * d);
	// With body 1, shape 0 gives ends 0 and middle 1, and shape 1 gives ends 1 and middle 0. Shape
	// 0.5 gives r = 0, so ends 0 and middle 0.5 whatever the body.
	bs.shape_a = (c * (-0.5f) + 0.5f) * r;
	bs.shape_b = c * 0.5f * r + 0.5f;
	bs.shape_c = d * (-0.09f) + 0.9f;
	// Stays within 0.15..0.45, so the ramp length is never zero and ends before the centre of the
	// profile.
	bs.shape_d = c * (-0.15f) * std::sqrt(d) + 0.3f;
	for (int i = 0; i < SHAPE_LEN; ++i) {
		const float p = calculate_shape_body_alpha(band, float(i) / 15.0f);
		bs.shape_profile[size_t(i)] = to_byte(std::trunc(255 * p));
	}
}

float VortiganCtrl::calculate_shape_body_alpha(int band, float x) const
{
	const BandState& bs = _band_arr[size_t(band)];
	if (x < 0 || x > 1) {
		return 0;
	}
	// Folding x about 0.5 makes the profile symmetric, so one ramp serves both ends.
	const float m = (x > 0.5f) ? 1 - x : x;
	if (m >= bs.shape_d) {
		return bs.shape_b;
	}
	const float t = m / bs.shape_d;
	const float cc = bs.shape_c;
	float u;
	if (t <= cc) {
		// The blend reaches half way only at t = shape_c, 0.81 to 0.9 of the ramp, then covers the
		// other half in the short remainder.
		u = (cc == 0) ? 0.5f : 0.5f * t / cc;
	} else {
		u = (cc == 1) ? 0.5f : 0.5f + 0.5f * (t - cc) / (1 - cc);
	}
	return (1 - u) * bs.shape_a + u * bs.shape_b;
}

int VortiganCtrl::get_shape_body_alpha(int band, unsigned char v) const
{
	return _band_arr[size_t(band)].shape_profile[size_t(v >> 4)];
}

// Band image -----------------------------------------------------------------------------

void VortiganCtrl::update_band_pre_vol(int band, bool playing_flag)
{
	BandState& bs = _band_arr[size_t(band)];
	// Cleared before any early return, so a band that is too narrow adds only zeros when draw_band
	// uses the geometry left from before.
	std::fill(bs.image.begin(), bs.image.end(), uint8_t(0));

	float xl;
	float xr;
	get_band_edges(band, xl, xr);
	if (xr - xl < 1) {
		return;
	}
	const float h = float(_h);
	const int x0 = int(std::floor(xl));
	const int bw = int(std::ceil(xr)) - x0;

	const float v = read_band(BandKind_VOLUME, band);
	const float p = read_band(BandKind_PAN, band);
	const float g = read_band(BandKind_GAIN, band);
	// Volume moves the base from the bottom up to y = 45, and pan tilts the top edge. With h =
	// 245, volume 0.5, gain 0.6 and pan 0.25, base is 145, k is 19, and the top runs from 130.75
	// to 140.25.
	const float base = h - v * (h - 45);
	const float k = g * 15 + 10;
	const float y_l = base - (1 - p) * k;
	const float y_r = base - p * k;
	const float ytop = std::min(y_l, y_r);
	const int y0 = int(std::floor(ytop));
	const int bh = int(std::ceil(base)) - y0;
	// The image buffer holds 4 x w x h bytes; a picture that would not fit is not drawn.
	if (bw <= 0 || bh <= 0 || size_t(bw) * size_t(4 * bh) > bs.image.size()) {
		return;
	}
	bs.x0 = x0;
	bs.bw = bw;
	bs.y0 = y0;
	bs.bh = bh;

	// Edge columns are weighted by the part of the pixel covered: xl = 25.25 gives 191, xr = 49.5
	// gives 127.
	const int a_l = int(std::trunc((1 - (xl - float(x0))) * 255));
	const int a_r = int(std::trunc(255 * (xr - (std::ceil(xr) - 1))));

	const int32_t slope = int32_t(std::trunc((y_r - y_l) * 65536 / (xr - xl)));
	// Heights are 16.16 fixed point; the half slope samples the top edge at the column's centre.
	int32_t line = int32_t(std::trunc(y_l * 65536)) + (slope >> 1);
	const int32_t hh = int32_t(std::trunc((base - ytop) * 65536));
	const int32_t tt = int32_t(std::trunc(ytop * 65536));
	const int shift = playing_flag ? 16 : 17;
	const int nbr_sub_rows = 4 * bh;

	for (int i = 0; i < bw; ++i) {
		int a = 255;
		if (i == 0) {
			a = a_l;
		} else if (i == bw - 1) {
			a = a_r;
		}
		const int cov = get_gate_alpha(band, i) * a;
		const int32_t d = (int32_t(bh) << 8) - ((line >> 8) - (int32_t(y0) << 8));
		// d is the column height in 1/256 pixel, so this step takes pos through 65536 over its
		// quarter-pixel rows. A height of 16 gives d = 4096, 64 sub-rows and a step of 1024.
		const int32_t step = (d != 0) ? int32_t((int32_t(1) << 22) / d) : 0;
		const int32_t count = (((hh >> 8) - ((line >> 8) - (tt >> 8))) >> 6) - 1;
		int32_t pos = 0;
		int row = nbr_sub_rows - 4;
		for (int32_t n = 0; n < count && row >= 0; ++n, --row) {
			// Filling runs upwards from the base, so the last profile entry lies at the base and
			// the first at the top edge.
			const int idx = ((255 - (pos >> 8)) & 255) >> 4;
			const uint32_t q = uint32_t((bs.shape_profile[size_t(idx)] * cov) >> shift);
			// The curve rises over the whole range of q and fits a byte: the playing maximum 253
			// becomes 254, and the halved 126 of a silent band becomes 177.
			bs.image[size_t(row) * size_t(bw) + size_t(i)] = uint8_t((q * (119000u - 210u * q)) >> 16);
			pos += step;
		}
		line += slope;
	}
}

void VortiganCtrl::draw_band(int band)
{
	BandState& bs = _band_arr[size_t(band)];
	float xl;
	float xr;
	get_band_edges(band, xl, xr);

	uint8_t* layer = _layer_arr[Layer_BAND].data();
	for (int r = 0; r < bs.bh && bs.bw > 0; ++r) {
		const int y = bs.y0 + r;
		if (y < 0 || y >= _h) {
			continue;
		}
		for (int c = 0; c < bs.bw; ++c) {
			const int x = bs.x0 + c;
			if (x < 0 || x >= _w) {
				continue;
			}
			int m = 0;
			for (int s = 4 * r; s < 4 * r + 4; ++s) {
				m += bs.image[size_t(s) * size_t(bs.bw) + size_t(c)];
			}
			m >>= 2;
			uint8_t& dst = layer[size_t(y) * size_t(_w) + size_t(x)];
			// Neighbouring bands share the column a split falls in, so their partial coverages add
			// up: a split at 49.5 gives 127 from each side. The sum is held at 255.
			dst = uint8_t(std::min(255, int(dst) + m));
		}
	}

	// A band narrower than a pixel shows nothing, its dot included.
	const float fb = read_band(BandKind_FEEDBACK, band);
	if (!(fb > 0) || xr - xl < 1) {
		return;
	}
	const float pan = read_band(BandKind_PAN, band);
	const float gain = read_band(BandKind_GAIN, band);
	const float volume = read_band(BandKind_VOLUME, band);
	const float h = float(_h);
	const float pp = (pan - 0.5f) * 2;
	const float k = gain * 15 + 10;
	const float base = h - volume * (h - 45);
	const float y_l = base - pan * k;
	const float y_r = base - k * (1 - pan);
	// The pan terms cancel in the sum, leaving base - k / 4 - 8, less up to 5 pixels as gain and
	// pan offset grow.
	const float y = float((y_l + (y_r + 2 * base)) * 0.25f - 8 + double(gain) * std::fabs(pp) * (-5.0));
	const uint8_t level = uint8_t(std::nearbyint(fb * 255));
	_dot_brush.draw_start(_layer_arr[Layer_DOT].data(), _w, _h, level);
	// Full pan shifts the dot a quarter of the band's width from its centre.
	_dot_brush.draw((xl + xr) * 0.5f + pp * (xr - xl) * 0.25f - 10, y - 1);
	_dot_brush.draw_end();
}
