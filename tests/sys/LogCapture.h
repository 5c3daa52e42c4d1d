// Collects the debug log's records in memory for the length of a test.
#pragma once

#include "lib/quarnel/odbg/LogMgr.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace sys_test {

// Copies records written to the log manager into one list shared by the whole process, where tests
// search it by level and text. Constructing an instance empties that list and registers the
// callback, so it must exist before the code under test logs, and a second instance drops the
// first one's records.
class LogCapture {
public:
	struct Line {
		int32_t level;
		std::string msg;
	};

	LogCapture()
	{
		std::lock_guard<std::mutex> g(lock());
		lines().clear();
		quarnel::odbg::LogMgr::create_as_plugin("test", &callback);
	}

	std::vector<Line> get() const
	{
		std::lock_guard<std::mutex> g(lock());
		return lines();
	}

	bool has(int32_t level, const std::string& msg) const
	{
		// get() locks and returns a copy, so taking the non-recursive mutex here too would
		// deadlock.
		const auto l = get();
		return std::any_of(l.begin(), l.end(), [&](const Line& x) { return x.level == level && x.msg == msg; });
	}

	bool contains(const std::string& part) const
	{
		const auto l = get();
		return std::any_of(l.begin(), l.end(), [&](const Line& x) { return x.msg.find(part) != std::string::npos; });
	}

private:
	static std::mutex& lock()
	{
		static std::mutex m;
		return m;
	}
	static std::vector<Line>& lines()
	{
		static std::vector<Line> v;
		return v;
	}
	static int callback(int command, void* data)
	{
		if (command != quarnel::odbg::LogMgr::Command_WRITE || data == nullptr) return -1;
		const auto* r = static_cast<const quarnel::odbg::LogMgr::ForwardedRecord*>(data);
		std::lock_guard<std::mutex> g(lock());
		lines().push_back(Line{r->level, r->msg != nullptr ? r->msg : ""});
		return 0;
	}
};

}  // namespace sys_test
