// A parameter control with its listener and its panel manager, as the editor lays them out;
// the editor fills the parameter index and connects the control to the meta-control of that
// index. Built in member order, destroyed in reverse.
#pragma once

namespace rizi {

template <class C, class M, class L>
class CtrlBundle {
public:
	typedef C Control;
	typedef M Manager;
	typedef L Listener;

	CtrlBundle() = default;
	CtrlBundle(const CtrlBundle&) = delete;
	CtrlBundle& operator=(const CtrlBundle&) = delete;

	C _control;
	L _listener;
	M _mgr;
	int _param_index = -1;
};

}  // namespace rizi
