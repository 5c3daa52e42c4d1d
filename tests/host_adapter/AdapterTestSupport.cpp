/*
 * Parses the tab-separated log file into records and searches them. read_log_records does the
 * parsing, and both read_log_messages and read_last_start_lines build on it. The file is read
 * again at each call, so a result is a snapshot, and a file that can't be opened gives an empty
 * list. The searches work on the "LEVEL message" strings and match substrings.
 */
#include "AdapterTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace adapter_test {

std::vector<LogRecord> read_log_records(const std::string& path)
{
	std::vector<LogRecord> list;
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
		// The first field that equals a level name marks the message as the field after it,
		// however many columns come before. The bound i + 1 ensures that this next field exists,
		// and a line with no such pair is dropped.
		for (size_t i = 0; i + 1 < field_arr.size(); ++i) {
			bool level_flag = false;
			for (const char* lvl : level_arr) {
				level_flag = level_flag || field_arr[i] == lvl;
			}
			if (level_flag) {
				// Level, message, source location, function, line.
				list.push_back({field_arr[i], field_arr[i + 1], (i + 3 < field_arr.size()) ? field_arr[i + 3] : ""});
				break;
			}
		}
	}
	return list;
}

const char* const EFFECT_INIT_FUNCTION = "virtual void rizi::RtasMacProcess::EffectInit()";

std::vector<LogRecord> read_last_start_lines(const std::string& path)
{
	const std::vector<LogRecord> all = read_log_records(path);
	size_t begin = all.size();
	// There is no early exit, so the last begin line wins. When there is none, begin stays at the
	// end and the result is empty.
	for (size_t i = 0; i < all.size(); ++i) {
		if (all[i].message == "RtasMacProcess::EffectInit begin") {
			begin = i;
		}
	}
	std::vector<LogRecord> list;
	for (size_t i = begin; i < all.size(); ++i) {
		const std::string& m = all[i].message;
		// rfind with position 0 can match only at the start, which makes this a prefix test.
		if (m.rfind("RtasMacProcess::EffectInit ", 0) == 0 || m == "show rtas menu ..."
		    || m == "Warning : Gui class does not inherit from GuiSetupInterface ...") {
			list.push_back(all[i]);
		}
		if (m == "RtasMacProcess::EffectInit end") {
			break;
		}
	}
	return list;
}

std::vector<std::string> read_log_messages(const std::string& path)
{
	std::vector<std::string> list;
	for (const LogRecord& r : read_log_records(path)) {
		list.push_back(r.level + " " + r.message);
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
		// The search resumes after the matched line, so one line can't satisfy two texts: looking
		// for "a" twice needs two lines that contain it.
		pos = i + 1;
	}
	return true;
}

std::string fcc_text(OSType id)
{
	// The most significant byte comes first: 0x41424344 gives "ABCD".
	const char txt[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
	return txt;
}

}  // namespace adapter_test
