// Numbered-placeholder formatter:
//   PrintNa pf(buf, 1023);
//   pf.print("Byte index %1% of the %2%-byte sequence is invalid (0x%3X%).").arg(i).arg(n).arg(b);
// Placeholders %1% to %64% may carry options between the number and the closing '%'
// (base b/d/x, width m, decimals p, grouping s, justification l/r/c/k, fill w, sign +/-,
// float mode g/f/e, zero trail v/o, truncation t; values may be '!' or '$k' to take the
// argument's extra parameters p1..p4). The text is emitted once every argument it needs has
// been given. The formatter never throws and reports no error: a malformed format prints
// nothing, a number wider than its field prints '#'.
#pragma once

#include "lib/quarnel/txt/out/DevInterface.h"

#include <string>

namespace quarnel {
namespace txt {
namespace out {

class PrintInterface : public DevInterface {
public:
	enum { MAX_NBR_ARG = 64 };

	class ArgInfo {
	public:
		enum Type { Type_INT = 0,
			        Type_FLOAT = 1,
			        Type_STRING = 2 };

		// No initialisers: the records are filled as the arguments come and only those given
		// are read, so the 64 of them (4 KB) are not cleared for each of the log's lines.
		Type _type;
		union {
			long long _int;
			long double _float;
			const char* _str;
		} _val;
		long _param_arr[4];
	};

	PrintInterface() = default;
	virtual ~PrintInterface() = default;

	// Starts a new text.
	PrintInterface& print(const char* fmt);
	// Starts a text that continues the previous output.
	PrintInterface& cat(const char* fmt);

	PrintInterface& arg(const char* val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	// The string must live until the text is emitted.
	PrintInterface& arg(const std::string& val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(double val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(long double val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(int val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(long val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(unsigned int val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(unsigned long val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(long long val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(unsigned long long val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);
	PrintInterface& arg(const void* val, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0);

	void reset();
	bool is_truncated() const { return do_is_truncated(); }
	long get_string_len() const { return do_get_string_len(); }

protected:
	virtual void do_reset() = 0;
	virtual bool do_is_truncated() const = 0;
	virtual long do_get_string_len() const = 0;

private:
	PrintInterface(const PrintInterface&) = delete;
	PrintInterface& operator=(const PrintInterface&) = delete;

	// Scans the format; writes the text when write is true. False on a malformed format.
	bool scan_format_string(bool write, long& max_arg);
	long find_higher_arg_in_format_string();
	void write_arg(int index, long options_offset, long options_length);
	void write_if_complete();
	PrintInterface& arg_generic(const ArgInfo& info);
	void print_common(const char* fmt);

	const char* _fmt = nullptr;
	long _needed = 0;
	long _given = 0;
	ArgInfo _arg_arr[MAX_NBR_ARG];
	bool _cont_flag = false;
	bool _begun_flag = false;
};

}  // namespace out
}  // namespace txt
}  // namespace quarnel
