/*
 * Prints integers, floating-point numbers and strings into fields of a given width, one character
 * at a time. print() first lets evaluate_format_and_size() work out digits, sign and padding from
 * _format, and then writes to _output, so a finite number too wide for its field becomes '#' marks
 * and is not printed in part. ArgInt and ArgFloat share the padding and digit helpers of
 * ArgNumBase, which rely on their character count and sign printing. The layout is held in member
 * fields, so evaluation must come before print_value().
 */
#include "lib/quarnel/txt/out/Arg.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace quarnel {
namespace txt {
namespace out {

// ---------------------------------------------------------------------------
// ArgNumBase

void ArgNumBase::format_filler()
{
	// Needs the final character count, so it runs as the last step of the layout. Modes 1, 2 and 3
	// pad on the left, on both sides and on the right: 7 characters in a width of 10 under mode 2
	// get 1 blank before and 2 after.
	_pre_fill = 0;
	_post_fill = 0;
	_pre_fill_char = ' ';
	_post_fill_char = ' ';
	if (!_format.has_max_len()) {
		return;
	}
	const long fill = _format.get_max_len() - get_nbr_displayed_chars();
	if (fill <= 0) {
		return;
	}
	switch (_format.get_justify_mode()) {
	case 1:
		_pre_fill = fill;
		// Only left padding takes the configured character, so a '0' fill cannot end up behind the
		// number and change how it reads.
		_pre_fill_char = _format.get_whitespace();
		break;
	case 2:
		_pre_fill = fill / 2;
		_post_fill = fill - _pre_fill;
		break;
	case 3:
		_post_fill = fill;
		break;
	default:
		break;
	}
}

void ArgNumBase::print_not_displayable_value()
{
	const long max_len = _format.get_max_len();
	if (max_len < 1) {
		return;
	}
	// A justified field is filled with '#' over its whole width; without justification a single
	// '#' stands for the value.
	const long n = (_format.get_justify_mode() != 0) ? max_len : 1;
	for (long k = 0; k < n; ++k) {
		_output.print_char('#');
	}
}

void ArgNumBase::print_pre_fill_and_sign(long nbr_digit_chars)
{
	// Zero fill goes between sign and digits, as in "-0042", while other fill goes before the
	// sign, as in "  -42".
	if (_pre_fill_char == '0') {
		print_number_sign();
		const long g = _format.get_group_size();
		if (_format.get_justify_mode() == 1 && g > 0) {
			// The zero fill continues the digit grouping.
			const long p = _pre_fill;
			// Positions are counted from the right end of the number, and each (g + 1)th one is a
			// blank. With g = 3, "1 234" has 5 characters; in a width of 9, p is 4 and the fill is
			// "0 00", which gives "0 001 234".
			for (long i = 1; i <= p; ++i) {
				const bool sep = ((p + nbr_digit_chars - i) % (g + 1)) == g;
				_output.print_char(sep ? ' ' : '0');
			}
		} else {
			for (long i = 0; i < _pre_fill; ++i) {
				_output.print_char('0');
			}
		}
	} else {
		for (long i = 0; i < _pre_fill; ++i) {
			_output.print_char(_pre_fill_char);
		}
		print_number_sign();
	}
}

void ArgNumBase::print_post_fill()
{
	for (long i = 0; i < _post_fill; ++i) {
		_output.print_char(_post_fill_char);
	}
}

char ArgNumBase::conv_digit_to_char(long digit) const
{
	// Digit 11 becomes 'B', or 'b' in case mode 2.
	char c = (digit < 10) ? char('0' + digit) : char('A' + digit - 10);
	if (_format.get_case_mode() == 2) {
		c = char(std::tolower(static_cast<unsigned char>(c)));
	}
	return c;
}

long ArgNumBase::conv_nbr_digits_to_nbr_char(long nbr_digits) const
{
	const long g = _format.get_group_size();
	if (g > 0 && nbr_digits > 0) {
		// One blank stands between groups: 7 digits in groups of 3 take 7 + 6 / 3 = 9 characters,
		// as in "1 234 567".
		return nbr_digits + (nbr_digits - 1) / g;
	}
	return nbr_digits;
}

// ---------------------------------------------------------------------------
// ArgInt

void ArgInt::print(const long long& val)
{
	_displayable = true;
	_val = val;
	evaluate_format_and_size();
	if (_displayable) {
		print_value();
	} else {
		print_not_displayable_value();
	}
}

void ArgInt::evaluate_format_and_size()
{
	_base = _format.get_base();
	if (_base < 2) {
		_base = 10;
	}
	// Remainders taken as absolute values: the most negative value prints correctly.
	long long q = _val;
	// _digit_arr[0] receives the lowest digit. The loop body runs once even for 0, which yields
	// one digit, and 64 places are enough for the largest magnitude in base 2.
	_nbr_digits = 0;
	do {
		const long long r = q % _base;
		_digit_arr[_nbr_digits] = long(r < 0 ? -r : r);
		++_nbr_digits;
		q /= _base;
	} while (q != 0 && _nbr_digits < 64);

	_sign = (_val < 0) ? -1 : ((_val > 0) ? 1 : 0);
	// Mode 1 reserves a blank and mode 2 prints '+' for values that are not negative, 0 included;
	// otherwise a sign place exists only for negative values.
	switch (_format.get_sign_mode()) {
	case 1:
		_sign_len = 1;
		_sign_char = (_val < 0) ? '-' : ' ';
		break;
	case 2:
		_sign_len = 1;
		_sign_char = (_val < 0) ? '-' : '+';
		break;
	default:
		_sign_len = (_val < 0) ? 1 : 0;
		_sign_char = '-';
		break;
	}

	if (_format.has_max_len() && get_nbr_displayed_chars() > _format.get_max_len()) {
		_displayable = false;
		return;
	}
	format_filler();
}

long ArgInt::get_nbr_displayed_chars() const
{
	return _sign_len + conv_nbr_digits_to_nbr_char(_nbr_digits);
}

void ArgInt::print_number_sign()
{
	if (_sign_len > 0) {
		_output.print_char(_sign_char);
	}
}

void ArgInt::print_digit_sequence(long pos, long count)
{
	const long g = _format.get_group_size();
	for (long k = pos; k > pos - count; --k) {
		_output.print_char(conv_digit_to_char(_digit_arr[k]));
		// k is also the number of digits still to come, so 1234 gets its blank after the 1, where
		// k is 3, and no blank follows the last digit.
		if (g > 0 && k > 0 && k % g == 0) {
			_output.print_char(' ');
		}
	}
}

void ArgInt::print_value()
{
	print_pre_fill_and_sign(conv_nbr_digits_to_nbr_char(_nbr_digits));
	print_digit_sequence(_nbr_digits - 1, _nbr_digits);
	print_post_fill();
}

// ---------------------------------------------------------------------------
// ArgFloat

void ArgFloat::print(const long double& val)
{
	// Infinity and NaN skip the layout, so width, padding and sign mode do not apply to them.
	if (!std::isfinite(val)) {
		print_special(val);
		return;
	}
	_displayable = true;
	evaluate_format_and_size(val);
	if (_displayable) {
		print_value();
	} else {
		print_not_displayable_value();
	}
}

void ArgFloat::print_special(long double val)
{
	// Infinite and not-a-number values print as the C library names them.
	const char* txt = std::isnan(val) ? "nan" : ((val < 0) ? "-inf" : "inf");
	for (; *txt != '\0'; ++txt) {
		_output.print_char(*txt);
	}
}

long double ArgFloat::compute_power(long exp) const
{
	const bool neg = exp < 0;
	// Adding 1 before the negation keeps the most negative long from overflowing: -3 becomes 2 + 1
	// = 3.
	unsigned long m = neg ? (unsigned long)(-(exp + 1)) + 1u : (unsigned long)(exp);
	long double result = 1;
	long double b = (long double)(_base);
	// Squares b once per bit of m and multiplies in the squares whose bit is set: exponent 5
	// (binary 101) uses b and b^4.
	while (m != 0) {
		if ((m & 1u) != 0) {
			result *= b;
		}
		b *= b;
		m >>= 1;
	}
	return neg ? 1 / result : result;
}

long double ArgFloat::compute_val_log(long double val) const
{
	// Callers rely on the floor of the result as the position of the leading digit, so the
	// rounding error of the division is corrected below. Zero has no logarithm and is treated as
	// having its digit at position 0.
	if (val == 0) {
		return 0;
	}
	const long double l = std::log(val) / std::log((long double)(_base));
	const long double fl = std::floor(l);
	// The logarithm came out too high, for instance 3.0 for a value just below 1000. Taking off
	// 0.5 brings its floor down to 2.
	if (val < compute_power(long(fl))) {
		return l - 0.5L;
	}
	// The logarithm fell just below an exact power of the base: floor must give that power.
	if (val >= compute_power(long(fl) + 1)) {
		return fl + 1;
	}
	return l;
}

void ArgFloat::format_exponent()
{
	if (!_exp_flag) {
		_exponent = 0;
		_nbr_exp_digits = 0;
		_exp_sign_len = 0;
		return;
	}
	long g = _format.get_group_size();
	if (g < 1) {
		g = 1;
	}
	// The group size is also the step of the exponent: with 3, the value 12345 has logarithm 4.09
	// and gets exponent 3, for a mantissa of 12.345. The floor makes this work for negative
	// logarithms too: 0.00123 gets -3.
	_exponent = long(std::floor(_val_log / g)) * g;
	_exp_sign_len = (_exponent < 0 || _format.get_sign_mode() != 0) ? 1 : 0;
	_exp_sign_char = (_exponent < 0) ? '-' : '+';
	if (_exponent == 0) {
		_nbr_exp_digits = 1;
	} else {
		const long abs_exp = (_exponent < 0) ? -_exponent : _exponent;
		_nbr_exp_digits = long(std::trunc(compute_val_log((long double)(abs_exp)))) + 1;
	}
	_exp_char = (_format.get_case_mode() == 1) ? 'E' : 'e';
}

long ArgFloat::format_mantissa_integer_part()
{
	if (_exp_flag) {
		_nbr_int_digits = long(std::floor(_val_log)) - _exponent + 1;
	} else {
		// A value below 1 still shows one integer digit, the leading 0.
		const long t = long(std::trunc(_val_log)) + 1;
		_nbr_int_digits = (t > 1) ? t : 1;
	}
	_nbr_mantissa_chars = conv_nbr_digits_to_nbr_char(_nbr_int_digits);
	long n = _sign_len + _nbr_mantissa_chars;
	// The extra 1 is the exponent letter.
	if (_exp_flag) {
		n += 1 + _exp_sign_len + _nbr_exp_digits;
	}
	return n;
}

long ArgFloat::get_digit(long pos) const
{
	// Position 0 is the units digit and -1 the first decimal: 12.34 at -1 is scaled to 123.4,
	// whose remainder 3.4 gives 3. Multiplying by a whole power avoids dividing by an already
	// rounded fraction.
	const long double scaled = (pos > 0) ? _abs_val / compute_power(pos) : _abs_val * compute_power(-pos);
	return long(std::floor(std::fmod(scaled, (long double)(_base))));
}

void ArgFloat::evaluate_format_and_size(long double val)
{
	_base = _format.get_base();
	if (_base < 2) {
		_base = 10;
	}
	const long double abs_val = std::fabs(val);
	_abs_val = abs_val;
	_sign = (val < 0) ? -1 : ((val > 0) ? 1 : 0);
	_sign_len = (_format.get_sign_mode() != 0 || val < 0) ? 1 : 0;
	_sign_char = (val < 0) ? '-' : ((_format.get_sign_mode() == 2) ? '+' : ' ');
	_val_log = compute_val_log(_abs_val);
	_nbr_decimals = 0;

	long n = 0;
	// Rounding may carry into a new leading digit (9.9999996 -> 10.000000): then the layout
	// is made again from the new logarithm. Two passes suffice; the bound is a safety net.
	for (int pass = 0; pass < 8; ++pass) {
		switch (_format.get_float_mode()) {
		case 1:
			_exp_flag = false;
			break;
		case 2:
			_exp_flag = true;
			break;
		default:
			// In base 10 with 6 decimals, the exponent form starts at 10^10 and below 10^-6, where
			// fixed decimals would show no significant digit.
			_exp_flag = (_val_log >= 10 || _val_log < -_format.get_nbr_decimals());
			break;
		}
		format_exponent();
		n = format_mantissa_integer_part();
		if (_format.has_max_len() && n > _format.get_max_len()) {
			_displayable = false;
		}
		if (_displayable) {
			_nbr_decimals = _format.get_nbr_decimals();
			if (_nbr_decimals > 0) {
				// Decimals give way to the width: with width 8, n = 3 and 6 decimals requested, 8
				// - 3 - 1 = 4 remain after the point is counted.
				const long room = _format.get_max_len() - n - 1;
				_nbr_decimals = (_nbr_decimals < room) ? _nbr_decimals : room;
				_nbr_decimals = (_nbr_decimals > 0) ? _nbr_decimals : 0;
			}
		}
		if (!_format.is_truncated()) {
			// get_digit() cuts off, so half a unit of the last shown place is added to round: with
			// 2 decimals 1.239 becomes 1.244 and prints as 1.24.
			_abs_val += 0.5L * compute_power(_exponent - _nbr_decimals);
		}
		// Zero has no leading digit to carry, and the logarithm of the added half unit must not
		// change its layout.
		if (abs_val == 0) {
			break;
		}
		const long double log2 = compute_val_log(_abs_val);
		// The leading digit's position is floor(log): compare that, so that a carry from
		// 0.99... to 1.0 (where the truncated logs agree) also redoes the layout.
		if (std::floor(_val_log) == std::floor(log2)) {
			break;
		}
		_val_log = log2;
		// The next pass starts from the unrounded value; otherwise the half unit would be added
		// twice.
		_abs_val = abs_val;
	}
	if (!_displayable) {
		return;
	}

	if (!_format.has_zero_trail()) {
		remove_trailing_zeros();
	}
	// Depends on the decimals left after zero removal: 2.000 loses its point as well, and the fill
	// then counts the shorter text.
	_point_len = (_nbr_decimals > 0) ? 1 : 0;
	format_filler();
}

void ArgFloat::remove_trailing_zeros()
{
	// Remembers the last place with a non-zero digit, so 1.050 keeps 2 decimals. A remainder of
	// exactly 0 means nothing but zeros follows, and the search can stop.
	long last = 0;
	for (long k = 1; k <= _nbr_decimals; ++k) {
		const long pos = _exponent - k;
		const long double scaled = _abs_val * compute_power(-pos);
		const long double rem = std::fmod(scaled, (long double)(_base));
		if (long(std::floor(rem)) != 0) {
			last = k;
		}
		if (rem == 0) {
			break;
		}
	}
	_nbr_decimals = last;
}

long ArgFloat::get_nbr_displayed_chars() const
{
	long n = _sign_len + _nbr_mantissa_chars + _point_len + _nbr_decimals;
	if (_exp_flag) {
		n += 1 + _exp_sign_len + _nbr_exp_digits;
	}
	return n;
}

void ArgFloat::print_number_sign()
{
	if (_sign_len > 0) {
		_output.print_char(_sign_char);
	}
}

void ArgFloat::print_digit_sequence(long pos, long count)
{
	const long g = _format.get_group_size();
	for (long p = pos; p > pos - count; --p) {
		_output.print_char(conv_digit_to_char(get_digit(p)));
		// Digits of the integer part still to come, counted from the exponent because the point
		// stands there.
		const long k = p - _exponent;
		if (g > 0 && k > 0 && k % g == 0) {
			_output.print_char(' ');
		}
	}
}

void ArgFloat::print_value()
{
	print_pre_fill_and_sign(_nbr_mantissa_chars);
	// For 12345 with exponent 3 and 2 integer digits, printing starts at position 3 + 2 - 1 = 4.
	print_digit_sequence(_exponent + _nbr_int_digits - 1, _nbr_int_digits);
	if (_point_len > 0) {
		_output.print_char('.');
		for (long k = 1; k <= _nbr_decimals; ++k) {
			_output.print_char(conv_digit_to_char(get_digit(_exponent - k)));
		}
	}
	if (_exp_flag) {
		_output.print_char(_exp_char);
		if (_exp_sign_len > 0) {
			_output.print_char(_exp_sign_char);
		}
		// The exponent is written in the same base as the mantissa. Its digits arise lowest first
		// and are printed in reverse; an exponent of 0 gives one digit, as format_exponent()
		// counted.
		long e = (_exponent < 0) ? -_exponent : _exponent;
		long digit_arr[64];
		long nbr = 0;
		do {
			digit_arr[nbr] = e % _base;
			++nbr;
			e /= _base;
		} while (e != 0 && nbr < 64);
		for (long k = nbr - 1; k >= 0; --k) {
			_output.print_char(conv_digit_to_char(digit_arr[k]));
		}
	}
	print_post_fill();
}

// ---------------------------------------------------------------------------
// ArgString

void ArgString::print(const char* const& val)
{
	_displayable = true;
	// A null pointer prints like an empty string, padding included.
	_str = (val != nullptr) ? val : "";
	evaluate_format_and_size();
	print_value();
}

void ArgString::evaluate_format_and_size()
{
	_len = long(std::strlen(_str));
	const bool has_max = _format.has_max_len();
	const long max_len = _format.get_max_len();
	_nbr_shown = (has_max && max_len < _len) ? max_len : _len;
	// Text that is too long is shortened, not replaced by '#', and at least one of cut and fill is
	// 0. In a width of 4, "abcdef" shows "cdef" in mode 1, "bcde" in mode 2 and "abcd" otherwise.
	const long cut = _len - _nbr_shown;
	const long fill = has_max ? max_len - _nbr_shown : 0;
	_start = 0;
	_pre_fill = 0;
	_post_fill = 0;
	_pre_fill_char = ' ';
	switch (_format.get_justify_mode()) {
	case 1:
		_pre_fill = fill;
		_pre_fill_char = _format.get_whitespace();
		_start = cut;
		break;
	case 2:
		_pre_fill = fill / 2;
		_post_fill = fill - _pre_fill;
		_start = cut / 2;
		break;
	case 3:
		_post_fill = fill;
		break;
	default:
		break;
	}
}

void ArgString::print_value()
{
	for (long k = 0; k < _pre_fill; ++k) {
		_output.print_char(_pre_fill_char);
	}
	const long case_mode = _format.get_case_mode();
	for (long k = _start; k < _start + _nbr_shown; ++k) {
		char c = _str[k];
		if (case_mode == 1) {
			// The cast matters because toupper is undefined for negative char values other than
			// EOF.
			c = char(std::toupper(static_cast<unsigned char>(c)));
		} else if (case_mode == 2) {
			c = char(std::tolower(static_cast<unsigned char>(c)));
		}
		_output.print_char(c);
	}
	for (long k = 0; k < _post_fill; ++k) {
		_output.print_char(' ');
	}
}

}  // namespace out
}  // namespace txt
}  // namespace quarnel
