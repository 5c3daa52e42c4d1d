// The editor's static layout: window size, band spacing, text colours, the font index, and the
// positions of every control relative to the editor's control tree (which the editor places at
// (-8, -9) in the window). A position of (-100, -100) keeps a bound control outside the window.
#pragma once

#include "lib/reviru/Coord2D.h"
#include "lib/reviru/Rect.h"

class GuiConstants {
public:
	enum MiscCtrl {
		MiscCtrl_SETUP = 0,
		MiscCtrl_TEMPO_SPIN,
		MiscCtrl_UNUSED_2,
		MiscCtrl_DISPLAY,
		MiscCtrl_DISPLAY_MASK,
		MiscCtrl_DISPLAY_REFLECT,
		MiscCtrl_TEMPO_REFLECT,
		MiscCtrl_PRESET_REFLECT,
		MiscCtrl_SPECTRUM_IN,
		MiscCtrl_SPECTRUM_OUT,
		MiscCtrl_INPUT_LED_1,
		MiscCtrl_INPUT_LED_2,
		MiscCtrl_INPUT_LED_3,
		MiscCtrl_OUTPUT_METER,
		MiscCtrl_PRESET_LOAD,
		MiscCtrl_PRESET_LOAD_SUCCESS,
		MiscCtrl_PRESET_SAVE,
		MiscCtrl_PRESET_MEM,
		MiscCtrl_PRESET_ALL,
		MiscCtrl_PRESET_SLOT_0,  // slot k at MiscCtrl_PRESET_SLOT_0 + k, k = 0..11
		MiscCtrl_UNUSED_31 = MiscCtrl_PRESET_SLOT_0 + 12,

		MiscCtrl_NBR_ELT
	};

	enum MiscTb {
		MiscTb_PARAM_NAME = 0,
		MiscTb_PARAM_VAL,
		MiscTb_PARAM_UNIT,
		MiscTb_UNUSED_3,
		MiscTb_PRESET_MODE,
		MiscTb_PRESET_TIME_VAL,
		MiscTb_PRESET_TIME_UNIT,
		MiscTb_TEMPO,

		MiscTb_NBR_ELT
	};

	enum MiscCtrlBand {
		MiscCtrlBand_LEVEL_METER = 0,
		MiscCtrlBand_DYN_METER,
		MiscCtrlBand_LIMITER_LED,
		MiscCtrlBand_TYPE_MENU,
		MiscCtrlBand_TYPE_PIC,
		MiscCtrlBand_FAMILY_1,
		MiscCtrlBand_FAMILY_2,
		MiscCtrlBand_FAMILY_3,

		MiscCtrlBand_NBR_ELT
	};

	enum { NBR_PARAM_CTRL = 100,
		   NBR_HIDDEN_PARAM_CTRL = 7 };

	static const int W_TOTAL;
	static const int H_TOTAL;
	static const float _band_width;
	static const long GREY_FONT_COLOR;
	static const long RED_FONT_COLOR;
	static const long DEFAULT_FONT;

	static const reviru::Coord2D _param_ctrl_pos_arr[NBR_PARAM_CTRL];
	static const reviru::Coord2D _hidden_param_ctrl_pos_arr[NBR_HIDDEN_PARAM_CTRL];
	static const reviru::Coord2D _misc_ctrl_pos_arr[MiscCtrl_NBR_ELT];
	static const reviru::Coord2D _misc_tb_pos_arr[MiscTb_NBR_ELT];
	static const reviru::Coord2D _misc_tb_size_arr[MiscTb_NBR_ELT];
	static const reviru::Coord2D _misc_ctrl_band_pos_arr[MiscCtrlBand_NBR_ELT];

	// No index is checked: callers pass only the indices of the tables.
	static reviru::Coord2D get_param_ctrl_pos(long index);
	static reviru::Coord2D get_hidden_param_ctr_pos(long index);
	static reviru::Coord2D get_misc_ctrl_pos(MiscCtrl index);
	static reviru::Coord2D get_misc_tb_pos(MiscTb index);
	static reviru::Rect get_misc_tb_size(MiscTb index);
	// The band-0 position moved right by band x 133.4, rounded halves up.
	static reviru::Coord2D get_misc_ctrl_band_pos(MiscCtrlBand index, long band);
};
