/*
 * Collects the arguments of a numbered-placeholder format and writes the text when the last needed
 * one arrives. print() or cat() keeps the format pointer and scans it once without output, to
 * validate it and find the highest placeholder number. Each arg() overload stores a typed record;
 * when the count matches, the same scanner runs again and sends text and rendered arguments to the
 * device. Format and string arguments are kept as pointers, so they must stay valid until then.
 */
#include "lib/quarnel/txt/out/PrintInterface.h"

#include "lib/quarnel/txt/out/Arg.h"
#include "lib/quarnel/txt/out/FmtInfo.h"

#include <cstdint>
#include <cstring>

namespace quarnel {
namespace txt {
namespace out {

PrintInterface& PrintInterface::print(const char* fmt)
{
	reset();
	_cont_flag = false;
	print_common(fmt);
	return *this;
}

PrintInterface& PrintInterface::cat(const char* fmt)
{
	// Without a reset, _begun_flag survives from the earlier text and write_if_complete() skips
	// print_begin(), so the device keeps what it has.
	_cont_flag = true;
	print_common(fmt);
	return *this;
}

void PrintInterface::print_common(const char* fmt)
{
	_given = 0;
	_fmt = fmt;
	if (fmt == nullptr) {
		reset();
		return;
	}
	const long needed = find_higher_arg_in_format_string();
	if (needed < 0 || needed > MAX_NBR_ARG) {
		reset();
		return;
	}
	_needed = needed;
	// A format without placeholders needs 0 arguments and has 0, so it is written at once, with no
	// arg() call.
	write_if_complete();
}

void PrintInterface::reset()
{
	_fmt = nullptr;
	_needed = 0;
	_given = 0;
	_cont_flag = false;
	_begun_flag = false;
	do_reset();
}

// Gives the highest number, not the count of placeholders: "%3%" alone needs three arguments,
// though the first two are not shown.
long PrintInterface::find_higher_arg_in_format_string()
{
	long max_arg = 0;
	if (!scan_format_string(false, max_arg)) {
		return -1;
	}
	return max_arg;
}

// One state machine serves both passes, so the dry run accepts exactly the formats that the
// writing pass handles. "%%" prints one '%', and '%' before another non-digit prints both
// characters.
bool PrintInterface::scan_format_string(bool write, long& max_arg)
{
	enum State { State_TEXT,
		         State_PERCENT,
		         State_NUMBER,
		         State_OPTIONS };
	State state = State_TEXT;
	long number = 0;
	long opt_start = 0;
	max_arg = 0;
	for (long pos = 0; _fmt[pos] != '\0'; ++pos) {
		const char c = _fmt[pos];
		const bool digit = (c >= '0' && c <= '9');
		switch (state) {
		case State_TEXT:
			if (c == '%') {
				state = State_PERCENT;
			} else {
				// The text up to the next placeholder in one go: every log line passes here
				// twice, and most of a format is plain text.
				const char* percent = std::strchr(_fmt + pos, '%');
				const long end = (percent != nullptr) ? long(percent - _fmt) : pos + long(std::strlen(_fmt + pos));
				if (write) {
					for (long k = pos; k < end; ++k) {
						print_char(_fmt[k]);
					}
				}
				// The loop's step lands on the '%' (or on the end).
				pos = end - 1;
			}
			break;
		case State_PERCENT:
			if (digit) {
				number = c - '0';
				state = State_NUMBER;
			} else {
				if (write) {
					print_char('%');
					if (c != '%') {
						print_char(c);
					}
				}
				state = State_TEXT;
			}
			break;
		case State_NUMBER:
			if (digit) {
				// Any number past 64 fails anyway; stop growing it.
				if (number < 1000000) {
					number = number * 10 + (c - '0');
				}
			} else {
				if (number > max_arg) {
					max_arg = number;
				}
				if (c == '%') {
					if (write) {
						write_arg(int(number - 1), pos, 0);
					}
					state = State_TEXT;
				} else {
					// Options start at the first character after the number: in "%3X%" they are
					// "X", with length 1.
					opt_start = pos;
					state = State_OPTIONS;
				}
			}
			break;
		case State_OPTIONS:
			if (c == '%') {
				if (write) {
					write_arg(int(number - 1), opt_start, pos - opt_start);
				}
				state = State_TEXT;
			}
			break;
		}
	}
	// Ending inside a placeholder or just after a lone '%' is malformed, as in "%1" or "50%".
	return state == State_TEXT;
}

void PrintInterface::write_arg(int index, long options_offset, long options_length)
{
	// %0% has no argument: it prints nothing.
	if (index < 0 || index >= _given) {
		return;
	}
	const ArgInfo& info = _arg_arr[index];
	FmtInfo fmt_info;
	// Options are parsed for each placeholder, so one argument can appear twice in different
	// styles. A bad option text drops just this placeholder; the rest of the text is still
	// written.
	if (fmt_info.parse_options(_fmt + options_offset, options_length, info._param_arr, 4) != 0) {
		return;
	}
	switch (info._type) {
	case ArgInfo::Type_INT: {
		ArgInt renderer(*this, fmt_info);
		renderer.print(info._val._int);
		break;
	}
	case ArgInfo::Type_FLOAT: {
		ArgFloat renderer(*this, fmt_info);
		renderer.print(info._val._float);
		break;
	}
	case ArgInfo::Type_STRING: {
		ArgString renderer(*this, fmt_info);
		renderer.print(info._val._str);
		break;
	}
	}
}

void PrintInterface::write_if_complete()
{
	// The test is for equality, so a surplus argument does not write the text a second time. After
	// a reset the null format keeps later arg() calls silent.
	if (_fmt == nullptr || _given != _needed) {
		return;
	}
	long dummy = 0;
	if (!(_begun_flag && _cont_flag)) {
		print_begin();
		_begun_flag = true;
	}
	// The result can be ignored, since print_common() has already validated this format.
	scan_format_string(true, dummy);
	print_end();
}

PrintInterface& PrintInterface::arg_generic(const ArgInfo& info)
{
	// Arguments past the 64th are dropped; no accepted format can refer to them.
	if (_given >= MAX_NBR_ARG) {
		return *this;
	}
	_arg_arr[_given] = info;
	++_given;
	write_if_complete();
	return *this;
}

namespace {
// Fills all but the value. The caller must then set the union member that matches the type,
// because write_arg() reads the member the type names.
PrintInterface::ArgInfo make_info(PrintInterface::ArgInfo::Type type, long p1, long p2, long p3, long p4)
{
	PrintInterface::ArgInfo info{};
	info._type = type;
	info._param_arr[0] = p1;
	info._param_arr[1] = p2;
	info._param_arr[2] = p3;
	info._param_arr[3] = p4;
	return info;
}
}  // namespace

PrintInterface& PrintInterface::arg(const char* val, long p1, long p2, long p3, long p4)
{
	ArgInfo info = make_info(ArgInfo::Type_STRING, p1, p2, p3, p4);
	info._val._str = val;
	return arg_generic(info);
}

PrintInterface& PrintInterface::arg(const std::string& val, long p1, long p2, long p3, long p4)
{
	return arg(val.c_str(), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(double val, long p1, long p2, long p3, long p4)
{
	return arg((long double)(val), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(long double val, long p1, long p2, long p3, long p4)
{
	ArgInfo info = make_info(ArgInfo::Type_FLOAT, p1, p2, p3, p4);
	info._val._float = val;
	return arg_generic(info);
}

PrintInterface& PrintInterface::arg(int val, long p1, long p2, long p3, long p4)
{
	return arg((long long)(val), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(long val, long p1, long p2, long p3, long p4)
{
	return arg((long long)(val), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(unsigned int val, long p1, long p2, long p3, long p4)
{
	return arg((long long)(val), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(unsigned long val, long p1, long p2, long p3, long p4)
{
	return arg((long long)(val), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(unsigned long long val, long p1, long p2, long p3, long p4)
{
	return arg((long long)(val), p1, p2, p3, p4);
}

PrintInterface& PrintInterface::arg(long long val, long p1, long p2, long p3, long p4)
{
	ArgInfo info = make_info(ArgInfo::Type_INT, p1, p2, p3, p4);
	info._val._int = val;
	return arg_generic(info);
}

PrintInterface& PrintInterface::arg(const void* val, long p1, long p2, long p3, long p4)
{
	// The address travels as an integer, so the placeholder's options choose its base; FmtInfo
	// keeps 10 when none is given.
	return arg((long long)(reinterpret_cast<intptr_t>(val)), p1, p2, p3, p4);
}

}  // namespace out
}  // namespace txt
}  // namespace quarnel
