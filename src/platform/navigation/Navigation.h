// Navigation Services stand-in: modal open, save and choose-folder dialogs. Every dialog is answered
// by the installed responder: a scripted one that tests install, or the system's dialogs
// (navigation/dialogs/SystemDialogs.h) that a host with a person at its display installs; without
// one every dialog is cancelled. Each question and its answer go to the debug log.
#pragma once

#include "platform/files/Files.h"
#include "platform/navigation/AEDesc.h"

#include <functional>
#include <string>
#include <vector>

typedef UInt32 NavDialogOptionFlags;
typedef SInt16 NavFilterModes;
typedef UInt32 NavTypeListHandle;

enum : NavDialogOptionFlags {
	kNavNoTypePopup = 0x00000004,
	kNavDontAutoTranslate = 0x00000040,
	kNavDontAddTranslateItems = 0x00000080,
	kNavAllowPreviews = 0x00000020,
	kNavDontConfirmReplacement = 0x00010000
};

enum : NavFilterModes {
	kNavFilteringBrowserList = 0,
	kNavFilteringFavorites = 1,
	kNavFilteringRecents = 2,
	kNavFilteringShortCutVolumes = 3,
	kNavFilteringLocationPopup = 4
};

struct NavDialogOptions {
	UInt16 version;
	NavDialogOptionFlags dialogOptionFlags;
	Point location;
	Str255 clientName;
	Str255 windowTitle;
	Str255 actionButtonLabel;
	Str255 cancelButtonLabel;
	Str255 savedFileName;
	Str255 message;
	UInt32 preferenceKey;
	void* popupExtension;
};

struct NavReplyRecord {
	UInt16 version;
	Boolean validRecord;
	Boolean replacing;
	Boolean isStationery;
	Boolean translationNeeded;
	AEDescList selection;  // one typeFSS item: the chosen file (save: the new file's folder and name)
	SInt16 keyScript;
};

struct NavFileOrFolderInfo {
	UInt16 version;
	Boolean isFolder;
	Boolean visible;
};

typedef Boolean (*NavObjectFilterProcPtr)(AEDesc* theItem, void* info, void* callBackUD, NavFilterModes filterMode);
typedef NavObjectFilterProcPtr NavObjectFilterUPP;
typedef void* NavEventUPP;
typedef void* NavPreviewUPP;

UInt32 NavLibraryVersion();
OSErr NavGetDefaultDialogOptions(NavDialogOptions* dialogOptions);
OSErr NavChooseFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                    NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
                    NavTypeListHandle typeList, void* callBackUD);
OSErr NavPutFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                 NavEventUPP eventProc, OSType fileType, OSType fileCreator, void* callBackUD);
OSErr NavChooseFolder(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                      NavEventUPP eventProc, NavObjectFilterUPP filterProc, void* callBackUD);
OSErr NavDisposeReply(NavReplyRecord* reply);

namespace standin {
namespace nav {

enum class Kind { CHOOSE_FILE,
	              PUT_FILE,
	              CHOOSE_FOLDER };

// A file-type filter as a dialog offers it: "Text files (*.txt)" and "*.txt".
struct Filter {
	std::string description;
	std::string pattern;  // one or more patterns, separated by commas
};

struct Request {
	Kind kind;
	std::string title;
	std::string start_folder;  // where the dialog opens
	std::string suggested_name;  // the save dialog's name field
	std::vector<std::string> shown;  // items of the start folder that the filter lets through, by name
	NavDialogOptionFlags option_flags;
	UInt32 preference_key;
	std::vector<Filter> filters;  // what the caller announced with set_next_filters, else none
	int active_filter = 0;  // the filter shown first, an index into filters
};

struct Answer {
	enum Choice { CANCEL,
		          CHOOSE,
		          INVALID_REPLY } choice;
	std::string path;  // the chosen file (the new file for a save) or folder
};

typedef std::function<Answer(const Request&)> Responder;

// Installs the responder (an empty one restores the default: cancel every dialog).
void set_responder(Responder responder);
// True while a responder is installed.
bool has_responder();
// The filters the next dialog asked on this thread offers (the Navigation calls carry only a
// filter function, which a dialog outside the process cannot call). That dialog takes them.
void set_next_filters(const std::vector<Filter>& filters, int active);
// The path the last dialog of this thread was answered with, and when the answer could not be
// used (the reply then holds nothing), what is wrong with it; both empty after a cancel. The
// callers name the path the user chose in their messages, not an earlier one.
struct LastAnswer {
	std::string path;
	std::string problem;
};
LastAnswer last_answer();
// Every question asked since the last clear.
std::vector<Request> history();
void clear_history();

}  // namespace nav
}  // namespace standin
