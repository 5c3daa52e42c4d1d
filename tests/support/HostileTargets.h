// Answers a file dialog may give that are not a plain place for a user's file, made in a scratch
// folder of the test's (never the machine's /dev): a device node (a copy of /dev/null's numbers,
// made where mknod is allowed), a named pipe, links to a file, to the device, to the pipe and to
// nothing, a file in a folder whose path is too long for the file dialogs (2048 bytes or more),
// in a folder whose name is not UTF-8, in a folder that does not exist, and a file larger than any
// the editor reads. Header only.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

class HostileTargets {
public:
	enum Kind {
		Kind_DEVICE,
		Kind_FIFO,
		Kind_LINK_TO_FILE,
		Kind_LINK_TO_DEVICE,
		Kind_LINK_TO_FIFO,
		Kind_DANGLING_LINK,
		Kind_TOO_LONG,
		Kind_NOT_UTF8,
		Kind_MISSING_FOLDER,
		Kind_TOO_LARGE
	};
	struct Row {
		Kind kind;
		const char* label;
		std::string path;  // what the dialog answers
	};

	// Makes the rows in the folder scratch, made anew (and removed with this); ext ends each
	// file name.
	HostileTargets(const std::string& scratch, const std::string& ext)
	: _scratch(scratch)
	{
		namespace fs = std::filesystem;
		std::error_code ec;
		fs::remove_all(scratch, ec);
		fs::create_directories(scratch, ec);
		linked_file = scratch + "/linked" + ext;
		std::ofstream(linked_file) << "the user's own file\n";
		::chmod(linked_file.c_str(), 0600);
		const std::string fifo = scratch + "/pipe" + ext;
		::mkfifo(fifo.c_str(), 0600);
		const std::string device = scratch + "/null" + ext;
		device_flag = (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0);
		if (device_flag) {
			rows.push_back(Row{Kind_DEVICE, "device", device});
		}
		rows.push_back(Row{Kind_FIFO, "fifo", fifo});
		rows.push_back(Row{Kind_LINK_TO_FILE, "link to a file", link("to_file" + ext, linked_file)});
		if (device_flag) {
			rows.push_back(Row{Kind_LINK_TO_DEVICE, "link to a device", link("to_device" + ext, device)});
		}
		// Relative, as a user's links often are: it leads from the link's own folder.
		rows.push_back(Row{Kind_LINK_TO_FIFO, "link to a fifo", link("to_fifo" + ext, "pipe" + ext)});
		rows.push_back(Row{Kind_DANGLING_LINK, "dangling link", link("dangling" + ext, scratch + "/nothing" + ext)});
		std::string deep = scratch;
		while (deep.size() < 2100) {
			deep += "/" + std::string(200, 'd');
			::mkdir(deep.c_str(), 0755);
		}
		long_folder = deep;
		rows.push_back(Row{Kind_TOO_LONG, "too long", deep + "/deep" + ext});
		const std::string odd = scratch + "/not\xff\xfeutf8";
		::mkdir(odd.c_str(), 0755);
		rows.push_back(Row{Kind_NOT_UTF8, "not UTF-8", odd + "/odd" + ext});
		rows.push_back(Row{Kind_MISSING_FOLDER, "missing folder", scratch + "/no such folder/x" + ext});
		const std::string large = scratch + "/large" + ext;
		{
			std::ofstream(large) << "";
		}
		fs::resize_file(large, 64 * 1024 * 1024);  // sparse: more than any settings or bank file
		rows.push_back(Row{Kind_TOO_LARGE, "too large", large});
	}

	// Puts text in every row's file that can hold one (the linked file, the deep and the odd
	// one), so that a reader's refusal is for the name and not for a missing file.
	void fill(const std::string& text) const
	{
		for (const Row& r : rows) {
			if (r.kind == Kind_LINK_TO_FILE || r.kind == Kind_TOO_LONG || r.kind == Kind_NOT_UTF8) {
				std::ofstream(r.path, std::ios::binary | std::ios::trunc) << text;
			}
		}
	}

	~HostileTargets()
	{
		std::error_code ec;
		std::filesystem::remove_all(_scratch, ec);
	}
	HostileTargets(const HostileTargets&) = delete;
	HostileTargets& operator=(const HostileTargets&) = delete;

	// After a saver was given every row: what was refused stays as it was; the links to a file
	// and to nothing became files of their own with the mode of any new file; the file linked to
	// and the too-long row's file (filled with kept) kept their bytes, and the linked file its mode.
	void expect_kept_after_saves(const std::string& kept) const
	{
		for (const Row& row : rows) {
			switch (row.kind) {
			case Kind_DEVICE: EXPECT_TRUE(is_char_device(row.path)); break;
			case Kind_FIFO: EXPECT_TRUE(is_fifo(row.path)); break;
			case Kind_LINK_TO_DEVICE:
			case Kind_LINK_TO_FIFO: EXPECT_TRUE(is_link(row.path)) << row.label; break;
			case Kind_LINK_TO_FILE:
			case Kind_DANGLING_LINK:
				EXPECT_TRUE(is_regular(row.path)) << row.label;
				EXPECT_EQ(mode_t(0644), mode_of(row.path)) << row.label;
				break;
			case Kind_TOO_LONG: EXPECT_EQ(kept, bytes_of(row.path)); break;
			default: break;
			}
		}
		EXPECT_EQ(kept, bytes_of(linked_file));
		EXPECT_EQ(mode_t(0600), mode_of(linked_file));
	}

	static std::string bytes_of(const std::string& path)
	{
		std::ifstream f(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
	}

	static bool is_fifo(const std::string& path)
	{
		struct stat st;
		return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
	}
	static bool is_char_device(const std::string& path)
	{
		struct stat st;
		return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
	}
	static bool is_link(const std::string& path)
	{
		struct stat st;
		return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
	}
	static bool is_regular(const std::string& path)
	{
		struct stat st;
		return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
	}
	static mode_t mode_of(const std::string& path)
	{
		struct stat st;
		return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0);
	}

	std::vector<Row> rows;
	std::string linked_file;  // what the link to a file leads to, mode 0600
	std::string long_folder;  // the folder of the too-long row
	bool device_flag = false;  // false where mknod is refused: the device rows are left out

private:
	std::string link(const std::string& name, const std::string& to) const
	{
		const std::string path = _scratch + "/" + name;
		(void)!::symlink(to.c_str(), path.c_str());
		return path;
	}

	std::string _scratch;
};

}  // namespace testsupport
