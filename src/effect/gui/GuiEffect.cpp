/*
 * Binds the panel's controls to parameters, listeners, processor objects and linked-edit managers,
 * then dresses, places and groups them. init stores the parameter index in each parameter bundle,
 * and build reads it back to find the position and the meta-control, so init must come before
 * build. The building-block templates do this for several bundle types; band and feedback elements
 * are addressed by one flat index, stride times band plus kind. While the editor runs, a type
 * change reaches BandMgr, which fades the knobs the type does not use, and the meters and LEDs are
 * clients of the editor's shared timer.
 */
#include "effect/gui/GuiEffect.h"

#include "effect/disto/DistoInfo.h"
#include "effect/dsp/ParamBand.h"
#include "effect/dsp/VortiganDsp.h"
#include "effect/gui/GuiConstants.h"
#include "effect/gui/HPGuiMgr.h"
#include "effect/gui/VortiganGuiInterface.h"
#include "lib/reviru/CtrlGroupItem.h"
#include "lib/reviru/TimerMultiClient.h"
#include "lib/rizi/gui/HPMetaControl.h"
#include "lib/rizi/gui/MetaControl.h"

#include <typeinfo>

namespace {

// The input LEDs' ranges of input level, one after the other.
const float INPUT_LED_BOUND_ARR[GuiEffect::NBR_INPUT_LEDS][2] = {
	{1e-5f, 0.125f},
	{0.125f, 0.25f},
	{0.25f, 1.0f}};

// The Input trim knob needs twice the travel of the others.
const int INPUT_TRIM_DRAG_HEIGHT = 512;

}  // namespace

// Building blocks ----------------------------------------------------------------------------

template <class B>
void build_ctrl(GuiEffect& panel, B& bundle)
{
	// Needs bundle._param_index, which the init step sets: it picks both the position and the
	// meta-control. The caller dresses the control beforehand, as nothing here does it.
	VortiganGuiInterface& gui = *panel.use_gui();
	rizi::MetaControlList& mcl = gui.use_mcl();
	reviru::CtrlGroupItem& mid = gui.use_mid_cgi();
	bundle._control.set_rel_coord(GuiConstants::get_param_ctrl_pos(bundle._param_index));
	// The listener as the framework knows it (the type listener's parameter face).
	rizi::NumValListenerInterface& listener = bundle._listener;
	mcl[bundle._param_index].connect(bundle._control, listener);
	mid.push_back(bundle._control);
}

namespace {

template <class B>
void build_sel_ctrl(GuiEffect& panel, B& bundle, GuiSetup::PotType type, reviru::CtrlGroupItem& sel_group)
{
	VortiganGuiInterface& gui = *panel.use_gui();
	// The result tells whether this knob type has a ring. Only then is the ring placed, at the
	// knob's position plus the type's offset, and added to its group; the knob itself is built in
	// both cases.
	if (gui.use_gui_setup().setup_pot(bundle._control, bundle._selection, type)) {
		const reviru::Coord2D pos =
			GuiConstants::get_param_ctrl_pos(bundle._param_index) + GuiSetup::get_select_offset(type);
		bundle._selection.set_rel_coord(pos);
		sel_group.push_back(bundle._selection);
	}
	build_ctrl(panel, bundle);
}

}  // namespace

template <class B>
void build_sel_ctrl_top(GuiEffect& panel, B& bundle, GuiSetup::PotType type)
{
	build_sel_ctrl(panel, bundle, type, panel.use_gui()->use_top_cgi());
}

template <class B>
void build_sel_ctrl_btm(GuiEffect& panel, B& bundle, GuiSetup::PotType type)
{
	build_sel_ctrl(panel, bundle, type, panel.use_gui()->use_btm_cgi());
}

