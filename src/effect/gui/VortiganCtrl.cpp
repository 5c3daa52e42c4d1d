/*
 * Draws the band and spectrum display into off-screen byte layers and merges them into one
 * picture. Listeners on the bound controls set atomic dirty flags and ask for a redraw;
 * redraw_begin() then updates the held spectra, draws the intro, the live view or the still
 * picture, and lets mask() turn the layers into pixels, which redraw() copies out. init() must run
 * before the first frame and after a change of the box, since it sizes layers and pixels to it.
 * activate() starts the timer and the intro's clock, and a click switches between live view and
 * still picture.
 */
#include "effect/gui/VortiganCtrl.h"

#include "lib/reviru/AlphaPicData24.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/RenderingBufferInterface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// floor(v + 0.5): the rounding of the display's byte levels.
inline int nearest(float v)
{
	// Halves go up on both sides of zero: 127.5 gives 128 and -2.5 gives -2.
	return int(std::floor(v + 0.5f));
}

inline uint8_t to_byte(int v)
{
	// Clamping first keeps 300 at 255, where the bare cast would wrap it to 44.
	return uint8_t(std::min(std::max(v, 0), 255));
}

}  // namespace

// Listener -------------------------------------------------------------------------------

double VortiganCtrl::GenericListener::change_num_val(double value, int /*tag*/)
{
	if (_parent_ptr != nullptr) {
		// A change of any bound control dirties the band pictures; shape, body and gate controls
		// also set their own band's flag.
		_parent_ptr->invalidate_band(_band);
		if (_split_flag) {
			_parent_ptr->invalidate_band(_band);
		} else if (_shape_body_flag) {
			_parent_ptr->invalidate_shape_body_alpha(_band);
		} else if (_gate_flag) {
			_parent_ptr->invalidate_gate_alpha(_band);
		}
	}
	return value;
}

// Construction and binding ---------------------------------------------------------------

VortiganCtrl::VortiganCtrl()
{
	for (int i = 0; i < NBR_SPLITS; ++i) {
		GenericListener& l = _listener_arr[size_t(i)];
		l.set_parent(*this);
		l.set_freq_control_flag(true);
		l.set_band(i);
	}
	for (int k = 0; k < BandKind_NBR_ELT; ++k) {
		for (int b = 0; b < NBR_BANDS; ++b) {
			// The splits come first, then one run of bands per kind: kind 1, band 2 sits at
			// NBR_SPLITS + NBR_BANDS + 2.
			GenericListener& l = _listener_arr[size_t(NBR_SPLITS + k * NBR_BANDS + b)];
			l.set_parent(*this);
			l.set_shape_body_flag(k == BandKind_SHAPE || k == BandKind_BODY);
			// Relies on the gate kinds being consecutive in the enum, from threshold to amount.
			l.set_gate_flag(k >= BandKind_GATE_THRESHOLD && k <= BandKind_GATE_AMOUNT);
			l.set_band(b);
		}
	}
	for (std::atomic<bool>& f : _fft_shown_arr) {
		f.store(true, std::memory_order_relaxed);
	}
	for (int s = 0; s < Spectrum_NBR_ELT; ++s) {
		std::fill(_held_arr[size_t(s)].begin(), _held_arr[size_t(s)].end(), 0.0f);
		std::fill(_coef_arr[size_t(s)].begin(), _coef_arr[size_t(s)].end(), 0.85f);
	}
	std::fill(_fft_buf.begin(), _fft_buf.end(), 0.0f);
	for (BandState& band : _band_arr) {
		// Reserved once, so a profile of up to MAX_GATE_LEN entries needs no new allocation later.
		band.gate_profile.reserve(MAX_GATE_LEN);
		band.gate_profile.assign(1, 255);
	}
	_startup_time = reviru::Clock::get_time_stamp();
	_startup_prev_time = _startup_time;
}

VortiganCtrl::~VortiganCtrl()
{
	// Detaches the pixel data from the picture before the members that own that data are
	// destroyed.
	_picture.remove_data();
}

void VortiganCtrl::bind(int listener_index, reviru::ControlInterface*& slot, reviru::ControlInterface& ctrl)
{
	slot = &ctrl;
	ctrl.push_back_listener_unique(&_listener_arr[size_t(listener_index)]);
}

void VortiganCtrl::set_freq_ctrl(int split, reviru::ControlInterface& ctrl)
{
	if (split >= 0 && split < NBR_SPLITS) {
		bind(split, _split_ctrl_arr[size_t(split)], ctrl);
	}
}

