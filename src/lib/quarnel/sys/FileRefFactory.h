// Constructors of file references: the well-known folders, paths and saved bytes.
#pragma once

#include "lib/quarnel/sys/FileRef.h"

namespace quarnel {
namespace sys {

class FileRefFactory {
public:
	enum Path {
		Path_SYSTEM_ROOT = 0,
		Path_WORKING_DIR,
		Path_CUR_APPLICATION,
		Path_USER_DOCUMENTS,
		Path_USER_DESKTOP,
		Path_USER_LOG
	};

	static FileRef get_user_log();
	static FileRef get_user_desktop();
	static FileRef get_user_documents();
	static FileRef get_system_root();
	static FileRef get_working_dir();
	static FileRef get_user_cache();
	static FileRef get_fonts();
	static FileRef get_cur_application();
	static FileRef load(const std::vector<archi::UByte>& saved);
	static FileRef get_path(Path p);
	static FileRef from_fopen(const std::string& path);
};

}  // namespace sys
}  // namespace quarnel