template <class B>
void init_ctrl_band(GuiEffect& panel, RcMgr* mgr_arr, B& bundle, int base, int stride, int band, int offset)
{
	// Flat index of the element in mgr_arr and, once base is added, the parameter number. The bias
	// knob of band 2 has base 32, stride 17 and offset 4: k = 2 x 17 + 4 = 38, so parameter 70.
	// mgr_arr must hold stride elements for each band.
	const int k = band * stride + offset;
	RcMgr& rc_mgr = mgr_arr[k];
	// The managers of one array all get the same base and stride, which describe the whole grid of
	// controls and not the place of this one in it.
	rc_mgr.init(base, stride);
	bundle._param_index = base + k;
	rizi::NumValListenerInterface& listener = bundle._listener;
	bundle._control.set_listener(&listener);
	panel.use_gui()->set_main_mgr(bundle._mgr, listener, bundle._param_index);
	listener.set_misc_mgr(rc_mgr);
}

// GuiEffect ------------------------------------------------------------------------------------

GuiEffect::~GuiEffect()
{
	// Listeners go before their controls (members in reverse order): the controls must not
	// keep pointers to them.
	_input_led_arr[0].set_listener(nullptr);
	_input_led_arr[1].set_listener(nullptr);
	_input_led_arr[2].set_listener(nullptr);
	_output_meter.set_listener(nullptr);
	_spectrum_in._ff.set_listener(nullptr);
	_spectrum_out._ff.set_listener(nullptr);
}

VortiganDsp& GuiEffect::use_vortigan_dsp() const
{
	// Three cases end in the same exception: no editor yet, no audio object (dynamic_cast of a
	// null pointer gives null) and an audio object of another type.
	VortiganDsp* dsp_ptr = (_gui_ptr != nullptr) ? dynamic_cast<VortiganDsp*>(_gui_ptr->get_dsp()) : nullptr;
	if (dsp_ptr == nullptr) {
		throw std::bad_cast();
	}
	return *dsp_ptr;
}

// Unlike init_ctrl_band, this sets no linked-edit manager; the splits get theirs separately in
// init.
template <class B>
void GuiEffect::bind_global(B& bundle, int index)
{
	bundle._param_index = index;
	rizi::NumValListenerInterface& listener = bundle._listener;
	bundle._control.set_listener(&listener);
	_gui_ptr->set_main_mgr(bundle._mgr, listener, index);
}

int GuiEffect::init(VortiganGuiInterface& gui)
{
	// Stored first because use_vortigan_dsp and bind_global both go through this pointer. The
	// processor is fetched next, so a wrong audio object throws before any control is bound.
	_gui_ptr = &gui;
	VortiganDsp& dsp = use_vortigan_dsp();

	bind_global(_master_vol, PARAM_MASTER_VOL);
	bind_global(_input_trim, PARAM_INPUT_TRIM);
	bind_global(_bypass, PARAM_BYPASS);
	bind_global(_mix, PARAM_MIX);
	bind_global(_stereo_link, PARAM_STEREO_LINK);
	bind_global(_tone_freq, PARAM_TONE_FREQ);
	bind_global(_tone_shape, PARAM_TONE_SHAPE);
	bind_global(_pre_disto, PARAM_PRE_DISTO);
	for (int k = 0; k < NBR_RESERVED; ++k) {
		bind_global(_reserved_arr[k], PARAM_RESERVED_0 + k);
	}

	for (int i = 0; i < NBR_SPLITS; ++i) {
		SplitBundle& split = _split_arr[i];
		bind_global(split, PARAM_SPLIT_0 + i);
		split._listener.set_index(i);
		// Slot i of all three split listeners receives listener i, so after the outer loop each
		// split knows all three, itself included: 3 x 3 = 9 calls. The pointers lead to members of
		// the panel, which must therefore stay where it is.
		for (int j = 0; j < NBR_SPLITS; ++j) {
			_split_arr[j]._listener.set_list_ptr(i, &split._listener);
		}
		_split_rc_arr[i].init(i);
		split._listener.set_misc_mgr(_split_rc_arr[i]);
	}

	init_bands(dsp);

	// The three LEDs watch the same input detector and differ only in range. Each upper bound is
	// the next LED's lower bound, so the ranges leave no gap between 1e-5 and 1; keep them joined
	// when changing one.
	for (int k = 0; k < NBR_INPUT_LEDS; ++k) {
		_input_led_listener_arr[k].init(dsp.use_rms_input(), INPUT_LED_BOUND_ARR[k][0], INPUT_LED_BOUND_ARR[k][1]);
	}
	_output_listener.set_detector(dsp.use_rms_output());

	// The listeners get their display before init_spectrum_ctrl, which ends by giving each switch
	// its stored value.
	_spectrum_in._listener.init(_display, ListenerFftDisplay::FftType_INPUT);
	_spectrum_out._listener.init(_display, ListenerFftDisplay::FftType_OUTPUT);
	init_spectrum_ctrl(HP_SPECTRUM_IN, _spectrum_in);
	init_spectrum_ctrl(HP_SPECTRUM_OUT, _spectrum_out);
	return 0;
}

