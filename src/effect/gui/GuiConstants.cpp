#include "effect/gui/GuiConstants.h"

#include "lib/basic/fnc.h"

const int GuiConstants::W_TOTAL = 736;
const int GuiConstants::H_TOTAL = 617;
const float GuiConstants::_band_width = 133.4f;
const long GuiConstants::GREY_FONT_COLOR = 0x202020;
const long GuiConstants::RED_FONT_COLOR = 0xFF2A2B;
const long GuiConstants::DEFAULT_FONT = 0;

// By parameter index: globals 0-15, feedback 16 + 4b + k, band parameters 32 + 17b + k. The band
// columns step by about 133.4; a few band-2 entries lie a pixel further right and stay so.
const reviru::Coord2D GuiConstants::_param_ctrl_pos_arr[NBR_PARAM_CTRL] = {
	{0, 0},  // 0 Tempo (placed by the tempo panel)
	{137, 99},  // 1 Bypass
	{710, 163},  // 2 Dry/Wet mix
	{707, 122},  // 3 Master Vol
	{23, 122},  // 4 Input trim
	{137, 182},  // 5 Stereo link
	{594, 140},  // 6 Tone Freq
	{594, 173},  // 7 Tone Shape
	{132, 140},  // 8 Pre Disto
	{-100, -100},  // 9 reserved
	{-100, -100},  // 10 reserved
	{-100, -100},  // 11 reserved
	{-100, -100},  // 12 reserved
	{231, 256},  // 13 split frequency 1
	{364, 256},  // 14 split frequency 2
	{497, 256},  // 15 split frequency 3
	{166, 476},  // 16 band 0 feedback amount
	{156, 499},  // 17 band 0 feedback frequency
	{180, 499},  // 18 band 0 feedback spread
	{-100, -100},  // 19 band 0 feedback reserved
	{299, 476},  // 20 band 1 feedback amount
	{289, 499},  // 21 band 1 feedback frequency
	{313, 499},  // 22 band 1 feedback spread
	{-100, -100},  // 23 band 1 feedback reserved
	{432, 476},  // 24 band 2 feedback amount
	{422, 499},  // 25 band 2 feedback frequency
	{446, 499},  // 26 band 2 feedback spread
	{-100, -100},  // 27 band 2 feedback reserved
	{566, 476},  // 28 band 3 feedback amount
	{556, 499},  // 29 band 3 feedback frequency
	{580, 499},  // 30 band 3 feedback spread
	{-100, -100},  // 31 band 3 feedback reserved
	{161, 295},  // 32 band 0 Shape
	{157, 332},  // 33 band 0 Body
	{150, 376},  // 34 band 0 distortion gain
	{190, 437},  // 35 band 0 distortion type
	{153, 458},  // 36 band 0 distortion bias
	{132, 420},  // 37 band 0 distortion alteration
	{132, 309},  // 38 band 0 gate threshold
	{132, 329},  // 39 band 0 gate attack
	{132, 349},  // 40 band 0 gate release
	{132, 369},  // 41 band 0 gate amount
	{166, 515},  // 42 band 0 Pan
	{118, 497},  // 43 band 0 Volume
	{135, 557},  // 44 band 0 band dry/wet
	{187, 523},  // 45 band 0 Mid Side mode
	{135, 523},  // 46 band 0 Solo
	{135, 540},  // 47 band 0 Mute
	{-100, -100},  // 48 band 0 reserved
	{294, 295},  // 49 band 1 Shape
	{290, 332},  // 50 band 1 Body
	{283, 376},  // 51 band 1 distortion gain
	{323, 437},  // 52 band 1 distortion type
	{286, 458},  // 53 band 1 distortion bias
	{265, 420},  // 54 band 1 distortion alteration
	{265, 309},  // 55 band 1 gate threshold
	{265, 329},  // 56 band 1 gate attack
	{265, 349},  // 57 band 1 gate release
	{265, 369},  // 58 band 1 gate amount
	{299, 515},  // 59 band 1 Pan
	{251, 497},  // 60 band 1 Volume
	{268, 557},  // 61 band 1 band dry/wet
	{320, 523},  // 62 band 1 Mid Side mode
	{268, 523},  // 63 band 1 Solo
	{268, 540},  // 64 band 1 Mute
	{-100, -100},  // 65 band 1 reserved
	{427, 295},  // 66 band 2 Shape
	{423, 332},  // 67 band 2 Body
	{416, 376},  // 68 band 2 distortion gain
	{456, 437},  // 69 band 2 distortion type
	{419, 458},  // 70 band 2 distortion bias
	{398, 420},  // 71 band 2 distortion alteration
	{398, 309},  // 72 band 2 gate threshold
	{398, 329},  // 73 band 2 gate attack
	{398, 349},  // 74 band 2 gate release
	{398, 369},  // 75 band 2 gate amount
	{432, 515},  // 76 band 2 Pan
	{385, 497},  // 77 band 2 Volume
	{401, 557},  // 78 band 2 band dry/wet
	{455, 523},  // 79 band 2 Mid Side mode
	{402, 523},  // 80 band 2 Solo
	{402, 540},  // 81 band 2 Mute
	{-100, -100},  // 82 band 2 reserved
	{561, 295},  // 83 band 3 Shape
	{557, 332},  // 84 band 3 Body
	{550, 376},  // 85 band 3 distortion gain
	{590, 437},  // 86 band 3 distortion type
	{553, 458},  // 87 band 3 distortion bias
	{532, 420},  // 88 band 3 distortion alteration
	{532, 309},  // 89 band 3 gate threshold
	{532, 329},  // 90 band 3 gate attack
	{532, 349},  // 91 band 3 gate release
	{532, 369},  // 92 band 3 gate amount
	{566, 515},  // 93 band 3 Pan
	{518, 497},  // 94 band 3 Volume
	{535, 557},  // 95 band 3 band dry/wet
	{587, 523},  // 96 band 3 Mid Side mode
	{535, 523},  // 97 band 3 Solo
	{535, 540},  // 98 band 3 Mute
	{-100, -100},  // 99 band 3 reserved
};

