// The "High Quality" menu entry: each choice flips the processor's fourfold oversampling and
// the entry's check mark follows.
#pragma once

#include "lib/reviru/MenuListenerInterface.h"

class VortiganDsp;

class ListenerOversample : public reviru::MenuListenerInterface {
public:
	ListenerOversample() = default;

	void init(VortiganDsp& dsp) { _dsp_ptr = &dsp; }
	void restore() { _dsp_ptr = nullptr; }
	VortiganDsp* use_dsp() const { return _dsp_ptr; }

protected:
	int do_act() override;

private:
	VortiganDsp* _dsp_ptr = nullptr;
};