void VortiganCtrl::set_band_ctrl(BandKind kind, int band, reviru::ControlInterface& ctrl)
{
	if (kind >= 0 && kind < BandKind_NBR_ELT && band >= 0 && band < NBR_BANDS) {
		// Must match the index layout of the constructor, or a control would drive the listener of
		// another kind or band.
		bind(NBR_SPLITS + kind * NBR_BANDS + band, _band_ctrl_arr[size_t(kind)][size_t(band)], ctrl);
	}
}

void VortiganCtrl::set_shape_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_SHAPE, band, ctrl); }
void VortiganCtrl::set_body_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_BODY, band, ctrl); }
void VortiganCtrl::set_gain_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_GAIN, band, ctrl); }
void VortiganCtrl::set_gate_threshold_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_GATE_THRESHOLD, band, ctrl); }
void VortiganCtrl::set_gate_attack_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_GATE_ATTACK, band, ctrl); }
void VortiganCtrl::set_gate_release_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_GATE_RELEASE, band, ctrl); }
void VortiganCtrl::set_gate_amount_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_GATE_AMOUNT, band, ctrl); }
void VortiganCtrl::set_solo_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_SOLO, band, ctrl); }
void VortiganCtrl::set_mute_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_MUTE, band, ctrl); }
void VortiganCtrl::set_volume_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_VOLUME, band, ctrl); }
void VortiganCtrl::set_pan_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_PAN, band, ctrl); }
void VortiganCtrl::set_feedback_ctrl(int band, reviru::ControlInterface& ctrl) { set_band_ctrl(BandKind_FEEDBACK, band, ctrl); }

void VortiganCtrl::set_fft_mgr(FftDataMgrInterface& in, FftDataMgrInterface& out)
{
	// Kept as plain pointers, so both managers must outlive their use here.
	_fft_ptr_arr[Spectrum_IN] = &in;
	_fft_ptr_arr[Spectrum_OUT] = &out;
}

void VortiganCtrl::init()
{
	const reviru::Rect& box = get_box();
	_w = std::max(box.x2 - box.x1, 0);
	_h = std::max(box.y2 - box.y1, 0);
	const size_t area = size_t(_w) * size_t(_h);

	// The order matters: the pixel array gets its final size before its address is handed out, and
	// the picture drops the old data before that data is replaced.
	_pixel_arr.assign(area, reviru::AlphaRGB());
	_picture.remove_data();
	_pic_data_uptr.reset(new reviru::AlphaPicData24(reviru::Coord2D(_w, _h), _pixel_arr.data()));
	_picture.set_data(*_pic_data_uptr);
	_picture.set_hot(reviru::Coord2D(0, 0));

	// New zero planes, each at its size (see ZeroPlane).
	for (ZeroPlane& layer : _layer_arr) {
		ZeroPlane(area).swap(layer);
	}
	for (BandState& band : _band_arr) {
		ZeroPlane(4 * area).swap(band.image);
		band.bw = -1;
	}
	_line_brush.set_max_size(2, 2);
	_line_brush.set_pattern_round(_dot_radius, 4);
	_dot_brush.set_max_size(20, 20);
	_dot_brush.set_pattern_gaussian(10.0f);
}

void VortiganCtrl::set_startup_pic(const reviru::Picture& pic)
{
	_startup_pic = pic;
	// Zero sizes make the whole picture read as black, which is what a missing or empty picture
	// leaves behind.
	_startup_pixel_arr.clear();
	_startup_w = 0;
	_startup_h = 0;
	const reviru::PicDataInterface* data_ptr = pic.get_data();
	if (data_ptr != nullptr) {
		const reviru::Coord2D& size = data_ptr->get_size();
		if (size.x > 0 && size.y > 0) {
			_startup_w = size.x;
			_startup_h = size.y;
			// The buffer has to hold the whole picture before copy() writes into it.
			_startup_pixel_arr.assign(size_t(size.x) * size_t(size.y), reviru::AlphaRGB());
			data_ptr->copy(_startup_pixel_arr.data());
		}
	}
}

// A start-up picture of another size than the display is read with its own row length;
// what lies outside it reads as black.
uint8_t VortiganCtrl::read_startup_red(int x, int y) const
{
	// Only the upper limits are tested, so callers must pass coordinates of 0 or more.
	if (x >= _startup_w || y >= _startup_h) {
		return 0;
	}
	return _startup_pixel_arr[size_t(y) * size_t(_startup_w) + size_t(x)].r;
}