void GuiEffect::init_spectrum_ctrl(int hp_index, HpSpectrumBundle& bundle)
{
	// These switches follow hidden parameters, so they use the hidden-parameter manager's list
	// instead of the main one. They are connected here, during init, whereas ordinary controls are
	// connected in build_ctrl. The value is set last, when the listener has its list, command
	// object and parameter.
	HPGuiMgr& hp_mgr = _gui_ptr->use_hp_gui_mgr();
	rizi::HPMetaControlList& hp_mcl = hp_mgr.use_hp_mcl();
	rizi::NormalizedParamInterface& param = hp_mgr.use_param_ref(hp_index);
	bundle._listener.set_meta_list(hp_mcl);
	bundle._listener.set_cmd(_gui_ptr->use_hp_gui_cmd());
	bundle._listener.associate_param(hp_index, param);
	hp_mcl[hp_index].connect(bundle._ff, bundle._listener);
	// The stored state shows at once, and the display follows it.
	bundle._ff.set_val_auto(double(param.get_val_norm()), 0);
}

int GuiEffect::build()
{
	GuiSetup& setup = _gui_ptr->use_gui_setup();
	reviru::CtrlGroupItem& mid = _gui_ptr->use_mid_cgi();
	reviru::CtrlGroupItem& top = _gui_ptr->use_top_cgi();
	reviru::TimerMultiClient& timer = _gui_ptr->use_timer_multi_client();

	// Comes before build_bands, which hands this list to the type spins.
	build_notch_lists();

	setup.setup_ff(_bypass._control);
	build_ctrl(*this, _bypass);
	build_sel_ctrl_top(*this, _mix, GuiSetup::PotType_DRY_WET);
	build_sel_ctrl_top(*this, _master_vol, GuiSetup::PotType_MASTER_VOL);
	build_sel_ctrl_top(*this, _input_trim, GuiSetup::PotType_TRIM);
	// Set after the knob's common setup, so that no drag height given there can replace it.
	_input_trim._control.set_height(INPUT_TRIM_DRAG_HEIGHT);
	setup.setup_ff(_stereo_link._control);
	build_ctrl(*this, _stereo_link);
	build_sel_ctrl_top(*this, _tone_freq, GuiSetup::PotType_TONE_FREQ);
	build_sel_ctrl_top(*this, _tone_shape, GuiSetup::PotType_TONE_SHAPE);
	build_sel_ctrl_top(*this, _pre_disto, GuiSetup::PotType_PRE_DISTO);
	// The reserved parameters 9 to 12 get real controls too, with the bias knob's type, and
	// find_param_control returns them like the others.
	for (int k = 0; k < NBR_RESERVED; ++k) {
		build_sel_ctrl_top(*this, _reserved_arr[k], GuiSetup::PotType_BIAS);
	}
	for (int i = 0; i < NBR_SPLITS; ++i) {
		build_sel_ctrl_top(*this, _split_arr[i], GuiSetup::PotType_SPLIT_FREQ);
	}

	build_bands();

	// The display is dressed first, then receives its controls, FFT managers and position in
	// build_vortigan_ctrl. It joins the middle group after the band controls; its mask and the
	// reflections join the top group after the rings placed there.
	setup.setup_vc(_display);
	build_vortigan_ctrl();
	build_spectrum_ctrls();

	setup.setup_main_mask(_main_mask);
	_main_mask.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_DISPLAY_MASK));
	top.push_back(_main_mask);
	setup.setup_main_reflect(_main_reflect);
	_main_reflect.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_DISPLAY_REFLECT));
	top.push_back(_main_reflect);
	setup.setup_tempo_reflect(_tempo_reflect);
	_tempo_reflect.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_TEMPO_REFLECT));
	top.push_back(_tempo_reflect);
	setup.setup_zomi_reflect(_preset_reflect);
	_preset_reflect.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_PRESET_REFLECT));
	top.push_back(_preset_reflect);

	for (int k = 0; k < NBR_INPUT_LEDS; ++k) {
		reviru::VuMeterLed& led = _input_led_arr[k];
		setup.setup_vu_led_trim(led);
		// The LED's own timer is turned off because the shared one drives it. With three LEDs
		// here, the output meter and three indicators in each of the 4 bands, the panel adds 3 + 1
		// + 4 x 3 = 16 clients.
		led.select_built_in_timer(false);
		timer.add_client(led);
		led.push_back_listener(&_input_led_listener_arr[k]);
		// Relies on the three LED entries being consecutive in MiscCtrl: 10 + k gives entries 10,
		// 11 and 12. An entry inserted between them would give the later LEDs a wrong position.
		led.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl(GuiConstants::MiscCtrl_INPUT_LED_1 + k)));
	}
	for (int k = 0; k < NBR_INPUT_LEDS; ++k) {
		mid.push_back(_input_led_arr[k]);
	}

	// A meter is made of two objects: the pot has the look and the position, while the wrapper,
	// tied to it by set_control, has the listener and the timer. Both join the group.
	setup.setup_pot(_output_pot, GuiSetup::PotType_VU);
	_output_pot.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_OUTPUT_METER));
	_output_meter.set_control(_output_pot);
	_output_meter.push_back_listener(&_output_listener);
	_output_meter.select_built_in_timer(false);
	timer.add_client(_output_meter);
	mid.push_back(_output_pot);
	mid.push_back(_output_meter);
	return 0;
}

