/*
 * Turns presses on the preset panel's buttons into recalls, stores and bank-file transfers. The
 * listeners find one another through the shared toolkit, so a slot press can ask the memory
 * flip-flop for the mode, act on it and put the flip-flop back to recall. The mode has no variable
 * of its own: it is read from the flip-flop's value. The push buttons' top-picture flag is the
 * other shared state: a store from a button raises it, a successful bank load or save lowers it.
 * The toolkit must hold the store and load manager and the panel data before the first event; the
 * listener links and the LED manager may be missing.
 */
#include "lib/rizi/gui/zomi/ZomiPreListener.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/BankManager.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/rizi/gui/PresetGuiInterpolator.h"
#include "lib/rizi/gui/PresetStLdData.h"
#include "lib/rizi/gui/PresetStLdMgr.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"
#include "lib/sys/FileOp.h"
#include "lib/sys/FileSelector.h"
#include "lib/sys/SimpleMessageBox.h"

#include <cstdio>
#include <typeinfo>

namespace rizi {

std::string zomi_make_error_text(const char* msg_0, const std::string& path, int code)
{
	// Only the code goes through a format: a path may hold any character, '%' included.
	char code_0[64];
	// The fixed part takes 7 characters and a 32-bit code at most 11, so 64 bytes hold the text
	// and its terminator without truncation.
	std::snprintf(code_0, sizeof(code_0), "\n\nCode %d", code);
	return std::string(msg_0) + path + code_0;
}

namespace {

// A dialog answer the selector could not use (a folder that does not exist, a path too long to
// carry): the chosen path and what is wrong with it, so that nothing seems to have happened
// silently. True when there was such an answer.
bool zomi_show_refused_answer(const char* msg_0, const sys::FileSelector& selector)
{
	// An empty refused path means the dialog left nothing to explain, so no box appears.
	if (selector.get_refused_path().empty()) {
		return false;
	}
	sys::SimpleMessageBox::ask("Error", std::string(msg_0) + selector.get_refused_path() + "\n\n" + selector.get_problem(),
	                           sys::SimpleMessageBox::Type_OK, 0);
	return true;
}

}  // namespace

// ZomiPreListenerToolkit ---------------------------------------------------------------------

ZomiPreListenerToolkit::ZomiPreListenerToolkit(int nbr_presets)
: _nbr_presets(nbr_presets)
{
	// A count of zero or less leaves the array empty, and use_number_listener then returns null
	// for any index. Otherwise the entries start as null, which is how a slot without a listener
	// is told apart.
	if (nbr_presets > 0) {
		_num_arr.resize(nbr_presets);
		for (int i = 0; i < nbr_presets; ++i) {
			_num_arr[i] = nullptr;
		}
	}
}

void ZomiPreListenerToolkit::set_number_listener(int index, ZomiPreListenerNum& l)
{
	if (index >= 0 && index < int(_num_arr.size())) {
		_num_arr[index] = &l;
	}
}

ZomiPreListenerNum* ZomiPreListenerToolkit::use_number_listener(int index) const
{
	if (index < 0 || index >= int(_num_arr.size())) {
		return nullptr;
	}
	return _num_arr[index];
}

// ZomiPreListenerSelBase ---------------------------------------------------------------------

ZomiPreListenerToolkit& ZomiPreListenerSelBase::use_zomi_toolkit()
{
	// A missing toolkit raises the same std::bad_cast as one of the wrong type, so callers have
	// one failure to deal with and may use the returned reference at once.
	PresetListenerToolkitBase* tk_ptr = use_toolkit();
	if (tk_ptr == nullptr) {
		throw std::bad_cast();
	}
	return dynamic_cast<ZomiPreListenerToolkit&>(*tk_ptr);
}

void ZomiPreListenerSelBase::set_ctrls_top_pic(bool flag)
{
	ZomiPreListenerToolkit& tk = use_zomi_toolkit();
	// Slots without a listener or without a control are skipped. A control that is there must be a
	// push button, as the reference cast throws std::bad_cast for another kind.
	for (int i = 0; i < tk.get_nbr_presets(); ++i) {
		ZomiPreListenerNum* num_ptr = tk.use_number_listener(i);
		if (num_ptr != nullptr && num_ptr->use_ci() != nullptr) {
			dynamic_cast<reviru::PushButton&>(*num_ptr->use_ci()).show_top_pic(flag);
		}
	}
	ZomiPreListenerSave* save_ptr = tk.use_save_listener();
	if (save_ptr != nullptr && save_ptr->use_ci() != nullptr) {
		dynamic_cast<reviru::PushButton&>(*save_ptr->use_ci()).show_top_pic(flag);
	}
}

void ZomiPreListenerSelBase::do_load_interpolate(int n)
{
	ZomiPreListenerToolkit& tk = use_zomi_toolkit();
	PresetStLdMgr& mgr = *tk.use_stld_mgr();
	// The range test must precede the bank access below. With 8 programs, n from 0 to 7 passes; -1
	// and 8 leave the running glide and the LEDs untouched.
	const BankManager* bank_ptr = mgr.use_bank_man();
	if (bank_ptr == nullptr || n < 0 || n >= bank_ptr->get_nbr_prog()) {
		return;
	}
	// A slot without values would send the audio object a program without its extra bytes
	// and under the name "Default", and move nothing: leave everything as it is.
	if ((*bank_ptr)[n].get_nbr_param() <= 0) {
		return;
	}

	const float transition_time = tk.use_stld_data()->get_transition_time();
	PresetGuiInterpolator& interp = *mgr.use_interpolator();
	// The running glide ends only once the slot is known to be usable, so a press on an empty slot
	// does not interrupt it. It ends before the new program is fetched and the next glide starts.
	interp.stop_interpolation();
	ProgramSlot prog;
	mgr.load(n, prog);
	if (tk.use_led_mgr() != nullptr) {
		tk.use_led_mgr()->reset_async(n);
	}
	interp.start_interpolation(prog, transition_time);
}

void ZomiPreListenerSelBase::do_store(int n)
{
	ZomiPreListenerToolkit& tk = use_zomi_toolkit();
	PresetStLdMgr& mgr = *tk.use_stld_mgr();
	const BankManager* bank_ptr = mgr.use_bank_man();
	if (bank_ptr == nullptr || n < 0 || n >= bank_ptr->get_nbr_prog()) {
		return;
	}
	// The slot receives a full program taken from the manager at this moment, not the one last
	// recalled, so edits made since the recall are stored too.
	ProgramSlot prog;
	mgr.get_cur_program(prog);
	mgr.store(n, prog, true);
	if (tk.use_led_mgr() != nullptr) {
		tk.use_led_mgr()->reset_async(n);
	}
}

// ZomiPreListenerNum -------------------------------------------------------------------------

void ZomiPreListenerNum::send_custom_event(long id, void* /*data_ptr*/)
{
	// The number is -1 until set_number is called, so a button not yet tied to a slot does
	// nothing.
	if (id != 0 || _number < 0) {
		return;
	}
	ZomiPreListenerToolkit& tk = use_zomi_toolkit();
	ZomiPreListenerMem* mem_ptr = tk.use_mem_listener();
	// Without a memory listener there is no store mode, and a press is a recall. Overwriting a
	// slot therefore needs the flip-flop to stand explicitly at store.
	if (mem_ptr == nullptr || mem_ptr->get_action_type() != ZomiPreListenerMem::Type_STORE) {
		load_interpolate(_number);
	} else {
		store(_number);
		// Store mode lasts for one slot: the next press recalls again unless the flip-flop is set
		// anew.
		mem_ptr->set_action_type(ZomiPreListenerMem::Type_RECALL);
		if (use_ci() != nullptr) {
			dynamic_cast<reviru::PushButton&>(*use_ci()).show_top_pic(true);
		}
		ZomiPreListenerSave* save_ptr = tk.use_save_listener();
		if (save_ptr != nullptr && save_ptr->use_ci() != nullptr) {
			dynamic_cast<reviru::PushButton&>(*save_ptr->use_ci()).show_top_pic(true);
		}
	}
	tk.use_stld_data()->set_cur_preset_nbr(_number);
}

// ZomiPreListenerMem -------------------------------------------------------------------------

void ZomiPreListenerMem::set_action_type(Type type)
{
	// The control's value is the mode itself. With no control attached the request is dropped and
	// get_action_type keeps answering recall.
	if (use_ci() != nullptr) {
		use_ci()->set_val_user((type == Type_STORE) ? 1.0 : 0.0, 200);
	}
}

ZomiPreListenerMem::Type ZomiPreListenerMem::get_action_type() const
{
	if (use_ci() != nullptr && use_ci()->get_val() >= 0.5) {
		return Type_STORE;
	}
	return Type_RECALL;
}

double ZomiPreListenerMem::change_num_val_user(double value, int /*tag*/)
{
	// From the value the flip-flop takes, so that asking for the mode it already has keeps
	// All as it should be (a press toggles, so this is the opposite of the old value).
	ZomiPreListenerAll* all_ptr = use_zomi_toolkit().use_all_listener();
	// The 0.5 threshold matches get_action_type, so the All button and the slot buttons agree on
	// the mode: 0.5 enables All, 0.49 disables it.
	if (all_ptr != nullptr) {
		all_ptr->show_ci(value >= 0.5);
	}
	return value;
}

// ZomiPreListenerAll -------------------------------------------------------------------------

void ZomiPreListenerAll::show_ci(bool flag)
{
	reviru::ControlInterface* ctrl_ptr = use_ci();
	if (ctrl_ptr == nullptr) {
		return;
	}
	if (flag) {
		ctrl_ptr->enable();
	} else {
		ctrl_ptr->disable();
	}
	ctrl_ptr->refresh_display();
}

void ZomiPreListenerAll::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 0) {
		return;
	}
	const int answer = sys::SimpleMessageBox::ask("Warning", "This will overwrite the whole meta-patch.\nAre you sure?",
	                                              sys::SimpleMessageBox::Type_OK_CANCEL, 1);
	// Answer 0 is the OK button; any other answer leaves the slots alone.
	if (answer == 0) {
		for (int i = 0; i < _nbr_presets; ++i) {
			store(i);
		}
		// Every slot now differs from the last file written or read, so all the slot buttons and
		// Save are flagged in one go.
		set_ctrls_top_pic(true);
	}
	ZomiPreListenerMem* mem_ptr = use_zomi_toolkit().use_mem_listener();
	if (mem_ptr != nullptr) {
		mem_ptr->set_action_type(ZomiPreListenerMem::Type_RECALL);
	}
}

