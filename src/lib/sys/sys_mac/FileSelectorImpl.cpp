/*
 * Shows the system's Navigation Services dialogs for a file or a folder and brings the answer
 * back. The selectors pass each call to an Impl object, which holds a reference to its selector,
 * reads the title, starting path and filters from it and stores the chosen path there. A result of
 * 0 means a new path was stored, 1 that the user cancelled, and a negative number a failure that
 * left the old path alone. The redraw flag in VarMac is shared state and stays off while a dialog
 * is up.
 */
#include "lib/sys/sys_mac/FileSelectorImpl.h"

#include "lib/basic/fnc.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"
#include "platform/navigation/Navigation.h"

#include <cstring>

namespace sys {

namespace {

enum : UInt32 {
	OPTION_FLAGS = 0xE4,
	PREF_KEY_FILE = make_fcc("OcFi"),
	PREF_KEY_FOLDER = make_fcc("OcFl")
};

// The redraw flag is false while a dialog is up, also when the dialog set-up throws.
class RedrawOff {
public:
	RedrawOff() { VarMac::use_instance().set_redraw_flag(false); }
	// Sets the flag to true rather than back to its former value, so two guards must not overlap.
	~RedrawOff() { VarMac::use_instance().set_redraw_flag(true); }
};

void fill_options(NavDialogOptions& options, UInt32 flags, const std::string& title, UInt32 key)
{
	// The defaults come first because they fill the whole record; the fields set below would be
	// lost otherwise. The saved file name is left to the caller.
	NavGetDefaultDialogOptions(&options);
	options.dialogOptionFlags = flags;
	// A position of (-1, -1) lets the system place the dialog.
	options.location.h = -1;
	options.location.v = -1;
	// These are Pascal strings: a length byte of 0 makes them empty.
	options.clientName[0] = 0;
	options.actionButtonLabel[0] = 0;
	options.cancelButtonLabel[0] = 0;
	options.message[0] = 0;
	sys_mac_fnc::convert_str_2_p(options.windowTitle, 255, title);
	options.preferenceKey = key;
	options.popupExtension = nullptr;
}

// Returns true for an item the dialog may show. ud is the FileSelectorImpl that select_file hands
// to NavChooseFile.
Boolean object_filter(AEDesc* item, void* info, void* ud, NavFilterModes mode)
{
	if (mode > kNavFilteringRecents) return true;
	AEDesc spec_desc;
	if (AECoerceDesc(item, typeFSS, &spec_desc) != noErr) return false;
	FSSpec spec;
	std::memset(&spec, 0, sizeof(spec));
	AEGetDescData(&spec_desc, &spec, sizeof(spec));
	AEDisposeDesc(&spec_desc);
	const auto* fi = static_cast<const NavFileOrFolderInfo*>(info);
	// Folders pass whatever their name, or the user could not walk into them.
	if (fi != nullptr && fi->isFolder) return true;
	const std::string name = sys_mac_fnc::convert_p_2_str(spec.name);
	const FileSelector& owner = static_cast<const FileSelectorImpl*>(ud)->get_owner();
	// Every filter of the owner counts, not only the active one: with "*.txt" active and "*.png"
	// also listed, files of both kinds are shown.
	for (const auto& f : owner.get_filter_list()) {
		if (basic::test_filename(name.c_str(), f._pattern.c_str())) return true;
	}
	return false;
}

}  // namespace

// Returns 0 with the owner's filename set, 1 on cancel, and -1 otherwise, with the refused path
// and the problem left in the owner as far as they are known.
int FileSelectorImpl::select_file(Mode mode)
{
	const std::string path = _owner.get_filename();
	QLOG_INFO("path_name_str = %1%", path);
	RedrawOff redraw_off;
	NavDialogOptions options;
	UInt32 flags = OPTION_FLAGS;
	// With this flag the dialog does not ask before a replacement, so a 0 from a save does not say
	// that the user agreed to overwrite a file.
	if (NavLibraryVersion() >= 0x110) flags |= kNavDontConfirmReplacement;
	fill_options(options, flags, _owner.get_title(), PREF_KEY_FILE);
	const auto& filters = _owner.get_filter_list();
	// at() throws for an index outside the list; a negative one becomes a huge size_t and throws
	// too.
	const FileSelector::Filter& active = filters.at(size_t(_owner.get_active_filter()));
	// Drops the pattern's leading star: "*.txt" gives "untitled.txt". An empty pattern makes
	// substr throw.
	const std::string suggested = "untitled" + active._pattern.substr(1);
	sys_mac_fnc::convert_str_2_p(options.savedFileName, 255, suggested);

	AEDesc location = {typeNull, nullptr};
	FSRef ref;
	if (sys_mac_fnc::pathname_to_fsref(ref, path) == noErr) {
		FSSpec spec;
		if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) == noErr)
			AECreateDesc(typeFSS, &spec, sizeof(spec), &location);
	} else {
		QLOG_INFO("sys::sys_mac_fnc::pathname_to_fsref failed() for path_name_str = %1%", path);
	}
	// Without a usable starting path the descriptor stays null, and the dialog gets no location at
	// all.
	AEDesc* loc = location.dataHandle != nullptr ? &location : nullptr;
	// A dialog that cannot call the object filter offers the filters themselves.
	std::vector<standin::nav::Filter> nav_filters;
	for (const auto& f : filters) nav_filters.push_back(standin::nav::Filter{f._description, f._pattern});
	standin::nav::set_next_filters(nav_filters, _owner.get_active_filter());
	NavReplyRecord reply;
	const OSErr err = mode == Mode_SAVE
	                      ? NavPutFile(loc, &reply, &options, nullptr, make_fcc("****"), make_fcc("****"), nullptr)
	                      : NavChooseFile(loc, &reply, &options, nullptr, nullptr, &object_filter, 0, this);
	if (loc != nullptr) AEDisposeDesc(&location);
	int ret = -1;
	// Clears what an earlier call left, so that the problem logged below belongs to this answer.
	_owner.set_refused(std::string(), std::string());
	if (err == userCanceledErr) {
		ret = 1;
	} else if (err == noErr && reply.validRecord) {
		std::string chosen;
		std::string problem;
		if (make_path_macho(reply, chosen, problem)) {
			_owner.set_filename(chosen);
			ret = 0;
		} else {
			// Never a path the conversion cut short: the name alone would land in another folder.
			_owner.set_refused(standin::nav::last_answer().path, problem);
		}
	} else if (err == noErr) {
		const standin::nav::LastAnswer answer = standin::nav::last_answer();
		_owner.set_refused(answer.path, answer.problem);
	}
	if (ret == -1) {
		// What is wrong comes first: a log line cuts a long path short.
		QLOG_ERROR("FileSelectorImpl::select_file the answer cannot be used, %1%: \"%2%\"",
		           _owner.get_problem().empty() ? std::string("the dialog failed") : _owner.get_problem(),
		           _owner.get_refused_path());
	}
	// Released only now, because make_path_macho reads the selection out of the reply.
	if (err != userCanceledErr) NavDisposeReply(&reply);
	return ret;
}

