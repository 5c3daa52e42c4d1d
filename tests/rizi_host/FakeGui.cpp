#include "rizi_host/FakeGui.h"

#include "lib/rizi/HostGuiInterface.h"
#include "host/standin_host/TestHost.h"

#include <cstdlib>

namespace rizihost {

void FakeGui::set_param(int index, float val, int priority)
{
	// The editor belongs to the main thread: a call from the audio thread is a fault.
	if (TestHost::is_audio_thread()) {
		std::abort();
	}
	_param_list.push_back(ParamCall{index, val, priority});
}

float FakeGui::get_shown(int index, float fallback) const
{
	for (auto it = _param_list.rbegin(); it != _param_list.rend(); ++it) {
		if (it->index == index) {
			return it->val;
		}
	}
	return fallback;
}

FakeGui::~FakeGui()
{
	delete _host_ptr;
}

}  // namespace rizihost
