/*
 * Builds the preset panel's object graph and moves whole banks between the panel, the factory
 * resource and the host. The constructor ties the Load and Save listeners to one file selector and
 * one bank; init sizes that bank, links managers, toolkit and listeners, loads the factory bank
 * and attaches the controls last. Incoming banks pass through set_bank_from_dsp, which copies
 * without sending, and the callers that must inform the host do so afterwards.
 */
#include "lib/rizi/gui/zomi/ZomiPreMgr.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/PushButton.h"
#include "lib/rizi/DspInterface.h"
#include "lib/rizi/GuiInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/QvpbFileHeader.h"
#include "lib/rizi/QvpbFileOp.h"
#include "lib/sys/FileOp.h"
#include "lib/sys/sys_mac/ResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace rizi {

const char* const ZomiPreMgr::BANK_RESOURCE_TYPE_0 = "QVPB";

// Load and Save keep references to the selector and the bank, so those two members must stay
// declared before the listeners. A negative count gives an empty listener array.
ZomiPreMgr::ZomiPreMgr(int nbr_presets)
: _data(nbr_presets)
, _toolkit(nbr_presets)
, _all_listener(nbr_presets)
, _num_listener_arr(std::max(nbr_presets, 0))
, _load_listener(_file_selector, _bank)
, _save_listener(_bank, _file_selector)
{
	const std::string ext = QvpbFileHeader::FILE_EXT;
	std::vector<sys::FileSelector::Filter> filter_list;
	filter_list.push_back(sys::FileSelector::Filter{"Quarnel plug-in preset bank (*." + ext + ")", "*." + ext});
	_file_selector.set_filter_list(filter_list);
	_file_selector.set_active_filter(0);
}

int ZomiPreMgr::init(GuiInterface& gui, ProgStLdInterface* prog_stld_ptr,
                     reviru::ControlInterface* const preset_btn_arr[], reviru::FlipFlop& mem_ff,
                     reviru::PushButton& all_btn, reviru::PushButton& load_btn, reviru::PushButton& save_btn,
                     ZomiLedMgrInterface& led_mgr, const char* rsc_name_0)
{
	_gui_ptr = &gui;
	DspInterface& dsp = *gui.get_dsp();
	HostGuiInterface& host = *gui.get_host();

	// After init this pointer is never null: the built-in default stands in when the caller passes
	// none.
	_prog_stld_ptr = (prog_stld_ptr != nullptr) ? prog_stld_ptr : &_prog_stld_default;

	const int nbr_presets = get_nbr_presets();
	// The bank must have its slots before the factory bank is loaded, because set_bank_from_dsp
	// copies no more programs than the panel's bank holds.
	_bank.set_nbr_prog(std::max(nbr_presets, 0));

	// The glide's timer goes through the flip-flop to the window.
	_interpolator.init(dsp, host, mem_ff);

	_stld_mgr.set_bank_man(_bank);
	_stld_mgr.set_dsp(dsp);
	_stld_mgr.set_host(host);
	_stld_mgr.set_interpolator(_interpolator);

	_load_listener.init(host, dsp.get_converter());

	_toolkit.set_stld_data(_data);
	_toolkit.set_stld_mgr(_stld_mgr);
	_toolkit.set_led_mgr(led_mgr);
	_toolkit.set_mem_listener(_mem_listener);
	_toolkit.set_all_listener(_all_listener);
	_toolkit.set_load_listener(_load_listener);
	_toolkit.set_save_listener(_save_listener);
	_mem_listener.set_toolkit(_toolkit);
	_all_listener.set_toolkit(_toolkit);
	_load_listener.set_toolkit(_toolkit);
	_save_listener.set_toolkit(_toolkit);

	for (int i = 0; i < nbr_presets; ++i) {
		_toolkit.set_number_listener(i, _num_listener_arr[i]);
		_num_listener_arr[i].set_toolkit(_toolkit);
		_num_listener_arr[i].set_number(i);
	}

	int ret = 0;
	if (rsc_name_0 != nullptr) {
		ret = load_factory_bank(rsc_name_0);
	}

	// Recalls have no glide time until set_gui_transition_time is called. A time set before init
	// is lost here.
	_data.set_transition_time(0);

	// Controls get their listeners only now, so no event can reach a listener whose toolkit is
	// incomplete. This also happens when the factory bank failed, which leaves a working panel.
	for (int i = 0; i < nbr_presets; ++i) {
		if (preset_btn_arr[i] != nullptr) {
			preset_btn_arr[i]->set_listener(&_num_listener_arr[i]);
		}
	}
	mem_ff.set_listener(&_mem_listener);
	all_btn.set_listener(&_all_listener);
	load_btn.set_listener(&_load_listener);
	save_btn.set_listener(&_save_listener);

	return ret;
}

int ZomiPreMgr::load_factory_bank(const char* rsc_name_0)
{
	void* data_ptr = nullptr;
	int32_t size = 0;
	try {
		sys::ResourceManager::use_instance().get_resource(data_ptr, size, BANK_RESOURCE_TYPE_0, rsc_name_0);
	} catch (const std::exception&) {
		// A bundle without the bank: the editor still opens, with empty slots.
		data_ptr = nullptr;
	}
	if (data_ptr == nullptr || size <= 0) {
		return -1;
	}
	// Loading into a temporary keeps the panel's bank intact on failure and lets the sizes differ:
	// of 12 programs a panel of 8 takes the first 8, and of 4 it takes 4 and keeps its slots 4 to
	// 7.
	BankManager tmp_bank;
	const int ret = QvpbFileOp::load_bank_mem(data_ptr, size, tmp_bank, _gui_ptr->get_dsp()->get_converter(), false);
	if (ret == 0) {
		set_bank_from_dsp(tmp_bank);
		_gui_ptr->get_host()->update_dsp_bank(_bank);
	}
	return ret;
}

void ZomiPreMgr::set_bank_dir(const char* dir_0)
{
	// Only the folder part changes: a chosen "old/a.x" with the folder "new" becomes "new", the
	// delimiter, then "a.x". The folder must not be null.
	const std::string name = sys::FileOp::extract_filename(_file_selector.get_filename());
	_file_selector.set_filename(std::string(dir_0) + sys::FileOp::FILE_DELIMITER + name);
}

void ZomiPreMgr::set_bank_from_dsp(const BankManager& bank)
{
	// Before init the panel's bank is still shorter than n: never past its end.
	const int nbr = std::min({bank.get_nbr_prog(), get_nbr_presets(), _bank.get_nbr_prog()});
	for (int i = 0; i < nbr; ++i) {
		_bank.store(i, bank[i]);
	}
}

void ZomiPreMgr::set_bank(const BankManager& bank)
{
	set_bank_from_dsp(bank);
	// Before init there is no host to tell, and the call ends without sending.
	if (_gui_ptr != nullptr && _gui_ptr->get_host() != nullptr) {
		_gui_ptr->get_host()->update_dsp_bank(_bank);
	}
}

void ZomiPreMgr::register_load_bank_success_listener(LoadBankSuccessListener& listener)
{
	_load_listener.register_load_bank_success_listener(listener);
}

void ZomiPreMgr::restore()
{
	// The glide works with the flip-flop, audio object and host given to init, so this must run
	// while they still exist.
	_interpolator.stop_interpolation();
}

}  // namespace rizi
