/*
 * Asks for a folder and passes the chosen path to the loader; the menu choice and custom event 0
 * both end in ask_and_scan().
 */
#include "effect/gui/MetaPScanListener.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/rizi/MetaPLoader.h"
#include "lib/sys/SimpleMessageBox.h"

#include <cstdio>
#include <exception>

void MetaPScanListener::init(rizi::MetaPLoaderReqInterface* req_ptr, const std::string& folder)
{
	_req_ptr = req_ptr;
	_selector.set_title("Choose directory to scan");
	_selector.set_dir_path(folder);
}

void MetaPScanListener::ask_and_scan()
{
	if (_req_ptr == nullptr) {
		return;
	}
	const int ret = _selector.select_directory();
	// A negative result is an error code and 0 means a folder was chosen; a positive one matches
	// neither branch, so nothing is scanned or reported.
	if (ret < 0) {
		char txt[64];
		std::snprintf(txt, sizeof(txt), "error code: %d", ret);
		// The box's own failure (its pictures missing) must not escape the menu's call.
		try {
			sys::SimpleMessageBox::ask("Could not find directory", txt, sys::SimpleMessageBox::Type_OK, 0);
		} catch (const std::exception& e) {
			QLOG_ERROR("MetaPScanListener::ask_and_scan(): %1%", e.what());
		}
	} else if (ret == 0) {
		_req_ptr->dir_scan_req(_selector.get_dir_path());
	}
}

void MetaPScanListener::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0) {
		ask_and_scan();
	}
}

int MetaPScanListener::do_act()
{
	ask_and_scan();
	return 0;
}
