/*
 * Reads a placeholder's option text from left to right and stores each recognised option in the
 * object. Options that take a value hand over to small helpers, which read on from the same cursor
 * in ParserState, so the main loop resumes just after the value. When an option is repeated, the
 * last one wins. The first error stops the loop, but options stored before it stay set, so the
 * caller must drop the object when -1 comes back, as write_arg() does.
 */
#include "lib/quarnel/txt/out/FmtInfo.h"

#include <cctype>

namespace quarnel {
namespace txt {
namespace out {

int FmtInfo::parse_options(const char* text, long len, const long* params, long nbr_params)
{
	// ParserState has no initialisers, so every field is set here before the loop reads it.
	ParserState state;
	state._text = text;
	state._len = len;
	state._param_arr = params;
	state._nbr_params = nbr_params;
	state._error = false;
	state._next_param = 0;
	state._pos = 0;

	while (!state._error && state._pos < state._len) {
		const char c = state._text[state._pos];
		// Step past the letter before the switch, because the value helpers expect the cursor on
		// the first character of their value.
		++state._pos;
		const char lc = char(std::tolower(static_cast<unsigned char>(c)));
		switch (lc) {
		case '+': _sign_mode = 2; break;
		case '-': _sign_mode = 1; break;
		// The letter's own case picks the case mode: "x" gives base 16 with mode 2, "X" gives base
		// 16 with mode 1.
		case 'b':
			_base = 2;
			_case_mode = (c == 'b') ? 2 : 1;
			break;
		case 'd':
			_base = 10;
			_case_mode = (c == 'd') ? 2 : 1;
			break;
		case 'x':
			_base = 16;
			_case_mode = (c == 'x') ? 2 : 1;
			break;
		case 'l': _justify_mode = 0; break;
		case 'r': _justify_mode = 1; break;
		case 'c': _justify_mode = 2; break;
		case 'k': _justify_mode = 3; break;
		case 'g': _float_mode = 0; break;
		case 'f': _float_mode = 1; break;
		case 'e': _float_mode = 2; break;
		case 'm': parse_max_length_option(state); break;
		case 'p': parse_nbr_decimals_option(state); break;
		case 's': parse_group_size_option(state); break;
		case 'w': parse_whitespace_option(state); break;
		case 'v': _zero_trail = true; break;
		case 'o': _zero_trail = false; break;
		case 't': _truncated = true; break;
		default:
			// Blanks, other letters and stray digits are no options.
			break;
		}
	}
	return state._error ? -1 : 0;
}

// A value is a literal number, '!' for the next unused extra parameter, or '$' and a 1-based
// index. With p1 = 8 and p2 = 3, "m!p!" and "m$1p$2" both give width 8 and 3 decimals. Negative
// parameters count as 0.
long FmtInfo::parse_parameter(ParserState& state)
{
	if (state._pos >= state._len) {
		state._error = true;
		return 0;
	}
	const char c = state._text[state._pos];
	long val = 0;
	if (c == '!') {
		++state._pos;
		if (state._next_param >= state._nbr_params) {
			state._error = true;
			return 0;
		}
		val = state._param_arr[state._next_param];
		++state._next_param;
	} else if (c == '$') {
		++state._pos;
		// The index is itself read as a parameter, so "$!" takes it from the next extra parameter.
		// Each '$' moves the cursor on, which bounds the recursion by the text length.
		const long index = parse_parameter(state);
		if (state._error) {
			return 0;
		}
		if (index < 1 || index > 4 || index > state._nbr_params) {
			state._error = true;
			return 0;
		}
		val = state._param_arr[index - 1];
	} else {
		return parse_number(state);
	}
	return (val < 0) ? 0 : val;
}

long FmtInfo::parse_number(ParserState& state)
{
	long val = 0;
	long nbr_digits = 0;
	while (state._pos < state._len) {
		const char c = state._text[state._pos];
		if (c < '0' || c > '9') {
			break;
		}
		// Tested before multiplying, so a 32-bit long cannot overflow. The largest value let
		// through is 214748363 * 10 + 9 = 2147483639, which also keeps a literal below NO_MAX_LEN.
		if (val >= 214748364) {
			state._error = true;
			return 0;
		}
		val = val * 10 + (c - '0');
		++nbr_digits;
		++state._pos;
	}
	if (nbr_digits == 0) {
		state._error = true;
	}
	return val;
}

void FmtInfo::parse_max_length_option(ParserState& state)
{
	const long val = parse_parameter(state);
	if (!state._error) {
		_max_len = val;
	}
}

void FmtInfo::parse_nbr_decimals_option(ParserState& state)
{
	const long val = parse_parameter(state);
	if (!state._error) {
		_nbr_decimals = val;
	}
}

void FmtInfo::parse_group_size_option(ParserState& state)
{
	const long val = parse_parameter(state);
	if (!state._error) {
		_group_size = val;
	}
}

void FmtInfo::parse_whitespace_option(ParserState& state)
{
	if (state._pos >= state._len) {
		state._error = true;
		return;
	}
	// The fill character is taken as it stands: in "w0x" the '0' is the fill and 'x' still sets
	// the base, whereas in "wx" the 'x' is only a fill.
	_whitespace = state._text[state._pos];
	++state._pos;
}

}  // namespace out
}  // namespace txt
}  // namespace quarnel
