// The editor's pictures and font, and the one place that gives every kind of control its look
// and feel: frames, boxes, transition times, automation marks (top layers), drag constants,
// select rings with their side-click zones, and hit tests. The pictures are the rows of the
// shared picture table (GuiPicTable), the same table the artwork generator draws from.
// Editor thread only.
#pragma once

#include "effect/gui/GuiPicTable.h"
#include "lib/reviru/BoundingBoxCustomChecker.h"
#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"
#include "lib/rizi/gui/GraphRscMixin.h"

namespace reviru {
class ControlInterface;
class FlipFlop;
class PicLayer;
class PictureAdd;
class PictureMultiply;
class PotInterp;
class PushButton;
class SideClick;
class Spin;
class VuMeterLed;
}  // namespace reviru

class VortiganCtrl;

// A hit zone of one rectangle in the control's own coordinates, x2 and y2 exclusive.
class GuiSetupRectChecker : public reviru::BoundingBoxCustomChecker {
public:
	explicit GuiSetupRectChecker(const reviru::Rect& zone)
	: _zone(zone)
	{}
	bool check_point(const reviru::Coord2D& p) override;
	const reviru::Rect& get_zone() const { return _zone; }

private:
	reviru::Rect _zone;
};

// Only the fader ring of the band volume picture reacts.
class GuiSetup_BandVolCustomChecker : public GuiSetupRectChecker {
public:
	GuiSetup_BandVolCustomChecker()
	: GuiSetupRectChecker(reviru::Rect(35, 37, 78, 88))
	{}
};

// The band display ignores clicks in its top rows.
class GuiSetup_VortiganCtrlCustomChecker : public GuiSetupRectChecker {
public:
	GuiSetup_VortiganCtrlCustomChecker()
	: GuiSetupRectChecker(reviru::Rect(0, 18, 386, 122))
	{}
};

// The slider strip of the wide bias picture.
class GuiSetup_BiasCustomChecker : public GuiSetupRectChecker {
public:
	GuiSetup_BiasCustomChecker()
	: GuiSetupRectChecker(reviru::Rect(4, 0, 34, 17))
	{}
};

class GuiSetup : public rizi::GraphRscMixin {
public:
	// Rows of _pot_info_arr, named after the controls that use them.
	enum PotType {
		PotType_PRE_DISTO = 0,
		PotType_TONE_FREQ,
		PotType_TONE_SHAPE,
		PotType_PRESET_1,
		PotType_PRESET_2,
		PotType_TRIM,
		PotType_MASTER_VOL,
		PotType_DRY_WET,
		PotType_SPLIT_FREQ,
		PotType_SHAPE,
		PotType_BODY,
		PotType_FDBK_AMOUNT,
		PotType_FDBK_FREQ,
		PotType_FDBK_SPREAD,
		PotType_GAIN,
		PotType_BIAS,
		PotType_ALTERATION,
		PotType_GATE_THRESHOLD,
		PotType_GATE_ATTACK,
		PotType_GATE_RELEASE,
		PotType_GATE_AMOUNT,
		PotType_BAND_VOL,
		PotType_PAN,
		PotType_BAND_MIX,
		PotType_VU,
		PotType_VU_DYN,

		PotType_NBR_ELT
	};

	enum { NBR_PIC = GuiPicTable::NBR_PIC,
		   NBR_FONT = GuiPicTable::NBR_FONT };

	// Views of the shared table: picture references in load order (row = picture index), the
	// font names (row = font index) and the knob rows.
	static const GuiPicRef (&_pic_ref_arr)[NBR_PIC];
	static char const* const (&_font_ref_arr_0)[NBR_FONT];
	static const GuiPotInfo (&_pot_info_arr)[PotType_NBR_ELT];

	static GuiSetup_BandVolCustomChecker _band_vol_checker;
	static GuiSetup_VortiganCtrlCustomChecker _vortigan_ctrl_checker;
	static GuiSetup_BiasCustomChecker _bias_checker;
	static reviru::BoundingBoxNullChecker _null_checker;

	GuiSetup() = default;
	~GuiSetup() override = default;

	// Every picture of the table, then the font. 0, or -1 at the first one that cannot be
	// had (the loader's complaint goes to the log).
	int load_rsc();
	int do_load_rsc();

	// The start-up screen "screen00".."screen19" of an editor built at time_stamp (seconds):
	// the whole seconds modulo 20. name must hold 9 bytes.
	static void make_startup_screen_name(char* name, double time_stamp);

	static bool has_select_ctrl(PotType type);
	static reviru::Coord2D get_select_offset(PotType type);

	// Frames, drag constants, box, automation marks and hit test of a knob. False when the
	// knob's frames are not loaded (the knob then has no frame and draws nothing).
	bool setup_pot(reviru::PotInterp& pot, PotType type);
	// The same, plus the select ring and its side-click zones when the row has one; returns
	// whether it has. Without a ring the side click is left untouched.
	bool setup_pot(reviru::PotInterp& pot, reviru::SideClick& side_click, PotType type);
	void setup_side_click(reviru::SideClick& side_click, int x, int y, int w, int h, double value);

	void setup_pb_menu_disto(reviru::PushButton& pb);
	void setup_pb_menu_setup(reviru::PushButton& pb);
	void setup_pb_load(reviru::PushButton& pb);
	void setup_pb_save(reviru::PushButton& pb);
	void setup_pb_disto_family(reviru::PushButton& pb);
	void setup_pb_load_success(reviru::PushButton& pb);
	void setup_pb(reviru::PushButton& pb);
	void setup_pb_all(reviru::PushButton& pb);
	void setup_pb_preset(reviru::PushButton& pb, long index);
	void setup_ff(reviru::FlipFlop& ff);
	void setup_ff_mem(reviru::FlipFlop& ff);
	void setup_ff_spec_in(reviru::FlipFlop& ff);
	void setup_ff_spec_out(reviru::FlipFlop& ff);
	void setup_pl_disto(reviru::PicLayer& pl);
	void setup_spin_disto(reviru::Spin& spin);
	void setup_vu_led_preset(reviru::VuMeterLed& led);
	void setup_vu_led_trim(reviru::VuMeterLed& led);
	void setup_vl_band_limit(reviru::VuMeterLed& led);
	void setup_vc(VortiganCtrl& vc);
	void setup_main_reflect(reviru::PictureAdd& pa);
	void setup_tempo_reflect(reviru::PictureAdd& pa);
	void setup_zomi_reflect(reviru::PictureAdd& pa);
	void setup_main_mask(reviru::PicLayer& pl);
	void setup_main_mask(reviru::PictureMultiply& pm);

private:
	// The host's automation marks: entry 1 "tl_02_1", entry 2 "tl_02_0", entry 0 empty and
	// shown; the picture point (x, y) from the mark's hot point falls on the control's origin.
	void setup_top_layer(reviru::ControlInterface& control, int x, int y);
	void setup_push_button(reviru::PushButton& pb, char const* const* name_arr, int nbr_frames, int w, int h,
	                       double transition_time);
	void setup_flip_flop(reviru::FlipFlop& ff, char const* const* name_arr, int nbr_frames, int w, int h);
	// Picture index of the frame "base" followed by the suffix, -1 when not loaded.
	long find_frame0(char const* base, char const* fmt) const;
};