// ZomiPreListenerLoad ------------------------------------------------------------------------

void ZomiPreListenerLoad::init(HostGuiInterface& host, BankConverterInterface* converter_ptr)
{
	_host_ptr = &host;
	_converter_ptr = converter_ptr;
}

void ZomiPreListenerLoad::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 0) {
		return;
	}
	// ZomiPreMgr gives Load and Save the same selector, so both set their own title before opening
	// it; otherwise the other's title would show.
	_selector.set_title("Load preset bank");
	const int ret_sel = _selector.select_file_for_opening();
	if (ret_sel != 0) {
		// Only -1 can carry a refused path worth reporting. Other non-zero results end the action
		// without a box.
		if (ret_sel == -1) {
			zomi_show_refused_answer("Can't load bank file\n", _selector);
		}
		return;
	}
	const std::string path = _selector.get_filename();
	const int ret = QvpbFileOp::load_bank(path.c_str(), _bank, _converter_ptr, true);
	if (ret != 0) {
		sys::SimpleMessageBox::ask("Error", zomi_make_error_text("Can't load bank file\n", path, ret),
		                           sys::SimpleMessageBox::Type_OK, 0);
		return;
	}
	// These steps run only after a successful load: the host gets the bank first and the success
	// listener is told last, when the panel, the host and the flags already reflect the new file.
	if (_host_ptr != nullptr) {
		_host_ptr->update_dsp_bank(_bank);
	}
	// The bank now matches the file, so no slot has a store waiting to be saved.
	set_ctrls_top_pic(false);
	if (_success_ptr != nullptr) {
		_success_ptr->notify_load_bank_success();
	}
}

