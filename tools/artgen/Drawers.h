// Drawers of the individual kinds of picture; each paints frame k of n onto a fresh canvas of the
// picture's size. Art.cpp maps the series of the picture table onto them.
#pragma once

#include "Canvas.h"

struct GuiPotInfo;

namespace artgen {

enum class KnobKind { SMALL,
	                  MEDIUM,
	                  LARGE,
	                  HERO };

struct KnobLook {
	KnobKind kind;
	bool bipolar;  // the lit arc starts at the top, not at the left end
	double cx, cy;  // centre in picture coordinates
	double radius;  // outer radius of the value arc
};

void draw_knob(Canvas& c, const KnobLook& look, double value);
void draw_bias(Canvas& c, double value);
void draw_fader(Canvas& c, double value);
void draw_level_meter(Canvas& c, int frame, int nbr_frames);
void draw_dyn_meter(Canvas& c, int frame, int nbr_frames);
void draw_backlight(Canvas& c, bool lit);
void draw_round_switch(Canvas& c, double lit);
void draw_select_outline(Canvas& c, bool strong);
void draw_key(Canvas& c, double lit);
void draw_load_flash(Canvas& c, bool lit);
void draw_text_switch(Canvas& c, const char* label, bool on);
void draw_push_label(Canvas& c, const char* label, bool pressed);
void draw_spin_part(Canvas& c, int part, bool pressed);  // part 0 up, 1 handle, 2 down
void draw_type(Canvas& c, int family, int number);
void draw_input_led(Canvas& c);
void draw_auto_mark(Canvas& c, bool write);
void draw_select_ring(Canvas& c, const GuiPotInfo& row, int frame, int nbr_frames);

void draw_screen(Canvas& c, int index);
void draw_screen_mask(Canvas& c);
void draw_matrix(Canvas& c);
void draw_reflection(Canvas& c, double strength);
void draw_background(Canvas& c);

}  // namespace artgen
