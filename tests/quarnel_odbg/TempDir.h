// A fresh folder under the system's temporary folder, removed with its content.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Creates the folder with mkdtemp() and deletes it recursively on destruction. A failed creation
// leaves the path empty, which the destructor checks before removing. Copying is disabled so that
// one object owns the folder.
class TempDir {
public:
	TempDir()
	{
		std::string templ = (std::filesystem::temp_directory_path() / "vortigan-odbg-XXXXXX").string();
		if (::mkdtemp(templ.data()) != nullptr) {
			_path = templ;
		}
	}
	~TempDir()
	{
		std::error_code ec;
		if (!_path.empty()) {
			std::filesystem::remove_all(_path, ec);
		}
	}
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& path() const { return _path; }
	std::string file(const std::string& name) const { return _path + "/" + name; }

private:
	std::string _path;
};