// ZomiPreListenerSave ------------------------------------------------------------------------

void ZomiPreListenerSave::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 0) {
		return;
	}
	_selector.set_title("Save preset bank");
	const int ret_sel = _selector.select_file_for_saving();
	if (ret_sel != 0) {
		if (ret_sel == -1) {
			zomi_show_refused_answer("Can't save bank file\n", _selector);
		}
		return;
	}
	const std::string path = _selector.get_filename();
	// The question comes before anything is written, so a cancel here leaves the existing file and
	// the flags as they were.
	if (sys::FileOp::is_existing(path)) {
		const int answer = sys::SimpleMessageBox::ask("Conflict", path + "\nalready exists. Overwrite ?",
		                                              sys::SimpleMessageBox::Type_OK_CANCEL, 1);
		if (answer != 0) {
			return;
		}
	}
	const int ret = QvpbFileOp::save_bank(path.c_str(), _bank);
	if (ret == 0) {
		// The flags are lowered on success only. After a failed save they stay up, and the slots
		// stored since the last file remain visible.
		set_ctrls_top_pic(false);
	} else {
		sys::SimpleMessageBox::ask("Error", zomi_make_error_text("Can't save bank file\n", path, ret),
		                           sys::SimpleMessageBox::Type_OK, 0);
	}
}

}  // namespace rizi
