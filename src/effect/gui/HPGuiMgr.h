// The editor's side of the hidden parameters (Cordovan's mode, MIDI channel, octave offset,
// sensitivity and morph time, and the two spectrum switches): one hidden meta-control per
// hidden parameter, through which a change made elsewhere shows on its control.
//
// Threads: the controls belong to the editor thread (the thread that runs init). A change
// reported on that thread shows at once. A change reported on any other thread (the audio
// object's main manager may be written there) only marks the parameter, without allocating or
// locking; the editor's timer, whose client this manager is, then shows the parameter's value
// as it is at that tick.
#pragma once

#include "effect/gui/GuiPart.h"
#include "lib/reviru/MessageHandlerInterface.h"
#include "lib/rizi/HPInterfaces.h"
#include "lib/rizi/gui/HPMetaControl.h"

#include <atomic>
#include <thread>

namespace rizi {
class HPMainMgr;
}

class HPGuiMgr : public rizi::HPGuiMgrInterface, public GuiPart, public reviru::MessageHandlerInterface {
public:
	enum { NBR_PARAM = 7 };

	HPGuiMgr() = default;
	~HPGuiMgr() override = default;

	// Keeps the audio object's main manager, sizes the list and joins the editor's timer.
	// Throws std::bad_cast when the editor's audio object is not a VortiganDsp.
	int init(VortiganGuiInterface& gui);

	// rizi::HPGuiMgrInterface
	// A connected control shows the value (tag 0); nothing is sent back. Indexes outside the
	// list are ignored.
	void set_param(int index, float val_norm) override;
	int get_nbr_param() override { return NBR_PARAM; }
	rizi::NormalizedParamInterface& use_param_ref(int index) override;
	const rizi::NormalizedParamInterface& use_param_ref(int index) const override;

	// The preset and effect panels connect their controls into it.
	rizi::HPMetaControlList& use_hp_mcl() { return _hp_mcl; }

	// Editor thread: shows what other threads reported since the last call.
	void apply_pending();
	// Editor thread: shows every hidden parameter's current value (the editor just built).
	void show_all();
	// reviru::MessageHandlerInterface: every timer tick applies the pending changes.
	int send_message(reviru::MessageInterface& msg) override;

	bool is_editor_thread() const;
	bool has_pending(int index) const;

private:
	void show(int index, float val_norm);

	rizi::HPMainMgr* _main_mgr_ptr = nullptr;
	rizi::HPMetaControlList _hp_mcl;
	std::thread::id _editor_thread_id;
	std::atomic<bool> _pending_arr[NBR_PARAM] = {};
};
