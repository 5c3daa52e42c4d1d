/*
 * Treats paths as plain text, except for is_existing, which asks the file system. The portable
 * form writes '/' as "^/" and '^' as "^^". The portable extractors decode, cut at the last '/' and
 * encode again, so the cutting rule lives in one place.
 */
#include "lib/sys/FileOp.h"

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

bool FileOp::is_delimiter(int c)
{
	return c == FILE_DELIMITER || c == FILE_DELIMITER_ALT;
}

bool FileOp::is_delimiter_port(const char* p)
{
	// p[1] is read only after a '^', so a terminated string is never overrun.
	return p != nullptr && p[0] == FILE_PORT_ESC && p[1] == FILE_PORT_DELIM;
}

// Ignores case byte by byte, so equal here need not mean the same file on a case-sensitive system.
bool FileOp::compare_pathname(const std::string& a, const std::string& b)
{
	if (a.size() != b.size()) return false;
	for (size_t i = 0; i < a.size(); ++i) {
		// The cast matters: tolower is undefined for negative char values other than EOF.
		const int ca = std::tolower(static_cast<unsigned char>(a[i]));
		const int cb = std::tolower(static_cast<unsigned char>(b[i]));
		if (ca != cb && !(is_delimiter(a[i]) && is_delimiter(b[i]))) return false;
	}
	return true;
}

bool FileOp::compare_pathname_port(const std::string& a, const std::string& b)
{
	if (a.size() != b.size()) return false;
	for (size_t i = 0; i < a.size(); ++i) {
		if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
			return false;
	}
	return true;
}

std::string FileOp::conv_path_sys_to_port(const std::string& path)
{
	// Worst case, when each character needs an escape.
	std::string out;
	out.reserve(path.size() * 2);
	for (const char c : path) {
		// "a/b^c" becomes "a^/b^^c".
		if (c == '/') {
			out += FILE_PORT_ESC;
			out += FILE_PORT_DELIM;
		} else if (c == FILE_PORT_ESC) {
			out += FILE_PORT_ESC;
			out += FILE_PORT_ESC;
		} else
			out += c;
	}
	return out;
}

std::string FileOp::conv_path_port_to_sys(const std::string& path)
{
	std::string out;
	out.reserve(path.size());
	bool esc = false;
	for (const char c : path) {
		// An escape before any other character is dropped together with it, as is a lone '^' at
		// the end; an unescaped '/' passes through.
		if (esc) {
			esc = false;
			if (c == FILE_PORT_DELIM)
				out += '/';
			else if (c == FILE_PORT_ESC)
				out += FILE_PORT_ESC;
		} else if (c == FILE_PORT_ESC) {
			esc = true;
		} else {
			out += c;
		}
	}
	return out;
}

std::string FileOp::extract_filename(const std::string& path)
{
	const size_t k = path.rfind('/');
	if (k == std::string::npos) return path;
	// A path ending in '/' gives an empty name.
	return path.substr(k + 1);
}

std::string FileOp::extract_filename_port(const std::string& path)
{
	return conv_path_sys_to_port(extract_filename(conv_path_port_to_sys(path)));
}

std::string FileOp::extract_pathname(const std::string& path)
{
	const size_t k = path.rfind('/');
	if (k == std::string::npos) return std::string();
	return path.substr(0, k + 1);
}

std::string FileOp::extract_pathname_port(const std::string& path)
{
	return conv_path_sys_to_port(extract_pathname(conv_path_port_to_sys(path)));
}

bool FileOp::is_existing(const std::string& path)
{
	// Something that is not a regular file (a device, a pipe) exists, but is never opened: a
	// pipe without a writer would hold the open (and the editor) for ever, and opening a device
	// may act on it. A regular file is opened for reading as a stream would be.
	struct stat st;
	if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
		return true;
	}
	// A folder opens too and counts as existing; a file without read permission does not.
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	::close(fd);
	return true;
}

}  // namespace sys