// Cordovan mode, MIDI channel, octave offset, sensitivity, morph time, and two unused entries
// (the spectrum switches take their places from the misc table).
const reviru::Coord2D GuiConstants::_hidden_param_ctrl_pos_arr[NBR_HIDDEN_PARAM_CTRL] = {
	{667, 52},
	{-100, -100},
	{-100, -100},
	{-100, -100},
	{616, 52},
	{0, 0},
	{0, 0},
};

const reviru::Coord2D GuiConstants::_misc_ctrl_pos_arr[MiscCtrl_NBR_ELT] = {
	{137, 51},  // setup button
	{115, 69},  // manual tempo spin
	{120, 50},  // unused
	{183, 55},  // band and spectrum display
	{183, 55},  // display mask
	{183, 57},  // display reflection
	{126, 74},  // tempo reflection
	{594, 72},  // preset panel reflection
	{524, 59},  // input spectrum switch
	{544, 59},  // output spectrum switch
	{21, 111},  // input level LEDs 1, 2, 3
	{30, 111},
	{39, 111},
	{700, 109},  // output level meter
	{641, 86},  // preset Load
	{591, 86},  // preset load-success flash
	{657, 86},  // preset Save
	{594, 86},  // preset memory switch
	{612, 86},  // preset "All"
	{593, 114},  // preset slots 0-11: naturals on y = 114, sharps on y = 103
	{599, 103},
	{605, 114},
	{611, 103},
	{617, 114},
	{629, 114},
	{635, 103},
	{641, 114},
	{647, 103},
	{653, 114},
	{659, 103},
	{665, 114},
	{0, 0},  // unused
};

const reviru::Coord2D GuiConstants::_misc_tb_pos_arr[MiscTb_NBR_ELT] = {
	{197, 62},
	{267, 62},
	{378, 62},
	{263, 188},
	{592, 74},
	{607, 74},
	{637, 74},
	{124, 75},
};

const reviru::Coord2D GuiConstants::_misc_tb_size_arr[MiscTb_NBR_ELT] = {
	{110, 12},
	{108, 12},
	{25, 12},
	{200, 12},
	{85, 12},
	{30, 12},
	{40, 12},
	{40, 12},
};

const reviru::Coord2D GuiConstants::_misc_ctrl_band_pos_arr[MiscCtrlBand_NBR_ELT] = {
	{159, 274},  // level meter
	{211, 325},  // dynamics meter
	{206, 319},  // limiter LED
	{157, 449},  // distortion type menu button
	{157, 437},  // distortion type picture
	{157, 437},  // distortion family buttons 1, 2, 3
	{168, 437},
	{179, 437},
};

reviru::Coord2D GuiConstants::get_param_ctrl_pos(long index)
{
	return _param_ctrl_pos_arr[index];
}

reviru::Coord2D GuiConstants::get_hidden_param_ctr_pos(long index)
{
	return _hidden_param_ctrl_pos_arr[index];
}

reviru::Coord2D GuiConstants::get_misc_ctrl_pos(MiscCtrl index)
{
	return _misc_ctrl_pos_arr[index];
}

reviru::Coord2D GuiConstants::get_misc_tb_pos(MiscTb index)
{
	return _misc_tb_pos_arr[index];
}

reviru::Rect GuiConstants::get_misc_tb_size(MiscTb index)
{
	return reviru::Rect(0, 0, _misc_tb_size_arr[index].x, _misc_tb_size_arr[index].y);
}

reviru::Coord2D GuiConstants::get_misc_ctrl_band_pos(MiscCtrlBand index, long band)
{
	const reviru::Coord2D& p = _misc_ctrl_band_pos_arr[index];
	return reviru::Coord2D(p.x + basic::round_int(double(band) * 133.4), p.y);
}
