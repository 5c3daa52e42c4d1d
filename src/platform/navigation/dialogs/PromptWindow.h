// The prompt window and the display side of the system dialogs, without the Navigation
// stand-in's types (its header and the window stand-in's do not go into one translation unit).
#pragma once

#include <string>

namespace standin {
namespace nav {
namespace dialogs {

// True when the X11 display is open (and the prompt window can show).
bool display_is_open();
// Waits at most timeout seconds, serving the display modally meanwhile (no input delivered).
void serve_display(double timeout);
// True when the application's session must end: a dialog that waits gives up, as cancelled.
bool session_ending();

struct PromptQuestion {
	std::string title;
	std::string text;  // the line editor's text at the start (UTF-8)
	std::string filter;  // the filter's description shown under it, empty for none
};
// Shows the prompt window until the person answers; true for OK, with the text (UTF-8).
bool run_prompt(const PromptQuestion& question, std::string& text);

}  // namespace dialogs
}  // namespace nav
}  // namespace standin
