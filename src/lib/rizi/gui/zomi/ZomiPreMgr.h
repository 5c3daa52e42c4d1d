// The editor's side of the Cordovan preset panel: its own copy of the n preset slots, the
// listeners of the panel's controls (n slot buttons, the memory flip-flop, All, Load, Save),
// the glide of a recall and the bank-file dialogs.
//
// Every change the editor makes to its copy (a store, a loaded file, the factory bank at
// init) goes whole to the audio object through the host's update_dsp_bank; a bank coming from
// the host or the audio side replaces the copy through set_bank_from_dsp and is not sent
// back. Editor thread only.
//
// Order: constructor, init, then set_gui_transition_time / set_bank_dir /
// register_load_bank_success_listener, control events and set_bank_from_dsp in any order,
// restore, destructor.
#pragma once

#include "lib/basic/DynArray.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/gui/PresetGuiInterpolator.h"
#include "lib/rizi/gui/PresetStLdData.h"
#include "lib/rizi/gui/PresetStLdMgr.h"
#include "lib/rizi/gui/ProgStLdInterface.h"
#include "lib/rizi/gui/zomi/ZomiPreListener.h"
#include "lib/sys/FileSelector.h"

namespace reviru {
class ControlInterface;
class FlipFlop;
class PushButton;
}  // namespace reviru

namespace rizi {

class GuiInterface;
class LoadBankSuccessListener;
class ZomiLedMgrInterface;

class ZomiPreMgr {
public:
	// The name of the factory bank resource (type "QVPB") the panel loads at init.
	static const char* const BANK_RESOURCE_TYPE_0;

	explicit ZomiPreMgr(int nbr_presets);
	virtual ~ZomiPreMgr() = default;
	ZomiPreMgr(const ZomiPreMgr&) = delete;
	ZomiPreMgr& operator=(const ZomiPreMgr&) = delete;

	// preset_btn_arr holds n slot buttons (push buttons). Every reference stays in use for
	// the manager's life. rsc_name_0 may be null (no factory bank). Returns 0, -1 when the
	// bank resource gave no data, or the bank loader's code; on failure the panel keeps n
	// empty programs and nothing goes to the host.
	int init(GuiInterface& gui, ProgStLdInterface* prog_stld_ptr, reviru::ControlInterface* const preset_btn_arr[],
	         reviru::FlipFlop& mem_ff, reviru::PushButton& all_btn, reviru::PushButton& load_btn,
	         reviru::PushButton& save_btn, ZomiLedMgrInterface& led_mgr, const char* rsc_name_0);

	// Seconds of the glide of a recall.
	void set_gui_transition_time(float t) { _data.set_transition_time(t); }
	// The folder in which the Load and Save dialogs open (the chosen file's name is kept).
	void set_bank_dir(const char* dir_0);
	// Copies the programs both banks hold into the panel's bank; nothing is sent.
	void set_bank_from_dsp(const BankManager& bank);
	// set_bank_from_dsp, then the panel's bank to the host.
	void set_bank(const BankManager& bank);
	void register_load_bank_success_listener(LoadBankSuccessListener& listener);
	int get_nbr_presets() const { return _data.get_nbr_presets(); }
	// Stops a running glide.
	void restore();

	const BankManager& use_bank() const { return _bank; }
	const PresetStLdData& use_data() const { return _data; }
	sys::FileSelector& use_file_selector() { return _file_selector; }
	PresetGuiInterpolator& use_interpolator() { return _interpolator; }
	ZomiPreListenerToolkit& use_toolkit() { return _toolkit; }
	ProgStLdInterface* use_prog_stld() const { return _prog_stld_ptr; }

private:
	int load_factory_bank(const char* rsc_name_0);

	GuiInterface* _gui_ptr = nullptr;
	PresetStLdData _data;
	PresetStLdMgr _stld_mgr;
	ZomiPreListenerToolkit _toolkit;
	ProgStLdInterface* _prog_stld_ptr = nullptr;
	ProgStLdDefault _prog_stld_default;
	sys::FileSelector _file_selector;
	PresetGuiInterpolator _interpolator;
	BankManager _bank;
	ZomiPreListenerMem _mem_listener;
	ZomiPreListenerAll _all_listener;
	basic::DynArray<ZomiPreListenerNum> _num_listener_arr;
	ZomiPreListenerLoad _load_listener;
	ZomiPreListenerSave _save_listener;
};

}  // namespace rizi
