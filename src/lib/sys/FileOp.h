// Path text helpers: system paths, the escaped portable form, comparison, file names.
#pragma once

#include <string>

namespace sys {

class FileOp {
public:
	static const char FILE_DELIMITER = '/';
	static const char FILE_DELIMITER_ALT = '/';
	static const char FILE_PORT_DELIM = '/';
	static const char FILE_PORT_ESC = '^';

	static bool is_delimiter(int c);
	static bool is_delimiter_port(const char* p);
	static bool compare_pathname(const std::string& a, const std::string& b);
	static bool compare_pathname_port(const std::string& a, const std::string& b);
	static std::string conv_path_sys_to_port(const std::string& path);
	static std::string conv_path_port_to_sys(const std::string& path);
	static std::string extract_filename(const std::string& path);
	static std::string extract_filename_port(const std::string& path);
	// The folder part, with its final '/'; empty when the path holds no '/'.
	static std::string extract_pathname(const std::string& path);
	static std::string extract_pathname_port(const std::string& path);
	static bool is_existing(const std::string& path);
};

}  // namespace sys
