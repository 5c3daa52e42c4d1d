// One line of the log file: ordinal, time stamp, message, scope and source line.
#pragma once

#include <cstdint>

namespace quarnel {
namespace util {

class LogLine {
public:
	enum { TXT_LEN = 1024 };  // room of each text, NUL included

	LogLine();
	virtual ~LogLine() = default;
	LogLine(const LogLine&) = default;
	LogLine& operator=(const LogLine&) = default;

	int32_t get_ord() const { return _ord; }
	double get_date() const { return _date; }
	const char* get_msg() const { return _msg; }
	const char* get_scope() const { return _scope; }
	int32_t get_line_nbr() const { return _line_nbr; }

	// Copies at most TXT_LEN - 1 characters of each text; null texts become empty.
	void set_log(int32_t ord, double date, const char* msg, const char* scope, int32_t line_nbr);

private:
	char _scope[TXT_LEN];
	char _msg[TXT_LEN];
	double _date;
	int32_t _ord;
	int32_t _line_nbr;
};

}  // namespace util
}  // namespace quarnel
