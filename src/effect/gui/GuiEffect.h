// The editor panel that carries the effect: a control for every parameter from 1 to 99 (the
// tempo, parameter 0, is the tempo panel's), the band and spectrum display with its two
// spectrum switches, the input LEDs, the output meter and the overlays over the display. The
// four bands' controls live in four band managers; the bands' feedback knobs and every
// linked-edit manager are the panel's own.
//
// Order: init (bindings to parameters, processor and listeners), build (pictures, positions,
// groups) once, show / hide each time the editor opens / closes, restore at the end.
// Every control is a member: the panel creates nothing on the heap but the notch list's buffer.
// Editor thread only.
#pragma once

#include "effect/gui/BandSpltListener.h"
#include "effect/gui/CtrlSelBundle.h"
#include "effect/gui/DistoAlphaMgr.h"
#include "effect/gui/DistoNotifiedInterface.h"
#include "effect/gui/DistoTypeListener.h"
#include "effect/gui/DistoTypeMListener.h"
#include "effect/gui/GuiPart.h"
#include "effect/gui/GuiSetup.h"
#include "effect/gui/ListenerFftDisplay.h"
#include "effect/gui/ListenerThreshold.h"
#include "effect/gui/ListenerVuMeter.h"
#include "effect/gui/RcMgr.h"
#include "effect/gui/RcMgrFreqSplit.h"
#include "effect/gui/VortiganCtrl.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/SideClick.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/VuMeterLed.h"
#include "lib/reviru/VuMeterWrapper.h"
#include "lib/rizi/gui/CtrlBundle.h"
#include "lib/rizi/gui/NumParamListener.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"

#include <vector>

class VortiganDsp;
class VortiganGuiInterface;

class GuiEffect : public GuiPart {
public:
	typedef rizi::CtrlBundle<reviru::FlipFlop, rizi::NumParamMgrInterface, rizi::NumValListenerInterface> FfBundle;
	typedef CtrlSelBundle<rizi::NumValListenerInterface, reviru::PotInterp, reviru::SideClick,
	                      rizi::NumParamMgrInterface>
		PotBundle;
	typedef CtrlSelBundle<BandSpltListener, reviru::PotInterp, reviru::SideClick, rizi::NumParamMgrInterface>
		SplitBundle;
	typedef rizi::CtrlBundle<reviru::Spin, rizi::NumParamMgrInterface, DistoTypeListener> TypeBundle;

	enum {
		NBR_BANDS = 4,
		NBR_SPLITS = 3,
		NBR_RESERVED = 4,
		NBR_FDBK_KINDS = 4,
		NBR_BAND_KINDS = 17,
		NBR_INPUT_LEDS = 3,
		NBR_TYPES = 112
	};

	// Parameter numbers of the processor's program.
	enum {
		PARAM_BYPASS = 1,
		PARAM_MIX = 2,
		PARAM_MASTER_VOL = 3,
		PARAM_INPUT_TRIM = 4,
		PARAM_STEREO_LINK = 5,
		PARAM_TONE_FREQ = 6,
		PARAM_TONE_SHAPE = 7,
		PARAM_PRE_DISTO = 8,
		PARAM_RESERVED_0 = 9,
		PARAM_SPLIT_0 = 13,
		PARAM_FDBK_BASE = 16,
		PARAM_BAND_BASE = 32
	};

	// Kinds of feedback control (parameter 16 + 4 band + kind).
	enum FdbkKind {
		FdbkKind_AMOUNT = 0,
		FdbkKind_FREQ,
		FdbkKind_SPREAD,
		FdbkKind_RESERVED
	};

	// Kinds of band control (parameter 32 + 17 band + kind).
	enum BandKind {
		BandKind_SHAPE = 0,
		BandKind_BODY,
		BandKind_GAIN,
		BandKind_TYPE,
		BandKind_BIAS,
		BandKind_ALTERATION,
		BandKind_GATE_THRESHOLD,
		BandKind_GATE_ATTACK,
		BandKind_GATE_RELEASE,
		BandKind_GATE_AMOUNT,
		BandKind_PAN,
		BandKind_VOLUME,
		BandKind_MIX,
		BandKind_MID_SIDE,
		BandKind_SOLO,
		BandKind_MUTE,
		BandKind_RESERVED
	};

