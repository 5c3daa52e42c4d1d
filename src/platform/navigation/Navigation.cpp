/*
 * Runs the open, save and choose-folder calls without drawing anything: each becomes a Request
 * that an installed responder answers. The three entry points meet in run_dialog, which collects
 * the announced filters, works out the start folder and its visible items, records the request,
 * asks the responder and turns the answer into a reply. Filters must therefore be announced before
 * the call, on the same thread, and last_answer read after it there. The responder and the request
 * history are shared by all threads under one lock. A filled reply owns a list that
 * NavDisposeReply releases.
 */
#include "platform/navigation/Navigation.h"

#include "platform/files/Folders.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <sys/stat.h>

namespace standin {
namespace nav {
namespace {

// Guards responder() and log_of_requests(). It is not recursive, so no caller's code may run while
// it is held.
std::mutex g_lock;
Responder& responder()
{
	static Responder r;
	return r;
}
std::vector<Request>& log_of_requests()
{
	static std::vector<Request> v;
	return v;
}

struct NextFilters {
	std::vector<Filter> filters;
	int active = 0;
};
// Per thread, so dialogs on different threads neither take each other's filters nor overwrite each
// other's answers.
thread_local NextFilters t_next_filters;
thread_local LastAnswer t_last_answer;

}  // namespace

void set_responder(Responder r)
{
	std::lock_guard<std::mutex> g(g_lock);
	responder() = std::move(r);
}

bool has_responder()
{
	std::lock_guard<std::mutex> g(g_lock);
	return bool(responder());
}

// Replaces what was announced before. The active index is clamped into the list: 7 with three
// filters becomes 2, and -1 becomes 0. An empty list is handled apart, having no last index to
// clamp to.
void set_next_filters(const std::vector<Filter>& filters, int active)
{
	t_next_filters.filters = filters;
	t_next_filters.active = filters.empty() ? 0 : std::max(0, std::min(active, int(filters.size()) - 1));
}

LastAnswer last_answer()
{
	return t_last_answer;
}

std::vector<Request> history()
{
	std::lock_guard<std::mutex> g(g_lock);
	return log_of_requests();
}

void clear_history()
{
	std::lock_guard<std::mutex> g(g_lock);
	log_of_requests().clear();
}

}  // namespace nav
}  // namespace standin

