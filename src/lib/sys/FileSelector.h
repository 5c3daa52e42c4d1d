// The platform's open-file and save-file dialogs: a title, a file path that is both the starting
// point and the result, and file-type filters.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sys {

class FileSelectorImpl;

class FileSelector {
public:
	struct Filter {
		std::string _description;  // shown to the user, as "All files"
		std::string _pattern;  // a pattern list for basic::test_filename, as "*.*"
	};

	FileSelector();
	virtual ~FileSelector();

	void set_title(const std::string& title) { _title = title; }
	const std::string& get_title() const { return _title; }
	void set_filename(const std::string& path) { _file_path = path; }
	const std::string& get_filename() const { return _file_path; }
	// The active filter index is then limited to the last index of the new list.
	void set_filter_list(const std::vector<Filter>& filters);
	const std::vector<Filter>& get_filter_list() const { return _filters; }
	void set_active_filter(int index) { _active_filter = index; }
	int get_active_filter() const { return _active_filter; }

	// 0 when a file was chosen (the file path holds it), 1 when cancelled, -1 when the dialog
	// gave no usable answer.
	int select_file_for_opening();
	int select_file_for_saving();

	// After a -1: the path the user chose (empty when the dialog gave none) and what is wrong
	// with it, for the caller's message; the file path stays the one before. Empty after any
	// other result.
	const std::string& get_refused_path() const { return _refused_path; }
	const std::string& get_problem() const { return _problem; }
	void set_refused(const std::string& path, const std::string& problem)
	{
		_refused_path = path;
		_problem = problem;
	}

private:
	FileSelector(const FileSelector&) = delete;
	FileSelector& operator=(const FileSelector&) = delete;

	std::string _file_path;
	int _active_filter;
	std::vector<Filter> _filters;
	std::string _title;
	std::string _refused_path;
	std::string _problem;
	std::unique_ptr<FileSelectorImpl> _impl;
};

class DirectorySelectorImpl;

class DirectorySelector {
public:
	DirectorySelector();
	virtual ~DirectorySelector();

	void set_title(const std::string& title) { _title = title; }
	const std::string& get_title() const { return _title; }
	void set_dir_path(const std::string& path) { _dir_path = path; }
	const std::string& get_dir_path() const { return _dir_path; }

	// 0 when a folder was chosen, 1 when cancelled, -1023 when the dialog gave no valid answer,
	// -1024 when its answer could not be read.
	int select_directory();

private:
	DirectorySelector(const DirectorySelector&) = delete;
	DirectorySelector& operator=(const DirectorySelector&) = delete;

	std::string _dir_path;
	std::string _title;
	std::unique_ptr<DirectorySelectorImpl> _impl;
};

}  // namespace sys
