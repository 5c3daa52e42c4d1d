// The effect panel's analysis display: a translucent red overlay showing the four bands between
// the split frequencies (shape, tilt, gate pattern and feedback dot follow the band controls),
// the input spectrum at half brightness and the output spectrum at full brightness, and a
// four-second intro made from a start-up picture. A click toggles between this view and a dim
// view of the start-up picture.
//
// Everything runs on the editor's thread. The bound controls are read with get_val; the
// spectra come from the two analysers' update_spectrum, which owns the hand-over from the
// audio thread. The stale flags are atomics so that a value change arriving from another
// thread still marks the picture. All planes are sized once in init(); a frame allocates
// nothing.
#pragma once

#include "effect/dsp/FftDataMgrInterface.h"
#include "lib/basic/Array.h"
#include "lib/dsp/ZeroedAllocator.h"
#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Bullet.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/Picture.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace reviru {
class AlphaPicData24;
}

// Storage of the display's planes, made at their full size and never grown: zeros nothing has
// written, so the planes of an editor that never draws cost no memory writes at start.
typedef std::vector<uint8_t, dsp::ZeroedAllocator<uint8_t>> ZeroPlane;

class VortiganCtrl : public reviru::ControlInterface {
public:
	enum { NBR_BANDS = 4,
		   NBR_SPLITS = 3,
		   FFT_LEN = 4096,
		   SPECTRUM_LEN = FFT_LEN / 2 + 1 };

	// The twelve kinds of band control, in the order of the listener table.
	enum BandKind {
		BandKind_SHAPE = 0,
		BandKind_BODY,
		BandKind_GAIN,
		BandKind_GATE_THRESHOLD,
		BandKind_GATE_ATTACK,
		BandKind_GATE_RELEASE,
		BandKind_GATE_AMOUNT,
		BandKind_SOLO,
		BandKind_MUTE,
		BandKind_VOLUME,
		BandKind_PAN,
		BandKind_FEEDBACK,

		BandKind_NBR_ELT
	};

	enum Spectrum {
		Spectrum_IN = 0,
		Spectrum_OUT,

		Spectrum_NBR_ELT
	};

	enum Layer {
		Layer_STARTUP = 0,
		Layer_SPECTRUM_IN,
		Layer_SPECTRUM_OUT,
		Layer_BAND,
		Layer_DOT,

		Layer_NBR_ELT
	};

	// Marks the display's stale parts when a bound control changes; the value passes on as is.
	class GenericListener : public reviru::DefaultEventListener {
	public:
		void set_parent(VortiganCtrl& parent) { _parent_ptr = &parent; }
		void set_freq_control_flag(bool flag) { _split_flag = flag; }
		void set_shape_body_flag(bool flag) { _shape_body_flag = flag; }
		void set_gate_flag(bool flag) { _gate_flag = flag; }
		void set_band(int band) { _band = band; }

		double change_num_val(double value, int tag) override;

	private:
		VortiganCtrl* _parent_ptr = nullptr;
		bool _split_flag = false;
		bool _shape_body_flag = false;
		bool _gate_flag = false;
		int _band = 0;
	};

	typedef basic::Array<float, SPECTRUM_LEN> SpectrumArray;

	VortiganCtrl();
	~VortiganCtrl() override;
	VortiganCtrl(const VortiganCtrl&) = delete;
	VortiganCtrl& operator=(const VortiganCtrl&) = delete;

	// Binding. Each stores the control and lists the matching listener on it (once).
	void set_freq_ctrl(int split, reviru::ControlInterface& ctrl);
	void set_shape_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_body_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_gain_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_gate_threshold_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_gate_attack_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_gate_release_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_gate_amount_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_solo_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_mute_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_volume_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_pan_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_feedback_ctrl(int band, reviru::ControlInterface& ctrl);
	void set_band_ctrl(BandKind kind, int band, reviru::ControlInterface& ctrl);
	void set_fft_mgr(FftDataMgrInterface& in, FftDataMgrInterface& out);

	// After the box is set and the controls are bound.
	void init();
	void set_startup_pic(const reviru::Picture& pic);

	// Panel shown / hidden: the 0.03 s frame timer and the intro clock.
	void activate();
	void deactivate();
	int get_timer_id() const { return _timer_id; }

	void enable_fft_in(bool flag);
	void enable_fft_out(bool flag);
	bool is_fft_in_enabled() const { return _fft_shown_arr[Spectrum_IN].load(std::memory_order_acquire); }
	bool is_fft_out_enabled() const { return _fft_shown_arr[Spectrum_OUT].load(std::memory_order_acquire); }

	void invalidate_band(int band);
	void invalidate_gate_alpha(int band);
	void invalidate_shape_body_alpha(int band);

	void check_control_sanity() {}

	// Level scale: a bit-level approximation of 20 log10(x), and its 0..1 mapping of
	// -96 .. 0 dB for amplitudes and for powers.
	static float get_dB_fast(float x);
	static float normalize_amp(float x);
	static float normalize_amp_sq(float x);

	// Frequency axis: the x position of bin k at the sample rate fs, for a display width.
	static float get_bin_x(long bin, float fs, float width);

	// Handlers.
	int redraw_begin(reviru::RedrawBegin& msg) override;
	int redraw(reviru::Redraw& msg) override;
	int mouse_click(reviru::MouseClick& msg) override;
	int notify(reviru::Notify& msg) override;

	// State, for the editor's tests and its own tools ------------------------------------

