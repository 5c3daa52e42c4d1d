// A knob with its select ring (the picture around the knob and its side-click zones), its
// listener, its parameter manager and its parameter number, as the effect panel binds and lays
// them out. Built in member order, destroyed in reverse; the number is -1 until bound.
#pragma once

template <class L, class C, class S, class M>
class CtrlSelBundle {
public:
	typedef C Control;
	typedef S Selection;
	typedef L Listener;
	typedef M Manager;

	CtrlSelBundle() = default;
	CtrlSelBundle(const CtrlSelBundle&) = delete;
	CtrlSelBundle& operator=(const CtrlSelBundle&) = delete;

	C _control;
	S _selection;
	L _listener;
	M _mgr;
	int _param_index = -1;
};