// Timer and flags ------------------------------------------------------------------------

void VortiganCtrl::activate()
{
	// A timer the window dropped (the display left its group) no longer runs.
	if (_timer_id != -1 && is_timer_owned(_timer_id)) {
		return;
	}
	reviru::SetTimer msg(*this, 0.03f, _timer_id);
	send_message(msg);
	const double now = reviru::Clock::get_time_stamp();
	// The intro's clock restarts with the timer; the early return above leaves it alone while the
	// timer runs.
	_startup_time = now;
	_startup_prev_time = now;
}

void VortiganCtrl::deactivate()
{
	if (_timer_id != -1) {
		reviru::ClearTimer msg(_timer_id);
		clear_timer(msg);
		// -1 stands for no timer, so a second call does nothing.
		_timer_id = -1;
	}
}

void VortiganCtrl::enable_fft_in(bool flag)
{
	// Stored before the redraw request, so the frame it causes finds the new state.
	_fft_shown_arr[Spectrum_IN].store(flag, std::memory_order_release);
	invalidate_all();
}

void VortiganCtrl::enable_fft_out(bool flag)
{
	_fft_shown_arr[Spectrum_OUT].store(flag, std::memory_order_release);
	invalidate_all();
}

void VortiganCtrl::invalidate_band(int /*band*/)
{
	// Marks all bands whichever one changed, which is why the argument is ignored.
	for (BandState& band : _band_arr) {
		band.redraw_flag.store(true, std::memory_order_relaxed);
		band.image_flag.store(true, std::memory_order_relaxed);
	}
	// Stored last and with release order, so a thread that acquires this flag as set also sees the
	// band flags set above.
	_band_pic_flag.store(true, std::memory_order_release);
	invalidate_all();
}

void VortiganCtrl::invalidate_gate_alpha(int band)
{
	if (band >= 0 && band < NBR_BANDS) {
		_band_arr[size_t(band)].gate_flag.store(true, std::memory_order_release);
	}
	invalidate_all();
}

void VortiganCtrl::invalidate_shape_body_alpha(int band)
{
	if (band >= 0 && band < NBR_BANDS) {
		_band_arr[size_t(band)].shape_flag.store(true, std::memory_order_release);
	}
	invalidate_all();
}

void VortiganCtrl::do_activate(bool /*flag*/)
{
	invalidate_all();
}

void VortiganCtrl::do_highlight(int /*index*/, bool /*on*/)
{
	invalidate_all();
}

// Level scale and frequency axis -----------------------------------------------------------

float VortiganCtrl::get_dB_fast(float x)
{
	uint32_t bits;
	std::memcpy(&bits, &x, sizeof(bits));
	// Clears the exponent field and puts 127 there, leaving a mantissa m from 1 up to 2.
	const uint32_t m_bits = (bits & 0x807FFFFFu) + 0x3F800000u;
	float m;
	std::memcpy(&m, &m_bits, sizeof(m));
	const int e = int((bits >> 23) & 255u) - 128;
	const float k = 20.0f / 3.32192809f;  // 20 / log2(10)
	// The parabola stands in for log2(m) + 1 and is exact at both ends (1 at m = 1, 2 at m = 2),
	// so octaves join without a jump. The extra 1 is why e subtracts 128: x = 2 gives m = 1, e = 0
	// and 6.02 dB.
	return k * ((m * (-0.33333334f) + 2.0f) * m - 0.6666667f + float(e));
}

float VortiganCtrl::normalize_amp(float x)
{
	// The negated test turns away zero, negative values and anything that is not a number.
	if (!(x > 1e-20f)) {
		return 0;
	}
	// Maps -96..0 dB to 0..1, the factor being 1/96: an amplitude of 0.5 is about -6 dB and gives
	// about 0.94.
	const float v = (get_dB_fast(x) + 96.0f) * 0.010416667f;
	return std::min(std::max(v, 0.0f), 1.0f);
}

float VortiganCtrl::normalize_amp_sq(float x)
{
	if (!(x > 1e-20f)) {
		return 0;
	}
	// A squared amplitude doubles the dB figure, hence the half: 0.25 here gives the same 0.94 as
	// 0.5 in normalize_amp().
	const float v = (get_dB_fast(x) * 0.5f + 96.0f) * 0.010416667f;
	return std::min(std::max(v, 0.0f), 1.0f);
}

