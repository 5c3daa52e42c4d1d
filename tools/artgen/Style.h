// The artwork's palette and the knob geometry shared by the drawers.
#pragma once

#include "Canvas.h"

namespace artgen {
namespace style {

inline Rgb panel() { return rgb(0x1f2228); }
inline Rgb panel_hi() { return rgb(0x2a2e35); }
inline Rgb panel_lo() { return rgb(0x16181c); }
inline Rgb recess() { return rgb(0x101114); }
inline Rgb lcd() { return rgb(0x0c0a0a); }
inline Rgb line() { return rgb(0x34383f); }
inline Rgb label() { return rgb(0x9aa1ab); }
inline Rgb label_dim() { return rgb(0x6b717a); }
inline Rgb title() { return rgb(0xd6dae0); }
inline Rgb accent() { return rgb(0xff4a2e); }
inline Rgb accent_hot() { return rgb(0xff9a5c); }
inline Rgb accent_dark() { return rgb(0x5a1a12); }
inline Rgb led_off() { return rgb(0x2a1412); }
inline Rgb text_red() { return rgb(0xff2a2b); }

}  // namespace style
}  // namespace artgen