	// Hidden parameters of the spectrum switches.
	enum { HP_SPECTRUM_IN = 5,
		   HP_SPECTRUM_OUT = 6 };

	// A spectrum switch and its listener.
	class HpSpectrumBundle {
	public:
		reviru::FlipFlop _ff;
		ListenerFftDisplay _listener;
	};

	// One band's controls, its distortion type selector, its capability fading and its meters.
	class BandMgr : public DistoNotifiedInterface {
	public:
		BandMgr() = default;
		~BandMgr() override;
		BandMgr(const BandMgr&) = delete;
		BandMgr& operator=(const BandMgr&) = delete;

		// The type listener's news: fading follows the type.
		void notify_band_dist_type(int type) override;
		// Fades the bias and alteration knobs the current type does not use.
		void update_display();

		// The pot bundle of a band kind, null for the type spin and the three switches.
		PotBundle* use_pot_bundle(int kind);
		// The switch bundle of Mid Side mode, Solo or Mute, null otherwise.
		FfBundle* use_ff_bundle(int kind);
		// The control of any band kind.
		reviru::ControlInterface& use_control(int kind);
		int get_cur_type() const { return _cur_type; }

		PotBundle _shape;
		PotBundle _body;
		PotBundle _gain;
		TypeBundle _type;
		PotBundle _bias;
		PotBundle _alteration;
		PotBundle _gate_threshold;
		PotBundle _gate_attack;
		PotBundle _gate_release;
		PotBundle _gate_amount;
		PotBundle _pan;
		PotBundle _volume;
		PotBundle _mix;
		FfBundle _mid_side;
		FfBundle _solo;
		FfBundle _mute;
		DistoAlphaMgr _alpha_mgr;
		PotBundle _reserved;
		reviru::PushButton _type_menu_button;
		DistoTypeMListener _type_menu_listener;
		reviru::PicLayer _type_pic;
		reviru::PushButton _family_arr[DistoTypeListener::NBR_FAMILIES];
		reviru::VuMeterWrapper _level_meter;
		reviru::PotInterp _level_pot;
		ListenerVuMeter _level_listener;
		reviru::VuMeterLed _limiter_led;
		ListenerVuLim _limiter_listener;
		reviru::VuMeterWrapper _dyn_meter;
		reviru::PotInterp _dyn_pot;
		ListenerVuDyn _dyn_listener;

	private:
		int _cur_type = 0;
	};

	GuiEffect() = default;
	~GuiEffect() override;

	// Binds every control to its parameter, listener, processor object and linked-edit manager.
	// Throws std::bad_cast when the editor's audio object is not a VortiganDsp. Returns 0.
	int init(VortiganGuiInterface& gui);
	// Notch list, pictures, positions, groups. Throws std::bad_cast as init. Returns 0.
	int build();
	// The display runs while the editor is open.
	void show();
	void hide();
	// The input LEDs and the spectrum switches let go of the processor and the display.
	void restore();