float VortiganCtrl::get_bin_x(long bin, float fs, float width)
{
	const float f = float(bin) * fs / float(FFT_LEN);
	// The last factor is 1 / ln(1024), so ten octaves from 20 Hz to 20480 Hz fill the width, a
	// tenth each: 640 Hz is five octaves up and lands in the middle.
	const float x = float(double(width) * std::log(0.05 * double(f)) * 0.14426951);
	// Bin 0 (log of 0) and everything under 20 Hz sit on the left edge.
	return (x > 0) ? x : 0.0f;
}

// Frame ----------------------------------------------------------------------------------

int VortiganCtrl::notify(reviru::Notify& /*msg*/)
{
	// Spectra and the intro move by themselves and need a new frame each time; the bands need one
	// only when stale.
	if (is_fft_in_enabled() || is_fft_out_enabled() || _startup_flag) {
		invalidate_all();
	}
	if (is_band_picture_stale()) {
		invalidate_all();
	}
	return 0;
}

int VortiganCtrl::redraw_begin(reviru::RedrawBegin& /*msg*/)
{
	if (_w <= 0 || _h <= 0) {
		return 0;
	}
	// The held spectra keep up behind the intro and the picture view.
	for (int s = 0; s < Spectrum_NBR_ELT; ++s) {
		if (_fft_shown_arr[size_t(s)].load(std::memory_order_acquire) && _fft_ptr_arr[s] != nullptr) {
			update_spectrum(*_fft_ptr_arr[s], _held_arr[size_t(s)], _coef_arr[size_t(s)]);
		}
	}
	if (_startup_flag) {
		draw_startup();
	} else if (_display_on_flag) {
		// The band layers keep their content between frames, so they are drawn again only after a
		// change.
		if (is_band_picture_stale()) {
			draw_bands();
		}
		if (is_fft_in_enabled() && _fft_ptr_arr[Spectrum_IN] != nullptr) {
			draw_spectrum(*_fft_ptr_arr[Spectrum_IN], _held_arr[Spectrum_IN], 0.5f, Spectrum_IN);
		}
		if (is_fft_out_enabled() && _fft_ptr_arr[Spectrum_OUT] != nullptr) {
			draw_spectrum(*_fft_ptr_arr[Spectrum_OUT], _held_arr[Spectrum_OUT], 1.0f, Spectrum_OUT);
		}
	} else {
		// The still picture goes into the intro's layer, where mask() reads it as opacity.
		uint8_t* layer = _layer_arr[Layer_STARTUP].data();
		for (int y = 0; y < _h; ++y) {
			for (int x = 0; x < _w; ++x) {
				layer[size_t(y) * size_t(_w) + size_t(x)] = read_startup_red(x, y);
			}
		}
	}
	// Has to come last, since it builds the pixels from the layers filled above.
	mask();
	return 0;
}

int VortiganCtrl::redraw(reviru::Redraw& msg)
{
	reviru::RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr != nullptr) {
		// Subtracting the display's position turns the target rectangle into picture coordinates.
		_picture.blit(msg.get_dest_rect() - get_coord(), *rb_ptr);
	}
	return 0;
}

int VortiganCtrl::mouse_click(reviru::MouseClick& msg)
{
	// A click message without a button is no press and must not toggle the view back.
	if (msg.get_state() == reviru::MouseMessage::MouseState_NONE) {
		return 0;
	}
	_display_on_flag = !_display_on_flag;
	invalidate_all();
	return 1;
}

// Spectrum -------------------------------------------------------------------------------

void VortiganCtrl::update_spectrum(FftDataMgrInterface& a, SpectrumArray& held, SpectrumArray& coef)
{
	// Without new data the held curve stays as it is and does not decay.
	if (!a.update_spectrum(_fft_buf.data())) {
		return;
	}
	float* buf = _fft_buf.data();
	const int half = FFT_LEN / 2;
	const float g = 1.0f - 0.9f;
	const float inv_g = 1.0f / g;
	buf[0] = buf[0] * buf[0];
	// Real parts lie at k and imaginary parts at half + k; bins 0 and half have no imaginary part
	// and are squared apart. The power overwrites the real part, which no later step of the loop
	// reads.
	for (int k = 1; k < half; ++k) {
		const float re = buf[k];
		const float im = buf[half + k];
		buf[k] = (re * re + im * im) * g;
	}
	buf[half] = buf[half] * buf[half];
	for (int k = 0; k <= half; ++k) {
		const float x = buf[k];
		float y = held[k];
		float c = coef[k];
		if (y > x) {
			// The decay starts slowly and then speeds up: from 0.9 the factor shrinks by under 1%
			// per update for about sixteen updates, until it drops below 0.8, and by an eighth per
			// update after that.
			c *= (c < 0.8f) ? 0.875f : 0.9921875f;
		} else {
			c = 0.9f;
			// A rise shows at once: x = 0.1 becomes y = 1, and the line below gives 0.1 + 1 * 0.9
			// = 1, the power before scaling by g.
			y = x * inv_g;
		}
		y = x + y * c;
		held[k] = y;
		coef[k] = c;
	}
}