// Uses the first item of the selection only. The path is put together from the folder's path and
// the file's name, since a file about to be saved may not exist yet and an FSRef needs an existing
// object: folder "/tmp/docs" and name "a.txt" give "/tmp/docs/a.txt".
bool FileSelectorImpl::make_path_macho(const NavReplyRecord& reply, std::string& path, std::string& problem)
{
	FSSpec spec;
	std::memset(&spec, 0, sizeof(spec));
	AEKeyword keyword = 0;
	AEDesc item = {typeNull, nullptr};
	OSErr err = AEGetNthDesc(&reply.selection, 1, typeFSS, &keyword, &item);
	if (err != noErr) QLOG_ERROR("FileSelectorImpl::make_path_macho AEGetNthDesc failed with err = %1%", err);
	err = AEGetDescData(&item, &spec, sizeof(spec));
	if (err != noErr) QLOG_ERROR("FileSelectorImpl::make_path_macho AEGetDescData failed with err = %1%", err);
	AEDisposeDesc(&item);
	const std::string name = sys_mac_fnc::convert_p_2_str(spec.name);
	spec.name[0] = 0;  // the FSSpec now names the containing folder
	FSRef folder;
	err = FSpMakeFSRef(&spec, &folder);
	if (err != noErr) {
		QLOG_ERROR("FileSelectorImpl::make_path_macho FSpMakeFSRef failed with err = %1%", err);
		problem = "its folder cannot be found (error " + std::to_string(err) + ")";
		return false;
	}
	// The size includes the closing zero; a longer folder path ends in an error, not in a
	// shortened path.
	UInt8 buf[2048];
	buf[0] = 0;
	const OSStatus st = FSRefMakePath(&folder, buf, sizeof(buf));
	if (st != noErr) {
		QLOG_ERROR("FileSelectorImpl::make_path_macho FSRefMakePath failed with err = %1%", st);
		problem = (st == bdNamErr) ? std::string("the path of its folder is too long (2048 bytes or more)")
		                           : "the path of its folder cannot be had (error " + std::to_string(st) + ")";
		return false;
	}
	path = std::string(reinterpret_cast<const char*>(buf)) + "/" + name;
	QLOG_INFO("FileSelectorImpl::make_path_macho ret_val = %1%", path);
	return true;
}