namespace {

using standin::nav::Answer;
using standin::nav::Kind;
using standin::nav::Request;

// The first byte is the length, so bytes after the counted ones are ignored.
std::string pstr(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Cuts at 255 bytes, the most a length byte can hold; dest must have room for 256.
void set_pstr(unsigned char* dest, const std::string& s)
{
	const size_t n = s.size() > 255 ? 255 : s.size();
	dest[0] = static_cast<unsigned char>(n);
	std::memcpy(dest + 1, s.data(), n);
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

bool is_dir(const std::string& p)
{
	struct stat st;
	return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves links and dot segments. An empty result means that the path could not be resolved, for
// instance because a part of it does not exist.
std::string canonical(const std::string& p)
{
	char buf[PATH_MAX];
	return ::realpath(p.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

std::string start_folder_of(const AEDesc* loc)
{
	// The size is checked so that the copy below fills the whole FSSpec.
	if (loc != nullptr && loc->descriptorType == typeFSS && AEGetDescDataSize(loc) == long(sizeof(FSSpec))) {
		FSSpec spec;
		AEGetDescData(loc, &spec, sizeof(spec));
		FSRef ref;
		if (FSpMakeFSRef(&spec, &ref) == noErr) {
			// A location that is a folder is opened itself; for a file its parent is used, so
			// "/a/b.txt" starts in "/a" and "/b.txt" in "/".
			if (is_dir(ref.path)) return ref.path;
			const size_t k = ref.path.rfind('/');
			return k == 0 ? std::string("/") : ref.path.substr(0, k);
		}
	}
	FSRef docs;
	// Reached when no usable location was given; the root is the last resort.
	if (FSFindFolder(kUserDomain, kDocumentsFolderType, kCreateFolder, &docs) == noErr) return docs.path;
	return "/";
}

// Lists what the dialog would show. A folder that cannot be opened gives an empty list, not an
// error.
std::vector<std::string> shown_items(const std::string& folder, Kind kind, NavObjectFilterUPP filter, void* ud)
{
	std::vector<std::string> names;
	if (DIR* d = ::opendir(folder.c_str())) {
		while (struct dirent* e = ::readdir(d)) {
			if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
		}
		::closedir(d);
	}
	// readdir promises no order; sorting by bytes makes the list the same on each run.
	std::sort(names.begin(), names.end());
	std::vector<std::string> shown;
	const SInt32 par = standin::files::dir_id_of(folder);
	for (const auto& n : names) {
		// stat follows links, so a link to a folder counts as a folder. The root is treated apart
		// to avoid a double slash.
		const bool folder_item = is_dir(folder == "/" ? "/" + n : folder + "/" + n);
		if (kind == Kind::CHOOSE_FOLDER && !folder_item) continue;
		// A name over 255 bytes does not fit an FSSpec, so it cannot be put to the filter and is
		// shown unfiltered.
		if (filter != nullptr && n.size() <= 255) {
			FSSpec spec;
			spec.vRefNum = standin::files::kVolumeRefNum;
			spec.parID = par;
			set_pstr(spec.name, n);
			AEDesc item;
			AECreateDesc(typeFSS, &spec, sizeof(spec), &item);
			NavFileOrFolderInfo info{0, folder_item, true};
			const bool show = filter(&item, &info, ud, kNavFilteringBrowserList);
			// The item belongs to this loop; a filter that wants to keep its data has to copy it
			// during the call.
			AEDisposeDesc(&item);
			if (!show) continue;
		}
		shown.push_back(n);
	}
	return shown;
}

// The reply's FSSpec for the answer; false when the answer names nothing usable, with what is
// wrong with it in problem.
bool spec_for_answer(Kind kind, const std::string& path, FSSpec& spec, std::string& problem)
{
	if (path.empty() || path[0] != '/') {
		problem = "it is not an absolute path";
		return false;
	}
	std::string p = path;
	while (p.size() > 1 && p.back() == '/') p.pop_back();
	spec.vRefNum = standin::files::kVolumeRefNum;
	if (kind == Kind::CHOOSE_FOLDER) {
		const std::string c = canonical(p);
		if (c.empty() || !is_dir(c)) {
			problem = "it is not a folder that exists";
			return false;
		}
		spec.parID = standin::files::dir_id_of(c);  // the folder's own id, with an empty name
		spec.name[0] = 0;
		return true;
	}
	const size_t k = p.rfind('/');
	const std::string parent_as_given = k == 0 ? std::string("/") : p.substr(0, k);
	// Only the parent is resolved, as a file to be saved need not exist yet. The leaf stays as
	// given, so a link keeps its own name.
	const std::string parent = canonical(parent_as_given);
	const std::string leaf = p.substr(k + 1);
	if (parent.empty() || !is_dir(parent)) {
		problem = "its folder \"" + parent_as_given + "\" does not exist";
		return false;
	}
	// Such a leaf cannot name a file inside the parent: "/a/.." would mean a folder, and "/"
	// leaves nothing at all.
	if (leaf.empty() || leaf == "." || leaf == "..") {
		problem = "it names no file";
		return false;
	}
	if (leaf.size() > 255) {
		problem = "its name is longer than 255 bytes";
		return false;
	}
	const std::string full = parent == "/" ? "/" + leaf : parent + "/" + leaf;
	if (kind == Kind::CHOOSE_FILE) {
		struct stat st;
		if (::stat(full.c_str(), &st) != 0) {
			problem = "it does not exist";
			return false;
		}
		if (S_ISDIR(st.st_mode)) {
			problem = "it is a folder";
			return false;
		}
	} else if (is_dir(full)) {
		// Saving accepts a new name or an existing file, but not a folder's name.
		problem = "it is a folder";
		return false;
	}
	spec.parID = standin::files::dir_id_of(parent);
	set_pstr(spec.name, leaf);
	return true;
}

// Common path of the three dialogs. Cancelling is reported through the return value, while an
// unusable answer returns noErr with validRecord false, so callers have to check both.
OSErr run_dialog(Kind kind, AEDesc* loc, NavReplyRecord* reply, NavDialogOptions* options, NavObjectFilterUPP filter,
                 void* ud)
{
	Request req;
	// The announced filters are this dialog's, whatever becomes of it.
	req.filters.swap(standin::nav::t_next_filters.filters);
	// Taken and reset before the null check below, so that even a refused call uses the
	// announcement up and the next dialog does not inherit it.
	req.active_filter = standin::nav::t_next_filters.active;
	standin::nav::t_next_filters.active = 0;
	if (reply == nullptr) return paramErr;
	// Cleared first, so that on each later return the reply is either complete or empty with a
	// null handle, which NavDisposeReply accepts.
	std::memset(reply, 0, sizeof(*reply));
	reply->selection.descriptorType = typeNull;
	req.kind = kind;
	req.title = options != nullptr ? pstr(options->windowTitle) : std::string();
	req.suggested_name = options != nullptr && kind == Kind::PUT_FILE ? pstr(options->savedFileName) : std::string();
	req.option_flags = options != nullptr ? options->dialogOptionFlags : 0;
	req.preference_key = options != nullptr ? options->preferenceKey : 0;
	req.start_folder = start_folder_of(loc);
	// The filter runs here, on the calling thread and before the lock is taken.
	req.shown = shown_items(req.start_folder, kind, kind == Kind::PUT_FILE ? nullptr : filter, ud);
	PLATFORM_LOG_INFO("Navigation: %s dialog '%s' in '%s', name '%s'", kind_name(kind), req.title.c_str(),
	                  req.start_folder.c_str(), req.suggested_name.c_str());
	standin::nav::Responder r;
	{
		std::lock_guard<std::mutex> g(standin::nav::g_lock);
		standin::nav::log_of_requests().push_back(req);
		// Copied out so that the responder runs unlocked. It may then call history() or
		// set_responder() without blocking on itself.
		r = standin::nav::responder();
	}
	const Answer a = r ? r(req) : Answer{Answer::CANCEL, std::string()};
	// Reset after the responder has run, so a cancelled dialog leaves an empty record and not the
	// one of an earlier dialog.
	standin::nav::t_last_answer = standin::nav::LastAnswer();
	if (a.choice == Answer::CANCEL) {
		PLATFORM_LOG_INFO("Navigation: %s dialog cancelled%s", kind_name(kind), r ? "" : " (no responder)");
		return userCanceledErr;
	}
	FSSpec spec;
	std::memset(&spec, 0, sizeof(spec));
	std::string problem = "the dialog gave no usable answer";
	// An invalid reply names nothing the user chose.
	if (a.choice == Answer::CHOOSE) standin::nav::t_last_answer.path = a.path;
	// For INVALID_REPLY the path is not examined, and the general problem text set above stays.
	if (a.choice == Answer::INVALID_REPLY || !spec_for_answer(kind, a.path, spec, problem)) {
		standin::nav::t_last_answer.problem = problem;
		PLATFORM_LOG_INFO("Navigation: %s dialog gave no usable answer for '%s': %s", kind_name(kind), a.path.c_str(),
		                  problem.c_str());
		return noErr;
	}
	AEDesc item;
	AECreateList(nullptr, 0, false, &reply->selection);
	AECreateDesc(typeFSS, &spec, sizeof(spec), &item);
	// The list takes a copy of the item, which is why item is disposed of separately.
	AEPutDesc(&reply->selection, 0, &item);
	AEDisposeDesc(&item);
	reply->validRecord = true;
	struct stat st;
	// True only for a save onto something that already exists; folders were refused above.
	reply->replacing = kind == Kind::PUT_FILE && ::stat(a.path.c_str(), &st) == 0;
	PLATFORM_LOG_INFO("Navigation: %s dialog answered '%s'", kind_name(kind), a.path.c_str());
	return noErr;
}

}  // namespace

UInt32 NavLibraryVersion() { return 0x0200; }

OSErr NavGetDefaultDialogOptions(NavDialogOptions* o)
{
	if (o == nullptr) return paramErr;
	std::memset(o, 0, sizeof(*o));
	o->dialogOptionFlags = kNavDontAddTranslateItems | kNavAllowPreviews;
	o->location.v = -1;
	o->location.h = -1;
	return noErr;
}

// The event and preview callbacks and the type list are ignored; only filterProc influences which
// items are shown.
OSErr NavChooseFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions, NavEventUPP,
                    NavPreviewUPP, NavObjectFilterUPP filterProc, NavTypeListHandle, void* callBackUD)
{
	return run_dialog(Kind::CHOOSE_FILE, defaultLocation, reply, dialogOptions, filterProc, callBackUD);
}

OSErr NavPutFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions, NavEventUPP, OSType,
                 OSType, void* callBackUD)
{
	return run_dialog(Kind::PUT_FILE, defaultLocation, reply, dialogOptions, nullptr, callBackUD);
}

OSErr NavChooseFolder(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions, NavEventUPP,
                      NavObjectFilterUPP filterProc, void* callBackUD)
{
	return run_dialog(Kind::CHOOSE_FOLDER, defaultLocation, reply, dialogOptions, filterProc, callBackUD);
}

OSErr NavDisposeReply(NavReplyRecord* reply)
{
	if (reply == nullptr) return paramErr;
	// An invalid or cancelled reply has no handle to release, and a second call finds none either,
	// so both end in noErr.
	if (reply->selection.dataHandle != nullptr) AEDisposeDesc(&reply->selection);
	reply->validRecord = false;
	return noErr;
}