void VortiganCtrl::draw_vertical_line(uint8_t* layer, int stride, int x, float y1, float y2, float brightness)
{
	// Also rejects coordinates that are not numbers or are huge, before they are converted to int.
	if (x < 0 || x >= _w || !(y1 > -1e6f && y2 < 1e6f)) {
		return;
	}
	const float a = brightness * 255.0f;
	const int i1 = int(std::floor(y1));
	const int i2 = int(std::floor(y2));
	auto put = [&](int row, float v) {
		if (row >= 0 && row < _h) {
			uint8_t& d = layer[size_t(row) * size_t(stride) + size_t(x)];
			// Taking the maximum keeps overlapping strokes from adding up or darkening each other.
			d = std::max(d, to_byte(nearest(v)));
		}
	};
	// The end rows are weighted by how much of them the line covers: from 2.25 to 5.5 at full
	// brightness, row 2 gets 191, rows 3 and 4 get 255 and row 5 gets 128.
	put(i1, (1.0f - (y1 - float(i1))) * a);
	const int r_beg = std::max(i1 + 1, 0);
	const int r_end = std::min(i2, _h);
	for (int r = r_beg; r < r_end; ++r) {
		put(r, a);
	}
	put(i2, (y2 - float(i2)) * a);
}

void VortiganCtrl::draw_spectrum(const FftDataMgrInterface& a, const SpectrumArray& held, float brightness,
                                 Spectrum s)
{
	uint8_t* layer = _layer_arr[size_t(Layer_SPECTRUM_IN + s)].data();
	std::fill_n(layer, size_t(_w) * size_t(_h), uint8_t(0));
	_line_brush.draw_start(layer, _w, _h, to_byte(nearest(brightness * 255.0f)));

	const float width = float(_w);
	const float fs = a.get_sample_freq();
	const float span = float(_h - 20);
	// Level 0 sits at the bottom edge and level 1 at row 20: with a height of 200, level 0.5 gives
	// row 110.
	auto level_y = [&](long k) { return float(_h) - normalize_amp_sq(held[k]) * span; };

	float px = get_bin_x(0, fs, width);
	float py = level_y(0);
	bool column_flag = false;
	int c = 0;
	float ymin = FLT_MAX;
	float ymax = FLT_MIN;
	for (long k = 1; k < SPECTRUM_LEN; ++k) {
		const float x = get_bin_x(k, fs, width);
		const float y = level_y(k);
		if (!column_flag) {
			_line_brush.draw_line(px, py, x, y);
			// Bins crowd together towards high frequencies, so once they are under a quarter pixel
			// apart the rest is drawn as one column per pixel. px > 0 keeps the bins stacked on
			// the left edge from triggering this.
			if (px > 0 && x - px < 0.25f) {
				column_flag = true;
				c = int(std::floor(x));
				ymin = y;
				ymax = y;
			}
		} else {
			// The bin that opens the next column is counted in the current one too, so
			// neighbouring columns share a level and the trace has no gaps.
			ymin = std::min(ymin, y);
			ymax = std::max(ymax, y);
			if (x - float(c) >= 1.0f) {
				// The added brush diameter gives a flat stretch, where ymin equals ymax, the
				// thickness of the drawn line.
				draw_vertical_line(layer, _w, c, ymin, ymax + 2.0f * _dot_radius, brightness);
				if (x >= width) {
					break;
				}
				c = int(std::floor(x));
				ymin = y;
				ymax = y;
			}
		}
		px = x;
		py = y;
	}
	_line_brush.draw_end();
}

// Intro and composition ------------------------------------------------------------------

