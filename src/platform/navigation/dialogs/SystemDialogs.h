// The system's file dialogs for the Navigation stand-in, as a responder: what a person at the
// display answers. The first found of
//   1. zenity (--file-selection; --save to save; --directory for a folder),
//   2. kdialog (--getopenfilename, --getsavefilename, --getexistingdirectory),
// searched on PATH, runs as a program of its own (an argv, no shell) with the dialog's title,
// filters, suggested name and start folder; its standard output is the answer. When neither is
// installed and a display is open, a small prompt window of the process's own asks for the path
// (a line editor holding the suggested path, OK and Cancel, Return and Escape). Without either,
// the dialog is cancelled. A save dialog does not ask before a file is replaced: its callers do.
//
// An answer counts only when it is an absolute path on one line: anything else, an exit code
// other than 0, or an output longer than MAX_ANSWER bytes is a cancel. The dialog's thread waits
// (the audio of a host runs on its own threads); while it waits the display is served modally
// (exposures redrawn, other input dropped: see platform::x11::dispatch_modal). When the session
// ends meanwhile (platform::x11::session_ending: a signal, a time limit, the close box of another
// window), the dialog is cancelled: a program gets SIGTERM, and SIGKILL after a second, in its
// own process group (a script's children with it).
#pragma once

#include "platform/navigation/Navigation.h"
#include "platform/navigation/dialogs/Install.h"

#include <string>
#include <vector>

namespace standin {
namespace nav {
namespace dialogs {

enum class Tool { ZENITY,
	              KDIALOG,
	              PROMPT,
	              NONE };

static const size_t MAX_ANSWER = 16384;

// The dialog that would run now, and for a program its path (found on PATH).
Tool pick_tool(std::string* program_path = nullptr);

// The arguments each program is given (without the program's own name).
std::vector<std::string> zenity_args(const Request& req);
std::vector<std::string> kdialog_args(const Request& req);

// Where the dialog starts: the folder, with the suggested name for a save.
std::string start_path(const Request& req);

// The answer of a dialog program from its exit code and output (see above).
Answer answer_of(int exit_code, const std::string& output);

// Runs the dialog the request asks for and waits for the person's answer.
Answer ask(const Request& req);
// ask, as a responder (install() in Install.h installs it).
Responder system_responder();

// The prompt window alone (cancel without an open display).
Answer ask_with_prompt(const Request& req);

}  // namespace dialogs
}  // namespace nav
}  // namespace standin
