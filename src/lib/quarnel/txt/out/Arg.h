// Renderers of one placeholder's argument, built on the stack for that placeholder.
#pragma once

#include "lib/quarnel/txt/out/DevInterface.h"
#include "lib/quarnel/txt/out/FmtInfo.h"

namespace quarnel {
namespace txt {
namespace out {

// Turns one argument into characters sent to an output device, shaped by the placeholder's parsed
// options. The base keeps references, not copies, so device and options must outlive the renderer;
// write_arg() meets this by building the renderer as a local beside its FmtInfo and calling
// print() once. The two numeric renderers share padding state through a middle class and plug
// their sign and digits into it by virtual hooks. The string renderer derives from the base
// directly and carries padding fields of its own.
class ArgBase {
public:
	ArgBase(DevInterface& output, const FmtInfo& format)
	: _output(output)
	, _format(format)
	{}
	virtual ~ArgBase() = default;

protected:
	DevInterface& _output;
	const FmtInfo& _format;
	bool _displayable = true;

private:
	ArgBase(const ArgBase&) = delete;
	ArgBase& operator=(const ArgBase&) = delete;
};

// Declares no print(): each numeric renderer adds one for its own value type. The three pure
// virtual hooks let the shared layout code ask for the width, the sign and runs of digits without
// knowing that type.
class ArgNumBase : public ArgBase {
public:
	ArgNumBase(DevInterface& output, const FmtInfo& format)
	: ArgBase(output, format)
	{}

protected:
	virtual long get_nbr_displayed_chars() const = 0;
	virtual void print_number_sign() = 0;
	virtual void print_digit_sequence(long pos, long count) = 0;

	void format_filler();
	void print_not_displayable_value();
	// Sign and pre-fill in the right order; nbr_digit_chars counts digits and separators.
	void print_pre_fill_and_sign(long nbr_digit_chars);
	void print_post_fill();
	char conv_digit_to_char(long digit) const;
	long conv_nbr_digits_to_nbr_char(long nbr_digits) const;

	long _pre_fill = 0;
	long _post_fill = 0;
	char _pre_fill_char = ' ';
	char _post_fill_char = ' ';
};

class ArgInt : public ArgNumBase {
public:
	ArgInt(DevInterface& output, const FmtInfo& format)
	: ArgNumBase(output, format)
	{}
	void print(const long long& val);

protected:
	long get_nbr_displayed_chars() const override;
	void print_number_sign() override;
	void print_digit_sequence(long pos, long count) override;

private:
	void evaluate_format_and_size();
	void print_value();

	long _nbr_digits = 1;
	int _sign = 0;
	long _sign_len = 0;
	char _sign_char = ' ';
	long long _val = 0;
	long _base = 10;
	// Sixty-four slots hold the longest case: the smallest base the option parser can set is 2,
	// and a 64-bit value has at most 64 binary digits.
	long _digit_arr[64] = {0};
};

class ArgFloat : public ArgNumBase {
public:
	ArgFloat(DevInterface& output, const FmtInfo& format)
	: ArgNumBase(output, format)
	{}
	void print(const long double& val);

protected:
	long get_nbr_displayed_chars() const override;
	void print_number_sign() override;
	// Digits at positions pos down to pos - count + 1.
	void print_digit_sequence(long pos, long count) override;

private:
	void evaluate_format_and_size(long double val);
	void print_value();
	long double compute_val_log(long double val) const;
	void format_exponent();
	long format_mantissa_integer_part();
	void remove_trailing_zeros();
	long get_digit(long pos) const;
	long double compute_power(long exp) const;
	void print_special(long double val);

	long double _abs_val = 0;
	long double _val_log = 0;
	long _nbr_int_digits = 1;
	long _nbr_decimals = 0;
	int _sign = 0;
	long _sign_len = 0;
	long _point_len = 0;
	char _sign_char = ' ';
	long _exponent = 0;
	long _nbr_exp_digits = 0;
	long _exp_sign_len = 0;
	char _exp_char = 'e';
	char _exp_sign_char = '+';
	long _base = 10;
	bool _exp_flag = false;
	long _nbr_mantissa_chars = 0;
};

class ArgString : public ArgBase {
public:
	ArgString(DevInterface& output, const FmtInfo& format)
	: ArgBase(output, format)
	{}
	void print(const char* const& val);

private:
	void evaluate_format_and_size();
	void print_value();

	// Borrowed pointer, not a copy: the characters must stay alive while the value is printed.
	const char* _str = "";
	long _len = 0;
	long _start = 0;
	long _nbr_shown = 0;
	long _pre_fill = 0;
	long _post_fill = 0;
	char _pre_fill_char = ' ';
};

}  // namespace out
}  // namespace txt
}  // namespace quarnel