void VortiganCtrl::draw_startup()
{
	const double now = reviru::Clock::get_time_stamp();
	const double e = now - _startup_time;
	const double ep = _startup_prev_time - _startup_time;
	_startup_prev_time = now;
	uint8_t* layer = _layer_arr[Layer_STARTUP].data();
	const size_t area = size_t(_w) * size_t(_h);

	if (e < 2) {
		// Fades up to 191 during the first half unit of time, then holds: e = 0.25 gives 95.
		const uint8_t v = (2 * e > 1) ? uint8_t(191) : to_byte(int(std::trunc(2 * e * 191)));
		std::fill_n(layer, area, v);
		return;
	}
	if (e < 4) {
		// The picture opens from the centre outwards and is fully open at e = 2.25. With a width
		// of 200, e = 2.125 gives p = 0.5 and edges at 50 and 150.
		const float p = float((e - 2) * 4);
		const float pp = float((ep - 2) * 4);
		const float lo = (p > 1) ? 0.0f : 1.0f - p;
		const float hi = (p > 1) ? 2.0f : 1.0f + p;
		const float lo_p = (pp > 1) ? 0.0f : 1.0f - pp;
		const float hi_p = (pp > 1) ? 2.0f : 1.0f + pp;
		const float half_w = float(_w) / 2.0f;
		const int l = int(std::nearbyint(lo * half_w));
		const int r = int(std::nearbyint(hi * half_w));
		const int l_p = int(std::nearbyint(lo_p * half_w));
		const int r_p = int(std::nearbyint(hi_p * half_w));
		for (int y = 0; y < _h; ++y) {
			uint8_t* row = layer + size_t(y) * size_t(_w);
			for (int x = 0; x < _w; ++x) {
				const int s = read_startup_red(x, y);
				int v;
				if (x < l || x > r) {
					v = 191;
				} else if (x < l_p) {
					// Blends the strip uncovered since the previous frame, from 191 at the new
					// edge to the picture at the old one. Here l <= x < l_p, so the divisor cannot
					// be 0.
					const float t = float(x - l) / float(l_p - l);
					v = int(std::trunc((1 - t) * 191 + t * float(s)));
				} else if (r_p < x) {
					const float t = float(x - r) / float(r_p - r);
					v = int(std::trunc((1 - t) * 191 + t * float(s)));
				} else {
					v = s;
				}
				row[x] = to_byte(v);
			}
		}
		return;
	}
	// Over (or a clock that gave no number): the intro never comes back.
	_startup_flag = false;
	// mask() sees the cleared flag in this same frame, before the live layers have been drawn, so
	// another frame is needed.
	invalidate_all();
}

void VortiganCtrl::mask()
{
	const size_t area = size_t(_w) * size_t(_h);
	reviru::AlphaRGB* pix = _pixel_arr.data();
	const uint8_t* st = _layer_arr[Layer_STARTUP].data();
	if (_startup_flag) {
		for (size_t i = 0; i < area; ++i) {
			pix[i].b = 0;
			pix[i].g = 0;
			pix[i].r = st[i];
			pix[i].a = 255;
		}
		return;
	}
	if (!_display_on_flag) {
		for (size_t i = 0; i < area; ++i) {
			pix[i].b = 0;
			pix[i].g = 0;
			pix[i].r = 255;
			// Halving limits the still picture's opacity to 127.
			pix[i].a = uint8_t(st[i] >> 1);
		}
		return;
	}
	const uint8_t* band = _layer_arr[Layer_BAND].data();
	const uint8_t* dot = _layer_arr[Layer_DOT].data();
	// A hidden spectrum gets a null pointer, so what its layer still holds from earlier frames
	// adds nothing.
	const uint8_t* in = is_fft_in_enabled() ? _layer_arr[Layer_SPECTRUM_IN].data() : nullptr;
	const uint8_t* out = is_fft_out_enabled() ? _layer_arr[Layer_SPECTRUM_OUT].data() : nullptr;
	for (size_t i = 0; i < area; ++i) {
		// Summed as int, because up to four layers can reach 1020.
		int t = int(band[i]) + int(dot[i]);
		if (in != nullptr) {
			t += in[i];
		}
		if (out != nullptr) {
			t += out[i];
		}
		reviru::AlphaRGB& d = pix[i];
		d.r = 255;
		// Up to 255 the sum is the opacity of pure red; above that, opacity stays full and the
		// colour moves towards white.
		if (t <= 255) {
			d.b = 0;
			d.g = 0;
			d.a = uint8_t(t);
		} else if (t < 664) {
			// t = 415 gives q = 100 and t = 663 gives 255, so the ramp meets plain white at 664
			// without overflowing the byte.
			const uint8_t q = uint8_t((10 * t - 2550) >> 4);
			d.b = q;
			d.g = q;
			d.a = 255;
		} else {
			d.b = 255;
			d.g = 255;
			d.a = 255;
		}
	}
}
