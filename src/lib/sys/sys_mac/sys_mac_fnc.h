// Mac helpers: path texts (Mac Roman) to and from file-system references, directory ids,
// length-prefixed strings, folder creation, rectangle centring, framework loading.
#pragma once

#include "platform/carboncore/MacTypes.h"
#include "platform/corefoundation/CoreFoundation.h"
#include "platform/files/Files.h"

#include <string>

namespace sys {

class sys_mac_fnc {
public:
	static const char* const MAC_FILE_DELIMITER;

	static OSStatus pathname_to_fsref(FSRef& ref, const std::string& path);
	static std::string pathname_from_fsref(const FSRef& ref);
	static std::string pathname_from_dirid(int32_t dir_id, short vol_ref);
	static std::string convert_mac_path_2_unix(std::string mac_path);
	static std::string convert_unix_path_2_mac(std::string unix_path);
	static HFSUniStr255 string_to_HFSUniStr255(const std::string& name);
	static void convert_str_2_p(unsigned char* dest, int max, std::string s);
	static std::string convert_p_2_str(const unsigned char* p);
	static bool create_directory(std::string mac_path);
	static void center_rect(Rect& r, const Rect& frame);
	static OSStatus LoadFrameworkBundle(CFStringRef name, CFBundleRef* bundle);
};

}  // namespace sys