void GuiEffect::build_notch_lists()
{
	// Cleared first so that a repeated call does not append a second set. Element t is the
	// normalised value of type t, so the index in the list is the type number, 0 to 111, and the
	// order must not change.
	_type_notch_list.clear();
	_type_notch_list.reserve(NBR_TYPES);
	for (int type = 0; type < NBR_TYPES; ++type) {
		_type_notch_list.push_back(double(ParamBandDistoType::conv_type_to_n(type)));
	}
}

void GuiEffect::build_vortigan_ctrl()
{
	VortiganDsp& dsp = use_vortigan_dsp();
	// The display receives the 3 split knobs and 12 controls per band, 3 + 4 x 12 = 51 in all,
	// before its init is called. Of the feedback knobs only the amount goes to it.
	for (int i = 0; i < NBR_SPLITS; ++i) {
		_display.set_freq_ctrl(i, _split_arr[i]._control);
	}
	for (int b = 0; b < NBR_BANDS; ++b) {
		BandMgr& band = _band_arr[b];
		_display.set_shape_ctrl(b, band._shape._control);
		_display.set_body_ctrl(b, band._body._control);
		_display.set_gain_ctrl(b, band._gain._control);
		_display.set_gate_threshold_ctrl(b, band._gate_threshold._control);
		_display.set_gate_attack_ctrl(b, band._gate_attack._control);
		_display.set_gate_release_ctrl(b, band._gate_release._control);
		_display.set_gate_amount_ctrl(b, band._gate_amount._control);
		_display.set_solo_ctrl(b, band._solo._control);
		_display.set_mute_ctrl(b, band._mute._control);
		_display.set_volume_ctrl(b, band._volume._control);
		_display.set_pan_ctrl(b, band._pan._control);
		_display.set_feedback_ctrl(b, use_fdbk(b, FdbkKind_AMOUNT)._control);
	}
	// The processor has separate FFT managers for input and output, matching the two spectrum
	// switches; the display gets both ahead of its init.
	_display.set_fft_mgr(dsp.use_fft_mgr_input(), dsp.use_fft_mgr_output());
	_display.init();
	_display.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_DISPLAY));
	_gui_ptr->use_mid_cgi().push_back(_display);
}