	bool is_display_on() const { return _display_on_flag; }
	bool is_startup() const { return _startup_flag; }
	bool is_band_picture_stale() const { return _band_pic_flag.load(std::memory_order_acquire); }
	int get_width() const { return _w; }
	int get_height() const { return _h; }
	const SpectrumArray& use_held_spectrum(Spectrum s) const { return _held_arr[s]; }
	const SpectrumArray& use_decay_coef(Spectrum s) const { return _coef_arr[s]; }
	const uint8_t* use_layer(Layer layer) const { return _layer_arr[layer].data(); }
	uint8_t* use_layer(Layer layer) { return _layer_arr[layer].data(); }
	const reviru::AlphaRGB* use_pixels() const { return _pixel_arr.data(); }
	const reviru::Picture& use_picture() const { return _picture; }
	const std::array<float, NBR_SPLITS>& use_split_pos() const { return _split_pos_arr; }
	const uint8_t* use_shape_profile(int band) const { return _band_arr[band].shape_profile.data(); }
	const std::vector<uint8_t>& use_gate_profile(int band) const { return _band_arr[band].gate_profile; }
	bool is_band_playing(int band) const { return _band_arr[band].playing_flag; }
	// Image geometry of a band: width (-1 until first rendered), height, top-left.
	int get_band_image_width(int band) const { return _band_arr[band].bw; }
	int get_band_image_height(int band) const { return _band_arr[band].bh; }
	int get_band_image_x(int band) const { return _band_arr[band].x0; }
	int get_band_image_y(int band) const { return _band_arr[band].y0; }
	const uint8_t* use_band_image(int band) const { return _band_arr[band].image.data(); }

	// Frame steps, public so that the editor's tests can drive them one by one.
	void update_spectrum(FftDataMgrInterface& a, SpectrumArray& held, SpectrumArray& coef);
	void draw_spectrum(const FftDataMgrInterface& a, const SpectrumArray& held, float brightness, Spectrum s);
	void draw_startup();
	void mask();

	// Band picture.
	void draw_bands();
	void refresh_gate_alpha(int band);
	int get_gate_alpha(int band, int column) const;
	void refresh_shape_body_alpha(int band);
	float calculate_shape_body_alpha(int band, float x) const;
	int get_shape_body_alpha(int band, unsigned char v) const;
	void update_band_pre_vol(int band, bool playing_flag);
	void draw_band(int band);

protected:
	void do_activate(bool flag) override;
	void do_highlight(int index, bool on) override;

private:
	enum { MAX_GATE_LEN = 160,
		   SHAPE_LEN = 16,
		   NBR_LISTENERS = NBR_SPLITS + BandKind_NBR_ELT * NBR_BANDS };

	class BandState {
	public:
		std::atomic<bool> redraw_flag{true};
		std::atomic<bool> gate_flag{true};
		std::atomic<bool> shape_flag{true};
		std::atomic<bool> image_flag{true};
		// Shape numbers: ends, middle, half-way point and ramp length of the profile.
		float shape_a = 0;
		float shape_b = 0;
		float shape_c = 0;
		float shape_d = 0;
		std::array<uint8_t, SHAPE_LEN> shape_profile{};
		std::vector<uint8_t> gate_profile;
		// bw columns by 4 x bh sub-rows, top to bottom.
		ZeroPlane image;
		int bw = -1;
		int bh = 0;
		int x0 = 0;
		int y0 = 0;
		bool playing_flag = true;
	};

	void bind(int listener_index, reviru::ControlInterface*& slot, reviru::ControlInterface& ctrl);
	// The control's value as a float in 0..1; an unbound control reads 0.
	static float read_val(const reviru::ControlInterface* ctrl_ptr);
	float read_band(BandKind kind, int band) const { return read_val(_band_ctrl_arr[kind][band]); }
	void update_playing_state();
	void get_band_edges(int band, float& xl, float& xr) const;
	void draw_vertical_line(uint8_t* layer, int stride, int x, float y1, float y2, float brightness);
	uint8_t read_startup_red(int x, int y) const;

	int _w = -1;
	int _h = -1;
	std::array<reviru::ControlInterface*, NBR_SPLITS> _split_ctrl_arr{};
	std::array<std::array<reviru::ControlInterface*, NBR_BANDS>, BandKind_NBR_ELT> _band_ctrl_arr{};
	std::array<GenericListener, NBR_LISTENERS> _listener_arr;
	FftDataMgrInterface* _fft_ptr_arr[Spectrum_NBR_ELT] = {nullptr, nullptr};

	bool _display_on_flag = true;
	bool _startup_flag = true;
	std::array<std::atomic<bool>, Spectrum_NBR_ELT> _fft_shown_arr;
	std::atomic<bool> _band_pic_flag{true};

	std::array<SpectrumArray, Spectrum_NBR_ELT> _held_arr;
	std::array<SpectrumArray, Spectrum_NBR_ELT> _coef_arr;
	basic::Array<float, FFT_LEN> _fft_buf;

	std::array<ZeroPlane, Layer_NBR_ELT> _layer_arr;
	std::vector<reviru::AlphaRGB> _pixel_arr;
	std::unique_ptr<reviru::AlphaPicData24> _pic_data_uptr;
	reviru::Picture _picture;

	std::array<float, NBR_SPLITS> _split_pos_arr{};
	std::array<BandState, NBR_BANDS> _band_arr;

	reviru::Bullet _line_brush;
	reviru::Bullet _dot_brush;
	float _dot_radius = 1.0f;

	reviru::Picture _startup_pic;
	std::vector<reviru::AlphaRGB> _startup_pixel_arr;
	int _startup_w = 0;
	int _startup_h = 0;
	double _startup_time = 0;
	double _startup_prev_time = 0;

	int _timer_id = -1;
};
