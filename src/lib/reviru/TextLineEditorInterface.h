// The window's one-line text editor as the window sees it: who asked for the edit, the text,
// how the edit ended, and the begin / stop sequence. A platform editor draws the field and
// takes the keys in do_begin / do_stop.
#pragma once

#include <string>

namespace reviru {

class MessageHandlerInterface;
class TextInputRequest;
class WindowInterface;

class TextLineEditorInterface {
public:
	TextLineEditorInterface() = default;
	virtual ~TextLineEditorInterface() = default;
	TextLineEditorInterface(const TextLineEditorInterface&) = delete;
	TextLineEditorInterface& operator=(const TextLineEditorInterface&) = delete;

	// Takes the request's text and target, runs, then do_begin; returns its result.
	int begin(const TextInputRequest& request);
	// Stops running, do_stop, then hands the text back through the window
	// (text_line_editor_finished); returns the result of do_stop.
	int stop();

	void set_window(WindowInterface& window) { _window_ptr = &window; }
	WindowInterface* use_window() const { return _window_ptr; }
	void set_target(MessageHandlerInterface& target) { _target_ptr = &target; }
	MessageHandlerInterface* get_target() const { return _target_ptr; }
	void set_text(const std::string& text) { _text = text; }
	const std::string& get_text() const { return _text; }
	void validate(bool flag) { _validated_flag = flag; }
	bool is_validated() const { return _validated_flag; }
	void run(bool flag) { _running_flag = flag; }
	bool is_running() const { return _running_flag; }

protected:
	virtual int do_begin(const TextInputRequest& request) = 0;
	virtual int do_stop() = 0;

private:
	WindowInterface* _window_ptr = nullptr;
	MessageHandlerInterface* _target_ptr = nullptr;
	std::string _text;
	bool _validated_flag = false;
	bool _running_flag = false;
};

}  // namespace reviru