void GuiEffect::build_spectrum_ctrls()
{
	GuiSetup& setup = _gui_ptr->use_gui_setup();
	reviru::CtrlGroupItem& mid = _gui_ptr->use_mid_cgi();
	// No build_ctrl here: init_spectrum_ctrl has already connected both switches, so only look,
	// place and group remain.
	setup.setup_ff_spec_in(_spectrum_in._ff);
	setup.setup_ff_spec_out(_spectrum_out._ff);
	_spectrum_in._ff.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_SPECTRUM_IN));
	_spectrum_out._ff.set_rel_coord(GuiConstants::get_misc_ctrl_pos(GuiConstants::MiscCtrl_SPECTRUM_OUT));
	mid.push_back(_spectrum_in._ff);
	mid.push_back(_spectrum_out._ff);
}

void GuiEffect::show()
{
	_display.activate();
}

void GuiEffect::hide()
{
	_display.deactivate();
}

void GuiEffect::restore()
{
	for (int k = 0; k < NBR_INPUT_LEDS; ++k) {
		_input_led_listener_arr[k].restore();
	}
	_spectrum_in._listener.restore();
	_spectrum_out._listener.restore();
}

reviru::ControlInterface* GuiEffect::find_param_control(int index)
{
	// Single parameters are picked by number, the others by adjoining ranges: 9 to 12 reserved, 13
	// to 15 splits, 16 to 31 feedback, 32 to 99 bands. Parameter 0, negative numbers and 100
	// upwards fall through to null.
	switch (index) {
	case PARAM_BYPASS: return &_bypass._control;
	case PARAM_MIX: return &_mix._control;
	case PARAM_MASTER_VOL: return &_master_vol._control;
	case PARAM_INPUT_TRIM: return &_input_trim._control;
	case PARAM_STEREO_LINK: return &_stereo_link._control;
	case PARAM_TONE_FREQ: return &_tone_freq._control;
	case PARAM_TONE_SHAPE: return &_tone_shape._control;
	case PARAM_PRE_DISTO: return &_pre_disto._control;
	default: break;
	}
	if (index >= PARAM_RESERVED_0 && index < PARAM_RESERVED_0 + NBR_RESERVED) {
		return &_reserved_arr[index - PARAM_RESERVED_0]._control;
	}
	if (index >= PARAM_SPLIT_0 && index < PARAM_SPLIT_0 + NBR_SPLITS) {
		return &_split_arr[index - PARAM_SPLIT_0]._control;
	}
	// The band base doubles as the end of the feedback range, since 16 + 4 bands x 4 kinds = 32.
	// Parameter 22 gives element 6, which is band 1, kind 2, the spread knob.
	if (index >= PARAM_FDBK_BASE && index < PARAM_BAND_BASE) {
		return &_fdbk_arr[index - PARAM_FDBK_BASE]._control;
	}
	if (index >= PARAM_BAND_BASE && index < PARAM_BAND_BASE + NBR_BANDS * NBR_BAND_KINDS) {
		// Undoes the index sum of init_ctrl_band: parameter 70 gives k = 38, then 38 / 17 = band 2
		// and 38 % 17 = kind 4, the bias knob.
		const int k = index - PARAM_BAND_BASE;
		return &_band_arr[k / NBR_BAND_KINDS].use_control(k % NBR_BAND_KINDS);
	}
	return nullptr;
}

// Bands ------------------------------------------------------------------------------------------

