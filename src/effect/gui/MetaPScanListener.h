// "Program Change assignation": asks the user for a folder and has the audio object's
// program-change bank loader scan it in the background. A failing dialog is reported in a
// message box; a cancelled one is silent.
#pragma once

#include "lib/reviru/DefaultEventListener.h"
#include "lib/reviru/MenuListenerInterface.h"
#include "lib/sys/FileSelector.h"

#include <string>

namespace rizi {
class MetaPLoaderReqInterface;
}

class MetaPScanListener : public reviru::DefaultEventListener, public reviru::MenuListenerInterface {
public:
	MetaPScanListener() = default;
	MetaPScanListener(const MetaPScanListener&) = delete;
	MetaPScanListener& operator=(const MetaPScanListener&) = delete;

	// req_ptr may be null (no loader): then nothing is ever asked.
	void init(rizi::MetaPLoaderReqInterface* req_ptr, const std::string& folder);
	// Forgets the loader.
	void restore() { _req_ptr = nullptr; }

	void ask_and_scan();
	// Event 0 asks; the others are ignored.
	void send_custom_event(long id, void* data_ptr) override;

	rizi::MetaPLoaderReqInterface* use_req() const { return _req_ptr; }
	sys::DirectorySelector& use_selector() { return _selector; }

protected:
	// The menu's choice.
	int do_act() override;

private:
	rizi::MetaPLoaderReqInterface* _req_ptr = nullptr;
	sys::DirectorySelector _selector;
};
