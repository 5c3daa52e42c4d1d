#include "AdapterTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace adapter_test {

std::vector<std::string> read_log_messages(const std::string& path)
{
	std::vector<std::string> list;
	std::ifstream in(path);
	std::string line;
	static const char* const level_arr[] = {"PANIC", "ERROR", "WARNING", "INFO", "DEBUG", "ASSERT"};
	while (std::getline(in, line)) {
		std::vector<std::string> field_arr;
		size_t pos = 0;
		while (true) {
			const size_t tab = line.find('\t', pos);
			field_arr.push_back(line.substr(pos, (tab == std::string::npos) ? std::string::npos : tab - pos));
			if (tab == std::string::npos) {
				break;
			}
			pos = tab + 1;
		}
		for (size_t i = 0; i + 1 < field_arr.size(); ++i) {
			bool level_flag = false;
			for (const char* lvl : level_arr) {
				level_flag = level_flag || field_arr[i] == lvl;
			}
			if (level_flag) {
				list.push_back(field_arr[i] + " " + field_arr[i + 1]);
				break;
			}
		}
	}
	return list;
}

int find_message(const std::vector<std::string>& log, const std::string& text, int from)
{
	for (int i = std::max(from, 0); i < int(log.size()); ++i) {
		if (log[size_t(i)].find(text) != std::string::npos) {
			return i;
		}
	}
	return -1;
}

int count_messages(const std::vector<std::string>& log, const std::string& text)
{
	int n = 0;
	for (const std::string& m : log) {
		if (m.find(text) != std::string::npos) {
			++n;
		}
	}
	return n;
}

bool has_in_order(const std::vector<std::string>& log, const std::vector<std::string>& text_arr,
                  std::string* missing)
{
	int pos = 0;
	for (const std::string& t : text_arr) {
		const int i = find_message(log, t, pos);
		if (i < 0) {
			if (missing != nullptr) {
				*missing = t;
			}
			return false;
		}
		pos = i + 1;
	}
	return true;
}

std::string fcc_text(OSType id)
{
	const char txt[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
	return txt;
}

}  // namespace adapter_test