void GuiEffect::init_bands(VortiganDsp& dsp)
{
	// The feedback knobs have a grid of their own, 4 kinds per band, with a separate manager
	// array; base and stride must be the feedback ones here, not those of the band controls.
	for (int b = 0; b < NBR_BANDS; ++b) {
		for (int k = 0; k < NBR_FDBK_KINDS; ++k) {
			init_ctrl_band(*this, _fdbk_rc_arr, use_fdbk(b, k), PARAM_FDBK_BASE, NBR_FDBK_KINDS, b, k);
		}
	}

	for (int b = 0; b < NBR_BANDS; ++b) {
		BandMgr& band = _band_arr[b];
		RcMgr* const rc_arr = _band_rc_arr;
		const int base = PARAM_BAND_BASE;
		const int stride = NBR_BAND_KINDS;
		init_ctrl_band(*this, rc_arr, band._shape, base, stride, b, BandKind_SHAPE);
		init_ctrl_band(*this, rc_arr, band._body, base, stride, b, BandKind_BODY);
		init_ctrl_band(*this, rc_arr, band._gain, base, stride, b, BandKind_GAIN);

		// The type spin: the type listener's parameter face is the one everybody sees.
		{
			// The same steps as init_ctrl_band, written out for the spin. In band 1 the element is
			// 17 + 3 = 20, hence parameter 52.
			RcMgr& rc_mgr = rc_arr[stride * b + BandKind_TYPE];
			rc_mgr.init(base, stride);
			band._type._param_index = base + stride * b + BandKind_TYPE;
			rizi::NumValListenerInterface& listener = band._type._listener;
			band._type._control.set_listener(&listener);
			_gui_ptr->set_main_mgr(band._type._mgr, listener, band._type._param_index);
			listener.set_misc_mgr(rc_mgr);
		}

		init_ctrl_band(*this, rc_arr, band._bias, base, stride, b, BandKind_BIAS);
		init_ctrl_band(*this, rc_arr, band._alteration, base, stride, b, BandKind_ALTERATION);
		init_ctrl_band(*this, rc_arr, band._gate_threshold, base, stride, b, BandKind_GATE_THRESHOLD);
		init_ctrl_band(*this, rc_arr, band._gate_attack, base, stride, b, BandKind_GATE_ATTACK);
		init_ctrl_band(*this, rc_arr, band._gate_release, base, stride, b, BandKind_GATE_RELEASE);
		init_ctrl_band(*this, rc_arr, band._gate_amount, base, stride, b, BandKind_GATE_AMOUNT);
		init_ctrl_band(*this, rc_arr, band._pan, base, stride, b, BandKind_PAN);
		init_ctrl_band(*this, rc_arr, band._volume, base, stride, b, BandKind_VOLUME);
		init_ctrl_band(*this, rc_arr, band._mix, base, stride, b, BandKind_MIX);
		init_ctrl_band(*this, rc_arr, band._mid_side, base, stride, b, BandKind_MID_SIDE);
		init_ctrl_band(*this, rc_arr, band._solo, base, stride, b, BandKind_SOLO);
		init_ctrl_band(*this, rc_arr, band._mute, base, stride, b, BandKind_MUTE);
		init_ctrl_band(*this, rc_arr, band._reserved, base, stride, b, BandKind_RESERVED);

		// The fading manager gets its knobs before the type listener gets this band, because news
		// of a type reaches the manager through notify_band_dist_type.
		band._alpha_mgr.init(band._gain._control, band._bias._control, band._alteration._control);
		band._type._listener.init(band, band._type_pic, band._family_arr[0], band._family_arr[1],
		                          band._family_arr[2]);
		band._type_menu_button.push_back_listener(&band._type_menu_listener);
		// The menu listener is tied to the type listener, which also has the picture and the
		// family buttons, so the ways to choose a type meet in one object.
		band._type_menu_listener.init(band._type._listener);

		// Each indicator gets its own detector of the same band in the processor, so index b must
		// match the band manager's.
		band._level_listener.set_detector(dsp.use_rms_band_level(b));
		band._dyn_listener.set_detector(dsp.use_rms_band_dynamic(b));
		band._limiter_listener.set_detector(dsp.use_rms_band_limiter(b));
	}
}