// Returns 0 with the owner's path set, 1 on cancel, -1023 when the dialog gives no valid reply and
// -1024 when its selection cannot be read.
int DirectorySelectorImpl::select_directory()
{
	Str255 pname;
	sys_mac_fnc::convert_str_2_p(pname, 255, _owner.get_dir_path());
	FSSpec spec;
	std::memset(&spec, 0, sizeof(spec));
	FSMakeFSSpec(0, 0, pname, &spec);
	AEDesc location = {typeNull, nullptr};
	AECreateDesc(typeFSS, &spec, sizeof(spec), &location);
	RedrawOff redraw_off;
	NavDialogOptions options;
	fill_options(options, OPTION_FLAGS, _owner.get_title(), PREF_KEY_FOLDER);
	options.savedFileName[0] = 0;
	NavReplyRecord reply;
	const OSErr err = NavChooseFolder(&location, &reply, &options, nullptr, nullptr, nullptr);
	AEDisposeDesc(&location);
	if (err == userCanceledErr) return 1;
	if (err != noErr || !reply.validRecord) {
		NavDisposeReply(&reply);
		return -1023;
	}
	AEKeyword keyword = 0;
	AEDesc item = {typeNull, nullptr};
	FSSpec chosen;
	std::memset(&chosen, 0, sizeof(chosen));
	if (AEGetNthDesc(&reply.selection, 1, typeFSS, &keyword, &item) != noErr
	    || AEGetDescData(&item, &chosen, sizeof(chosen)) != noErr) {
		AEDisposeDesc(&item);
		NavDisposeReply(&reply);
		return -1024;
	}
	AEDisposeDesc(&item);
	// The path comes from the directory id and volume alone; the name in the FSSpec is not used.
	std::string path = sys_mac_fnc::pathname_from_dirid(chosen.parID, chosen.vRefNum);
	// Stored without the closing slash: "/a/b/" becomes "/a/b".
	if (!path.empty() && path.back() == '/') path.pop_back();
	_owner.set_dir_path(path);
	NavDisposeReply(&reply);
	return 0;
}

FileSelector::FileSelector()
: _file_path()
, _active_filter(0)
, _filters{Filter{"All files", "*.*"}}
, _title()
, _impl(new FileSelectorImpl(*this))
{
}

FileSelector::~FileSelector() = default;

// Keeps the active index within the new list: index 3 with two filters becomes 1. An empty list
// leaves -1, and select_file then throws.
void FileSelector::set_filter_list(const std::vector<Filter>& filters)
{
	_filters = filters;
	const int last = int(_filters.size()) - 1;
	if (_active_filter > last) _active_filter = last;
}

int FileSelector::select_file_for_opening() { return _impl->select_file(FileSelectorImpl::Mode_OPEN); }
int FileSelector::select_file_for_saving() { return _impl->select_file(FileSelectorImpl::Mode_SAVE); }

DirectorySelector::DirectorySelector()
: _dir_path()
, _title()
, _impl(new DirectorySelectorImpl(*this))
{
}

DirectorySelector::~DirectorySelector() = default;

int DirectorySelector::select_directory() { return _impl->select_directory(); }

}  // namespace sys
