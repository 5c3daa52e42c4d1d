/*
 * Wraps a platform editor's work: request data is stored before do_begin, and the window is told
 * after do_stop.
 */
#include "lib/reviru/TextLineEditorInterface.h"

#include "lib/reviru/Messages.h"
#include "lib/reviru/WindowInterface.h"

namespace reviru {

int TextLineEditorInterface::begin(const TextInputRequest& request)
{
	_text = request.get_text();
	_target_ptr = request.get_target();
	_running_flag = true;
	return do_begin(request);
}

int TextLineEditorInterface::stop()
{
	// Cleared first, so do_stop and the window already find the editor not running.
	_running_flag = false;
	const int ret = do_stop();
	if (_window_ptr != nullptr) {
		_window_ptr->text_line_editor_finished();
	}
	return ret;
}

}  // namespace reviru