void GuiEffect::build_bands()
{
	GuiSetup& setup = _gui_ptr->use_gui_setup();
	reviru::CtrlGroupItem& mid = _gui_ptr->use_mid_cgi();
	reviru::TimerMultiClient& timer = _gui_ptr->use_timer_multi_client();

	for (int b = 0; b < NBR_BANDS; ++b) {
		build_sel_ctrl_top(*this, use_fdbk(b, FdbkKind_AMOUNT), GuiSetup::PotType_FDBK_AMOUNT);
		build_sel_ctrl_top(*this, use_fdbk(b, FdbkKind_FREQ), GuiSetup::PotType_FDBK_FREQ);
		build_sel_ctrl_top(*this, use_fdbk(b, FdbkKind_SPREAD), GuiSetup::PotType_FDBK_SPREAD);
		build_sel_ctrl_top(*this, use_fdbk(b, FdbkKind_RESERVED), GuiSetup::PotType_BIAS);
	}

	for (int b = 0; b < NBR_BANDS; ++b) {
		BandMgr& band = _band_arr[b];
		build_sel_ctrl_top(*this, band._shape, GuiSetup::PotType_SHAPE);
		build_sel_ctrl_top(*this, band._body, GuiSetup::PotType_BODY);
		build_sel_ctrl_top(*this, band._gain, GuiSetup::PotType_GAIN);

		// The spin has no ring, so it is dressed here and goes straight to build_ctrl, as do the
		// three switches below. Its notches come from the list that build_notch_lists has filled
		// by now.
		setup.setup_spin_disto(band._type._control);
		band._type._control.set_notch_list(_type_notch_list);
		build_ctrl(*this, band._type);

		build_sel_ctrl_top(*this, band._bias, GuiSetup::PotType_BIAS);
		build_sel_ctrl_top(*this, band._alteration, GuiSetup::PotType_ALTERATION);
		build_sel_ctrl_top(*this, band._gate_threshold, GuiSetup::PotType_GATE_THRESHOLD);
		build_sel_ctrl_top(*this, band._gate_attack, GuiSetup::PotType_GATE_ATTACK);
		build_sel_ctrl_top(*this, band._gate_release, GuiSetup::PotType_GATE_RELEASE);
		build_sel_ctrl_top(*this, band._gate_amount, GuiSetup::PotType_GATE_AMOUNT);
		build_sel_ctrl_top(*this, band._pan, GuiSetup::PotType_PAN);
		// The volume ring is the only one that goes to the bottom group; the panel's other rings
		// go to the top group.
		build_sel_ctrl_btm(*this, band._volume, GuiSetup::PotType_BAND_VOL);
		build_sel_ctrl_top(*this, band._mix, GuiSetup::PotType_BAND_MIX);

		setup.setup_ff(band._mid_side._control);
		build_ctrl(*this, band._mid_side);
		setup.setup_ff(band._solo._control);
		build_ctrl(*this, band._solo);
		setup.setup_ff(band._mute._control);
		build_ctrl(*this, band._mute);

		build_sel_ctrl_top(*this, band._reserved, GuiSetup::PotType_BIAS);

		setup.setup_pl_disto(band._type_pic);
		// The shift is rounded after multiplying: band 2 lies 2 x 133.4 = 266.8, so 267 pixels, to
		// the right of band 0. A spacing rounded to 133 beforehand would give 266.
		band._type_pic.set_rel_coord(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_PIC, b));
		mid.push_back(band._type_pic);

		// The family entries of MiscCtrlBand are consecutive (5, 6 and 7), which lets f be added
		// to the first. Another family would need its own entry there, since the position lookup
		// checks no index.
		for (int f = 0; f < DistoTypeListener::NBR_FAMILIES; ++f) {
			reviru::PushButton& pb = band._family_arr[f];
			setup.setup_pb_disto_family(pb);
			pb.set_rel_coord(GuiConstants::get_misc_ctrl_band_pos(
				GuiConstants::MiscCtrlBand(GuiConstants::MiscCtrlBand_FAMILY_1 + f), b));
			mid.push_back(pb);
		}

		setup.setup_pb_menu_disto(band._type_menu_button);
		band._type_menu_button.set_rel_coord(
			GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_TYPE_MENU, b));
		mid.push_back(band._type_menu_button);

		// Built like the output meter, from a pot and a wrapper. The listener already has its
		// detector from init_bands.
		setup.setup_pot(band._level_pot, GuiSetup::PotType_VU);
		band._level_pot.set_rel_coord(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_LEVEL_METER, b));
		band._level_meter.set_control(band._level_pot);
		band._level_meter.push_back_listener(&band._level_listener);
		band._level_meter.select_built_in_timer(false);
		timer.add_client(band._level_meter);
		mid.push_back(band._level_pot);
		mid.push_back(band._level_meter);

		// The limiter LED is a control by itself: unlike the meters around it, it needs no pot,
		// and a single object joins the group.
		setup.setup_vl_band_limit(band._limiter_led);
		band._limiter_led.select_built_in_timer(false);
		timer.add_client(band._limiter_led);
		band._limiter_led.push_back_listener(&band._limiter_listener);
		band._limiter_led.set_rel_coord(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_LIMITER_LED, b));
		mid.push_back(band._limiter_led);

		// The same pair as the level meter, with the dynamics look and the listener tied to the
		// band's dynamics detector.
		setup.setup_pot(band._dyn_pot, GuiSetup::PotType_VU_DYN);
		band._dyn_pot.set_rel_coord(GuiConstants::get_misc_ctrl_band_pos(GuiConstants::MiscCtrlBand_DYN_METER, b));
		band._dyn_meter.set_control(band._dyn_pot);
		band._dyn_meter.push_back_listener(&band._dyn_listener);
		band._dyn_meter.select_built_in_timer(false);
		timer.add_client(band._dyn_meter);
		mid.push_back(band._dyn_pot);
		mid.push_back(band._dyn_meter);
	}
}

