#include "platform/navigation/dialogs/SystemDialogs.h"

#include "platform/files/Programs.h"
#include "platform/logging/Logging.h"
#include "platform/navigation/dialogs/PromptWindow.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace standin {
namespace nav {
namespace dialogs {

namespace {

std::string join_path(const std::string& folder, const std::string& name)
{
	if (folder.empty()) return "/" + name;
	return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A filter's patterns: "*.a,*.b" (the form the callers' pattern lists take) as separate words.
std::vector<std::string> patterns_of(const Filter& f)
{
	std::vector<std::string> out;
	std::string cur;
	for (const char c : f.pattern) {
		if (c == ',' || c == ';' || c == ' ') {
			if (!cur.empty()) out.push_back(cur);
			cur.clear();
		} else {
			cur += c;
		}
	}
	if (!cur.empty()) out.push_back(cur);
	return out;
}

// The filters with the active one first: the programs show the first one at the start.
std::vector<Filter> filters_in_order(const Request& req)
{
	std::vector<Filter> out;
	const int active = req.active_filter;
	if (active >= 0 && size_t(active) < req.filters.size()) out.push_back(req.filters[size_t(active)]);
	for (size_t i = 0; i < req.filters.size(); ++i)
		if (int(i) != active) out.push_back(req.filters[i]);
	return out;
}

// '|' separates a filter's name from its patterns in both programs' filter texts.
std::string without_bars(std::string s)
{
	std::replace(s.begin(), s.end(), '|', '/');
	std::replace(s.begin(), s.end(), '\n', ' ');
	return s;
}

void pump(double timeout) { serve_display(timeout); }

// How long a program that is told to end (TERM) has before it is killed.
const double STOP_GRACE = 1.0;

// The session ends while the program runs: TERM to its process group, KILL after the grace to
// what is left of it (a script's children too), then the program is reaped.
void stop_program(pid_t pid, const std::string& program)
{
	PLATFORM_LOG_INFO("Navigation: the session ends; '%s' is told to end and its dialog cancelled",
	                  program.c_str());
	::kill(-pid, SIGTERM);
	const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(STOP_GRACE);
	bool ended = false;
	while (!ended && std::chrono::steady_clock::now() < until) {
		// WNOWAIT: it stays a zombie, so its group's number can go to no other process meanwhile.
		siginfo_t info;
		std::memset(&info, 0, sizeof(info));
		const int r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
		if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR)) {
			ended = true;
		} else {
			pump(0.02);
		}
	}
	if (!ended) PLATFORM_LOG_WARNING("Navigation: '%s' did not end on SIGTERM; killed", program.c_str());
	::kill(-pid, SIGKILL);
	int status = 0;
	while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
}

// Runs the program with the arguments, its standard input from /dev/null, its output read (at
// most MAX_ANSWER bytes are kept; more marks overflow), its errors dropped. The exit code, -1
// when it could not start or ended by a signal.
int run_program(const std::string& program, const std::vector<std::string>& args, std::string& output,
                bool& overflow)
{
	output.clear();
	overflow = false;
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
	pid_t pid = -1;
	const int err = standin::programs::start(program, args, fds[1], pid);
	::close(fds[1]);
	if (err != 0) {
		::close(fds[0]);
		PLATFORM_LOG_WARNING("Navigation: '%s' cannot be started: %s", program.c_str(), std::strerror(err));
		return -1;
	}
	// The output until the program closes it; the display stays served meanwhile, and the wait
	// ends when the session does.
	bool stopped = false;
	for (;;) {
		if (session_ending()) {
			stopped = true;
			break;
		}
		pollfd p{fds[0], POLLIN, 0};
		const int r = ::poll(&p, 1, 0);
		if (r < 0 && errno != EINTR) break;
		if (r > 0) {
			char buf[4096];
			const ssize_t n = ::read(fds[0], buf, sizeof(buf));
			if (n == 0) break;
			if (n < 0) {
				if (errno == EINTR || errno == EAGAIN) continue;
				break;
			}
			const size_t room = MAX_ANSWER - std::min(MAX_ANSWER, output.size());
			output.append(buf, std::min(room, size_t(n)));
			if (size_t(n) > room) overflow = true;
			continue;
		}
		pump(0.02);
	}
	::close(fds[0]);
	int status = 0;
	for (;;) {
		if (stopped || session_ending()) {
			stop_program(pid, program);
			return -1;
		}
		const pid_t w = ::waitpid(pid, &status, WNOHANG);
		if (w == pid) break;
		if (w < 0 && errno != EINTR) return -1;
		pump(0.02);
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* kind_name(Kind k)
{
	switch (k) {
	case Kind::CHOOSE_FILE: return "open";
	case Kind::PUT_FILE: return "save";
	case Kind::CHOOSE_FOLDER: return "choose folder";
	}
	return "?";
}

}  // namespace

Tool pick_tool(std::string* program_path)
{
	for (const auto& t : {std::make_pair(Tool::ZENITY, "zenity"), std::make_pair(Tool::KDIALOG, "kdialog")}) {
		const std::string p = standin::programs::find_on_path(t.second);
		if (!p.empty()) {
			if (program_path != nullptr) *program_path = p;
			return t.first;
		}
	}
	return display_is_open() ? Tool::PROMPT : Tool::NONE;
}

std::string start_path(const Request& req)
{
	if (req.kind == Kind::PUT_FILE) return join_path(req.start_folder, req.suggested_name);
	if (req.kind == Kind::CHOOSE_FILE) return join_path(req.start_folder, "");
	return req.start_folder.empty() ? std::string("/") : req.start_folder;
}

std::vector<std::string> zenity_args(const Request& req)
{
	std::vector<std::string> a = {"--file-selection", "--title=" + req.title};
	// No --confirm-overwrite: the callers ask before they replace a file, and once is enough.
	if (req.kind == Kind::PUT_FILE) a.push_back("--save");
	if (req.kind == Kind::CHOOSE_FOLDER) {
		a.push_back("--directory");
		// The folder itself, not a file in it.
		a.push_back("--filename=" + join_path(start_path(req), ""));
	} else {
		a.push_back("--filename=" + start_path(req));
	}
	if (req.kind != Kind::CHOOSE_FOLDER) {
		for (const Filter& f : filters_in_order(req)) {
			std::string pats;
			for (const std::string& p : patterns_of(f)) pats += (pats.empty() ? "" : " ") + p;
			if (!pats.empty()) a.push_back("--file-filter=" + without_bars(f.description) + " | " + without_bars(pats));
		}
	}
	return a;
}

std::vector<std::string> kdialog_args(const Request& req)
{
	std::vector<std::string> a = {"--title", req.title};
	switch (req.kind) {
	case Kind::CHOOSE_FILE: a.push_back("--getopenfilename"); break;
	case Kind::PUT_FILE: a.push_back("--getsavefilename"); break;
	case Kind::CHOOSE_FOLDER: a.push_back("--getexistingdirectory"); break;
	}
	a.push_back(req.kind == Kind::CHOOSE_FILE ? (req.start_folder.empty() ? std::string("/") : req.start_folder)
	                                          : start_path(req));
	if (req.kind != Kind::CHOOSE_FOLDER) {
		std::string filter;
		for (const Filter& f : filters_in_order(req)) {
			std::string pats;
			for (const std::string& p : patterns_of(f)) pats += (pats.empty() ? "" : " ") + p;
			if (pats.empty()) continue;
			filter += (filter.empty() ? "" : "\n") + without_bars(pats) + "|" + without_bars(f.description);
		}
		if (!filter.empty()) a.push_back(filter);
	}
	return a;
}

Answer answer_of(int exit_code, const std::string& output)
{
	Answer a{Answer::CANCEL, std::string()};
	if (exit_code != 0) return a;
	std::string p = output;
	if (!p.empty() && p.back() == '\n') p.pop_back();
	if (p.empty() || p[0] != '/' || p.find('\n') != std::string::npos || p.find('\0') != std::string::npos
	    || p.find('\r') != std::string::npos)
		return a;
	a.choice = Answer::CHOOSE;
	a.path = p;
	return a;
}

Answer ask(const Request& req)
{
	std::string program;
	const Tool tool = pick_tool(&program);
	if (tool == Tool::PROMPT) return ask_with_prompt(req);
	if (tool == Tool::NONE) {
		PLATFORM_LOG_INFO("Navigation: no dialog program (zenity, kdialog) and no display for the %s dialog",
		                  kind_name(req.kind));
		return Answer{Answer::CANCEL, std::string()};
	}
	if (session_ending()) {
		PLATFORM_LOG_INFO("Navigation: the session ends; the %s dialog is cancelled", kind_name(req.kind));
		return Answer{Answer::CANCEL, std::string()};
	}
	const std::vector<std::string> args = tool == Tool::ZENITY ? zenity_args(req) : kdialog_args(req);
	PLATFORM_LOG_INFO("Navigation: %s dialog by '%s'", kind_name(req.kind), program.c_str());
	std::string output;
	bool overflow = false;
	const int rc = run_program(program, args, output, overflow);
	if (overflow) {
		PLATFORM_LOG_WARNING("Navigation: '%s' answered more than %zu bytes; taken as a cancel", program.c_str(),
		                     MAX_ANSWER);
		return Answer{Answer::CANCEL, std::string()};
	}
	const Answer a = answer_of(rc, output);
	if (rc == -1 && session_ending()) return Answer{Answer::CANCEL, std::string()};  // stopped, said so
	if (rc != 0 && rc != 1)
		PLATFORM_LOG_WARNING("Navigation: '%s' ended with %d; taken as a cancel", program.c_str(), rc);
	else if (rc == 0 && a.choice == Answer::CANCEL)
		PLATFORM_LOG_WARNING("Navigation: '%s' answered no absolute path on one line; taken as a cancel",
		                     program.c_str());
	return a;
}

Responder system_responder()
{
	return [](const Request& req) { return ask(req); };
}

void install()
{
	if (!has_responder()) set_responder(system_responder());
}

Answer ask_with_prompt(const Request& req)
{
	if (!display_is_open()) return Answer{Answer::CANCEL, std::string()};
	PromptQuestion q;
	q.title = req.title;
	q.text = start_path(req);
	if (req.kind != Kind::CHOOSE_FOLDER && !req.filters.empty()) {
		const int active = std::max(0, std::min(req.active_filter, int(req.filters.size()) - 1));
		q.filter = req.filters[size_t(active)].description;
	}
	PLATFORM_LOG_INFO("Navigation: %s dialog by the prompt window", kind_name(req.kind));
	std::string text;
	if (!run_prompt(q, text)) return Answer{Answer::CANCEL, std::string()};
	const Answer a = answer_of(0, text);
	if (a.choice == Answer::CANCEL)
		PLATFORM_LOG_WARNING("Navigation: the prompt window's text is no absolute path; taken as a cancel");
	return a;
}

#if !defined(PLATFORM_NAV_DIALOGS_X11)
bool display_is_open()
{
	return false;
}
void serve_display(double timeout) { ::poll(nullptr, 0, int(timeout * 1000)); }
bool session_ending() { return false; }
bool run_prompt(const PromptQuestion&, std::string&) { return false; }
#endif

}  // namespace dialogs
}  // namespace nav
}  // namespace standin