	// Panel members, for the band templates and for tests.
	FfBundle& use_bypass() { return _bypass; }
	PotBundle& use_mix() { return _mix; }
	PotBundle& use_master_vol() { return _master_vol; }
	PotBundle& use_input_trim() { return _input_trim; }
	FfBundle& use_stereo_link() { return _stereo_link; }
	PotBundle& use_tone_freq() { return _tone_freq; }
	PotBundle& use_tone_shape() { return _tone_shape; }
	PotBundle& use_pre_disto() { return _pre_disto; }
	PotBundle& use_reserved(int k) { return _reserved_arr[k]; }
	SplitBundle& use_split(int i) { return _split_arr[i]; }
	BandMgr& use_band(int b) { return _band_arr[b]; }
	PotBundle& use_fdbk(int b, int kind) { return _fdbk_arr[NBR_FDBK_KINDS * b + kind]; }
	RcMgr& use_band_rc_mgr(int b, int kind) { return _band_rc_arr[NBR_BAND_KINDS * b + kind]; }
	RcMgr& use_fdbk_rc_mgr(int b, int kind) { return _fdbk_rc_arr[NBR_FDBK_KINDS * b + kind]; }
	RcMgrFreqSplit& use_split_rc_mgr(int i) { return _split_rc_arr[i]; }
	VortiganCtrl& use_display() { return _display; }
	HpSpectrumBundle& use_spectrum_in() { return _spectrum_in; }
	HpSpectrumBundle& use_spectrum_out() { return _spectrum_out; }
	reviru::PicLayer& use_main_mask() { return _main_mask; }
	reviru::PictureAdd& use_main_reflect() { return _main_reflect; }
	reviru::PictureAdd& use_tempo_reflect() { return _tempo_reflect; }
	reviru::PictureAdd& use_preset_reflect() { return _preset_reflect; }
	reviru::VuMeterLed& use_input_led(int k) { return _input_led_arr[k]; }
	ListenerThreshold& use_input_led_listener(int k) { return _input_led_listener_arr[k]; }
	reviru::VuMeterWrapper& use_output_meter() { return _output_meter; }
	reviru::PotInterp& use_output_pot() { return _output_pot; }
	ListenerVuMeter& use_output_listener() { return _output_listener; }
	const std::vector<double>& use_type_notch_list() const { return _type_notch_list; }

	// The control bound to parameter index (1 to 99), null for others.
	reviru::ControlInterface* find_param_control(int index);

private:
	VortiganDsp& use_vortigan_dsp() const;
	void init_bands(VortiganDsp& dsp);
	void build_bands();
	void init_spectrum_ctrl(int hp_index, HpSpectrumBundle& bundle);
	void build_vortigan_ctrl();
	void build_spectrum_ctrls();
	void build_notch_lists();
	template <class B>
	void bind_global(B& bundle, int index);

	FfBundle _bypass;
	PotBundle _mix;
	PotBundle _master_vol;
	PotBundle _input_trim;
	FfBundle _stereo_link;
	PotBundle _tone_freq;
	PotBundle _tone_shape;
	PotBundle _pre_disto;
	PotBundle _reserved_arr[NBR_RESERVED];
	SplitBundle _split_arr[NBR_SPLITS];
	BandMgr _band_arr[NBR_BANDS];
	PotBundle _fdbk_arr[NBR_BANDS * NBR_FDBK_KINDS];
	RcMgr _band_rc_arr[NBR_BANDS * NBR_BAND_KINDS];
	RcMgr _fdbk_rc_arr[NBR_BANDS * NBR_FDBK_KINDS];
	RcMgrFreqSplit _split_rc_arr[NBR_SPLITS];
	VortiganCtrl _display;
	HpSpectrumBundle _spectrum_in;
	HpSpectrumBundle _spectrum_out;
	reviru::PictureAdd _main_reflect;
	reviru::PictureAdd _tempo_reflect;
	reviru::PictureAdd _preset_reflect;
	reviru::PicLayer _main_mask;
	reviru::VuMeterLed _input_led_arr[NBR_INPUT_LEDS];
	ListenerThreshold _input_led_listener_arr[NBR_INPUT_LEDS];
	reviru::VuMeterWrapper _output_meter;
	reviru::PotInterp _output_pot;
	ListenerVuMeter _output_listener;
	std::vector<double> _type_notch_list;
};

// The band managers' building blocks, over any bundle type.

// Places the control at its parameter's position, connects it to the parameter's meta-control
// and adds it to the middle group.
template <class B>
void build_ctrl(GuiEffect& panel, B& bundle);
// Sets the knob and its ring up; places the ring (in the top group) when the knob type has
// one, then build_ctrl.
template <class B>
void build_sel_ctrl_top(GuiEffect& panel, B& bundle, GuiSetup::PotType type);
// The same with the ring in the bottom group (band volumes).
template <class B>
void build_sel_ctrl_btm(GuiEffect& panel, B& bundle, GuiSetup::PotType type);
// Binds a band control to parameter base + stride band + offset and to the linked-edit
// manager of that element of mgr_arr.
template <class B>
void init_ctrl_band(GuiEffect& panel, RcMgr* mgr_arr, B& bundle, int base, int stride, int band, int offset);
