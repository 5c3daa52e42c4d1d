// The editor's picture table: every picture name in load order (table position = picture index)
// with its hot point, the series the names form, the font names, and the knob rows with their
// select rings and side-click zones. The editor's resource set-up loads from it and the artwork
// generator draws from it, so names, counts and sizes cannot drift apart.
#pragma once

struct GuiPicRef {
	char const* name;
	int hot_x;
	int hot_y;
};

// Consecutive pictures that belong together: the frames of a knob, a button or a ring, or a
// single picture (one frame).
struct GuiPicSeries {
	char const* name;
	int first;  // picture index of frame 0
	int nbr_frames;
};

// A side-click zone in the select ring's own coordinates (x2 and y2 exclusive) and the value a
// click in it gives its knob.
struct GuiSideClickZone {
	int x1;
	int y1;
	int x2;
	int y2;
	double value;
};

// One knob row: its film strip, box, automation-mark offset and optional select ring.
struct GuiPotInfo {
	char const* base;  // frames are base followed by 00, 01, ...
	int nbr_frames;  // negative: frames used in reverse order
	int box_w;
	int box_h;
	int nbr_sel_frames;  // 0: no select ring
	int tl_off_x;  // top-layer offset, applied negated
	int tl_off_y;
	char const* sel_base;  // ring frames are sel_base followed by _sel00, _sel01, ...
	int sel_w;
	int sel_h;
	int sel_off_x;  // ring position relative to the knob
	int sel_off_y;
	int zone_first;  // first entry in GuiPicTable::_zone_arr
	int nbr_zones;
};

class GuiPicTable {
public:
	enum { NBR_PIC = 1450,
		   NBR_FONT = 1,
		   NBR_SERIES = 61,
		   NBR_POT_TYPE = 26,
		   NBR_ZONE = 71 };

	static const GuiPicRef _pic_ref_arr[NBR_PIC];
	static char const* const _font_name_arr[NBR_FONT];
	static const GuiPicSeries _series_arr[NBR_SERIES];
	static const GuiPotInfo _pot_info_arr[NBR_POT_TYPE];
	static const GuiSideClickZone _zone_arr[NBR_ZONE];

	// Picture index of a name, -1 when the table has no such picture.
	static int find_pic(char const* name);
	// Series index of a series name, -1 when unknown.
	static int find_series(char const* name);
	// Series that holds picture index, -1 outside the table.
	static int find_series_of_pic(int index);
};