// GuiEffect::BandMgr -----------------------------------------------------------------------------

GuiEffect::BandMgr::~BandMgr()
{
	// The controls keep no pointer to listeners that go before them.
	_type_menu_button.set_listener(nullptr);
	for (reviru::PushButton& pb : _family_arr) {
		pb.set_listener(nullptr);
	}
	_level_meter.set_listener(nullptr);
	_limiter_led.set_listener(nullptr);
	_dyn_meter.set_listener(nullptr);
}

void GuiEffect::BandMgr::notify_band_dist_type(int type)
{
	// Stored before the refresh, because update_display takes no argument and reads _cur_type.
	// Until the first news the type is 0.
	_cur_type = type;
	update_display();
}

void GuiEffect::BandMgr::update_display()
{
	// A knob turns transparent when the type lacks the feature, hence the negations. Both knobs
	// are set on each call, so one faded for the previous type comes back when the new type uses
	// it. The gain knob, also given to the manager, is not touched here.
	const DistoInfo& info = DistoInfo::get_instance();
	_alpha_mgr.set_ctrl_transparent(DistoAlphaMgr::CtrlOffset_BIAS, !info.dist_has_bias(_cur_type));
	_alpha_mgr.set_ctrl_transparent(DistoAlphaMgr::CtrlOffset_ALTERATION,
	                                !info.dist_has_additional_parameter(_cur_type));
}

GuiEffect::PotBundle* GuiEffect::BandMgr::use_pot_bundle(int kind)
{
	switch (kind) {
	case BandKind_SHAPE: return &_shape;
	case BandKind_BODY: return &_body;
	case BandKind_GAIN: return &_gain;
	case BandKind_BIAS: return &_bias;
	case BandKind_ALTERATION: return &_alteration;
	case BandKind_GATE_THRESHOLD: return &_gate_threshold;
	case BandKind_GATE_ATTACK: return &_gate_attack;
	case BandKind_GATE_RELEASE: return &_gate_release;
	case BandKind_GATE_AMOUNT: return &_gate_amount;
	case BandKind_PAN: return &_pan;
	case BandKind_VOLUME: return &_volume;
	case BandKind_MIX: return &_mix;
	case BandKind_RESERVED: return &_reserved;
	// This null is what makes use_control go on to the switches, so a new knob kind needs its case
	// above.
	default: return nullptr;
	}
}

GuiEffect::FfBundle* GuiEffect::BandMgr::use_ff_bundle(int kind)
{
	switch (kind) {
	case BandKind_MID_SIDE: return &_mid_side;
	case BandKind_SOLO: return &_solo;
	case BandKind_MUTE: return &_mute;
	default: return nullptr;
	}
}

reviru::ControlInterface& GuiEffect::BandMgr::use_control(int kind)
{
	// Tries the knobs, then the switches, and what is left is the type spin. Kind 14 is no knob
	// but matches Solo among the switches; kind 3 matches neither and gives the spin. A number
	// outside 0 to 16 would give the spin too; find_param_control stays in range by taking the
	// remainder by 17.
	if (PotBundle* pot_ptr = use_pot_bundle(kind)) {
		return pot_ptr->_control;
	}
	if (FfBundle* ff_ptr = use_ff_bundle(kind)) {
		return ff_ptr->_control;
	}
	return _type._control;
}
