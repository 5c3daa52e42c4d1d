// Fades the knobs of a band's distortion section that the current distortion type does not
// use: a faded knob stays fully usable and is drawn at a quarter of its opacity. The band
// manager asks the distortion engine's capability table after every type change and sets the
// mask; every change repaints the three knobs.
//
// Editor thread only.
#pragma once

#include "effect/gui/AlphaCtrlInterface.h"
#include "lib/basic/DynArray.h"
#include "lib/basic/SharedPtr.h"

namespace reviru {
class PotInterface;
}

class DistoAlphaMgr {
public:
	// In the editor: 0 the Disto Gain knob, 1 Disto Bias, 2 Disto Alteration.
	enum CtrlOffset {
		CtrlOffset_GAIN = 0,
		CtrlOffset_BIAS,
		CtrlOffset_ALTERATION,

		CtrlOffset_NBR_ELT
	};

	static constexpr float FADED_OPACITY = 0.25f;

	DistoAlphaMgr() = default;
	virtual ~DistoAlphaMgr() = default;
	DistoAlphaMgr(const DistoAlphaMgr&) = delete;
	DistoAlphaMgr& operator=(const DistoAlphaMgr&) = delete;

	// The three knobs, wrapped, as controls 0, 1, 2. No repaint.
	void init(reviru::PotInterface& c0, reviru::PotInterface& c1, reviru::PotInterface& c2);
	// Sets or clears the fading of control index, then repaints all three.
	void set_ctrl_transparent(CtrlOffset index, bool faded_flag);
	// Every control gets the opacity of its bit and asks for a repaint; missing controls
	// (before init, after restore) are skipped.
	void update_display();
	// Lets the wrappers go.
	void restore();
	// Kept for callers that switch a band's distortion off; it changes nothing.
	void set_disto_activity(bool /*flag*/) {}

	bool is_ctrl_transparent(CtrlOffset index) const { return (_mask & (1 << index)) != 0; }
	int get_nbr_ctrl() const { return int(_ctrl_arr.size()); }

private:
	basic::DynArray<basic::SharedPtr<AlphaCtrlInterface>> _ctrl_arr;
	int _mask = 0;
};
