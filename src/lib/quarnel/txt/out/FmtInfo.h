// Options of one placeholder, parsed from the text between its number and its closing '%'.
#pragma once

namespace quarnel {
namespace txt {
namespace out {

// Holds the formatting choices of one placeholder and serves them to the renderers through
// read-only getters. A new object carries the defaults, and parse_options() overwrites just the
// options it finds without restoring the others. Each placeholder therefore needs a fresh object,
// which write_arg() provides.
class FmtInfo {
public:
	// Marks the absence of a width; it still fits where long has 32 bits.
	enum { NO_MAX_LEN = 2147483647 };

	FmtInfo() = default;
	virtual ~FmtInfo() = default;

	// 0, or -1 on a malformed option text.
	int parse_options(const char* text, long len, const long* params, long nbr_params);

	long get_max_len() const { return _max_len; }
	bool has_max_len() const { return _max_len != NO_MAX_LEN; }
	long get_base() const { return _base; }
	long get_nbr_decimals() const { return _nbr_decimals; }
	long get_group_size() const { return _group_size; }
	long get_justify_mode() const { return _justify_mode; }
	long get_float_mode() const { return _float_mode; }
	long get_case_mode() const { return _case_mode; }
	long get_sign_mode() const { return _sign_mode; }
	char get_whitespace() const { return _whitespace; }
	bool has_zero_trail() const { return _zero_trail; }
	bool is_truncated() const { return _truncated; }

private:
	// Cursor and error flag shared by the parsing helpers during one parse_options() call. It
	// borrows the text and the parameter array.
	class ParserState {
	public:
		const char* _text;
		long _len;
		const long* _param_arr;
		long _nbr_params;
		bool _error;
		long _next_param;
		long _pos;
	};

	static long parse_parameter(ParserState& state);
	static long parse_number(ParserState& state);
	void parse_max_length_option(ParserState& state);
	void parse_nbr_decimals_option(ParserState& state);
	void parse_group_size_option(ParserState& state);
	void parse_whitespace_option(ParserState& state);

	long _max_len = NO_MAX_LEN;
	long _base = 10;
	long _nbr_decimals = 6;
	long _group_size = 0;
	long _justify_mode = 0;
	long _float_mode = 0;
	// Zero means that no base letter was given; the parser sets 1 or 2.
	long _case_mode = 0;
	long _sign_mode = 0;
	char _whitespace = ' ';
	bool _zero_trail = false;
	bool _truncated = false;
};

}  // namespace out
}  // namespace txt
}  // namespace quarnel
